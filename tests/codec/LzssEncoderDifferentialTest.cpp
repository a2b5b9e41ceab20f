// The fast encoder against the straightforward one, byte for byte at every level: on the
// corpus, on inputs that make match finders degrade, and on randomised structured inputs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "core/Lzss.h"
#include "tests/codec/CorpusFiles.h"
#include "tests/support/CodecInputs.h"
#include "tests/support/ReferenceLzss.h"
#include "tests/support/Seed.h"

namespace quarvel::test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kGuard = 32;
constexpr uint8_t kGuardByte = 0xA5;

// Compress and ReferenceCompress agree on m and on every byte written; neither writes past
// n + 2; and when the stream pays, it decodes back to the source.
::testing::AssertionResult SameStream(const uint8_t* src, size_t n, int level) {
  Bytes fast(n + 2 + kGuard, kGuardByte);
  Bytes reference(n + 2 + kGuard, kGuardByte);
  const size_t m = Compress(src, n, level, fast.data());
  const size_t expected = ReferenceCompress(src, n, level, reference.data());
  if (m != expected) {
    return ::testing::AssertionFailure() << "m " << m << ", straightforward m " << expected;
  }
  for (size_t i = 0; i < fast.size(); ++i) {
    if (fast[i] != reference[i]) {
      return ::testing::AssertionFailure() << "streams differ at byte " << i << " of " << m;
    }
  }
  for (size_t i = n + 2; i < fast.size(); ++i) {
    if (fast[i] != kGuardByte) return ::testing::AssertionFailure() << "wrote byte " << i;
  }
  if (m < n) {
    Bytes back(n);
    if (!TryDecompress(fast.data(), m, back.data(), n) ||
        !std::equal(back.begin(), back.end(), src)) {
      return ::testing::AssertionFailure() << "the stream does not decode to the source";
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameStream(const Bytes& source, int level) {
  return SameStream(source.data(), source.size(), level);
}

// A fixed seed keeps CI repeatable; QUARVEL_SEED replays or varies a run.
constexpr uint32_t kFixedSeed = 20261222;

TEST(EncoderDifferential, PathologicalInputs) {
  const uint32_t seed = TestSeed(kFixedSeed);
  for (const NamedInput& input : PathologicalInputs(40000, seed)) {
    for (int level = 0; level <= 2; ++level) {
      EXPECT_TRUE(SameStream(input.bytes, level)) << input.name << " at level " << level;
    }
  }
}

// Inputs made of one short piece repeated or spliced, which put many candidates of equal
// length in one chain.
TEST(EncoderDifferential, EqualLengthCandidates) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases;
  auto repeated = [](const std::string& piece, size_t total) {
    Bytes out;
    while (out.size() < total) out.insert(out.end(), piece.begin(), piece.end());
    out.resize(total);
    return out;
  };
  cases.push_back({"17 zeros and a random byte", {}});
  std::mt19937 rng(TestSeed(kFixedSeed));
  for (int run = 0; run < 600; ++run) {
    cases.back().bytes.insert(cases.back().bytes.end(), 17, 0);
    cases.back().bytes.push_back(static_cast<uint8_t>(rng()));
  }
  cases.push_back({"period 18", repeated("abcdefghijklmnopqr", 9000)});
  cases.push_back({"period 19", repeated("abcdefghijklmnopqrs", 9000)});
  cases.push_back({"two pieces alternating", repeated("aaaaaaaaab aaaaaaaaac ", 9000)});
  cases.push_back({"spaces and a word", repeated("                    word", 9000)});
  for (const Case& c : cases) {
    for (int level = 0; level <= 2; ++level) {
      EXPECT_TRUE(SameStream(c.bytes, level)) << c.what << " at level " << level;
    }
  }
}

// Flat-image data keeps the longest chains current while the middle ones fall behind, so a
// search that finds no 18-byte candidate walks the 3-byte chains bounded at 17. Cases: long
// flat areas (runs and 4-byte pixels), then runs of every length 0 to 40 ending in a new byte,
// whose earlier copies lie at the edge of the level-0 window.
TEST(EncoderDifferential, FlatAreasThenRunsOfEveryLength) {
  const uint32_t seed = TestSeed(kFixedSeed);
  std::mt19937 rng(seed);
  auto pixels = [](Bytes& out, size_t count, uint32_t pixel) {
    for (size_t i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(pixel >> (8 * (i % 4))));
  };
  auto randomBytes = [&rng](Bytes& out, size_t count) {
    for (size_t i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(rng()));
  };
  for (const size_t distance : {4093u, 4094u, 4095u, 4096u, 4097u}) {
    for (const uint32_t background : {0xFFFFFFFFu, 0x00000000u, 0xFF2040A0u}) {
      Bytes bytes;
      pixels(bytes, 5000, background);
      for (size_t length = 0; length <= 40; ++length) {
        // A run of the given length ending in a new byte, then again `distance` bytes later.
        const size_t first = bytes.size();
        bytes.insert(bytes.end(), length, static_cast<uint8_t>(background));
        bytes.push_back(static_cast<uint8_t>(rng()));
        const size_t runBytes = bytes.size() - first;
        if (distance > runBytes) pixels(bytes, distance - runBytes - 7, background);
        randomBytes(bytes, 7);
        bytes.insert(bytes.end(), bytes.begin() + first, bytes.begin() + first + runBytes);
        pixels(bytes, 64 + length, background);
      }
      for (int level = 0; level <= 2; ++level) {
        EXPECT_TRUE(SameStream(bytes, level))
            << "distance " << distance << ", background " << std::hex << background << std::dec
            << ", level " << level;
      }
    }
  }
}

// Inside a run of one byte value that reaches back to the window start, the window start is
// the leftmost full-length candidate. Cases around that edge at each window size: runs of the
// window's length plus 0 to 40 bytes, after 0, 1 or 19 random bytes and before tails of 0 to
// 19 bytes (matches cut by the end of the source); and runs after a long stretch of random
// bytes, where the stream reaches the source's length inside the run.
TEST(EncoderDifferential, RunsAroundTheWindowStart) {
  const uint32_t seed = TestSeed(kFixedSeed);
  std::mt19937 rng(seed);
  auto randomBytes = [&rng](Bytes& out, size_t count) {
    for (size_t i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(rng()));
  };
  for (const size_t window : {64u, 512u, 4095u}) {
    for (size_t extra = 0; extra <= 40; ++extra) {
      for (const size_t before : {0u, 1u, 19u}) {
        for (const size_t after : {0u, 2u, 3u, 18u, 19u}) {
          Bytes bytes;
          randomBytes(bytes, before);
          bytes.insert(bytes.end(), window + extra, 0x41);
          randomBytes(bytes, after);
          for (int level = 0; level <= 2; ++level) {
            ASSERT_TRUE(SameStream(bytes, level))
                << "run of " << window + extra << " after " << before << ", " << after
                << " after it, level " << level;
          }
        }
      }
    }
  }
  for (size_t run = 400; run <= 700; run += 3) {
    Bytes bytes;
    randomBytes(bytes, 4096);
    bytes.insert(bytes.end(), run, 0);
    for (int level = 0; level <= 2; ++level) {
      ASSERT_TRUE(SameStream(bytes, level)) << "run of " << run << " at level " << level;
    }
  }
}

// A run right after a run of another byte value: the new run's tokens can be coded without a
// search only once the window holds nothing of the old one. Lengths around the window sizes
// and around whole groups of eight 18-byte tokens (144 bytes).
TEST(EncoderDifferential, RunAfterRunOfAnotherByte) {
  for (const size_t first : {1u, 63u, 511u, 4095u, 4096u, 6000u}) {
    for (const size_t second : {17u, 144u, 4094u, 4095u + 144u, 4096u + 143u, 9000u}) {
      Bytes bytes(first, 0x00);
      bytes.insert(bytes.end(), second, 0xFF);
      bytes.insert(bytes.end(), 3, 0x00);
      for (int level = 0; level <= 2; ++level) {
        ASSERT_TRUE(SameStream(bytes, level))
            << first << " zeros, " << second << " x FF, level " << level;
      }
    }
  }
}

// Slices of every corpus file: the straightforward encoder needs seconds per megabyte at
// level 0, so the larger windows see less of each file.
class EncoderOnCorpus : public ::testing::TestWithParam<int> {};

TEST_P(EncoderOnCorpus, MatchesTheStraightforwardEncoder) {
  const int level = GetParam();
  const auto folder = CorpusFolder();
  ASSERT_FALSE(folder.empty()) << "data/corpus not found in the source tree";
  const size_t sliceSizes[] = {64 * 1024, 256 * 1024, SIZE_MAX};
  const size_t slice = sliceSizes[level];
  for (const CorpusFile& file : ReadCorpus(folder)) {
    const Bytes& b = file.bytes;
    const size_t head = std::min(slice, b.size());
    EXPECT_TRUE(SameStream(b.data(), head, level)) << file.name << " from its start";
    if (b.size() > 2 * slice) {
      EXPECT_TRUE(SameStream(b.data() + b.size() / 2, slice, level)) << file.name << " middle";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, EncoderOnCorpus, ::testing::Values(0, 1, 2));

// 1,200 randomised inputs in eight shards, each at all three levels.
class EncoderOnRandomInputs : public ::testing::TestWithParam<uint32_t> {};

TEST_P(EncoderOnRandomInputs, MatchesTheStraightforwardEncoder) {
  constexpr int kInputsPerShard = 150;
  const uint32_t seed = TestSeed(kFixedSeed) + GetParam();
  std::cout << "shard " << GetParam() << ": inputs from seed " << seed << "\n";
  std::mt19937 rng(seed);
  for (int i = 0; i < kInputsPerShard; ++i) {
    const NamedInput input = RandomCodecInput(rng);
    for (int level = 0; level <= 2; ++level) {
      ASSERT_TRUE(SameStream(input.bytes, level))
          << "input " << i << " of seed " << seed << ": " << input.name << ", "
          << input.bytes.size() << " bytes, level " << level;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, EncoderOnRandomInputs, ::testing::Range(0u, 8u));

}  // namespace
}  // namespace quarvel::test
