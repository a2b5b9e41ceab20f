// The codec on fuzzed input. Input: 4 bytes of output size, 1 byte of level, the rest is
// the payload. Decoding never reads or writes out of bounds (the buffers are exactly as
// large as promised, so the sanitizer sees any overrun), agrees with the straightforward
// reference decoder, and Decompress fails exactly where TryDecompress does; the streaming
// decoder, fed the payload in parts of 1 to 20 bytes or whole (as the level byte picks),
// gives what TryDecompress gives and fails where it does. The payload also goes through
// Compress, which must give the reference encoder's stream, and that stream must decode
// back to the payload.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Lzss.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/ReferenceLzss.h"

using namespace quarvel;
using namespace quarvel::fuzz;

namespace {

constexpr uint32_t kMaxOutput = 1u << 16;  // 8 times the longest input libFuzzer makes here

void CheckDecoding(const uint8_t* payload, size_t p, size_t n) {
  std::vector<uint8_t> out(n), reference(n);
  const bool decoded = TryDecompress(payload, p, out.data(), n);
  const bool referenceDecoded = test::ReferenceDecompress(payload, p, reference.data(), n);
  Check(decoded == referenceDecoded, "a payload runs out exactly when the reference's does");
  if (decoded) Check(out == reference, "the decoded bytes are the reference's");
  std::vector<uint8_t> again(n);
  const bool thrown = !Guarded([&] { Decompress(payload, p, again.data(), n); });
  Check(thrown == !decoded, "Decompress throws exactly when the payload runs out");
  if (decoded) Check(again == out, "Decompress gives the bytes TryDecompress gives");
}

void CheckStreaming(const uint8_t* payload, size_t p, size_t n, size_t part) {
  std::vector<uint8_t> whole(n);
  const bool decoded = TryDecompress(payload, p, whole.data(), n);
  LzssDecoder decoder(n);
  std::vector<uint8_t> streamed;
  // Each part fed from a copy of exactly its size, so a read past a part is caught.
  for (size_t at = 0; at < p; at += std::min(part, p - at)) {
    const std::vector<uint8_t> bytes(payload + at, payload + at + std::min(part, p - at));
    decoder.Feed(bytes.data(), bytes.size(), streamed);
  }
  const bool thrown = !Guarded([&] { decoder.Finish(streamed); });
  Check(thrown == !decoded, "the streaming decoder fails exactly where TryDecompress does");
  if (decoded) Check(streamed == whole, "the streaming decoder gives TryDecompress's bytes");
}

void CheckRoundTrip(const uint8_t* src, size_t n, int level) {
  // Exactly n + 2 bytes: the encoder's promise, so one byte more is an overrun.
  std::unique_ptr<uint8_t[]> stream(new uint8_t[n + 2]);
  std::unique_ptr<uint8_t[]> reference(new uint8_t[n + 2]);
  const size_t m = Compress(src, n, level, stream.get());
  const size_t referenceM = test::ReferenceCompress(src, n, level, reference.get());
  Check((m < n) == (referenceM < n), "Compress pays exactly where the reference does");
  if (m >= n) return;
  Check(m == referenceM, "Compress gives the reference stream's length");
  Check(std::memcmp(stream.get(), reference.get(), m) == 0, "Compress gives the reference stream");
  std::vector<uint8_t> back(n);
  Check(TryDecompress(stream.get(), m, back.data(), n), "a stream of Compress decodes in full");
  Check(std::memcmp(back.data(), src, n) == 0, "a stream of Compress decodes to its source");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader in(data, size);
  const size_t n = in.U32() % (kMaxOutput + 1);
  const uint8_t choice = in.Byte();
  const int level = choice % 3;
  const size_t part = choice / 3 < 60 ? size_t{1} + choice / 3 % 20 : SIZE_MAX;
  // A copy of exactly the payload's size, so a read past its end is caught.
  std::vector<uint8_t> payload(in.Rest(), in.Rest() + in.RestSize());
  CheckDecoding(payload.data(), payload.size(), n);
  CheckStreaming(payload.data(), payload.size(), n, part);
  CheckRoundTrip(payload.data(), payload.size(), level);
  return 0;
}
