#include "ops/Sorting.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "core/Row.h"
#include "core/Text.h"
#include "ops/StatusTexts.h"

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

// Compares instead of subtracting, since the difference of two distant int64_t values can
// overflow.
int Sign(int64_t a, int64_t b) {
  return a < b ? -1 : (a == b ? 0 : 1);
}

// Compares the a-z upper-case forms as unsigned bytes without building them.
int CompareText(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // The casts make bytes from 128 up sort after ASCII even where char is signed.
    const unsigned char ca = UpperAsciiByte(static_cast<unsigned char>(a[i]));
    const unsigned char cb = UpperAsciiByte(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // Reached when one text begins with the other: "AB" against "abc" agrees for two bytes, then 2 <
  // 3 gives -1.
  return Sign(static_cast<int64_t>(a.size()), static_cast<int64_t>(b.size()));
}

// The whole percent of a Compression text: its " %" ending dropped, then read as a number.
int64_t WholePercent(std::string_view text) {
  // "45 %" has four characters, so the first two, "45", are read. A text shorter than two
  // characters leaves an empty one to read.
  return ReadNumber(text.substr(0, text.size() >= 2 ? text.size() - 2 : 0));
}

// The match is exact, letter case included; any other text is read as a percentage.
bool IsNone(std::string_view text) {
  return text == "none";
}

int ComparePercentage(std::string_view a, std::string_view b) {
  const bool noneA = IsNone(a), noneB = IsNone(b);
  // Settled before any number is read, so "none" precedes even "0 %", and two of them are equal.
  if (noneA) return noneB ? 0 : -1;
  if (noneB) return 1;
  return Sign(WholePercent(a), WholePercent(b));
}

// column indexes kKinds unchecked, so callers must have limited it to 0..8.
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

// Rows and texts this many places ahead are fetched while the current one is handled: a
// list of 100,000 rows and their texts does not stay in the cache.
constexpr size_t kFetchAhead = 8;

void Prefetch(const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

// The rows in the order they are shown: position i shows rows[shown[i]], or rows[i] when
// there is no such order.
class ShownRows {
 public:
  // Keeps a reference and a bare pointer, so both the rows and the shown order must outlive this
  // object.
  ShownRows(const std::vector<Row>& rows, const uint32_t* shown) : rows_(rows), shown_(shown) {}
  size_t size() const { return rows_.size(); }
  const Row& operator[](size_t i) const { return rows_[shown_ != nullptr ? shown_[i] : i]; }

 private:
  const std::vector<Row>& rows_;
  const uint32_t* shown_;
};

// ---------------------------------------------------------------------------------------------
// Stable radix sort of keys
// ---------------------------------------------------------------------------------------------

// One row in a keyed sort: ordered by key, then by tail; index is the row's old position.
struct SortItem {
  uint64_t key;
  uint32_t tail;
  uint32_t index;
};

// Byte digits from the least significant: the tail, then the key's eight bytes.
constexpr int kDigitCount = 9;

unsigned Digit(const SortItem& item, int pass) {
  return pass == 0 ? item.tail & 0xFFu
                   : static_cast<unsigned>(item.key >> (8 * (pass - 1))) & 0xFFu;
}

// Sorts items[0, n) by (key, tail), ascending and stable; scratch grows to n items when a
// pass needs it. A pass whose digit is the same in every item is skipped, so equal high
// bytes (small numbers, common prefixes) cost nothing but the one counting walk.
void RadixSort(SortItem* items, size_t n, std::vector<SortItem>& scratch) {
  if (n < 2) return;
  std::array<std::array<uint32_t, 256>, kDigitCount> counts{};
  for (size_t i = 0; i < n; ++i) {
    for (int pass = 0; pass < kDigitCount; ++pass) ++counts[pass][Digit(items[i], pass)];
  }
  SortItem* from = items;
  for (int pass = 0; pass < kDigitCount; ++pass) {
    std::array<uint32_t, 256>& count = counts[pass];
    if (count[Digit(from[0], pass)] == n) continue;
    if (scratch.size() < n) scratch.resize(n);
    SortItem* to = from == items ? scratch.data() : items;
    uint32_t start = 0;
    for (uint32_t& c : count) start += std::exchange(c, start);
    for (size_t i = 0; i < n; ++i) to[count[Digit(from[i], pass)]++] = from[i];
    from = to;
  }
  if (from != items) std::copy(from, from + n, items);
}

void Indexes(const std::vector<SortItem>& items, std::vector<size_t>& order) {
  order.resize(items.size());
  for (size_t k = 0; k < items.size(); ++k) order[k] = items[k].index;
}

// ---------------------------------------------------------------------------------------------
// Keyed orders of the three kinds
// ---------------------------------------------------------------------------------------------

// The first bytes of a text, folded into words while the rows are walked once: the
// rounds, and the comparisons inside small runs, reach a row's text only past them.
constexpr size_t kPrefixWords = 3;
constexpr size_t kPrefixBytes = 8 * kPrefixWords;

struct TextPrefix {
  std::array<uint64_t, kPrefixWords> words;
  uint64_t length;
};

}  // namespace

// The working memory of the keyed sorts, kept between sorts by a SortScratch.
struct SortBuffers {
  std::vector<TextPrefix> prefixes;
  std::vector<SortItem> items;
  std::vector<SortItem> radix;
  std::vector<size_t> nones;
};

namespace {

// An int64 as unsigned bits in the same order.
uint64_t OrderedBits(int64_t value) {
  return static_cast<uint64_t>(value) ^ (uint64_t{1} << 63);
}

// Whole numbers and percentages: the number is the whole key. "none" rows of the
// Compression column stand apart, in their own order, first ascending and last descending.
void NumberOrder(const ShownRows& rows, int column, bool descending, SortBuffers& buffers,
                 std::vector<size_t>& order) {
  const bool percentage = kKinds[column] == Kind::Percentage;
  std::vector<SortItem>& items = buffers.items;
  items.clear();
  items.reserve(rows.size());
  std::vector<size_t>& nones = buffers.nones;
  nones.clear();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i + kFetchAhead < rows.size()) Prefetch(rows[i + kFetchAhead].Text(column).data());
    const std::string_view text = rows[i].Text(column);
    if (percentage && IsNone(text)) {
      nones.push_back(i);
      continue;
    }
    const uint64_t bits = OrderedBits(percentage ? WholePercent(text) : ReadNumber(text));
    items.push_back({descending ? ~bits : bits, 0, static_cast<uint32_t>(i)});
  }
  RadixSort(items.data(), items.size(), buffers.radix);
  Indexes(items, order);
  order.insert(descending ? order.end() : order.begin(), nones.begin(), nones.end());
}

