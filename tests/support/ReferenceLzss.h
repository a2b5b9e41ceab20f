// The straightforward codec, written from the algorithm's steps: an exhaustive scan of
// every candidate, and a token-at-a-time decoder. The oracle for the fast codec.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarvel::test {

size_t ReferenceCompress(const uint8_t* src, size_t n, int level, uint8_t* dst);
// Returns false when the payload ends before n bytes are produced.
bool ReferenceDecompress(const uint8_t* payload, size_t p, uint8_t* out, size_t n);

}  // namespace quarvel::test
