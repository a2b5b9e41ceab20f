// ============================================================================================
// The encoder's match finders
// ============================================================================================
// At each position the encoder takes the match that the exhaustive greedy scan takes: the
// longest earlier match in the level's window, capped at 18 bytes and at the end of the data,
// and of equal ones the leftmost (oldest). These finders reach that same choice faster:
//   ScanAllCandidates  the exhaustive scan itself, when no working memory can be had;
//   ChainFinder        levels 0 and 1: hash chains of several prefix lengths ("tiers");
//   MaskFinder         level 2: one 64-bit mask of the window per byte value.
// Each Find(pos) must come with a pos greater than the one before. doc/match-finders.md says
// why each finder's answer is the scan's, what the tiers are and where the constants come
// from. Internal to the codec: include core/Lzss.h instead.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>

#include "core/LzssStream.h"

namespace quarvel::lzss {
// Internal linkage, as if this header were part of the source file that includes it, so that
// the compiler inlines these routines, which run at every position.
namespace {

// Tuning. None of these changes the stream, only the time it takes to find it;
// doc/match-finders.md gives the measurements behind each.

// Inside long repeats, how many of the window's oldest candidates are tried before a chain.
constexpr size_t kProbeCount = 8;
// The prefix length of the middle tier: eight bytes, hashed from one 64-bit load.
constexpr size_t kWordPrefix = 8;
// A chain longer than this is worth a look at the next longer tier.
constexpr uint16_t kLongChain = 64;
// Anchored walks that skip the middle tier spend a credit of chain entries. The credit grows
// by kShortcutPerByte per source byte up to kShortcutMaxCredit, and runs out on data where
// those walks are long.
constexpr ptrdiff_t kShortcutPerByte = 4;
constexpr ptrdiff_t kShortcutMaxCredit = 16 * 1024;
// Bounds of a tier's bucket count, as powers of two. kMaxBucketBits is what the 4095-byte
// window gets; only its shortest tier may grow to kMaxShortTierBucketBits.
constexpr int kMinBucketBits = 6;
constexpr int kMaxBucketBits = 14;
constexpr int kMaxShortTierBucketBits = 15;
static_assert(kMaxShortTierBucketBits <= 16, "buckets are numbered in 16 bits");

// Makes candidate c the best match for the bytes at here when its match, capped at limit, is
// strictly longer than best; an equal one never replaces the older one. Returns true once best
// reaches limit, so that the search can stop.
inline bool TakeIfLonger(const uint8_t* src, size_t c, const uint8_t* here, size_t limit,
                         Match& best) {
  if (src[c + best.length] != here[best.length]) return false;
  const size_t k = MatchLength(src + c, here, limit);
  if (k <= best.length) return false;
  best = {k, c};
  return k == limit;
}

// Returns the first of the count oldest candidates from start whose match reaches cap, or no
// match. Inside long repeats the leftmost full-length candidate is nearly always among them.
inline Match ProbeOldestCandidates(const uint8_t* src, size_t start, size_t pos, size_t cap,
                                   size_t count) {
  const size_t end = std::min(pos, start + count);
  for (size_t c = start; c < end; ++c) {
    if (src[c] == src[pos] && MatchLength(src + c, src + pos, cap) == cap) return {cap, c};
  }
  return Match{};
}

// The exhaustive scan: tries every candidate of the window from the oldest on, keeps each one
// that is strictly longer than the best so far, and stops at the first match of 18 bytes.
// Used only when the finders' working memory cannot be allocated.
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

constexpr uint16_t kNone = 0xFFFF;  // no slot: an empty bucket or the end of a chain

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

// The hash chains of one prefix length. Each position in [lo, hi) that has kLength bytes of
// source left sits in the bucket of the hash of its first kLength bytes, oldest first.
// Positions are kept as ring slots (position mod 4096); the window spans fewer than 4096
// positions, so each slot stands for one position.
template <size_t kLength>
struct Tier {
  static constexpr size_t kPrefix = kLength;
  Bucket* buckets = nullptr;
  uint16_t* next = nullptr;      // per slot: the next newer slot of the same bucket, or kNone
  uint16_t* bucketOf = nullptr;  // per slot: the bucket it was added to
  size_t hashable = 0;           // positions below this have kLength bytes of source
  bool cleared = false;          // the buckets are set up only when the tier is first used
  int shift = 64;                // turns a 64-bit hash into a bucket index
  size_t lo = 0;
  size_t hi = 0;
};

// Finds the straightforward encoder's match through hash chains of several prefix lengths
// (tiers), shortest first. The longest tier that holds a true candidate holds every candidate
// of the greatest length. Walking it oldest first and keeping only strictly longer matches
// gives the leftmost of them, and the first match to reach the cap ends the walk, as it ends
// the exhaustive scan. When no true candidate shares a tier's prefix, no match reaches that
// prefix's length, which bounds the walk of the next shorter tier.
//
// A tier is consulted, and only then brought up to date, when the chain below it is long, so
// on data that rarely repeats the longer tiers cost nothing. Inside long repeats (after an
// 18-byte match) the oldest few candidates are tried first, as the exhaustive scan would, and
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
  // The bucket count: the smallest power of two above twice the window's positions, kept
  // within kMinBucketBits and kMaxBucketBits. The shortest tier of the largest window is
  // looked up at every position and gets up to twice that on longer sources, because on data
  // that rarely repeats nearly every entry of its chains is a hash collision.
  static int BucketBits(size_t n, size_t window, size_t prefix) {
    const size_t span = std::min(n, window + 1);
    const int bits =
        std::clamp(static_cast<int>(std::bit_width(span)) + 1, kMinBucketBits, kMaxBucketBits);
    if (prefix != kMinMatch || bits < kMaxBucketBits) return bits;
    return std::clamp(static_cast<int>(std::bit_width(n)) + 1, bits, kMaxShortTierBucketBits);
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

  // Brings tier I up to date. While its chain for pos is long and a longer tier can still
  // apply, the longer tier answers first; tier I is then walked under the bound that the
  // longer tier set.
  //
  // With three tiers and data that repeats at length (images), the repeats keep the longest
  // tier current. It is asked first, and when it has no full-length candidate the shortest
  // tier is walked anchored. That leaves the middle tier out of date instead of updating it at
  // every position. It lasts while those walks stay short (TakeShortcut); otherwise the middle
  // tier is used, which brings it up to date again.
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
      // Only a strictly longer candidate counts, so it must agree at index best.length.
      if (TakeIfLonger(src_, c, here, limit, best)) break;
    }
    return best;
  }

