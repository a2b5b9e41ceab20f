// The encoder fed in parts and split over threads against Compress on the whole source:
// the same stream byte for byte, at every level, on the corpus, on the pathological inputs
// and on inputs built so that matches and runs cross the pieces' boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/Lzss.h"
#include "tests/codec/CorpusFiles.h"
#include "tests/support/CodecInputs.h"
#include "tests/support/Seed.h"

namespace quarvel::test {
namespace {

constexpr size_t kPiece = size_t{256} << 10;  // a round holds one for each thread
constexpr size_t kPart = size_t{64} << 10;    // the threads code a round in parts of this

struct Coded {
  std::vector<uint8_t> stream;
  size_t m = 0;
};

Coded Whole(const CodecBytes& src, int level) {
  Coded c;
  c.stream.resize(CompressRoom(src.size()));
  c.m = Compress(src.data(), src.size(), level, c.stream.data());
  c.stream.resize(std::min(c.m, src.size()));
  return c;
}

// Fed in parts of the sizes drawn by rng (up to 1.5 MiB).
Coded InParts(const CodecBytes& src, int level, size_t threads, std::mt19937& rng) {
  LzssEncoder encoder(src.size(), level, threads);
  Coded c;
  for (size_t at = 0; at < src.size();) {
    const size_t part = std::min(src.size() - at, size_t(1 + rng() % (3 * kPiece)));
    encoder.Feed(src.data() + at, part, c.stream);
    at += part;
  }
  c.m = encoder.Finish(c.stream);
  EXPECT_EQ(c.stream.size(), c.m);
  c.stream.resize(std::min(c.m, src.size()));
  return c;
}

void ExpectSameStreams(const std::string& name, const CodecBytes& src) {
  std::mt19937 rng(static_cast<uint32_t>(src.size()));
  for (int level = 0; level <= 2; ++level) {
    const Coded whole = Whole(src, level);
    for (size_t threads : {1, 2, 7, 15}) {
      SCOPED_TRACE(name + " level " + std::to_string(level) + " threads " +
                   std::to_string(threads));
      const Coded parts = InParts(src, level, threads, rng);
      ASSERT_EQ(parts.m, whole.m);
      if (whole.m < src.size()) {
        ASSERT_TRUE(parts.stream == whole.stream);
      }
    }
  }
}

TEST(LzssEncoderParts, CorpusGivesTheWholeSourceStream) {
  const auto folder = CorpusFolder();
  ASSERT_FALSE(folder.empty()) << "the corpus is missing";
  CodecBytes all;
  for (const CorpusFile& f : ReadCorpus(folder)) {
    ExpectSameStreams(f.name, f.bytes);
    all.insert(all.end(), f.bytes.begin(), f.bytes.end());
  }
  ExpectSameStreams("the corpus in one", all);
}

TEST(LzssEncoderParts, PathologicalInputsGiveTheWholeSourceStream) {
  for (const NamedInput& input : PathologicalInputs(5 * kPiece / 2 + 12345, 7)) {
    ExpectSameStreams(input.name, input.bytes);
  }
}

// Runs and repeats that end, begin and straddle at and around the parts' boundaries, with
// text between them: the parse from a part's start meets the true one late or not at all
// inside the part.
TEST(LzssEncoderParts, MatchesAcrossPieceBoundariesGiveTheWholeSourceStream) {
  std::mt19937 rng(TestSeed(19));
  for (int round = 0; round < 4; ++round) {
    CodecBytes src = RandomTwoLetterText(4 * kPiece + rng() % 5000, rng());
    for (size_t boundary = kPart; boundary < src.size(); boundary += kPart) {
      for (const long offset : {-4096L, -19L, -18L, -17L, -3L, -1L, 0L, 1L, 2L, 17L, 18L}) {
        const size_t at = size_t(long(boundary) + offset);
        const size_t length = 1 + rng() % 600;
        const uint8_t value = uint8_t(rng() % 3 == 0 ? 'a' : rng());
        std::fill(src.begin() + long(at), src.begin() + long(std::min(src.size(), at + length)),
                  value);
      }
      // A copy from up to a window back that reaches over the boundary.
      const size_t distance = 1 + rng() % 4095;
      for (size_t i = boundary - 40; i < boundary + 40; ++i) src[i] = src[i - distance];
    }
    ExpectSameStreams("boundaries " + std::to_string(round), src);
  }
}

// Data that pays at first and stops paying late, so that the stream gives up in the last
// part; and the short sources that never split.
TEST(LzssEncoderParts, StreamsThatStopPayingAndShortSourcesMatch) {
  CodecBytes late = AllZeros(kPiece);
  const CodecBytes noise = RandomBytes(3 * kPiece, 5);
  late.insert(late.end(), noise.begin(), noise.end());
  ExpectSameStreams("pays, then not", late);
  for (size_t n : {0, 1, 2, 3, 18, 19, 4096, 70000}) {
    ExpectSameStreams("zeros " + std::to_string(n), AllZeros(n));
    ExpectSameStreams("noise " + std::to_string(n), RandomBytes(n, uint32_t(n)));
  }
}

// A run far longer than a part, inside a round: the parse of the part where it starts goes on
// past many parts' ends; and data whose period keeps the parts' parses from ever meeting
// the true one. Both rounds are joined on one thread, the rounds around them on several.
TEST(LzssEncoderParts, RunsOverManyPartsAndParsesThatNeverMeetMatch) {
  CodecBytes src = RandomTwoLetterText(5 * kPiece, 3);
  std::fill(src.begin() + long(kPiece + 1000), src.begin() + long(9 * kPiece / 2 + 7),
            uint8_t{'a'});
  const CodecBytes period = Period4095(3 * kPiece, 11);
  src.insert(src.end(), period.begin(), period.end());
  const CodecBytes text = RandomTwoLetterText(3 * kPiece + 999, 4);
  src.insert(src.end(), text.begin(), text.end());
  ExpectSameStreams("long run, period, text", src);
}

// A stream that stops paying in a later round, after rounds on several threads; the round
// where it does is joined on one thread, up to the token that reaches the source's length.
TEST(LzssEncoderParts, StreamThatStopsPayingInALaterRoundMatches) {
  CodecBytes src = AllZeros(kPiece);
  const CodecBytes noise = RandomBytes(11 * kPiece, 6);
  src.insert(src.end(), noise.begin(), noise.end());
  ExpectSameStreams("zeros, then noise", src);
}

TEST(LzssEncoderParts, FeedingMoreOrFewerBytesThanAnnouncedThrows) {
  const CodecBytes src = RandomBytes(100, 1);
  std::vector<uint8_t> out;
  LzssEncoder over(99, 0);
  EXPECT_THROW(over.Feed(src.data(), 100, out), std::logic_error);
  LzssEncoder under(101, 0);
  under.Feed(src.data(), 100, out);
  EXPECT_THROW(under.Finish(out), std::logic_error);
}

// ---------------------------------------------------------------------------
// The decoder fed in parts against TryDecompress on the whole payload
// ---------------------------------------------------------------------------

// Decodes payload in parts drawn by rng (1 byte to 3 pieces); false when it ends early.
bool DecodeInParts(const CodecBytes& payload, size_t n, std::mt19937& rng, CodecBytes& out) {
  LzssDecoder decoder(n);
  for (size_t at = 0; at < payload.size();) {
    const size_t part = std::min(
        payload.size() - at, size_t(rng() % 4 == 0 ? 1 + rng() % 40 : 1 + rng() % (3 * kPiece)));
    decoder.Feed(payload.data() + at, part, out);
    at += part;
  }
  try {
    decoder.Finish(out);
  } catch (const std::exception&) {
    return false;
  }
  EXPECT_EQ(out.size(), n);
  return true;
}

void ExpectSameDecoding(const std::string& name, const CodecBytes& payload, size_t n) {
  SCOPED_TRACE(name);
  std::mt19937 rng(static_cast<uint32_t>(payload.size() + n));
  CodecBytes whole(n);
  const bool wholeOk = TryDecompress(payload.data(), payload.size(), whole.data(), n);
  CodecBytes parts;
  ASSERT_EQ(DecodeInParts(payload, n, rng, parts), wholeOk);
  if (wholeOk) {
    ASSERT_TRUE(parts == whole);
  }
}

TEST(LzssDecoderParts, CorpusStreamsDecodeAsWhole) {
  const auto folder = CorpusFolder();
  ASSERT_FALSE(folder.empty()) << "the corpus is missing";
  for (const CorpusFile& f : ReadCorpus(folder)) {
    for (int level = 0; level <= 2; ++level) {
      const Coded c = Whole(f.bytes, level);
      if (c.m >= f.bytes.size()) continue;
      ExpectSameDecoding(f.name + " level " + std::to_string(level), c.stream, f.bytes.size());
      // Cut short, and asked for more or fewer bytes than it holds.
      const CodecBytes cut(c.stream.begin(), c.stream.end() - 1);
      ExpectSameDecoding(f.name + " cut", cut, f.bytes.size());
      ExpectSameDecoding(f.name + " fewer", c.stream, f.bytes.size() / 2);
      ExpectSameDecoding(f.name + " more", c.stream, f.bytes.size() + 100);
    }
  }
}

// Any byte sequence decodes as it does whole: references before the first byte, matches
// cut at n, payloads that end inside a group.
TEST(LzssDecoderParts, ArbitraryPayloadsDecodeAsWhole) {
  std::mt19937 rng(TestSeed(23));
  for (int round = 0; round < 300; ++round) {
    const CodecBytes payload = RandomBytes(rng() % 3 == 0 ? rng() % 40 : rng() % 20000, rng());
    const size_t n = rng() % 2 == 0 ? rng() % 50 : size_t(MaxExpandedSize(int64_t(payload.size())));
    ExpectSameDecoding("round " + std::to_string(round), payload, n);
  }
  ExpectSameDecoding("long", RandomBytes(5 * kPiece, 3), 9 * kPiece);
}

}  // namespace
}  // namespace quarvel::test
