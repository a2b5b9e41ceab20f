// The straightforward codec, step by step: at every position the encoder compares every
// candidate of the window in ascending order; the decoder handles one token at a time and
// copies a match byte by byte. Slow on purpose: it is the oracle, not the product.
#include "tests/support/ReferenceLzss.h"

namespace quarvel::test {
namespace {

constexpr size_t kMaxMatch = 18;
constexpr size_t kRingStart = 4078;

size_t WindowSize(int level) {
  if (level == 0) return 4095;
  if (level == 1) return 512;
  return 64;
}

}  // namespace

size_t ReferenceCompress(const uint8_t* src, size_t n, int level, uint8_t* dst) {
  const size_t window = WindowSize(level);
  size_t pos = 0;
  size_t out = 1;
  size_t f = 0;
  uint8_t flags = 0;
  int i = 0;
  while (pos < n && out < n) {
    const size_t w = pos > window ? pos - window : 0;
    size_t bestLength = 2;
    size_t bestCandidate = 0;
    for (size_t c = w; c < pos; ++c) {
      size_t k = 0;
      while (k < kMaxMatch && pos + k < n && src[c + k] == src[pos + k]) ++k;
      if (k > bestLength) {
        bestLength = k;
        bestCandidate = c;
        if (k == kMaxMatch) break;
      }
    }
    if (bestLength == 2) {
      flags |= static_cast<uint8_t>(1u << i);
      dst[out] = src[pos];
      out += 1;
      pos += 1;
    } else {
      const size_t r = (bestCandidate + kRingStart) % 4096;
      dst[out] = static_cast<uint8_t>(r % 256);
      dst[out + 1] = static_cast<uint8_t>((r / 256) * 16 + (bestLength - 3));
      out += 2;
      pos += bestLength;
    }
    i += 1;
    if (i == 8) {
      dst[f] = flags;
      flags = 0;
      i = 0;
      f = out;
      out += 1;
    }
  }
  dst[f] = flags;
  return out;
}

bool ReferenceDecompress(const uint8_t* payload, size_t p, uint8_t* out, size_t n) {
  size_t in = 0;
  size_t produced = 0;
  int j = 8;
  uint8_t flags = 0;
  while (produced < n) {
    if (j == 8) {
      if (in >= p) return false;
      flags = payload[in];
      in += 1;
      j = 0;
    }
    if ((flags >> j) & 1) {
      if (in >= p) return false;
      out[produced] = payload[in];
      in += 1;
      produced += 1;
    } else {
      if (in + 2 > p) return false;
      const size_t b0 = payload[in];
      const size_t b1 = payload[in + 1];
      in += 2;
      const size_t r = b0 + (b1 / 16) * 256;
      const size_t length = (b1 % 16) + 3;
      // s = out - 4096 + ((R - 4078 - out) mod 4096), kept signed: it may lie before byte 0.
      const size_t back = (r + 4096 * 2 - kRingStart - produced % 4096) % 4096;
      long long s = static_cast<long long>(produced) - 4096 + static_cast<long long>(back);
      for (size_t k = 0; k < length && produced < n; ++k) {
        out[produced] = s >= 0 ? out[s] : 0x20;
        s += 1;
        produced += 1;
      }
    }
    j += 1;
  }
  return true;
}

}  // namespace quarvel::test
