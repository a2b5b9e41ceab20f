// Archive bytes written out by hand for the core tests, independent of the encoders
// under test.
#pragma once

#include <cstdint>
#include <string_view>

#include "tests/support/ArchiveBuilder.h"

namespace quarvel::test {

struct RawBytes {
  Bytes bytes;

  RawBytes& I32(int64_t v) {  // int64_t so that 0x80000000 and up can be written plainly
    const auto u = static_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(u >> shift));
    return *this;
  }
  RawBytes& U8(unsigned v) {
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  RawBytes& Text(std::string_view text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  RawBytes& Fill(size_t n, uint8_t value) {
    bytes.insert(bytes.end(), n, value);
    return *this;
  }
  // An index entry's fixed part: packedSize, originalSize, fileDate, startOffset,
  // method, nameLength.
  RawBytes& Entry(int64_t packed, int64_t original, int64_t date, int64_t start, unsigned method,
                  unsigned nameLength) {
    return I32(packed).I32(original).I32(date).I32(start).U8(method).U8(nameLength);
  }
};

}  // namespace quarvel::test