  // Walk for long chains. Once the best length b is known, a strictly longer candidate c must
  // also agree on the L bytes that end at index b, L being the tier's prefix length. So
  // c + b + 1 - L lies in the chain of pos + b + 1 - L, and the walk goes on in that chain,
  // which is far shorter once a run of candidates of equal length is behind it. Candidates
  // too close to pos to be chained that way are tried one by one at the end.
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

  // Makes the tier hold the candidates of pos, [start, pos): drops the positions that left
  // the window and adds those in it that are not yet chained.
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

  // Drops the positions [from, to) oldest first, so each one leaving heads its bucket. Inside
  // repeats consecutive positions share a bucket, so its fields stay in locals until the
  // bucket changes rather than being stored and reloaded at every position.
  template <typename T>
  static void DropRange(T& tier, size_t from, size_t to) {
    if (from >= to) return;
    if (to - from == 1) {  // the common case, between literals: no locals to set up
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
// byte value: for each position p of the window, bit p mod 64 is set in the mask of src[p].
// Three masks combined give every candidate that shares pos's first three bytes, in position
// order, without walking a chain. The two newest candidates, whose third byte lies at or past
// pos, are tried separately.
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
    // Bit c mod 64 is set when src[c], src[c + 1] and src[c + 2] equal pos's first three
    // bytes. The two newest slots are cleared, because their later bytes are not in the masks.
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

// The finder of each level: the tiers' prefix lengths for the chains.
using BestFinder = ChainFinder<kMinMatch, kWordPrefix, kMaxMatch>;
using MediumFinder = ChainFinder<kMinMatch, kWordPrefix>;
using FastFinder = MaskFinder;

}  // namespace
}  // namespace quarvel::lzss
