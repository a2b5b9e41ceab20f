// The LZSS codec. The encoder writes exactly the stream of the exhaustive greedy search (the
// game and every archive written so far rely on it) but finds each match through hash chains
// (levels 0 and 1) or bit masks of the window (level 2) instead of comparing every earlier
// position, and codes runs of one byte value without a search; the decoder copies whole
// groups of literals and non-overlapping matches in one move.
#include "core/Lzss.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <tuple>

#include "core/Error.h"

namespace quarvel {
namespace {

// ============================================================================================
// Stream constants
// ============================================================================================

constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 18;
constexpr size_t kRingSize = 4096;
constexpr size_t kRingMask = kRingSize - 1;
constexpr size_t kRingStart = 4078;  // ring position of output byte 0
constexpr uint8_t kHistoryFill = 0x20;

size_t WindowOfLevel(int level) {
  if (level == 0) return 4095;
  if (level == 1) return 512;
  return 64;
}

// ============================================================================================
// Memory routines
// ============================================================================================

uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Stores v with its lowest byte first.
void StoreLittle64(uint8_t* p, uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, sizeof v);
  } else {
    for (size_t i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  }
}

// The number of leading bytes, at most limit, in which a and b agree. b + limit must lie
// within the source; a lies before b.
size_t MatchLength(const uint8_t* a, const uint8_t* b, size_t limit) {
  size_t k = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; k + 8 <= limit; k += 8) {
      const uint64_t diff = Load64(a + k) ^ Load64(b + k);
      if (diff != 0) return k + static_cast<size_t>(std::countr_zero(diff)) / 8;
    }
  }
  while (k < limit && a[k] == b[k]) ++k;
  return k;
}

// ============================================================================================
// Compression
// ============================================================================================

struct Match {
  size_t length = 0;  // below kMinMatch: no match, code a literal
  size_t candidate = 0;
};

// Takes candidate c for the bytes at here when its match, capped at limit, is strictly longer
// than best: an equal one never replaces the one further back. True once best reaches limit,
// where a search may stop.
inline bool TakeIfLonger(const uint8_t* src, size_t c, const uint8_t* here, size_t limit,
                         Match& best) {
  if (src[c + best.length] != here[best.length]) return false;
  const size_t k = MatchLength(src + c, here, limit);
  if (k <= best.length) return false;
  best = {k, c};
  return k == limit;
}

// The first of the count oldest candidates from start on whose match reaches cap, if any:
// inside long repeats the leftmost full-length candidate is nearly always among them.
inline Match ProbeOldestCandidates(const uint8_t* src, size_t start, size_t pos, size_t cap,
                                   size_t count) {
  const size_t end = std::min(pos, start + count);
  for (size_t c = start; c < end; ++c) {
    if (src[c] == src[pos] && MatchLength(src + c, src + pos, cap) == cap) return {cap, c};
  }
  return Match{};
}

// Writes tokens in groups of eight behind a reserved flag byte, as the stream lays them out.
class StreamWriter {
 public:
  explicit StreamWriter(uint8_t* dst) : dst_(dst) {}

  size_t out() const { return out_; }

  void Literal(uint8_t byte) {
    flags_ |= static_cast<uint8_t>(1u << count_);
    dst_[out_++] = byte;
    EndToken();
  }

  void Reference(size_t candidate, size_t length) {
    const uint64_t token = ReferenceToken(candidate, length);
    dst_[out_] = static_cast<uint8_t>(token & 0xFF);
    dst_[out_ + 1] = static_cast<uint8_t>(token >> 8);
    out_ += 2;
    EndToken();
  }

  bool AtGroupStart() const { return count_ == 0; }

  // A whole group of eight 18-byte references at a group start, to the candidates first,
  // first + step, ... first + 7 * step.
  void EightLongReferences(size_t first, size_t step) {
    uint8_t* to = dst_ + out_;
    for (size_t half = 0; half < 2; ++half) {
      uint64_t word = 0;  // four tokens, built in a register: no byte stores to merge
      for (size_t k = 0; k < 4; ++k) {
        const uint64_t token = ReferenceToken(first + (4 * half + k) * step, kMaxMatch);
        word |= token << (16 * k);
      }
      StoreLittle64(to + 8 * half, word);
    }
    out_ += 16;
    dst_[flagAt_] = 0;  // eight references: no literal flags
    flagAt_ = out_++;
  }

  // Writes the pending flag byte, also when its group is empty; returns the stream length.
  size_t Finish() {
    dst_[flagAt_] = flags_;
    return out_;
  }

