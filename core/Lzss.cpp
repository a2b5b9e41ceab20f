// The LZSS codec. The encoder writes exactly the stream of the exhaustive greedy search (the
// game and every archive written so far rely on it); its match finders live in
// core/LzssMatchFinders.h. Runs of one byte value are coded without a search; the decoder
// copies whole groups of literals and non-overlapping matches in one move.
#include "core/Lzss.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "core/Error.h"
#include "core/LzssMatchFinders.h"
#include "core/LzssStream.h"

namespace quarvel {
namespace {

using namespace lzss;

size_t WindowOfLevel(int level) {
  if (level == 0) return 4095;
  if (level == 1) return 512;
  return 64;
}

// ============================================================================================
// Compression
// ============================================================================================

// Stores v with its lowest byte first.
void StoreLittle64(uint8_t* p, uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, sizeof v);
  } else {
    for (size_t i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  }
}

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
    if (pos + kGroup > to_ || writer.out() + kGroupBytes >= n_) return false;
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
constexpr size_t kGroupPayload = kGroupBytes;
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
  if (level == 0) return CompressWith<BestFinder>(src, n, window, dst);
  if (level == 1) return CompressWith<MediumFinder>(src, n, window, dst);
  return CompressWith<FastFinder>(src, n, window, dst);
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

int64_t MaxExpandedSize(int64_t payloadSize) {
  constexpr auto kGroup = static_cast<int64_t>(kGroupBytes);
  constexpr auto kLongest = static_cast<int64_t>(kMaxMatch);
  if (payloadSize <= 0) return 0;
  const int64_t tail = payloadSize % kGroup == 0 ? 0 : payloadSize % kGroup - 1;  // token bytes
  return payloadSize / kGroup * 8 * kLongest + tail / 2 * kLongest + tail % 2;
}

}  // namespace quarvel