// The tail of a text key when more than the key's eight bytes remain.
constexpr uint32_t kLongTail = 9;

// Runs of equal keys shorter than this are sorted by insertion, on the next keys and then
// the prefixes and texts, instead of by another radix round.
constexpr size_t kSmallRun = 32;

// The length of the common beginning of a and b after the a-z fold, at most n bytes (n
// no more than either length). Equal raw bytes are equal folded, so memcmp runs first.
size_t FoldedCommonLength(std::string_view a, std::string_view b, size_t n) {
  if (std::memcmp(a.data(), b.data(), n) == 0) return n;
  size_t i = 0;
  while (i < n && UpperAsciiByte(static_cast<unsigned char>(a[i])) ==
                      UpperAsciiByte(static_cast<unsigned char>(b[i]))) {
    ++i;
  }
  return i;
}

uint64_t ByteSwap(uint64_t x) {
  x = (x & 0x00000000FFFFFFFFu) << 32 | (x & 0xFFFFFFFF00000000u) >> 32;
  x = (x & 0x0000FFFF0000FFFFu) << 16 | (x & 0xFFFF0000FFFF0000u) >> 16;
  return (x & 0x00FF00FF00FF00FFu) << 8 | (x & 0xFF00FF00FF00FF00u) >> 8;
}

// The a-z folded bytes depth to depth + 8 of text, big-endian, zero past its end, folded
// all eight at once.
uint64_t FoldedWord(std::string_view text, size_t depth) {
  const size_t have = depth < text.size() ? text.size() - depth : 0;
  const char* bytes = text.data() + (have > 0 ? depth : 0);
  uint64_t word = 0;
  if (have >= 8) {
    std::memcpy(&word, bytes, 8);
    if constexpr (std::endian::native == std::endian::little) word = ByteSwap(word);
  } else {
    for (size_t i = 0; i < have; ++i)
      word |= uint64_t{static_cast<unsigned char>(bytes[i])} << (56 - 8 * i);
  }
  return UpperAsciiWord(word);
}

