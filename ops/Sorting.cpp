#include "ops/Sorting.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>

#include "core/Row.h"
#include "core/Text.h"

namespace quarvel {

namespace {

enum class Kind { Text, Number, Percentage };

// The kind of comparison of columns 0 to 8.
constexpr Kind kKinds[kColumnCount] = {Kind::Text,   Kind::Text,   Kind::Text,
                                       Kind::Number, Kind::Number, Kind::Percentage,
                                       Kind::Text,   Kind::Text,   Kind::Number};

constexpr unsigned char FoldAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

int Sign(int64_t a, int64_t b) {
  return a < b ? -1 : (a == b ? 0 : 1);
}

// Compares the a-z upper-case forms as unsigned bytes without building them.
int CompareText(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char ca = FoldAscii(static_cast<unsigned char>(a[i]));
    const unsigned char cb = FoldAscii(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return Sign(static_cast<int64_t>(a.size()), static_cast<int64_t>(b.size()));
}

// The whole percent of a Compression text: its " %" ending dropped, then read as a number.
int64_t WholePercent(std::string_view text) {
  return ReadNumber(text.substr(0, text.size() >= 2 ? text.size() - 2 : 0));
}

int ComparePercentage(std::string_view a, std::string_view b) {
  const bool noneA = a == "none", noneB = b == "none";
  if (noneA) return noneB ? 0 : -1;
  if (noneB) return 1;
  return Sign(WholePercent(a), WholePercent(b));
}

int CompareColumn(const Row& a, const Row& b, int column) {
  const std::string_view ta = a.Text(column);
  const std::string_view tb = b.Text(column);
  switch (kKinds[column]) {
    case Kind::Text:
      return CompareText(ta, tb);
    case Kind::Number:
      return Sign(ReadNumber(ta), ReadNumber(tb));
    case Kind::Percentage:
      return ComparePercentage(ta, tb);
  }
  return 0;
}

// The key of one row for one column, as CompareColumn compares it: the text for the text
// kind (folded when compared), the number for the two numeric kinds, with "none" apart.
struct SortKeys {
  explicit SortKeys(const std::vector<Row>& rows, int column) : kind(kKinds[column]) {
    if (kind == Kind::Text) {
      size_t total = 0;
      for (const Row& row : rows) total += row.Text(column).size();
      text.reserve(total);
      spans.reserve(rows.size() + 1);
      for (const Row& row : rows) {
        spans.push_back(text.size());
        text += row.Text(column);
      }
      spans.push_back(text.size());
      return;
    }
    numbers.reserve(rows.size());
    for (const Row& row : rows) {
      const std::string_view t = row.Text(column);
      if (kind == Kind::Percentage && t == "none") {
        numbers.push_back({true, 0});
      } else {
        numbers.push_back({false, kind == Kind::Number ? ReadNumber(t) : WholePercent(t)});
      }
    }
  }

  int Compare(size_t a, size_t b) const {
    if (kind == Kind::Text) return CompareText(Span(a), Span(b));
    const Number& na = numbers[a];
    const Number& nb = numbers[b];
    if (na.none || nb.none) return na.none == nb.none ? 0 : (na.none ? -1 : 1);
    return Sign(na.value, nb.value);
  }

 private:
  struct Number {
    bool none;
    int64_t value;
  };
  std::string_view Span(size_t i) const {
    return std::string_view(text).substr(spans[i], spans[i + 1] - spans[i]);
  }

  Kind kind;
  std::string text;
  std::vector<size_t> spans;
  std::vector<Number> numbers;
};

}  // namespace

std::vector<size_t> SortedOrder(const std::vector<Row>& rows, RowCompare compare, int32_t code) {
  std::vector<size_t> order(rows.size());
  std::iota(order.begin(), order.end(), size_t{0});
  const int32_t k = code / 2;
  if (compare != &CompareRows || k < 1 || k > kColumnCount) {
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return compare(rows[a], rows[b], code) < 0; });
    return order;
  }
  const SortKeys keys(rows, k - 1);
  const int direction = code % 2 != 0 ? -1 : 1;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return direction * keys.Compare(a, b) < 0; });
  return order;
}

int CompareRows(const Row& a, const Row& b, int32_t code) {
  const int32_t k = code / 2;
  if (k < 1 || k > kColumnCount) return 0;
  const int result = CompareColumn(a, b, k - 1);
  return code % 2 != 0 ? -result : result;
}

int32_t NextSortCode(int32_t current, int column) {
  const int32_t ascending = static_cast<int32_t>(2 * static_cast<int64_t>(column) + 2);
  return current == ascending ? ascending + 1 : ascending;
}

void FilelistColumnClick(Window& window, Session& session, int column) {
  window.SetStatusText("Clicked into filelist column header " + std::to_string(column));
  session.SortCode = NextSortCode(session.SortCode, column);
  window.SortRows(CompareRows, session.SortCode);
}

}  // namespace quarvel