 private:
  // The two bytes of a reference in the low 16 bits, the first lowest: the ring position's low
  // byte, then its high four bits over the length less three.
  static uint64_t ReferenceToken(size_t candidate, size_t length) {
    const uint64_t r = (candidate + kRingStart) & kRingMask;
    return (r & 0xFF) | ((r >> 8) << 12) | (length - kMinMatch) << 8;
  }

  void EndToken() {
    if (++count_ < 8) return;
    dst_[flagAt_] = flags_;
    flags_ = 0;
    count_ = 0;
    flagAt_ = out_++;
  }

  uint8_t* dst_;
  size_t out_ = 1;
  size_t flagAt_ = 0;
  uint8_t flags_ = 0;
  int count_ = 0;
};

// The exhaustive scan: every candidate of the window, ascending; the first that is strictly
// longer wins, the first of 18 ends the search. Used only when the chains cannot be allocated.
Match ScanAllCandidates(const uint8_t* src, size_t n, size_t pos, size_t window) {
  const size_t cap = std::min(kMaxMatch, n - pos);
  Match best{kMinMatch - 1, 0};
  for (size_t c = pos > window ? pos - window : 0; c < pos; ++c) {
    const size_t k = MatchLength(src + c, src + pos, cap);
    if (k > best.length) {
      best = {k, c};
      if (k == kMaxMatch) break;
    }
  }
  return best;
}

constexpr uint16_t kNone = 0xFFFF;

// A hash of the first kLength bytes at p (3 to 18), which must lie within the source.
template <size_t kLength>
size_t HashPrefix(const uint8_t* p, int shift) {
  constexpr uint64_t kMul1 = 0x9E3779B97F4A7C15ull;
  constexpr uint64_t kMul2 = 0xC2B2AE3D27D4EB4Full;
  uint64_t h;
  if constexpr (kLength < 8) {
    uint64_t v = 0;
    if constexpr (kLength == 3) {
      uint16_t low;  // one load instead of two; any byte order hashes consistently
      std::memcpy(&low, p, 2);
      v = uint64_t{low} | uint64_t{p[2]} << 16;
    } else {
      for (size_t i = 0; i < kLength; ++i) v |= uint64_t{p[i]} << (8 * i);
    }
    h = v * kMul1;
  } else if constexpr (kLength == 8) {
    h = Load64(p) * kMul1;
  } else {
    static_assert(kLength > 8 && kLength <= 16 + 2);
    h = Load64(p) * kMul1 + std::rotl(Load64(p + kLength - 8) * kMul2, 29);
  }
  return static_cast<size_t>(h >> shift);
}

struct Bucket {
  uint16_t first;  // the oldest slot, or kNone
  uint16_t last;   // the newest slot; meaningful only when first is set
  uint16_t count;  // how many slots the chain holds
  uint16_t unused;
};

// The chains of one prefix length: the positions [lo, hi) of the source that have kLength bytes
// left, each in the bucket of a hash of its first kLength bytes, oldest first. Positions are
// kept as ring slots (position mod 4096), unambiguous because the window spans fewer than 4096.
template <size_t kLength>
struct Tier {
  static constexpr size_t kPrefix = kLength;
  Bucket* buckets = nullptr;
  uint16_t* next = nullptr;      // per slot: the next newer slot of the same bucket, or kNone
  uint16_t* bucketOf = nullptr;  // per slot: the bucket it was added to
  size_t hashable = 0;           // positions below this have kLength bytes of source
  bool cleared = false;          // the buckets are set up only when the tier is first used
  int shift = 64;                // of a 64-bit hash, to the bucket index
  size_t lo = 0;
  size_t hi = 0;
};

// Finds the straightforward encoder's match through hash chains of several prefix lengths,
// shortest first. The longest tier that holds a true candidate holds every candidate of the
// greatest length: walking it oldest first and keeping only strictly longer ones gives the
// leftmost of them, and the first to reach the cap ends the walk as it ends the exhaustive
// scan. When no true candidate shares a tier's prefix, none below it reaches that length,
// which bounds the walk of the next tier down.
// A tier is consulted, and only then brought up to date, when the chain below it is long; in
// data that rarely repeats the longer tiers thus cost nothing. Inside long repeats (after an
// 18-byte match) the oldest few candidates are tried first, as the exhaustive scan does, and
// no chain is touched while that succeeds. Bringing a tier up to date later costs at most one
// insertion and one removal per position over the whole source.
template <size_t... kLengths>
class ChainFinder {
 public:
  static constexpr size_t kTierCount = sizeof...(kLengths);
  static constexpr size_t kWordsPerBucket = sizeof(Bucket) / sizeof(uint16_t);
  static constexpr size_t kWordsPerSlot = 2;  // next, bucketOf

