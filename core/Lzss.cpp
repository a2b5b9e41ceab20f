// The LZSS codec. The encoder writes exactly the stream of the exhaustive greedy search (the
// game and every archive written so far rely on it); its match finders live in
// core/LzssMatchFinders.h. Runs of one byte value are coded without a search; the decoder
// copies whole groups of literals and non-overlapping matches in one move.
#include "core/Lzss.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/LzssMatchFinders.h"
#include "core/LzssStream.h"
#include "core/LzssWriter.h"

namespace quarvel::lzss {
namespace {

size_t WindowOfLevel(int level) {
  if (level == 0) return 4095;
  if (level == 1) return 512;
  return 64;
}

// ============================================================================================
// Compression
// ============================================================================================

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
// src holds [0, n) of the source, which ends there when atEnd; coding stops once the stream
// reaches limit bytes (the source's whole length).
class RunCoder {
 public:
  RunCoder(const uint8_t* src, size_t n, size_t window, bool atEnd, size_t limit)
      : src_(src), n_(n), window_(window), atEnd_(atEnd), limit_(limit) {}

  // Whether a run may hold the 18 bytes from pos and the byte before them: a cheap test
  // before CodeRun, which is worth a call only inside runs.
  bool MayBeInRun(size_t pos) const {
    return n_ - pos >= kMaxMatch && src_[pos - 1] == src_[pos] &&
           src_[pos + kMaxMatch - 1] == src_[pos];
  }

