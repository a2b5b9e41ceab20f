// The LZSS stream of compressed data blocks (method 1): a 4096-byte history whose
// write position starts at 4078 over spaces, matches of 3 to 18 bytes, one flag byte
// (bit 0 first; 1 = literal) in front of every eight tokens. No header, no length, no
// end marker: the block's originalSize says how many bytes a stream expands to.
// doc/format.md gives the tricky cases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quarvel {

// The room Compress needs at dst for n source bytes. Coding stops once the stream is as long
// as the source; the token that gets there may be a two-byte reference, and it may close a
// group of eight whose next flag byte is then reserved: n + 1 is the highest index written.
constexpr size_t CompressRoom(size_t n) {
  return n + 2;
}

// Compresses src[0, n) at level 0 ("Best", window 4095), 1 ("Medium", 512) or
// 2 ("Fast", 64) into dst, which must have room for CompressRoom(n) bytes.
// Result m: when m < n, dst[0, m) is the complete stream; when m >= n, compression did
// not pay and dst holds no usable stream (the caller stores the data).
// The stream is byte for byte that of the exhaustive greedy encoder: at each position
// the longest match (capped at 18 and at the end of the data), the leftmost on a tie.
// Never reads outside src nor writes outside dst[0, CompressRoom(n)). Cannot fail.
// Working memory: one block allocated per call and freed before it returns, bounded
// independently of n (at most 560 KiB at level 0, 64 KiB at 1, 2 KiB at 2); should it not
// be available, the exhaustive search runs without it, slowly.
size_t Compress(const uint8_t* src, size_t n, int level, uint8_t* dst);

// Compresses a source of n bytes that arrives in parts, and hands the stream out in parts.
// The stream is byte for byte that of Compress. Memory does not grow with n: it holds the
// window, the look-ahead and one round of the source, about 1.6 MiB per thread when threads
// is above 1. With several threads, each round is cut into parts that are coded at once and
// then stitched into the one stream; doc/parallel-coding.md says how, and why it is exact.
class LzssEncoder {
 public:
  // level 0 to 2, as Compress; threads 1 codes on the caller's thread only.
  LzssEncoder(size_t n, int level, size_t threads = 1);
  ~LzssEncoder();
  LzssEncoder(const LzssEncoder&) = delete;
  LzssEncoder& operator=(const LzssEncoder&) = delete;

  // The next size bytes of the source; the stream bytes that are final go to the end of out.
  // Feeding more than n bytes in all throws std::logic_error.
  void Feed(const uint8_t* data, size_t size, std::vector<uint8_t>& out);
  // After exactly n bytes: the rest of the stream to out. Returns its length m, as Compress
  // does: when m >= n the stream did not pay (out then holds no usable stream).
  size_t Finish(std::vector<uint8_t>& out);
  // True once the stream is as long as the source: it cannot pay, and the bytes still fed
  // are no longer coded.
  bool GaveUp() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Decodes payload[0, p) into exactly n bytes at out. Returns false when the payload ends
// before n bytes are produced (the remaining output is then unspecified). Never reads
// outside payload[0, p) nor writes outside out[0, n); any byte sequence is safe.
bool TryDecompress(const uint8_t* payload, size_t p, uint8_t* out, size_t n);

// As TryDecompress, but a payload that ends early throws IoError "Read beyond end of file".
void Decompress(const uint8_t* payload, size_t p, uint8_t* out, size_t n);

// Receives decoded bytes in parts, in order.
using DecodedSink = std::function<void(const uint8_t*, size_t)>;

// Decodes a payload that arrives in parts into exactly n bytes handed out in parts: byte for
// byte what Decompress writes, as fast. Memory is fixed: two buffers of the 4096-byte history
// and 1 MiB (one when n is below 1 MiB, then of n bytes), and a group's payload carried
// between parts. A part handed out is at most 1 MiB + 4 KiB + 168 bytes, handed straight
// from a buffer, and stays as it was handed until the sink is called again or the decoder
// is destroyed: a sink may keep writing it meanwhile.
class LzssDecoder {
 public:
  explicit LzssDecoder(size_t n);
  ~LzssDecoder();
  LzssDecoder(const LzssDecoder&) = delete;
  LzssDecoder& operator=(const LzssDecoder&) = delete;

  // The next payload bytes, of any size; decoded bytes go to sink each time 1 MiB is ready.
  // Bytes after the n-th output byte are not read.
  void Feed(const uint8_t* payload, size_t size, const DecodedSink& sink);
  // After the last payload part: the rest of the n bytes to sink. A payload that ends before
  // n bytes throws IoError "Read beyond end of file", as Decompress does, and hands out
  // nothing more.
  void Finish(const DecodedSink& sink);
  // True once all n bytes are decoded, and so Finish cannot throw.
  bool Decoded() const;

  // As above, the decoded bytes appended to out.
  void Feed(const uint8_t* payload, size_t size, std::vector<uint8_t>& out);
  void Finish(std::vector<uint8_t>& out);

 private:
  static DecodedSink AppendingTo(std::vector<uint8_t>& out);

  struct State;
  std::unique_ptr<State> state_;
};

// The most bytes that a stream of payloadSize bytes can expand to, exactly: every group a
// flag byte and eight 18-byte matches (17 bytes for 144), the last group as many matches as
// fit and a literal in an odd byte left over. 0 for a size of 0 or below. A block that
// claims more cannot be whole, whatever its bytes.
int64_t MaxExpandedSize(int64_t payloadSize);

}  // namespace quarvel
