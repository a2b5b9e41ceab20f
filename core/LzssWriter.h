// The stream writer and the greedy pass over a span of the source, shared by Compress and by
// the encoder that codes a source in parts and on several threads (core/LzssEncoder.cpp).
// Internal to the codec: include core/Lzss.h instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/LzssStream.h"

namespace quarvel::lzss {

// Stores v with its lowest byte first.
inline void StoreLittle64(uint8_t* p, uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, sizeof v);
  } else {
    for (size_t i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  }
}

class StreamWriter {
 public:
  explicit StreamWriter(uint8_t* dst) : dst_(dst) {}

  // The stream's length in dst: after the bytes handed out by TakeReady.
  size_t Out() const { return out_; }
  size_t Taken() const { return taken_; }

  // Appends the bytes before the pending flag byte, which are final, to ready and moves
  // the rest (at most one group) to the front of dst.
  void TakeReady(std::vector<uint8_t>& ready) {
    ready.insert(ready.end(), dst_, dst_ + flagAt_);
    std::memmove(dst_, dst_ + flagAt_, out_ - flagAt_);
    taken_ += flagAt_;
    out_ -= flagAt_;
    flagAt_ = 0;
  }

  // The bytes after those taken, up to the stream's end; call Finish first.
  const uint8_t* Rest() const { return dst_; }
  size_t RestSize() const { return out_; }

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

  // Where the flag byte of the group not yet complete lies, before any bytes are taken.
  size_t PendingFlagAt() const { return flagAt_; }

  // Where tokens written by others go: the next token's bytes at Next(), the pending flag
  // byte at PendingFlag(), which holds that group's bits so far.
  uint8_t* Next() { return dst_ + out_; }
  uint8_t* PendingFlag() {
    dst_[flagAt_] = flags_;
    return dst_ + flagAt_;
  }
  size_t PendingInGroup() const { return static_cast<size_t>(count_); }

  // Takes over tokens that others wrote after Next(): tokens of them, of bytes token bytes,
  // with a flag byte before each group begun among them; lastFlag is the flag byte of the
  // last group that holds any of them.
  void Adopt(size_t tokens, size_t bytes, uint8_t* lastFlag) {
    const size_t total = static_cast<size_t>(count_) + tokens;
    out_ += bytes + total / 8;
    count_ = static_cast<int>(total % 8);
    if (count_ == 0) {
      flagAt_ = out_ - 1;  // the next group's flag byte, reserved after the last token
      flags_ = 0;
    } else {
      flagAt_ = static_cast<size_t>(lastFlag - dst_);
      flags_ = *lastFlag;
    }
  }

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
  size_t taken_ = 0;  // bytes handed out before dst_[0]
  size_t out_ = 1;
  size_t flagAt_ = 0;
  uint8_t flags_ = 0;
  int count_ = 0;
};

// Where a span of the source lies in memory: src holds [0, n), n being the source's end when
// atEnd. Elsewhere the source goes on after n, and tokens are coded only from positions at
// least 18 before n, where every cap is 18. Coding stops once the stream reaches limit, the
// source's whole length. A span that starts after 0 has a whole window before it, and src[0]
// lies at a multiple of 4096 of the source, so ring positions are the same as in the whole.
struct Span {
  const uint8_t* src;
  size_t n;
  bool atEnd;
  size_t limit;
};

// The working memory of a finder, kept for further spans of the same source and level: a
// fresh allocation of that size costs more than a short span's coding.
struct FinderMemory {
  std::unique_ptr<uint16_t[]> words;
  size_t size = 0;  // in words; a longer span may need more
};

struct KeptFinders {
  FinderMemory best;
  FinderMemory medium;
  FinderMemory fast;
};

// Codes the span from pos until stop at the level's window, the finders' working memory
// kept in `kept` for further spans of the same source. Returns the position after the last
// token, which may lie past stop; coding stops early once the stream reaches span.limit.
size_t EncodeSpanAtLevel(int level, const Span& span, size_t pos, size_t stop, StreamWriter& writer,
                         KeptFinders& kept);

}  // namespace quarvel::lzss