  // Called after a match of 18 that ended at pos: codes the tokens from pos on that lie in
  // a run and returns the position after them (pos when there are none).
  template <typename Writer>
  size_t CodeRun(size_t pos, Writer& writer) {
    if (!FindRun(pos)) return pos;
    while (pos + kMaxMatch <= to_ && writer.Out() < limit_) {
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
    if (atEnd_ && to_ == n_ && n_ - pos >= kMinMatch && n_ - pos < kMaxMatch &&
        writer.Out() < limit_ && WindowStart(pos) >= from_) {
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
  template <typename Writer>
  bool CodeGroup(size_t pos, Writer& writer) const {
    if (pos + kGroup > to_ || writer.Out() + kGroupBytes >= limit_) return false;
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
  bool atEnd_;
  size_t limit_;
  uint8_t byte_ = 0;  // [from_, to_) holds only byte_; from_ may lie after the run's start
  size_t from_ = 0;
  size_t to_ = 0;
};

// The greedy pass from pos until stop: at each position the match finder's choice, or a
// literal. Returns the position after the last token, which may lie past stop.
template <typename Writer, typename FindMatch>
size_t EncodeSpan(const Span& span, size_t window, size_t pos, size_t stop, Writer& target,
                  FindMatch&& find) {
  // A local copy, so that its fields stay in registers across the stores of the stream.
  Writer writer = target;
  // Locals, not the span's fields: the stores of the stream could alias those.
  const uint8_t* const src = span.src;
  const size_t limit = span.limit;
  RunCoder runs(src, span.n, window, span.atEnd, limit);
  if (pos == 0 && limit > 1) {
    // The first byte has no candidate; a run from it needs no search at all, and so no
    // working memory set up.
    writer.Literal(src[0]);
    pos = 1;
    if (runs.MayBeInRun(pos)) pos = runs.CodeRun(pos, writer);
  }
  while (pos < stop && writer.Out() < limit) {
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
  target = writer;
  return pos;
}

// Codes a span with the given finder, or with the exhaustive scan when its working memory
// cannot be had.
template <typename Finder, typename Writer>
size_t EncodeSpanWith(const Span& span, size_t window, size_t pos, size_t stop, Writer& writer,
                      FinderMemory& memory) {
  const size_t needed = Finder::WordsNeeded(span.n, window);
  if (memory.size < needed) {
    memory.words.reset(new (std::nothrow) uint16_t[needed]);
    memory.size = memory.words ? needed : 0;
  }
  if (!memory.words) {
    return EncodeSpan(span, window, pos, stop, writer,
                      [&](size_t at) { return ScanAllCandidates(span.src, span.n, at, window); });
  }
  Finder finder(span.src, span.n, window, memory.words.get());
  return EncodeSpan(span, window, pos, stop, writer, [&](size_t at) { return finder.Find(at); });
}

}  // namespace

size_t EncodeSpanAtLevel(int level, const Span& span, size_t pos, size_t stop, StreamWriter& writer,
                         KeptFinders& kept) {
  const size_t window = WindowOfLevel(level);
  if (level == 0) return EncodeSpanWith<BestFinder>(span, window, pos, stop, writer, kept.best);
  if (level == 1) return EncodeSpanWith<MediumFinder>(span, window, pos, stop, writer, kept.medium);
  return EncodeSpanWith<FastFinder>(span, window, pos, stop, writer, kept.fast);
}

}  // namespace quarvel::lzss

namespace quarvel {

using namespace lzss;

namespace {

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
  StreamWriter writer(dst);
  KeptFinders finders;
  EncodeSpanAtLevel(level, Span{src, n, true, n}, 0, n, writer, finders);
  return writer.Finish();
}

namespace {

// Decodes one group with room to spare on both sides (kGroupPayload bytes at in,
// kGroupOutput at out + at), without a check per token. Output byte `at` of out is byte
// at + base of the stream. Returns the payload bytes taken and advances at.
inline size_t UncheckedGroup(const uint8_t* in, uint8_t* out, size_t& at, size_t base) {
  const uint8_t flags = in[0];
  if (flags == 0xFF) {
    std::memcpy(out + at, in + 1, 8);
    at += 8;
    return 9;
  }
  size_t took = 1;
  for (int j = 0; j < 8; ++j) {
    if ((flags >> j) & 1) {
      out[at++] = in[took++];
      continue;
    }
    const size_t r = in[took] | size_t{in[took + 1] & 0xF0u} << 4;
    const size_t length = size_t{in[took + 1] & 0x0Fu} + kMinMatch;
    took += 2;
    CopyMatchWithRoom(out, at, DistanceOf(r, at + base), length);
    at += length;
  }
  return took;
}

// Decodes one group, each token checked against the payload's `size` and the output's
// `left` bytes; stops early once those are produced. Returns the payload bytes taken, 0
// when the group is not all there (out then holds partial bytes past at).
inline size_t CheckedGroup(const uint8_t* in, size_t size, uint8_t* out, size_t& at, size_t base,
                           size_t left) {
  if (size == 0) return 0;
  size_t took = 1;
  size_t made = 0;
  const uint8_t flags = in[0];
  for (int j = 0; j < 8 && made < left; ++j) {
    if ((flags >> j) & 1) {
      if (took >= size) return 0;
      out[at + made++] = in[took++];
      continue;
    }
    if (size - took < 2) return 0;
    const size_t r = in[took] | size_t{in[took + 1] & 0xF0u} << 4;
    const size_t length = std::min(size_t{in[took + 1] & 0x0Fu} + kMinMatch, left - made);
    took += 2;
    CopyMatch(out, at + made, DistanceOf(r, at + made + base), length);
    made += length;
  }
  at += made;
  return took;
}

}  // namespace

bool TryDecompress(const uint8_t* payload, size_t p, uint8_t* out, size_t n) {
  size_t in = 0;
  size_t produced = 0;
  while (p - in >= kGroupPayload && n - produced >= kGroupOutput) {
    in += UncheckedGroup(payload + in, out, produced, 0);
  }
  while (produced < n) {
    const size_t took = CheckedGroup(payload + in, p - in, out, produced, 0, n - produced);
    if (took == 0) return false;
    in += took;
  }
  return true;
}

namespace {
constexpr size_t kDecodedReady = size_t{1} << 20;  // output handed out at a time
// The decoding buffer: the history, one hand-out and a group's room past it.
constexpr size_t kHandOutAt = kRingSize + kDecodedReady;
constexpr size_t kBufferSize = kHandOutAt + kGroupOutput;
}  // namespace

// Decodes into one of two fixed buffers, each the 4096-byte history followed by new bytes,
// and hands those out from the buffer itself. The next part goes to the other buffer, so
// that a part stays as handed out until the sink is called again.
struct LzssDecoder::State {
  size_t n;
  size_t produced = 0;  // output bytes so far
  std::unique_ptr<uint8_t[]> buffers[2];
  int current = 0;
  size_t at = 0;                 // bytes in the current buffer
  size_t ready = 0;              // buffer[0, ready) is history handed out before
  uint8_t carry[kGroupPayload];  // payload of a group not yet whole
  size_t carried = 0;

  explicit State(size_t n_) : n(n_) {
    // A short stream needs no more than its own bytes and a group's room.
    const size_t size = std::min(kBufferSize, n + kGroupOutput);
    buffers[0].reset(new uint8_t[size]);
    if (size == kBufferSize) buffers[1].reset(new uint8_t[size]);
  }

  uint8_t* Buffer() { return buffers[current].get(); }
  size_t Base() const { return produced - at; }

  void HandOut(const DecodedSink& sink) {
    if (at > ready) sink(Buffer() + ready, at - ready);
    // A buffer that is not full is the stream's last: nothing follows it.
    if (at < kHandOutAt) return;
    const int next = 1 - current;
    std::memcpy(buffers[next].get(), Buffer() + at - kRingSize, kRingSize);
    current = next;
    at = ready = kRingSize;
  }

  // Decodes the groups of in[0, size) that are whole, handing out each full buffer;
  // returns the bytes taken.
  size_t Groups(const uint8_t* in, size_t size, const DecodedSink& sink) {
    size_t took = 0;
    while (produced < n) {
      uint8_t* out = Buffer();
      const size_t base = Base();
      // Unchecked groups stay a group's room short of the n bytes and of the buffer's end.
      const size_t left = n - base;
      const size_t stop = std::min(kHandOutAt, left >= kGroupOutput ? left - kGroupOutput : 0);
      // Locals, not the fields: the stores of the output could alias those.
      size_t made = at;
      size_t read = took;
      while (size - read >= kGroupPayload && made < stop) {
        read += UncheckedGroup(in + read, out, made, base);
      }
      at = made;
      took = read;
      produced = base + at;
      if (produced >= n) break;
      if (at >= kHandOutAt) {
        HandOut(sink);
        continue;
      }
      const size_t group = CheckedGroup(in + took, size - took, out, at, base, n - produced);
      if (group == 0) break;
      took += group;
      produced = base + at;
    }
    return took;
  }

  void Feed(const uint8_t* payload, size_t size, const DecodedSink& sink) {
    if (produced >= n) return;
    if (carried != 0) {
      // Completes the carried group from the new bytes, then goes on from them.
      const size_t added = std::min(size, kGroupPayload - carried);
      std::memcpy(carry + carried, payload, added);
      const size_t took = Groups(carry, carried + added, sink);
      if (took == 0) {
        carried += added;
        return;
      }
      payload += took - carried;
      size -= took - carried;
      carried = 0;
      if (produced >= n) return;
    }
    const size_t took = Groups(payload, size, sink);
    carried = std::min(size - took, kGroupPayload);  // less than a group when not done
    std::memcpy(carry, payload + took, carried);
  }
};

LzssDecoder::LzssDecoder(size_t n) : state_(std::make_unique<State>(n)) {}

LzssDecoder::~LzssDecoder() = default;

void LzssDecoder::Feed(const uint8_t* payload, size_t size, const DecodedSink& sink) {
  state_->Feed(payload, size, sink);
}

void LzssDecoder::Finish(const DecodedSink& sink) {
  State& s = *state_;
  if (s.produced < s.n) throw IoError(std::string(msg::kReadBeyondEnd), 0);
  s.HandOut(sink);
}

bool LzssDecoder::Decoded() const {
  return state_->produced >= state_->n;
}

void LzssDecoder::Feed(const uint8_t* payload, size_t size, std::vector<uint8_t>& out) {
  Feed(payload, size, AppendingTo(out));
}

void LzssDecoder::Finish(std::vector<uint8_t>& out) {
  Finish(AppendingTo(out));
}

DecodedSink LzssDecoder::AppendingTo(std::vector<uint8_t>& out) {
  return [&out](const uint8_t* bytes, size_t size) { out.insert(out.end(), bytes, bytes + size); };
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