  // Working memory in 16-bit words for a source of n bytes with the given window.
  static size_t WordsNeeded(size_t n, size_t window) {
    return ((kWordsPerBucket * (size_t{1} << BucketBits(n, window, kLengths)) +
             kWordsPerSlot * kRingSize) +
            ...);
  }

  ChainFinder(const uint8_t* src, size_t n, size_t window, uint16_t* memory)
      : src_(src), n_(n), window_(window) {
    std::apply(
        [&](auto&... tier) {
          ((tier.shift = 64 - BucketBits(n, window, tier.kPrefix),
            tier.buckets = reinterpret_cast<Bucket*>(memory),
            memory += kWordsPerBucket * (size_t{1} << (64 - tier.shift)), tier.next = memory,
            memory += kRingSize, tier.bucketOf = memory, memory += kRingSize,
            tier.hashable = n >= tier.kPrefix ? n - tier.kPrefix + 1 : 0),
           ...);
        },
        tiers_);
  }

  // The match at pos; every call must come with a pos greater than the one before.
  Match Find(size_t pos) {
    const size_t cap = std::min(kMaxMatch, n_ - pos);
    if (cap < kMinMatch) return Match{};
    const size_t start = pos > window_ ? pos - window_ : 0;
    if (inRepeat_) {
      const Match m = ProbeOldest(start, pos, cap);
      if (m.length == cap) return m;
      const Match longest = SearchLongestTier(start, pos, cap);
      if (longest.length == cap) return longest;
    }
    const Match m = SearchUpFrom<0>(start, pos, cap);
    inRepeat_ = m.length == kMaxMatch;
    return m;
  }

 private:
  // The oldest candidates of the window that the exhaustive scan would try first.
  static constexpr size_t kProbeCount = 8;
  // A chain longer than this is worth a look at the next longer tier.
  static constexpr uint16_t kLongChain = 64;
  // The chain entries that anchored walks leaving out the middle tier may look at: a credit
  // that grows by kShortcutPerByte per source byte up to kShortcutMaxCredit, and runs out on
  // data where those walks are long.
  static constexpr ptrdiff_t kShortcutPerByte = 4;
  static constexpr ptrdiff_t kShortcutMaxCredit = 16 * 1024;

  // Twice as many buckets as the window has positions. The shortest tier of the largest
  // window, which every position is looked up in, gets up to twice that on longer sources: in data
  // that rarely repeats nearly every entry of its chains is a hash collision, and its table is past
  // the first-level cache anyway (smaller windows keep theirs inside it, which counts for more).
  static int BucketBits(size_t n, size_t window, size_t prefix) {
    const size_t span = std::min(n, window + 1);
    const int bits = std::clamp(static_cast<int>(std::bit_width(span)) + 1, 6, 14);
    if (prefix != kMinMatch || bits < 14) return bits;
    return std::clamp(static_cast<int>(std::bit_width(n)) + 1, bits, 15);
  }

  Match ProbeOldest(size_t start, size_t pos, size_t cap) const {
    return ProbeOldestCandidates(src_, start, pos, cap, kProbeCount);
  }

  // The first candidate of the longest tier that reaches the cap, if that tier is as long as
  // the cap; only that tier is brought up to date.
  Match SearchLongestTier(size_t start, size_t pos, size_t cap) {
    auto& tier = std::get<kTierCount - 1>(tiers_);
    if (tier.kPrefix != cap) return Match{};
    CatchUp(tier, start, pos);
    return Walk(tier, tier.buckets[BucketIndex(tier, pos)], pos, cap);
  }

  // Whether the credit for walks that leave out the middle tier allows one at pos.
  bool TakeShortcut(size_t pos) {
    const auto earned = static_cast<ptrdiff_t>(pos - shortcutCreditAt_) * kShortcutPerByte;
    shortcutCredit_ = std::min(kShortcutMaxCredit, shortcutCredit_ + earned);
    shortcutCreditAt_ = pos;
    return shortcutCredit_ > 0;
  }

  // Whether tier I was brought up to date within the last window.
  template <size_t I>
  bool Current(size_t pos) const {
    return std::get<I>(tiers_).hi + kRingSize > pos;
  }

