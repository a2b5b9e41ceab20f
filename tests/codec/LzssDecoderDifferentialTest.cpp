// The fast decoder against the straightforward one on whole, truncated, corrupted and random
// streams with every kind of n: the same success, the same output, no byte written past n
// (guard bytes) and none read past the payload (an inaccessible page right after it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/Lzss.h"
#include "tests/codec/CorpusFiles.h"
#include "tests/codec/GuardedBytes.h"
#include "tests/support/CodecInputs.h"
#include "tests/support/ReferenceLzss.h"
#include "tests/support/Seed.h"

namespace quarvel::test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0x5A;

// A fixed seed keeps CI repeatable; QUARVEL_SEED replays or varies a run.
constexpr uint32_t kFixedSeed = 20261222;

struct Decoded {
  bool ok;
  Bytes out;  // n bytes and the guard
};

Decoded DecodeFast(const GuardedBytes& payload, size_t n) {
  Decoded d{false, Bytes(n + kGuard, kGuardByte)};
  d.ok = TryDecompress(payload.data(), payload.size(), d.out.data(), n);
  return d;
}

Decoded DecodeReference(const GuardedBytes& payload, size_t n) {
  Decoded d{false, Bytes(n + kGuard, kGuardByte)};
  d.ok = ReferenceDecompress(payload.data(), payload.size(), d.out.data(), n);
  return d;
}

// Both decoders agree on success and, when they succeed, on every output byte; the guard
// after output byte n - 1 survives either way.
::testing::AssertionResult SameDecoding(const Bytes& stream, size_t n) {
  const GuardedBytes payload(stream);
  const Decoded fast = DecodeFast(payload, n);
  const Decoded reference = DecodeReference(payload, n);
  for (size_t i = n; i < n + kGuard; ++i) {
    if (fast.out[i] != kGuardByte) return ::testing::AssertionFailure() << "wrote byte " << i;
  }
  if (fast.ok != reference.ok) {
    return ::testing::AssertionFailure()
           << "fast says " << fast.ok << ", straightforward " << reference.ok;
  }
  if (fast.ok && fast.out != reference.out) {
    size_t i = 0;
    while (fast.out[i] == reference.out[i]) ++i;
    return ::testing::AssertionFailure() << "outputs differ at byte " << i << " of " << n;
  }
  return ::testing::AssertionSuccess();
}

Bytes StreamOf(const Bytes& source, int level) {
  Bytes stream(source.size() + 2);
  stream.resize(Compress(source.data(), source.size(), level, stream.data()));
  return stream;
}

// The damaged forms of a stream: cut short, bytes overwritten, a wrong n, all at random.
void CheckDamagedForms(const Bytes& stream, size_t n, std::mt19937& rng, const std::string& what) {
  const size_t cut = stream.empty() ? 0 : rng() % stream.size();
  EXPECT_TRUE(SameDecoding(Bytes(stream.begin(), stream.begin() + cut), n))
      << what << " cut at " << cut;
  Bytes corrupted = stream;
  for (size_t k = 0; k < 1 + corrupted.size() / 50 && !corrupted.empty(); ++k) {
    corrupted[rng() % corrupted.size()] = static_cast<uint8_t>(rng());
  }
  EXPECT_TRUE(SameDecoding(corrupted, n)) << what << " corrupted";
  const size_t otherN = rng() % (2 * n + 64);
  EXPECT_TRUE(SameDecoding(stream, otherN)) << what << " with n " << otherN;
}

// Streams of the randomised inputs: whole (also one byte short, which must fail), damaged,
// and random bytes taken as a stream.
TEST(DecoderDifferential, RandomisedStreamsWholeAndDamaged) {
  const uint32_t seed = TestSeed(kFixedSeed);
  std::mt19937 rng(seed);
  for (int i = 0; i < 1000; ++i) {
    const NamedInput input = RandomCodecInput(rng);
    const Bytes& source = input.bytes;
    const int level = static_cast<int>(rng() % 3);
    const std::string what = "input " + std::to_string(i) + " (" + input.name + ", " +
                             std::to_string(source.size()) + " bytes, level " +
                             std::to_string(level) + ")";
    const Bytes stream = StreamOf(source, level);
    if (stream.size() < source.size()) {
      ASSERT_TRUE(SameDecoding(stream, source.size())) << what;
      CheckDamagedForms(stream, source.size(), rng, what);
    }
    const Bytes noise = RandomBytes(rng() % 2000, rng());
    EXPECT_TRUE(SameDecoding(noise, rng() % 20000)) << what << " noise";
  }
}

// A payload one byte short of what its tokens need fails; a trailing empty flag byte is the
// only byte a stream can lose and still decode.
TEST(DecoderDifferential, OneByteShortFails) {
  std::mt19937 rng(TestSeed(kFixedSeed));
  for (int i = 0; i < 300; ++i) {
    const NamedInput input = RandomCodecInput(rng);
    const Bytes stream = StreamOf(input.bytes, 0);
    const size_t n = input.bytes.size();
    if (stream.size() >= n) continue;
    Bytes out(n);
    size_t needed = stream.size();
    if (ReferenceDecompress(stream.data(), needed - 1, out.data(), n)) {
      EXPECT_EQ(stream.back(), 0) << "only an empty flag byte may go unread";
      needed -= 1;
    }
    const GuardedBytes shorter(Bytes(stream.begin(), stream.begin() + needed - 1));
    EXPECT_FALSE(TryDecompress(shorter.data(), shorter.size(), out.data(), n))
        << "input " << i << ", " << n << " bytes";
    EXPECT_THROW(Decompress(shorter.data(), shorter.size(), out.data(), n), IoError);
  }
}

// Every corpus file at level 2, whole and damaged.
TEST(DecoderDifferential, CorpusStreams) {
  const auto folder = CorpusFolder();
  ASSERT_FALSE(folder.empty()) << "data/corpus not found in the source tree";
  std::mt19937 rng(TestSeed(kFixedSeed));
  for (const CorpusFile& file : ReadCorpus(folder)) {
    const Bytes stream = StreamOf(file.bytes, 2);
    if (stream.size() >= file.bytes.size()) continue;
    Bytes out(file.bytes.size());
    ASSERT_TRUE(TryDecompress(stream.data(), stream.size(), out.data(), out.size())) << file.name;
    EXPECT_TRUE(out == file.bytes) << file.name;
    EXPECT_TRUE(SameDecoding(stream, file.bytes.size())) << file.name;
    CheckDamagedForms(stream, file.bytes.size(), rng, file.name);
  }
}

}  // namespace
}  // namespace quarvel::test
