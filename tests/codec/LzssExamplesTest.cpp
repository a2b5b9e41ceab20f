// The codec's worked examples and edge cases: fixed sources with the exact streams they give,
// fixed payloads with the exact output they decode to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Error.h"
#include "core/Lzss.h"
#include "tests/codec/StreamTokens.h"
#include "tests/support/CodecInputs.h"
#include "tests/support/ReferenceLzss.h"

namespace quarvel::test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// The stream Compress writes, cut to its result m.
Bytes CompressToStream(const Bytes& source, int level) {
  // Compress may write up to two bytes past the source's length, so the buffer needs n + 2 bytes
  // even when the stream does not pay.
  Bytes dst(source.size() + 2);
  // When m is not below the source's length, what remains here is a stream that was broken off,
  // not one that can be decoded back. Callers that decode or list tokens need a source that pays.
  dst.resize(Compress(source.data(), source.size(), level, dst.data()));
  return dst;
}

// Decompress throws IoError when the payload ends before n bytes are out, so a payload that is too
// short fails the calling test through the exception.
Bytes DecompressToBytes(const Bytes& payload, size_t n) {
  Bytes out(n);
  Decompress(payload.data(), payload.size(), out.data(), n);
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes Times(const Bytes& part, size_t count) {
  Bytes out;
  for (size_t i = 0; i < count; ++i) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// ---------------------------------------------------------------------------------------------
// Source -> stream
// ---------------------------------------------------------------------------------------------

struct EncodeCase {
  const char* what;
  Bytes source;
  // The levels at which this exact stream is expected; a level is left out when its smaller window
  // leads to other match positions.
  std::vector<int> levels;
  Bytes stream;
};

// A flag byte is read from its lowest bit, 1 for a literal and 0 for a two-byte match. In a match,
// the first byte and the high nibble of the second give a 12-bit position, where 0xFEE is source
// byte 0, and the low nibble is the length less 3. So EE FC copies 15 bytes from byte 0, which
// with one literal makes the 16 of the first row. Among equally long candidates the farthest wins:
// the second abcd match in the last row still points at byte 0.
const std::vector<EncodeCase>& EncodeCases() {
  // The run of 127 is one literal and seven 18-byte matches, all from byte 0. The last match
  // starts at byte 109, beyond the 64-byte window of level 2, so that level is not listed. Its
  // eight tokens fill a group, hence the closing 00.
  static const std::vector<EncodeCase> cases = {
      // what                   source                              levels     stream
      {"78 x16", Repeat(0x78, 16), {0, 1, 2}, Hex("01 78 EE FC")},
      {"78 x19", Repeat(0x78, 19), {0, 1, 2}, Hex("01 78 EE FF")},
      {"78 x20", Repeat(0x78, 20), {0, 1, 2}, Hex("05 78 EE FF 78")},
      {"78 x21", Repeat(0x78, 21), {0, 1, 2}, Hex("0D 78 EE FF 78 78")},
      {"78 x127",
       Repeat(0x78, 127),
       {0, 1},
       Concat({Hex("01 78"), Times(Hex("EE FF"), 7), Hex("00")})},
      {"abc x4", Times(Text("abc"), 4), {0, 1, 2}, Hex("07 61 62 63 EE F6")},
      {"ABCDEFGH x2",
       Times(Text("ABCDEFGH"), 2),
       {0, 1, 2},
       Hex("FF 41 42 43 44 45 46 47 48 00 EE F5")},
      {"abcdXabcdYabcd",
       Text("abcdXabcdYabcd"),
       {0, 1, 2},
       Hex("5F 61 62 63 64 58 EE F1 59 EE F1 00")},
  };
  return cases;
}

class EncodeExample : public ::testing::TestWithParam<size_t> {};

TEST_P(EncodeExample, GivesTheStreamAndDecodesBack) {
  const EncodeCase& c = EncodeCases()[GetParam()];
  for (int level : c.levels) {
    SCOPED_TRACE(std::string(c.what) + " at level " + std::to_string(level));
    EXPECT_EQ(HexText(CompressToStream(c.source, level)), HexText(c.stream));
    // The reference encoder is held to the same literal bytes, so a mistake shared by both
    // encoders cannot pass as agreement.
    Bytes reference(c.source.size() + 2);
    reference.resize(ReferenceCompress(c.source.data(), c.source.size(), level, reference.data()));
    EXPECT_EQ(HexText(reference), HexText(c.stream)) << "the oracle disagrees with the example";
  }
  // Decoding takes no level, so one check of the expected stream outside the loop is enough.
  EXPECT_EQ(DecompressToBytes(c.stream, c.source.size()), c.source);
}

INSTANTIATE_TEST_SUITE_P(WorkedExamples, EncodeExample,
                         ::testing::Range(size_t{0}, EncodeCases().size()));

// ---------------------------------------------------------------------------------------------
// Payload -> output
// ---------------------------------------------------------------------------------------------

struct DecodeCase {
  const char* what;
  Bytes payload;
  // The number of output bytes asked for. Decoding stops there, even inside a match or with
  // payload left over.
  size_t n;
  Bytes output;
};

// Positions before byte 0 read as spaces (0x20). DC FF is position 0xFDC, 18 before 0xFEE, so all
// of its 18 bytes are spaces. EC F2 copies 5 bytes from 0xFEC, two before byte 0: it yields two
// spaces, the literal 41, then the two spaces it has just written itself.
const std::vector<DecodeCase>& DecodeCases() {
  static const std::vector<DecodeCase> cases = {
      // what                                  payload               n   output
      {"literal, then 3 bytes one back", Hex("01 41 EE F0"), 4, Hex("41 41 41 41")},
      {"match wholly before byte 0", Hex("00 DC FF"), 18, Repeat(0x20, 18)},
      {"18-byte match cut at n", Hex("01 41 EE FF"), 4, Hex("41 41 41 41")},
      {"match 4096 back at byte 0", Hex("00 EE F0"), 3, Hex("20 20 20")},
      {"match from before byte 0 into output", Hex("01 41 EC F2"), 6, Hex("41 20 20 41 20 20")},
      {"n = 0 reads nothing", Bytes{}, 0, Bytes{}},
      {"n = 0 ignores a payload", Hex("00 12 34"), 0, Bytes{}},
      {"bytes after the last token ignored", Hex("03 41 42 99 99"), 2, Hex("41 42")},
      {"empty trailing flag byte not needed", Hex("01 78 EE FF"), 19, Repeat(0x78, 19)},
  };
  return cases;
}

class DecodeExample : public ::testing::TestWithParam<size_t> {};

TEST_P(DecodeExample, GivesTheOutput) {
  const DecodeCase& c = DecodeCases()[GetParam()];
  SCOPED_TRACE(c.what);
  EXPECT_EQ(HexText(DecompressToBytes(c.payload, c.n)), HexText(c.output));
  Bytes reference(c.n);
  EXPECT_TRUE(ReferenceDecompress(c.payload.data(), c.payload.size(), reference.data(), c.n));
  EXPECT_EQ(HexText(reference), HexText(c.output)) << "the oracle disagrees with the example";
}

INSTANTIATE_TEST_SUITE_P(WorkedExamples, DecodeExample,
                         ::testing::Range(size_t{0}, DecodeCases().size()));

// ---------------------------------------------------------------------------------------------
// Edge cases of the encoder
// ---------------------------------------------------------------------------------------------

// Short sources: never shorter than the source, and what the buffer holds.
struct ShortCase {
  Bytes source;
  size_t m;
  Bytes stream;
};

// The expected m shows where the encoder gives up: once the output is as long as the source. For
// 41 41 41 the flag byte and two literals already make 3 bytes, so the third literal is missing.
// An empty source still gets one flag byte, which is why m may exceed the length.
TEST(CompressEdge, ShortSourcesDoNotPay) {
  const std::vector<ShortCase> cases = {
      // source             m  stream
      {Bytes{}, 1, Hex("00")},
      {Hex("41"), 1, Hex("00")},
      {Hex("41 42"), 2, Hex("01 41")},
      {Hex("41 41 41"), 3, Hex("03 41 41")},
  };
  for (const ShortCase& c : cases) {
    for (int level = 0; level <= 2; ++level) {
      SCOPED_TRACE(HexText(c.source) + " at level " + std::to_string(level));
      // The non-zero fill makes a flag byte of 00 count only if Compress really wrote it.
      Bytes dst(c.source.size() + 2, 0xCC);
      const size_t m = Compress(c.source.data(), c.source.size(), level, dst.data());
      EXPECT_EQ(m, c.m);
      EXPECT_GE(m, c.source.size());
      dst.resize(m);
      EXPECT_EQ(HexText(dst), HexText(c.stream));
    }
  }
}

// A run of 19 is one literal and one 18-byte match; a run of 21 ends with two literals.
TEST(CompressEdge, RunsEndWithoutTwoByteMatches) {
  const auto tokens19 = TokensOf(CompressToStream(Repeat(7, 19), 0), 19);
  ASSERT_EQ(tokens19.size(), 2u);
  EXPECT_TRUE(tokens19[0].literal);
  EXPECT_EQ(tokens19[1].length, 18u);
  EXPECT_EQ(tokens19[1].distance, 1u);
  // After the literal and the 18-byte match two bytes remain, one less than the shortest match of
  // 3, so they must be literals.
  const auto tokens21 = TokensOf(CompressToStream(Repeat(7, 21), 0), 21);
  ASSERT_EQ(tokens21.size(), 4u);
  EXPECT_TRUE(tokens21[2].literal);
  EXPECT_TRUE(tokens21[3].literal);
}

// An 18-byte probe of distinct bytes, zeros up to `distance`, and the probe again: the second
// probe can only be a match `distance` back.
Bytes RepeatAtDistance(size_t distance) {
  // The distance must be at least 18, or the size of the zero gap wraps around. No earlier zero is
  // followed by 0x80, so no match can run from the gap into the second probe, and a token has to
  // start exactly there.
  Bytes probe(18);
  for (size_t i = 0; i < probe.size(); ++i) probe[i] = static_cast<uint8_t>(0x80 + i);
  return Concat({probe, Bytes(distance - probe.size(), 0), probe});
}

struct WindowCase {
  int level;
  size_t distance;
  bool found;
};

TEST(CompressEdge, WindowLimitsOfEachLevel) {
  // Each pair sits on both sides of one level's limit. Level 0 stops at 4095 although the decoder
  // also accepts a match 4096 back.
  const std::vector<WindowCase> cases = {
      // level distance found
      {0, 4095, true}, {0, 4096, false}, {1, 512, true},
      {1, 513, false}, {2, 64, true},    {2, 65, false},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + ", distance " + std::to_string(c.distance));
    const Bytes source = RepeatAtDistance(c.distance);
    const Bytes stream = CompressToStream(source, c.level);
    // Token positions mean something only for a complete stream, so the source must pay even when
    // the probe is not found. At level 2 and distance 65 the 83 source bytes take 49.
    ASSERT_LT(stream.size(), source.size());
    // Without this flag a stream with no token at the second probe would skip the checks below and
    // pass.
    bool sawProbe = false;
    for (const Token& token : TokensOf(stream, source.size())) {
      if (token.at != c.distance) continue;
      sawProbe = true;
      EXPECT_EQ(!token.literal, c.found);
      if (c.found) {
        EXPECT_EQ(token.distance, c.distance);
        EXPECT_EQ(token.length, 18u);
      }
    }
    EXPECT_TRUE(sawProbe) << "no token starts at the second probe";
    EXPECT_EQ(DecompressToBytes(stream, source.size()), source);
  }
}

TEST(CompressEdge, DataWithoutRepeatsGivesOnlyLiteralsAndDoesNotPay) {
  for (size_t n : {3u, 20u, 1000u, 9000u}) {
    const Bytes source = NoRepeatBytes(n, 77);
    for (int level = 0; level <= 2; ++level) {
      SCOPED_TRACE("n " + std::to_string(n) + ", level " + std::to_string(level));
      Bytes dst(n + 2);
      const size_t m = Compress(source.data(), n, level, dst.data());
      // A group of eight literals takes 9 bytes, so flags lie at 0, 9, 18 and so on. The loop
      // below stops at the last full group, because a group cut short has a partly filled flag: n
      // = 20 checks offsets 0 and 9, and n = 3 checks none.
      EXPECT_GE(m, n);
      // Every flag byte written so far marks eight literals.
      for (size_t f = 0; f + 9 <= m; f += 9) EXPECT_EQ(dst[f], 0xFF) << "flag at " << f;
    }
  }
}

// 1 literal and 15 matches fill two groups: a third, empty flag byte ends the stream, and the
// decoder does not need it.
TEST(CompressEdge, FullLastGroupAddsAnEmptyFlagByte) {
  // The 271 bytes become 16 tokens: 16 bytes for the first group, 17 for the second and 1 for the
  // empty flag, 34 in all.
  const Bytes source = Repeat(0x5A, 1 + 15 * 18);
  const Bytes stream = CompressToStream(source, 0);
  ASSERT_EQ(stream.size(), 1 + 1 + 7 * 2 + 1 + 8 * 2 + 1);
  EXPECT_EQ(stream.back(), 0x00);
  const Bytes withoutLast(stream.begin(), stream.end() - 1);
  EXPECT_EQ(DecompressToBytes(withoutLast, source.size()), source);
}

// ---------------------------------------------------------------------------------------------
// Edge cases of the decoder
// ---------------------------------------------------------------------------------------------

// A payload one byte short of what its tokens need fails, in both forms of the call.
TEST(DecompressEdge, PayloadEndingEarlyFails) {
  const struct {
    const char* what;
    Bytes payload;
    size_t n;
  } cases[] = {
      // what                              payload              n
      {"no flag byte", Bytes{}, 1},
      {"flag byte without its literal", Hex("01"), 1},
      {"match missing its second byte", Hex("00 EE"), 3},
      {"second group's flag byte missing", Hex("FF 41 42 43 44 45 46 47 48"), 9},
      {"last literal missing", Hex("03 41"), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes out(c.n);
    EXPECT_FALSE(TryDecompress(c.payload.data(), c.payload.size(), out.data(), c.n));
    EXPECT_FALSE(ReferenceDecompress(c.payload.data(), c.payload.size(), out.data(), c.n));
    // An exception of another type is not caught here and fails the test as well.
    try {
      Decompress(c.payload.data(), c.payload.size(), out.data(), c.n);
      ADD_FAILURE() << "Decompress did not throw";
    } catch (const IoError& e) {
      EXPECT_STREQ(e.what(), "Read beyond end of file");
      EXPECT_EQ(e.Code(), 0);
    }
  }
}

}  // namespace
}  // namespace quarvel::test