  // Brings tier I up to date and, while its chain for pos is long and a longer tier can
  // still apply, lets the longer tier answer first; then walks tier I under the bound that
  // the longer tier established.
  // With three tiers, where data repeats at length (images) the repeats keep the longest tier
  // current: it is asked first, and when it has no full-length candidate the shortest tier is
  // walked anchored, leaving the middle tier out of date instead of keeping up every
  // position. That lasts while those walks stay short (TakeShortcut); otherwise the middle
  // tier is used, which makes it current again.
  template <size_t I>
  Match SearchUpFrom(size_t start, size_t pos, size_t cap) {
    auto& tier = std::get<I>(tiers_);
    CatchUp(tier, start, pos);
    const Bucket& bucket = tier.buckets[BucketIndex(tier, pos)];
    if (bucket.first == kNone) return Match{};
    size_t limit = cap;
    if constexpr (I + 1 < kTierCount) {
      constexpr size_t kUpper = std::tuple_element_t<I + 1, decltype(tiers_)>::kPrefix;
      if (bucket.count > kLongChain && kUpper <= cap) {
        if constexpr (I == 0 && kTierCount == 3) {
          if (cap == kMaxMatch && Current<2>(pos)) {
            const Match m = SearchLongestTier(start, pos, cap);
            if (m.length == cap) return m;
            if (!Current<1>(pos) && TakeShortcut(pos)) {
              size_t visited = 0;
              const Match walked = WalkAnchored(tier, bucket, start, pos, cap - 1, visited);
              shortcutCredit_ -= static_cast<ptrdiff_t>(visited);
              return walked;
            }
          }
        }
        const Match m = SearchUpFrom<I + 1>(start, pos, cap);
        if (m.length >= kUpper) return m;
        // No candidate shares the longer prefix, so none here reaches its length.
        limit = kUpper - 1;
      }
    }
    if (bucket.count > kLongChain) return WalkAnchored(tier, bucket, start, pos, limit);
    return Walk(tier, bucket, pos, limit);
  }

  template <typename T>
  Match Walk(const T& tier, const Bucket& bucket, size_t pos, size_t limit) const {
    const uint8_t* here = src_ + pos;
    Match best{tier.kPrefix - 1, 0};
    for (uint16_t slot = bucket.first; slot != kNone; slot = tier.next[slot]) {
      const size_t c = pos - ((pos - slot) & kRingMask);
      // Only a strictly longer candidate counts, and it must agree at index best.
      if (TakeIfLonger(src_, c, here, limit, best)) break;
    }
    return best;
  }

  // As Walk, for long chains. Once a best length b is known, a strictly longer candidate c
  // must agree at the L bytes that end at index b (L the tier's prefix length), so
  // c + b + 1 - L is in the chain of pos + b + 1 - L: the walk goes on in that chain, which
  // past a run of candidates of equal length is far shorter.
  // Candidates too near pos to be chained that way are tried one by one at the end.
  template <typename T>
  Match WalkAnchored(const T& tier, const Bucket& bucket, size_t start, size_t pos,
                     size_t limit) const {
    size_t visited = 0;
    return WalkAnchored(tier, bucket, start, pos, limit, visited);
  }

  // As above; visited counts the chain entries looked at.
  template <typename T>
  Match WalkAnchored(const T& tier, const Bucket& bucket, size_t start, size_t pos, size_t limit,
                     size_t& visited) const {
    const uint8_t* here = src_ + pos;
    Match best{T::kPrefix - 1, 0};
    size_t offset = 0;  // the chain being walked holds positions c + offset
    for (uint16_t slot = bucket.first; slot != kNone;) {
      const size_t e = pos - ((pos - slot) & kRingMask);
      slot = tier.next[slot];
      ++visited;
      if (e < start + offset) continue;
      const size_t c = e - offset;
      if (offset > 0 && c <= best.candidate) continue;
      if (src_[c + best.length] != here[best.length]) continue;
      const size_t k = MatchLength(src_ + c, here, limit);
      if (k <= best.length) continue;
      best = {k, c};
      if (k == limit) return best;
      offset = k + 1 - T::kPrefix;
      slot = tier.buckets[BucketIndex(tier, pos + offset)].first;
    }
    if (offset == 0) return best;
    for (size_t c = std::max(best.candidate + 1, pos - offset); c < pos; ++c) {
      if (TakeIfLonger(src_, c, here, limit, best)) break;
    }
    return best;
  }

  // Brings a tier to the candidates of pos, [start, pos): drops what fell out of the window
  // and adds every position not yet chained that lies in it.
  template <typename T>
  void CatchUp(T& tier, size_t start, size_t pos) {
    if (!tier.cleared) Clear(tier);
    DropRange(tier, tier.lo, std::min({start, tier.hi, tier.hashable}));
    AddRange(tier, std::max(start, tier.hi), std::min(pos, tier.hashable));
    tier.lo = start;
    tier.hi = pos;
  }

