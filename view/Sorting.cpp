#include "view/Sorting.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "core/Row.h"
#include "core/Text.h"
#include "view/StatusTexts.h"

namespace quarvel {

namespace {

// ---------------------------------------------------------------------------------------------
// Comparing two rows
// ---------------------------------------------------------------------------------------------

enum class Kind { Text, Number, Percentage };

// The kind of comparison of columns 0 to 8.
constexpr Kind kKinds[kColumnCount] = {Kind::Text,   Kind::Text,   Kind::Text,
                                       Kind::Number, Kind::Number, Kind::Percentage,
                                       Kind::Text,   Kind::Text,   Kind::Number};

int Sign(int64_t a, int64_t b) {
  return a < b ? -1 : (a == b ? 0 : 1);
}

// Compares the a-z upper-case forms as unsigned bytes without building them.
int CompareText(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char ca = UpperAsciiByte(static_cast<unsigned char>(a[i]));
    const unsigned char cb = UpperAsciiByte(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return Sign(static_cast<int64_t>(a.size()), static_cast<int64_t>(b.size()));
}

// The text a text column compares: a view into the row where it holds the text, else the
// text derived. Not copyable, as the view may point into itself.
class ColumnText {
 public:
  ColumnText(const Row& row, int column) {
    switch (column) {
      case kColName:
        view_ = row.Name();
        break;
      case kColType:
        view_ = TypeText(row.Name());
        break;
      case kColFullSourcePath:
        view_ = row.FullSourcePath();
        break;
      default:
        owned_ = row.Text(column);
        view_ = owned_;
    }
  }
  ColumnText(const ColumnText&) = delete;
  ColumnText& operator=(const ColumnText&) = delete;
  std::string_view View() const { return view_; }

 private:
  std::string owned_;
  std::string_view view_;
};

// The number of a number column, as its text reads.
int64_t NumberOf(const Row& row, int column) {
  const IndexEntry& e = row.Entry();
  switch (column) {
    case kColSize:
      return e.originalSize;
    case kColPackedSize:
      return e.packedSize;
    default:
      return e.startOffset;
  }
}

// Compression orders "none" (rank 0) before the ratios (rank 1), these by whole percent.
std::pair<int, int64_t> PercentageKey(const Row& row) {
  const std::optional<uint64_t> percent = WholePercentShown(row.Entry());
  return percent ? std::pair<int, int64_t>(1, static_cast<int64_t>(*percent))
                 : std::pair<int, int64_t>(0, 0);
}

int CompareColumn(const Row& a, const Row& b, int column) {
  switch (kKinds[column]) {
    case Kind::Text:
      return CompareText(ColumnText(a, column).View(), ColumnText(b, column).View());
    case Kind::Number:
      return Sign(NumberOf(a, column), NumberOf(b, column));
    case Kind::Percentage: {
      const auto ka = PercentageKey(a), kb = PercentageKey(b);
      return ka < kb ? -1 : (ka == kb ? 0 : 1);
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Sorting
// ---------------------------------------------------------------------------------------------

// The rows in the order they are shown: position i shows rows[shown[i]], or rows[i] when
// there is no such order.
class ShownRows {
 public:
  ShownRows(const std::vector<Row>& rows, const uint32_t* shown) : rows_(rows), shown_(shown) {}
  size_t Size() const { return rows_.size(); }
  const Row& operator[](size_t i) const { return rows_[shown_ != nullptr ? shown_[i] : i]; }

 private:
  const std::vector<Row>& rows_;
  const uint32_t* shown_;
};

// The positions 0 .. n - 1 in a stable order by goesBefore.
template <typename GoesBefore>
std::vector<size_t> StableOrder(size_t n, GoesBefore goesBefore) {
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), goesBefore);
  return order;
}

std::vector<size_t> OrderByCompare(const ShownRows& rows, RowCompare compare, int32_t code) {
  return StableOrder(rows.Size(),
                     [&](size_t a, size_t b) { return compare(rows[a], rows[b], code) < 0; });
}

// What CompareRows looks at in a row, read once; each kind uses only the parts it needs.
// Keys order as CompareColumn orders their rows.
struct SortKey {
  int rank = 0;          // percentages: "none" 0, a number 1
  int64_t number = 0;    // numbers and percentages
  size_t textBegin = 0;  // texts: where the folded text lies in the keys' buffer
  size_t textLength = 0;
};

class SortKeys {
 public:
  SortKeys(const ShownRows& rows, int column) : kind_(kKinds[column]) {
    keys_.resize(rows.Size());
    for (size_t i = 0; i < rows.Size(); ++i) keys_[i] = KeyOf(rows[i], column);
  }

  bool Less(size_t a, size_t b) const {
    const SortKey& x = keys_[a];
    const SortKey& y = keys_[b];
    if (kind_ == Kind::Text) return Text(x) < Text(y);  // unsigned bytes, shorter first
    return std::tie(x.rank, x.number) < std::tie(y.rank, y.number);
  }

 private:
  SortKey KeyOf(const Row& row, int column) {
    if (column == kColDate) return DateKeyOf(row.Entry().fileDate);
    return FreshKeyOf(row, column);
  }

  // A Date text is made by the locale's formats, which cost more than the sort itself; the
  // rows of an archive share few dates, so each date is made and folded once.
  SortKey DateKeyOf(uint32_t fileDate) {
    const auto [known, fresh] = dateKeys_.try_emplace(fileDate);
    if (fresh) known->second = FoldedKey(DateText(fileDate));
    return known->second;
  }

  SortKey FoldedKey(std::string_view text) {
    SortKey key;
    key.textBegin = folded_.size();
    key.textLength = text.size();
    for (const char c : text) {
      folded_ += static_cast<char>(UpperAsciiByte(static_cast<unsigned char>(c)));
    }
    return key;
  }

  SortKey FreshKeyOf(const Row& row, int column) {
    SortKey key;
    switch (kind_) {
      case Kind::Text: {
        const ColumnText text(row, column);
        key = FoldedKey(text.View());
        break;
      }
      case Kind::Number:
        key.number = NumberOf(row, column);
        break;
      case Kind::Percentage:
        std::tie(key.rank, key.number) = PercentageKey(row);
        break;
    }
    return key;
  }

  std::string_view Text(const SortKey& key) const {
    return std::string_view(folded_).substr(key.textBegin, key.textLength);
  }

  Kind kind_;
  std::vector<SortKey> keys_;
  std::unordered_map<uint32_t, SortKey> dateKeys_;
  std::string folded_;  // the folded texts, one after the other
};

std::vector<size_t> OrderByCode(const ShownRows& rows, int32_t code) {
  const int32_t k = code / 2;
  if (k < 1 || k > kColumnCount) {  // every row compares equal: the order stays
    std::vector<size_t> order(rows.Size());
    std::iota(order.begin(), order.end(), size_t{0});
    return order;
  }
  const SortKeys keys(rows, k - 1);
  if (code % 2 != 0) {
    return StableOrder(rows.Size(), [&](size_t a, size_t b) { return keys.Less(b, a); });
  }
  return StableOrder(rows.Size(), [&](size_t a, size_t b) { return keys.Less(a, b); });
}

const uint32_t* CheckedShown(const std::vector<Row>& rows, const std::vector<uint32_t>& shown) {
  if (shown.size() != rows.size()) throw std::invalid_argument("shown order of another list");
  return shown.data();
}

}  // namespace

std::vector<size_t> SortedOrder(const std::vector<Row>& rows, RowCompare compare, int32_t code) {
  return OrderByCompare(ShownRows(rows, nullptr), compare, code);
}

std::vector<size_t> SortedOrderByCode(const std::vector<Row>& rows, int32_t code) {
  return OrderByCode(ShownRows(rows, nullptr), code);
}

std::vector<size_t> SortedOrder(const std::vector<Row>& rows, const std::vector<uint32_t>& shown,
                                RowCompare compare, int32_t code) {
  return OrderByCompare(ShownRows(rows, CheckedShown(rows, shown)), compare, code);
}

std::vector<size_t> SortedOrderByCode(const std::vector<Row>& rows,
                                      const std::vector<uint32_t>& shown, int32_t code) {
  return OrderByCode(ShownRows(rows, CheckedShown(rows, shown)), code);
}

void ApplyOrder(std::vector<Row>& rows, const std::vector<size_t>& order) {
  const size_t n = rows.size();
  if (order.size() != n) throw std::invalid_argument("order does not match the rows");
  std::vector<bool> seen(n, false);
  for (size_t from : order) {
    if (from >= n || seen[from]) throw std::invalid_argument("order is not a permutation");
    seen[from] = true;
  }
  std::vector<Row> ordered;
  ordered.reserve(n);
  for (size_t from : order) ordered.push_back(std::move(rows[from]));
  rows = std::move(ordered);
}

int CompareRows(const Row& a, const Row& b, int32_t code) {
  const int32_t k = code / 2;
  if (k < 1 || k > kColumnCount) return 0;
  const int result = CompareColumn(a, b, k - 1);
  return code % 2 != 0 ? -result : result;
}

// ---------------------------------------------------------------------------------------------
// Header clicks
// ---------------------------------------------------------------------------------------------

int32_t NextSortCode(int32_t current, int column) {
  const int32_t ascending = static_cast<int32_t>(2 * static_cast<int64_t>(column) + 2);
  return current == ascending ? ascending + 1 : ascending;
}

void FilelistColumnClick(Window& window, Session& session, int column) {
  window.SetStatusText(status::ClickedIntoColumnHeader(column));
  session.SortCode = NextSortCode(session.SortCode, column);
  window.SortRowsByCode(session.SortCode);
}

}  // namespace quarvel
