// The LZSS stream of compressed data blocks (method 1): a 4096-byte history whose
// write position starts at 4078 over spaces, matches of 3 to 18 bytes, one flag byte
// (bit 0 first; 1 = literal) in front of every eight tokens. No header, no length, no
// end marker: the block's originalSize says how many bytes a stream expands to.
// doc/format.md gives the tricky cases.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarvel {

// Compresses src[0, n) at level 0 ("Best", window 4095), 1 ("Medium", 512) or
// 2 ("Fast", 64) into dst, which must have room for n + 2 bytes.
// Result m: when m < n, dst[0, m) is the complete stream; when m >= n, compression did
// not pay and dst holds no usable stream (the caller stores the data).
// The stream is byte for byte that of the exhaustive greedy encoder: at each position
// the longest match (capped at 18 and at the end of the data), the leftmost on a tie.
// Never reads outside src nor writes outside dst[0, n + 2). Cannot fail.
// Working memory: one block allocated per call and freed before it returns, bounded
// independently of n (at most 560 KiB at level 0, 64 KiB at 1, 2 KiB at 2); should it not
// be available, the exhaustive search runs without it, slowly.
size_t Compress(const uint8_t* src, size_t n, int level, uint8_t* dst);

// Decodes payload[0, p) into exactly n bytes at out. Returns false when the payload ends
// before n bytes are produced (the remaining output is then unspecified). Never reads
// outside payload[0, p) nor writes outside out[0, n); any byte sequence is safe.
bool TryDecompress(const uint8_t* payload, size_t p, uint8_t* out, size_t n);

// As TryDecompress, but a payload that ends early throws IoError "Read beyond end of file".
void Decompress(const uint8_t* payload, size_t p, uint8_t* out, size_t n);

}  // namespace quarvel