// Text columns, most significant bytes first. Each round keys the folded bytes from depth
// to depth + 8 and the count of bytes left, capped at 9. Equal keys with fewer than 9
// bytes left are equal texts, and a shorter text whose key equals a longer one's is its
// beginning, so it sorts first by the smaller tail; only runs of equal keys with 9 left
// go on to the next eight bytes.
class TextOrder {
 public:
  TextOrder(const ShownRows& rows, int column, bool descending, SortBuffers& buffers)
      : rows_(rows),
        column_(column),
        descending_(descending),
        prefixes_(buffers.prefixes),
        items_(buffers.items),
        scratch_(buffers.radix) {
    prefixes_.resize(rows.size());
    items_.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      if (i + kFetchAhead < rows.size()) Prefetch(rows[i + kFetchAhead].Text(column).data());
      const std::string_view text = rows[i].Text(column);
      for (size_t w = 0; w < kPrefixWords; ++w) prefixes_[i].words[w] = FoldedWord(text, 8 * w);
      prefixes_[i].length = text.size();
      items_[i].index = static_cast<uint32_t>(i);
    }
  }

  // Every range on the stack has its items keyed for its depth and at least kSmallRun
  // of them.
  void Sorted(std::vector<size_t>& order) {
    const Range all = {0, items_.size(), 0};
    SetKeys(all);
    if (all.end < kSmallRun) {
      InsertionSort(all);
      Indexes(items_, order);
      return;
    }
    std::vector<Range> pending = {all};
    while (!pending.empty()) {
      Range range = pending.back();
      pending.pop_back();
      if (range.depth < kPrefixBytes) {
        RadixRound(range, pending);
      } else if (SkipCommonBytes(range)) {
        SetKeys(range);
        RadixRound(range, pending);
      }
    }
    Indexes(items_, order);
  }

 private:
  struct Range {
    size_t begin, end, depth;
  };

  std::string_view Text(uint32_t index) const { return rows_[index].Text(column_); }
  size_t Length(uint32_t index) const { return prefixes_[index].length; }

  // Below kPrefixBytes depth is a multiple of 8: only SkipCommonBytes moves it otherwise.
  uint64_t Word(uint32_t index, size_t depth) const {
    return depth < kPrefixBytes ? prefixes_[index].words[depth / 8]
                                : FoldedWord(Text(index), depth);
  }

  void SetKey(SortItem& item, size_t depth) const {
    const uint64_t key = Word(item.index, depth);
    const auto tail =
        static_cast<uint32_t>(std::min(Length(item.index) - depth, size_t{kLongTail}));
    item.key = descending_ ? ~key : key;
    item.tail = descending_ ? kLongTail - tail : tail;
  }

  bool HasLongTail(const SortItem& item) const {
    return item.tail == (descending_ ? 0 : kLongTail);
  }

  // Past the prefixes, bytes that every text of the range shares decide nothing: the
  // range's depth moves past them. False when the texts are all equal, so that the range
  // is already in its order.
  bool SkipCommonBytes(Range& range) const {
    const std::string_view first = Text(items_[range.begin].index).substr(range.depth);
    size_t common = first.size();
    bool allEqual = true;  // every text so far equals the first after the fold
    for (size_t i = range.begin + 1; i < range.end; ++i) {
      if (common == 0 && (!first.empty() || !allEqual)) break;
      const std::string_view rest = Text(items_[i].index).substr(range.depth);
      allEqual = allEqual && rest.size() == first.size();
      common = FoldedCommonLength(first, rest, std::min(common, rest.size()));
    }
    if (allEqual && common == first.size()) return false;
    range.depth += common;
    return true;
  }

  // Keys the items of the range for its depth. The rows' prefixes are fetched ahead: after
  // the first round the items of a range come from all over the list.
  void SetKeys(const Range& range) {
    for (size_t i = range.begin; i < range.end; ++i) {
      if (i + kFetchAhead < range.end) Prefetch(&prefixes_[items_[i + kFetchAhead].index]);
      SetKey(items_[i], range.depth);
    }
  }

  // Sorts the range by the keys of its depth, then each run of equal keys that needs
  // more bytes by the next eight: a small run at once, by insertion, while the walk is
  // there, a large one queued. The prefixes of the rows ahead are fetched on the way.
  void RadixRound(const Range& range, std::vector<Range>& pending) {
    RadixSort(&items_[range.begin], range.end - range.begin, scratch_);
    size_t first = range.begin;
    for (size_t i = range.begin; i < range.end; ++i) {
      if (i + kFetchAhead < range.end) Prefetch(&prefixes_[items_[i + kFetchAhead].index]);
      const bool runGoesOn = i + 1 < range.end && items_[i + 1].key == items_[i].key &&
                             items_[i + 1].tail == items_[i].tail;
      if (runGoesOn) continue;
      const Range run = {first, i + 1, range.depth + 8};
      first = i + 1;
      if (run.end - run.begin < 2 || !HasLongTail(items_[run.begin])) continue;
      SetKeys(run);
      if (run.end - run.begin < kSmallRun) {
        InsertionSort(run);
      } else {
        pending.push_back(run);
      }
    }
  }

  // CompareText of two texts whose first depth bytes are equal after the fold, from the
  // prefixes as far as they reach.
  int Compare(uint32_t a, uint32_t b, size_t depth) const {
    for (; depth < kPrefixBytes; depth += 8) {
      const uint64_t wa = Word(a, depth), wb = Word(b, depth);
      if (wa != wb) return wa < wb ? -1 : 1;
      const size_t leftA = Length(a) - depth, leftB = Length(b) - depth;
      if (leftA < kLongTail || leftB < kLongTail) {
        return Sign(static_cast<int64_t>(std::min(leftA, size_t{kLongTail})),
                    static_cast<int64_t>(std::min(leftB, size_t{kLongTail})));
      }
    }
    return CompareText(Text(a).substr(depth), Text(b).substr(depth));
  }

  // By the keys of the range's depth, then by the bytes after them where those are equal.
  bool GoesBefore(const SortItem& x, const SortItem& y, size_t depth) const {
    if (x.key != y.key) return x.key < y.key;
    if (x.tail != y.tail) return x.tail < y.tail;
    if (!HasLongTail(x)) return false;
    const int order = Compare(x.index, y.index, depth + 8);
    return descending_ ? order > 0 : order < 0;
  }

  // An item moves only past items that strictly go after it.
  void InsertionSort(const Range& range) {
    for (size_t i = range.begin + 1; i < range.end; ++i) {
      const SortItem item = items_[i];
      size_t j = i;
      for (; j > range.begin && GoesBefore(item, items_[j - 1], range.depth); --j)
        items_[j] = items_[j - 1];
      items_[j] = item;
    }
  }

  const ShownRows rows_;
  int column_;
  bool descending_;
  std::vector<TextPrefix>& prefixes_;
  std::vector<SortItem>& items_;
  std::vector<SortItem>& scratch_;
};