  // Empties a tier's buckets on its first use: tiers that a source never needs cost neither
  // the clearing nor the memory's first touch.
  template <typename T>
  void Clear(T& tier) {
    const size_t buckets = size_t{1} << (64 - tier.shift);
    std::fill(tier.buckets, tier.buckets + buckets, Bucket{kNone, kNone, 0, 0});
    tier.cleared = true;
  }

  // Drops the positions [from, to) in the order they came, so the one leaving heads its
  // bucket. Inside repeats consecutive positions share a bucket: its fields stay in locals
  // until the bucket changes, instead of a store and a reload per position.
  template <typename T>
  static void DropRange(T& tier, size_t from, size_t to) {
    if (from >= to) return;
    if (to - from == 1) {  // most calls, between literals: no locals to set up
      const size_t slot = from & kRingMask;
      Bucket& bucket = tier.buckets[tier.bucketOf[slot]];
      bucket.first = tier.next[slot];
      bucket.count -= 1;
      return;
    }
    uint16_t index = tier.bucketOf[from & kRingMask];
    uint16_t first = tier.buckets[index].first;
    uint16_t count = tier.buckets[index].count;
    for (size_t c = from; c < to; ++c) {
      const size_t slot = c & kRingMask;
      const uint16_t of = tier.bucketOf[slot];
      if (of != index) {
        tier.buckets[index].first = first;
        tier.buckets[index].count = count;
        index = of;
        count = tier.buckets[index].count;
      }
      first = tier.next[slot];
      count -= 1;
    }
    tier.buckets[index].first = first;
    tier.buckets[index].count = count;
  }

  // Adds the positions [from, to) at the newest end of their buckets, keeping the bucket in
  // locals while consecutive positions share it, as DropRange does.
  template <typename T>
  void AddRange(T& tier, size_t from, size_t to) {
    if (from >= to) return;
    if (to - from == 1) {
      AddOne(tier, from);
      return;
    }
    uint16_t index = BucketIndex(tier, from);
    uint16_t first = tier.buckets[index].first;
    uint16_t last = tier.buckets[index].last;
    uint16_t count = tier.buckets[index].count;
    for (size_t p = from; p < to; ++p) {
      const uint16_t of = BucketIndex(tier, p);
      if (of != index) {
        tier.buckets[index] = Bucket{first, last, count, 0};
        index = of;
        first = tier.buckets[index].first;
        last = tier.buckets[index].last;
        count = tier.buckets[index].count;
      }
      const auto slot = static_cast<uint16_t>(p & kRingMask);
      tier.next[slot] = kNone;
      tier.bucketOf[slot] = index;
      if (first == kNone) {
        first = slot;
      } else {
        tier.next[last] = slot;
      }
      last = slot;
      count += 1;
    }
    tier.buckets[index] = Bucket{first, last, count, 0};
  }

  template <typename T>
  void AddOne(T& tier, size_t p) {
    const uint16_t index = BucketIndex(tier, p);
    Bucket& bucket = tier.buckets[index];
    const auto slot = static_cast<uint16_t>(p & kRingMask);
    tier.next[slot] = kNone;
    tier.bucketOf[slot] = index;
    if (bucket.first == kNone) {
      bucket.first = slot;
    } else {
      tier.next[bucket.last] = slot;
    }
    bucket.last = slot;
    bucket.count += 1;
  }

  template <typename T>
  uint16_t BucketIndex(const T& tier, size_t p) const {
    return static_cast<uint16_t>(HashPrefix<T::kPrefix>(src_ + p, tier.shift));
  }

  const uint8_t* src_;
  size_t n_;
  size_t window_;
  std::tuple<Tier<kLengths>...> tiers_;
  bool inRepeat_ = false;
  ptrdiff_t shortcutCredit_ = kShortcutMaxCredit;
  size_t shortcutCreditAt_ = 0;  // the position up to which credit has been given
};

// Finds the straightforward encoder's match in the 64-byte window through one 64-bit mask per
// byte value: bit p mod 64 is set in the mask of src[p] for the positions p of the window.
// The candidates that share pos's first three bytes come out of three masks at once, in the
// order of their positions, without walking a chain. The two newest candidates, whose third
// byte lies at or past pos, are tried apart.
class MaskFinder {
 public:
  static constexpr size_t kWindow = 64;

  static size_t WordsNeeded(size_t, size_t) { return 256 * sizeof(uint64_t) / sizeof(uint16_t); }

  MaskFinder(const uint8_t* src, size_t n, size_t window, uint16_t* memory)
      : src_(src), n_(n), masks_(reinterpret_cast<uint64_t*>(memory)) {
    (void)window;  // always kWindow
    std::fill(masks_, masks_ + 256, uint64_t{0});
  }

