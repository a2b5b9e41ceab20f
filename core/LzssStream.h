// The stream's constants and the byte helpers that the encoder, its match finders and the
// decoder share. Internal to the codec: include core/Lzss.h instead.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quarvel::lzss {

inline constexpr size_t kMinMatch = 3;
inline constexpr size_t kMaxMatch = 18;
inline constexpr size_t kRingSize = 4096;
inline constexpr size_t kRingMask = kRingSize - 1;
inline constexpr size_t kRingStart = 4078;  // ring position of output byte 0
inline constexpr uint8_t kHistoryFill = 0x20;
// The most bytes a group of eight tokens takes: its flag byte and eight references.
inline constexpr size_t kGroupBytes = 1 + 8 * 2;

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The number of leading bytes, at most limit, in which a and b agree. b + limit must lie
// within the source; a lies before b.
inline size_t MatchLength(const uint8_t* a, const uint8_t* b, size_t limit) {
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

// The encoder's choice at one position: a reference to the earlier position candidate.
struct Match {
  size_t length = 0;  // below kMinMatch: no match, so a literal is coded
  size_t candidate = 0;
};

}  // namespace quarvel::lzss