// True when no two neighbouring rows are out of order for the column, so that the stable
// order is the rows' own: one text throughout (Source and FullSourcePath of one archive),
// Startpos after a listing. Stops at the first pair out of order, which in a list that
// needs sorting comes within a few rows.
bool AlreadyInOrder(const ShownRows& rows, int column, bool descending) {
  for (size_t i = 1; i < rows.size(); ++i) {
    if (i + kFetchAhead < rows.size()) Prefetch(rows[i + kFetchAhead].Text(column).data());
    if (rows[i - 1].Text(column) == rows[i].Text(column)) continue;
    const int order = CompareColumn(rows[i - 1], rows[i], column);
    if (descending ? order < 0 : order > 0) return false;
  }
  return true;
}

void Identity(size_t n, std::vector<size_t>& order) {
  order.resize(n);
  std::iota(order.begin(), order.end(), size_t{0});
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Sorting and applying an order
// ---------------------------------------------------------------------------------------------

namespace {

void SortedOrderOf(const ShownRows& rows, RowCompare compare, int32_t code, SortBuffers& buffers,
                   std::vector<size_t>& order) {
  const int32_t k = code / 2;
  const bool keyed = compare == &CompareRows && k >= 1 && k <= kColumnCount &&
                     rows.size() <= std::numeric_limits<uint32_t>::max();
  if (!keyed) {
    Identity(rows.size(), order);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return compare(rows[a], rows[b], code) < 0; });
    return;
  }
  const int column = k - 1;
  const bool descending = code % 2 != 0;
  if (AlreadyInOrder(rows, column, descending)) {
    Identity(rows.size(), order);
  } else if (kKinds[column] == Kind::Text) {
    TextOrder(rows, column, descending, buffers).Sorted(order);
  } else {
    NumberOrder(rows, column, descending, buffers, order);
  }
}

}  // namespace

SortScratch::SortScratch() : buffers_(std::make_unique<SortBuffers>()) {}
SortScratch::~SortScratch() = default;