  // The match at pos; every call must come with a pos greater than the one before.
  Match Find(size_t pos) {
    const size_t cap = std::min(kMaxMatch, n_ - pos);
    if (cap < kMinMatch) return Match{};
    const size_t start = pos > kWindow ? pos - kWindow : 0;
    if (inRepeat_) {
      const Match m = ProbeOldestCandidates(src_, start, pos, cap, kProbeCount);
      if (m.length == cap) return m;
    }
    AddUpTo(start, pos);
    const Match m = Search(pos, cap);
    inRepeat_ = m.length == kMaxMatch;
    return m;
  }

 private:
  static constexpr size_t kProbeCount = 8;

  // Brings the masks to the positions [start, pos). Each position takes its slot from the one
  // 64 before it; after a gap of a whole window the masks start afresh.
  void AddUpTo(size_t start, size_t pos) {
    if (added_ < start) {
      std::fill(masks_, masks_ + 256, uint64_t{0});
      added_ = start;
    }
    for (size_t p = added_; p < pos; ++p) {
      const uint64_t bit = uint64_t{1} << (p % kWindow);
      if (p >= kWindow) masks_[src_[p - kWindow]] &= ~bit;
      masks_[src_[p]] |= bit;
    }
    added_ = pos;
  }

  Match Search(size_t pos, size_t cap) const {
    const uint8_t* here = src_ + pos;
    // Bit c mod 64: src[c], src[c + 1] and src[c + 2] equal pos's first three bytes. The two
    // newest slots hold no true answer: their later bytes are not in the window's masks.
    uint64_t shared = masks_[here[0]] & std::rotr(masks_[here[1]], 1) &
                      std::rotr(masks_[here[2]], 2) &
                      ~std::rotl(uint64_t{3}, static_cast<int>((pos - 2) % kWindow));
    Match best{kMinMatch - 1, 0};
    // Rotated so that bit i stands for position pos - 64 + i: ascending bits, oldest first.
    for (shared = std::rotr(shared, static_cast<int>(pos % kWindow)); shared != 0;
         shared &= shared - 1) {
      const size_t c = pos + static_cast<size_t>(std::countr_zero(shared)) - kWindow;
      if (TakeIfLonger(src_, c, here, cap, best)) return best;
    }
    // The window starts at least 62 bytes before these two, or at 0.
    if (pos >= 2 && TakeIfLonger(src_, pos - 2, here, cap, best)) return best;
    if (pos >= 1) TakeIfLonger(src_, pos - 1, here, cap, best);
    return best;
  }

  const uint8_t* src_;
  size_t n_;
  uint64_t* masks_;   // per byte value: the slots of the window's positions holding it
  size_t added_ = 0;  // the masks hold the positions of the window below this
  bool inRepeat_ = false;
};

// The number of bytes at the end of [from, to) that equal b.
size_t SuffixRun(const uint8_t* src, size_t from, size_t to, uint8_t b) {
  size_t i = to;
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t pattern = 0x0101010101010101ull * b;
    for (; i - from >= 8; i -= 8) {
      const uint64_t diff = Load64(src + i - 8) ^ pattern;
      if (diff != 0) return to - i + static_cast<size_t>(std::countl_zero(diff)) / 8;
    }
  }
  while (i > from && src[i - 1] == b) --i;
  return to - i;
}

// The number of bytes at the start of [from, to) that equal b.
size_t PrefixRun(const uint8_t* src, size_t from, size_t to, uint8_t b) {
  size_t i = from;
  if (i < to && src[i] == b) {
    // Whole chunks whose every byte equals the next one: the library's memcmp is the fastest
    // scan at hand.
    constexpr size_t kChunk = 4096;
    while (to - i > kChunk && std::memcmp(src + i, src + i + 1, kChunk) == 0) i += kChunk;
  }
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t pattern = 0x0101010101010101ull * b;
    for (; to - i >= 32; i += 32) {
      const uint64_t any = (Load64(src + i) ^ pattern) | (Load64(src + i + 8) ^ pattern) |
                           (Load64(src + i + 16) ^ pattern) | (Load64(src + i + 24) ^ pattern);
      if (any != 0) break;
    }
    for (; to - i >= 8; i += 8) {
      const uint64_t diff = Load64(src + i) ^ pattern;
      if (diff != 0) return i - from + static_cast<size_t>(std::countr_zero(diff)) / 8;
    }
  }
  while (i < to && src[i] == b) ++i;
  return i - from;
}

// Codes runs of one byte value without a search. When every byte from the window start of
// pos to 18 bytes past pos is the same, the oldest candidate matches 18 bytes and is the
// first to do so: the exhaustive scan's choice. Costs nothing outside 18-byte matches.
class RunCoder {
 public:
  RunCoder(const uint8_t* src, size_t n, size_t window) : src_(src), n_(n), window_(window) {}

