// The fast decoder against the straightforward one on whole, truncated, corrupted and random
// streams with every kind of n: the same success, the same output, no byte written past n
// (guard bytes) and none read past the payload (an inaccessible page right after it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/Lzss.h"
#include "tests/codec/CorpusFiles.h"
#include "tests/codec/GuardedBytes.h"
#include "tests/codec/StreamTokens.h"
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

// A stream of n bytes whose matches all copy from exactly 4096 bytes back, the oldest byte
// the history holds: random literals for the first 4096 bytes, then matches of every length
// with a random literal now and then, so that a copy from anywhere else gives other bytes.
// No literal comes within 256 bytes after a MiB of output, where the streaming decoder
// hands its output out and keeps only the history: matches reach across every hand-out.
Bytes FourKiBBackStream(size_t n, std::mt19937& rng) {
  constexpr size_t kRingStart = 4078;  // ring position of output byte 0
  Bytes stream;
  size_t flags = 0;
  for (size_t at = 0, token = 0; at < n; ++token) {
    if (token % 8 == 0) {
      flags = stream.size();
      stream.push_back(0);
    }
    const bool nearHandOut = at % (size_t{1} << 20) < 256;
    if (at < 4096 || (!nearHandOut && rng() % 8 == 0)) {
      stream[flags] |= static_cast<uint8_t>(1u << (token % 8));
      stream.push_back(static_cast<uint8_t>(rng()));
      at += 1;
      continue;
    }
    const size_t length = 3 + rng() % 16;
    const size_t r = (kRingStart + at) & 4095;  // the slot output byte at - 4096 was put in
    stream.push_back(static_cast<uint8_t>(r));
    stream.push_back(static_cast<uint8_t>((r >> 4 & 0xF0) | (length - 3)));
    at += length;
  }
  return stream;
}

// Decodes with LzssDecoder, the payload fed in parts of `part` bytes; counts the hand-outs.
bool DecodeStreaming(const Bytes& payload, size_t n, size_t part, Bytes& out, size_t& handOuts) {
  LzssDecoder decoder(n);
  handOuts = 0;
  for (size_t at = 0; at < payload.size(); at += part) {
    const size_t before = out.size();
    decoder.Feed(payload.data() + at, std::min(part, payload.size() - at), out);
    handOuts += out.size() != before ? 1 : 0;
  }
  try {
    decoder.Finish(out);
  } catch (const IoError&) {
    return false;
  }
  return true;
}

// Matches exactly 4096 bytes back across every 1 MiB hand-out of the streaming decoder, its
// payload fed in the 1 MiB parts that extraction reads and the 64 KiB slices it feeds, in
// parts one byte off them, and in parts that split groups and tokens: byte for byte what Decompress
// writes whole. Cut short, both fail.
TEST(DecoderDifferential, StreamingMatchesReachingTheWholeHistoryAcrossHandOuts) {
  std::mt19937 rng(TestSeed(kFixedSeed));
  const size_t n = (size_t{10} << 20) + 777;  // a payload of more than 2 MiB
  const Bytes stream = FourKiBBackStream(n, rng);
  size_t far = 0;
  for (const Token& t : TokensOf(stream, n)) far += !t.literal && t.distance == 4096 ? 1 : 0;
  ASSERT_GT(far, n / 20);
  ASSERT_GT(stream.size(), size_t{2} << 20);

  Bytes whole(n);
  Decompress(stream.data(), stream.size(), whole.data(), n);
  Bytes reference(n);
  ASSERT_TRUE(ReferenceDecompress(stream.data(), stream.size(), reference.data(), n));
  ASSERT_TRUE(whole == reference);
  const Bytes cut(stream.begin(), stream.end() - 1);
  for (const size_t part : {size_t{1} << 20, (size_t{1} << 20) - 1, (size_t{1} << 20) + 1,
                            size_t{64} << 10, size_t{4096}, size_t{17}, size_t{1}}) {
    SCOPED_TRACE("parts of " + std::to_string(part) + " bytes");
    Bytes streamed;
    size_t handOuts = 0;
    ASSERT_TRUE(DecodeStreaming(stream, n, part, streamed, handOuts));
    EXPECT_GE(handOuts, 2u);
    ASSERT_EQ(streamed.size(), n);
    if (streamed != whole) {
      size_t i = 0;
      while (streamed[i] == whole[i]) ++i;
      ADD_FAILURE() << "differs at byte " << i;
    }
    Bytes shorter;
    EXPECT_FALSE(DecodeStreaming(cut, n, part, shorter, handOuts));
  }
}

}  // namespace
}  // namespace quarvel::test