std::vector<size_t> SortedOrder(const std::vector<Row>& rows, RowCompare compare, int32_t code) {
  SortBuffers buffers;
  std::vector<size_t> order;
  SortedOrderOf(ShownRows(rows, nullptr), compare, code, buffers, order);
  return order;
}

std::vector<size_t> SortedOrder(const std::vector<Row>& rows, const std::vector<uint32_t>& shown,
                                RowCompare compare, int32_t code) {
  SortScratch scratch;
  std::vector<size_t> order;
  SortedOrder(rows, shown, compare, code, scratch, order);
  return order;
}

void SortedOrder(const std::vector<Row>& rows, const std::vector<uint32_t>& shown,
                 RowCompare compare, int32_t code, SortScratch& scratch,
                 std::vector<size_t>& order) {
  if (shown.size() != rows.size()) throw std::invalid_argument("shown order of another list");
  SortedOrderOf(ShownRows(rows, shown.data()), compare, code, *scratch.buffers_, order);
}

namespace {

// Places a cycle walk fetches its rows ahead: each step waits on the last, so it looks
// further than a walk down the list.
constexpr size_t kCycleAhead = 16;

// Every cache line of the row: the list's rows need not start on a line.
void PrefetchRow(const Row& row) {
  const char* bytes = reinterpret_cast<const char*>(&row);
  for (size_t offset = 0; offset < sizeof(Row); offset += 64) Prefetch(bytes + offset);
  Prefetch(bytes + sizeof(Row) - 1);
}

// Moves every row to its place along the cycles of next (next[k]: the old position of the
// row that goes to k), marking each place done by pointing it at itself. The walk chases
// next from place to place, so next is kept as small as the row count allows: at 100,000
// rows it stays in a core's own cache.
template <typename Index>
void RotateCycles(std::vector<Row>& rows, std::vector<Index>& next) {
  for (size_t start = 0; start < next.size(); ++start) {
    if (next[start] == start) continue;
    size_t ahead = next[start];
    for (size_t step = 0; step < kCycleAhead && ahead != start; ++step) ahead = next[ahead];
    Row held = std::move(rows[start]);
    size_t to = start;
    for (size_t from = next[to]; from != start; from = next[from]) {
      if (ahead != start) {
        PrefetchRow(rows[ahead]);
        ahead = next[ahead];
      }
      rows[to] = std::move(rows[from]);
      next[to] = static_cast<Index>(to);
      to = from;
    }
    rows[to] = std::move(held);
    next[to] = static_cast<Index>(to);
  }
}

}  // namespace

void ApplyOrder(std::vector<Row>& rows, const std::vector<size_t>& order) {
  const size_t n = rows.size();
  if (order.size() != n) throw std::invalid_argument("order does not match the rows");
  std::vector<bool> seen(n, false);
  for (size_t from : order) {
    if (from >= n || seen[from]) throw std::invalid_argument("order is not a permutation");
    seen[from] = true;
  }
  if (n <= std::numeric_limits<uint32_t>::max()) {
    std::vector<uint32_t> next(order.begin(), order.end());
    RotateCycles(rows, next);
  } else {
    std::vector<size_t> next = order;
    RotateCycles(rows, next);
  }
}

int CompareRows(const Row& a, const Row& b, int32_t code) {
  const int32_t k = code / 2;
  if (k < 1 || k > kColumnCount) return 0;
  const int result = CompareColumn(a, b, k - 1);
  // Negation leaves 0 as it is, so equal rows stay equal in both directions.
  return code % 2 != 0 ? -result : result;
}

// ---------------------------------------------------------------------------------------------
// Header clicks
// ---------------------------------------------------------------------------------------------

int32_t NextSortCode(int32_t current, int column) {
  // Column 3 gives 8. A current code of 8 then becomes 9, while 9 or the code of another column
  // gives 8, so repeated clicks alternate and a new column starts ascending. The product is formed
  // in 64 bits so that it cannot overflow.
  const int32_t ascending = static_cast<int32_t>(2 * static_cast<int64_t>(column) + 2);
  return current == ascending ? ascending + 1 : ascending;
}

void FilelistColumnClick(Window& window, Session& session, int column) {
  window.SetStatusText(status::ClickedIntoColumnHeader(column));
  session.SortCode = NextSortCode(session.SortCode, column);
  window.SortRows(CompareRows, session.SortCode);
}

}  // namespace quarvel