  // Whether a run may hold the 18 bytes from pos and the byte before them: a cheap test
  // before CodeRun, which is worth a call only inside runs.
  bool MayBeInRun(size_t pos) const {
    return n_ - pos >= kMaxMatch && src_[pos - 1] == src_[pos] &&
           src_[pos + kMaxMatch - 1] == src_[pos];
  }

  // Called after a match of 18 that ended at pos: codes the tokens from pos on that lie in
  // a run and returns the position after them (pos when there are none).
  size_t CodeRun(size_t pos, StreamWriter& writer) {
    if (!FindRun(pos)) return pos;
    while (pos + kMaxMatch <= to_ && writer.out() < n_) {
      const size_t start = WindowStart(pos);
      if (start < from_) break;  // the run began inside the window: an earlier byte differs
      if (writer.AtGroupStart() && CodeGroup(pos, writer)) {
        pos += kGroup;
        continue;
      }
      writer.Reference(start, kMaxMatch);
      pos += kMaxMatch;
    }
    // A run to the end of the source ends in one shorter match, capped by the end.
    if (to_ == n_ && n_ - pos >= kMinMatch && n_ - pos < kMaxMatch && writer.out() < n_ &&
        WindowStart(pos) >= from_) {
      writer.Reference(WindowStart(pos), n_ - pos);
      pos = n_;
    }
    return pos;
  }

 private:
  static constexpr size_t kGroup = 8 * kMaxMatch;

  size_t WindowStart(size_t pos) const { return pos > window_ ? pos - window_ : 0; }

  // Codes eight tokens from pos at once when all lie in the run and the stream cannot reach
  // the source's length among them.
  bool CodeGroup(size_t pos, StreamWriter& writer) const {
    if (pos + kGroup > to_ || writer.out() + 17 >= n_) return false;
    if (pos > window_) {
      writer.EightLongReferences(pos - window_, kMaxMatch);
    } else if (pos + kGroup - kMaxMatch <= window_) {
      writer.EightLongReferences(0, 0);  // the window still starts at byte 0
    } else {
      return false;
    }
    return true;
  }

  // Makes [from_, to_) a run of the byte at pos holding pos to pos + 18; false if none does.
  bool FindRun(size_t pos) {
    const uint8_t b = src_[pos];
    if (b == byte_ && from_ <= pos && pos < to_) return true;
    const size_t end = pos + kMaxMatch;
    const size_t start = WindowStart(pos);
    const size_t from = end - SuffixRun(src_, start, end, b);
    if (from > pos) return false;
    byte_ = b;
    from_ = from;
    to_ = end + PrefixRun(src_, end, n_, b);
    return true;
  }

  const uint8_t* src_;
  size_t n_;
  size_t window_;
  uint8_t byte_ = 0;  // [from_, to_) holds only byte_; from_ may lie after the run's start
  size_t from_ = 0;
  size_t to_ = 0;
};

// The greedy pass: at each position the match finder's choice, or a literal; coding stops as
// soon as the stream is as long as the source.
template <typename FindMatch>
size_t Encode(const uint8_t* src, size_t n, size_t window, uint8_t* dst, FindMatch&& find) {
  StreamWriter writer(dst);
  RunCoder runs(src, n, window);
  size_t pos = 0;
  if (n > 1) {
    // The first byte has no candidate; a run from it needs no search at all, and so no
    // working memory set up.
    writer.Literal(src[0]);
    pos = 1;
    if (runs.MayBeInRun(pos)) pos = runs.CodeRun(pos, writer);
  }
  while (pos < n && writer.out() < n) {
    const Match m = find(pos);
    if (m.length >= kMinMatch) {
      writer.Reference(m.candidate, m.length);
      pos += m.length;
      if (m.length == kMaxMatch && runs.MayBeInRun(pos)) pos = runs.CodeRun(pos, writer);
    } else {
      writer.Literal(src[pos]);
      pos += 1;
    }
  }
  return writer.Finish();
}

// Compresses with the given finder, or with the exhaustive scan when its working memory cannot
// be had.
template <typename Finder>
size_t CompressWith(const uint8_t* src, size_t n, size_t window, uint8_t* dst) {
  const size_t words = Finder::WordsNeeded(n, window);
  std::unique_ptr<uint16_t[]> memory(new (std::nothrow) uint16_t[words]);
  if (!memory) {
    return Encode(src, n, window, dst,
                  [&](size_t pos) { return ScanAllCandidates(src, n, pos, window); });
  }
  Finder finder(src, n, window, memory.get());
  return Encode(src, n, window, dst, [&](size_t pos) { return finder.Find(pos); });
}

// ============================================================================================
// Decompression
// ============================================================================================

// Copies a match of `length` bytes (already cut at the end of the output) that starts
// `distance` (1 to 4096) bytes back from out[at], byte by byte as the stream defines it;
// bytes before out[0] read as spaces.
void CopyMatch(uint8_t* out, size_t at, size_t distance, size_t length) {
  if (distance <= at) {
    uint8_t* to = out + at;
    const uint8_t* from = to - distance;
    if (distance >= length) {
      std::memcpy(to, from, length);
    } else if (distance == 1) {
      std::memset(to, *from, length);
    } else {
      for (size_t k = 0; k < length; ++k) to[k] = from[k];
    }
    return;
  }
  for (size_t k = 0; k < length; ++k) {
    const size_t source = at + k;  // position + distance, so below distance means before byte 0
    out[at + k] = source >= distance ? out[source - distance] : kHistoryFill;
  }
}

// Room a group needs for the unchecked path: its eight tokens read at most 17 payload bytes
// and write at most 8 x 18 output bytes, plus the 24 bytes a match copy may spill over.
constexpr size_t kGroupPayload = 1 + 8 * 2;
constexpr size_t kGroupOutput = 8 * kMaxMatch + 24;

// Copies a whole match where at least 24 bytes of output are left. Copying 8 bytes at a time
// is exact when the match starts 8 or more bytes back: each chunk reads only bytes written
// before it. The bytes spilled past the match are rewritten by the tokens that follow.
void CopyMatchWithRoom(uint8_t* out, size_t at, size_t distance, size_t length) {
  if (distance >= 8 && distance <= at) {
    uint8_t* to = out + at;
    const uint8_t* from = to - distance;
    std::memcpy(to, from, 8);
    std::memcpy(to + 8, from + 8, 8);
    std::memcpy(to + 16, from + 16, 8);
    return;
  }
  CopyMatch(out, at, distance, length);
}

// The distance back from output byte t to the latest earlier byte at ring position r.
size_t DistanceOf(size_t r, size_t t) {
  return kRingSize - ((r - kRingStart - t) & kRingMask);
}

}  // namespace

size_t Compress(const uint8_t* src, size_t n, int level, uint8_t* dst) {
  const size_t window = WindowOfLevel(level);
  if (level == 0) return CompressWith<ChainFinder<3, 8, 18>>(src, n, window, dst);
  if (level == 1) return CompressWith<ChainFinder<3, 8>>(src, n, window, dst);
  return CompressWith<MaskFinder>(src, n, window, dst);
}

bool TryDecompress(const uint8_t* payload, size_t p, uint8_t* out, size_t n) {
  size_t in = 0;
  size_t produced = 0;
  // Groups with room to spare on both sides, without a check per token.
  while (p - in >= kGroupPayload && n - produced >= kGroupOutput) {
    const uint8_t flags = payload[in++];
    if (flags == 0xFF) {
      std::memcpy(out + produced, payload + in, 8);
      in += 8;
      produced += 8;
      continue;
    }
    for (int j = 0; j < 8; ++j) {
      if ((flags >> j) & 1) {
        out[produced++] = payload[in++];
        continue;
      }
      const size_t r = payload[in] | size_t{payload[in + 1] & 0xF0u} << 4;
      const size_t length = size_t{payload[in + 1] & 0x0Fu} + kMinMatch;
      in += 2;
      CopyMatchWithRoom(out, produced, DistanceOf(r, produced), length);
      produced += length;
    }
  }
  // The rest, token by token, checking every read against p and every write against n.
  while (produced < n) {
    if (in >= p) return false;
    const uint8_t flags = payload[in++];
    for (int j = 0; j < 8 && produced < n; ++j) {
      if ((flags >> j) & 1) {
        if (in >= p) return false;
        out[produced++] = payload[in++];
        continue;
      }
      if (p - in < 2) return false;
      const size_t r = payload[in] | size_t{payload[in + 1] & 0xF0u} << 4;
      const size_t length = std::min(size_t{payload[in + 1] & 0x0Fu} + kMinMatch, n - produced);
      in += 2;
      CopyMatch(out, produced, DistanceOf(r, produced), length);
      produced += length;
    }
  }
  return true;
}

void Decompress(const uint8_t* payload, size_t p, uint8_t* out, size_t n) {
  if (!TryDecompress(payload, p, out, n)) {
    throw IoError(std::string(msg::kReadBeyondEnd), 0);
  }
}

}  // namespace quarvel
