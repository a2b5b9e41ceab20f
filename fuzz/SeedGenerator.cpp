// Writes the seed corpora of the fuzz targets: fuzz_seeds OUTDIR makes OUTDIR/list,
// OUTDIR/decompress, OUTDIR/extract, OUTDIR/verify and OUTDIR/rewrite. The archives are
// valid ones of various shapes, odd and damaged ones, and cut-off copies; the streams
// are encoder output, hand-made edge cases and cut-off streams.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/Format.h"
#include "core/Lzss.h"
#include "tests/support/ArchiveBuilder.h"

using namespace quarvel;
using quarvel::test::ArchiveBuilder;
using quarvel::test::Bytes;
namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// Contents
// ---------------------------------------------------------------------------

std::string Text(size_t n) {
  // The phrase has 58 bytes. The loop may overshoot by part of a phrase and the resize cuts that
  // off, so Text(100) is one phrase and the first 42 bytes of the next. The repetition gives the
  // encoder matches to find.
  static const std::string words = "the quick brown kabuto eats a smartie near the sea reaper ";
  std::string s;
  while (s.size() < n) s += words;
  s.resize(n);
  return s;
}

// Repeatable pseudo-random bytes: the same seed gives the same text, so the corpus does not change
// between runs. The unsigned multiplication wraps by definition. The top byte is used because the
// low bits of such a generator repeat after short periods.
std::string Noise(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (char& c : s) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  return s;
}

// ---------------------------------------------------------------------------
// Archives laid out by hand, for what the builder will not write
// ---------------------------------------------------------------------------

struct RawEntry {
  int32_t packedSize, originalSize;
  uint32_t fileDate;
  int32_t startOffset;
  // nameLength is written as given and is not compared with nameBytes, so the caller keeps the two
  // in step.
  uint8_t method, nameLength;
  std::string nameBytes;  // exactly the stored bytes
};

// Writes the signature and indexOffset, the body, an index header of two words, then the entries.
// The index always lands right behind the body, at 8 + body.size(), but indexOffset and entryCount
// are stored as passed, so a caller wanting a readable archive must pass matching values.
Bytes RawArchive(int32_t indexOffset, const Bytes& body, int32_t entryCount,
                 const std::vector<RawEntry>& entries) {
  Bytes out;
  AppendI32(out, kSignature);
  AppendI32(out, indexOffset);
  out.insert(out.end(), body.begin(), body.end());
  AppendI32(out, 0);
  AppendI32(out, entryCount);
  for (const RawEntry& e : entries) {
    AppendI32(out, e.packedSize);
    AppendI32(out, e.originalSize);
    AppendI32(out, static_cast<int32_t>(e.fileDate));
    AppendI32(out, e.startOffset);
    out.push_back(e.method);
    out.push_back(e.nameLength);
    out.insert(out.end(), e.nameBytes.begin(), e.nameBytes.end());
  }
  return out;
}

Bytes StoredBlock(const std::string& data) {
  Bytes b;
  // The packed size counts the 16-byte block header, the original size does not: "payload" gives
  // 23 and 7.
  AppendBlockHeader(b, BlockHeader{static_cast<int32_t>(data.size() + 16),
                                   static_cast<int32_t>(data.size()), 0, kMethodStored});
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// One stored block at 8 under each given raw name (nameLength 0, 1, 255, ...).
Bytes WithRawNames(const std::vector<std::pair<uint8_t, std::string>>& names) {
  const Bytes block = StoredBlock("payload");
  std::vector<RawEntry> entries;
  for (const auto& [length, bytes] : names)
    entries.push_back({static_cast<int32_t>(block.size()), 7, 0, 8, kMethodStored, length, bytes});
  // The block takes 23 bytes from offset 8, so the index starts at 31.
  return RawArchive(static_cast<int32_t>(8 + block.size()), block,
                    static_cast<int32_t>(entries.size()), entries);
}

// A block placed after the index, as another program might lay an archive out.
Bytes BlockAfterIndex() {
  const Bytes a = StoredBlock("first block");
  const Bytes b = StoredBlock(Text(300));
  const int32_t indexOffset = static_cast<int32_t>(8 + a.size());
  // The 0 in the second entry is a placeholder; its real offset depends on the index size and is
  // set in the copy below.
  const std::vector<RawEntry> entries = {
      {static_cast<int32_t>(a.size()), 11, 0, 8, kMethodStored, 6, std::string("A.GBS\0", 6)},
      {static_cast<int32_t>(b.size()), 300, 0, 0, kMethodStored, 6, std::string("B.GBS\0", 6)}};
  // The index header takes 8 bytes and each entry 18 fixed bytes plus its 6 name bytes, 56 in all.
  // Changing a name's length or the number of entries means changing this sum too.
  const int32_t indexSize = 8 + 2 * (18 + 6);
  std::vector<RawEntry> placed = entries;
  // The first block has 27 bytes, so the index starts at 35 and ends at 91. The second block must
  // be appended directly after RawArchive's output to land there.
  placed[1].startOffset = indexOffset + indexSize;
  Bytes out = RawArchive(indexOffset, a, 2, placed);
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// Entries listed against the order of their blocks, and two sharing one block.
Bytes Unordered(bool shared) {
  const Bytes a = StoredBlock("alpha"), b = StoredBlock(Text(100));
  Bytes body = a;
  body.insert(body.end(), b.begin(), b.end());
  // The first block is 16 + 5 = 21 bytes long, so the second starts at 29.
  const int32_t bStart = static_cast<int32_t>(8 + a.size());
  std::vector<RawEntry> entries = {
      {static_cast<int32_t>(b.size()), 100, 0, bStart, kMethodStored, 2, std::string("B\0", 2)},
      {static_cast<int32_t>(a.size()), 5, 0, 8, kMethodStored, 2, std::string("A\0", 2)}};
  if (shared)
    entries.push_back(
        {static_cast<int32_t>(a.size()), 5, 0, 8, kMethodStored, 2, std::string("C\0", 2)});
  return RawArchive(static_cast<int32_t>(8 + body.size()), body,
                    static_cast<int32_t>(entries.size()), entries);
}

// Overwrites four bytes in place, lowest first; offset + 4 must not exceed the size of b. The cast
// to unsigned keeps the bit pattern of a negative value, so -8 is stored as F8 FF FF FF.
void SetI32(Bytes& b, size_t offset, int32_t v) {
  for (int i = 0; i < 4; ++i)
    b[offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// ---------------------------------------------------------------------------
// The archive shapes
// ---------------------------------------------------------------------------

using Named = std::vector<std::pair<std::string, Bytes>>;

// The order matters: DamagedArchives takes the element at index 3 as its starting point, so new
// shapes belong at the end.
Named ValidArchives() {
  Named out;
  out.push_back({"empty", ArchiveBuilder().Build()});
  out.push_back({"one-stored", ArchiveBuilder().Stored("DATA.GB2", "hello kabuto").Build()});
  out.push_back({"one-compressed", ArchiveBuilder().Compressed("TEXT.GBS", Text(2000)).Build()});
  out.push_back({"mixed", ArchiveBuilder()
                              .Stored("EMPTY.TGA", "")
                              .Stored("ONE.WAV", "x", 0x3A6E6B5E)
                              .Compressed("BEST.GBS", Text(900), 0)
                              .Compressed("MEDIUM.GBS", Text(700), 1)
                              .Compressed("FAST.GBS", Text(500), 2)
                              .Stored("NOISE.WAV", Noise(400, 7))
                              .PreservedWord(0x12345678)
                              .Build()});
  out.push_back({"duplicates", ArchiveBuilder()
                                   .Stored("SAME.ANM", "first")
                                   .Compressed("SAME.ANM", Text(300))
                                   .Stored("same.anm", "other case")
                                   .Build()});
  // The stored length is one byte and counts the ending zero, so 254 characters are the most a
  // name can have.
  out.push_back({"long-name", ArchiveBuilder().Stored(std::string(254, 'N'), "long").Build()});
  // Content sizes run from 20 to 527 bytes in steps of 13, while the levels cycle through 0, 1 and
  // 2.
  out.push_back({"many", [] {
                   ArchiveBuilder b;
                   for (int i = 0; i < 40; ++i)
                     b.Compressed("F" + std::to_string(i) + ".GTI", Text(20 + 13 * i), i % 3);
                   return b.Build();
                 }()});
  return out;
}

Named OddArchives() {
  Named out;
  // The cases are no name bytes at all, the ending zero alone, the largest length, and a name with
  // zeros inside whose last byte is not zero. ParseArchive drops the last byte whatever it is, so
  // the final name keeps both of its zeros.
  out.push_back({"name-lengths", WithRawNames({{0, ""},
                                               {1, std::string(1, '\0')},
                                               {255, std::string(254, 'Z') + '\0'},
                                               {5, std::string("a\0b\0", 4) + 'x'}})});
  // Joined to an output folder, these names would mean its parent, the folder itself, a path
  // outside it or a path in a subfolder. The backslash separates folders only on Windows.
  out.push_back({"unsafe-names", WithRawNames({{3, std::string("..\0", 3)},
                                               {2, std::string(".\0", 2)},
                                               {8, std::string("../up.x\0", 8)},
                                               {10, std::string("/abs/path\0", 10)},
                                               {9, std::string("sub/file\0", 9)},
                                               {5, std::string("a\\b\0", 4) + '\0'}})});
  out.push_back(
      {"odd-method", ArchiveBuilder()
                         .Block("ODD.X", BlockHeader{20, 4, 0, 3}, Bytes{'a', 'b', 'c', 'd'}, 3)
                         .Build()});
  // The block header says method 2 while the last argument says 1. ExtractedContent goes by the
  // block header, so it gives the four bytes wxyz.
  out.push_back({"header-disagrees",
                 ArchiveBuilder()
                     .Block("DIS.X", BlockHeader{20, 4, 0, 2}, Bytes{'w', 'x', 'y', 'z'}, 1)
                     .Build()});
  // The header promises 99 bytes, but a packed size of 20 leaves a payload of 4, so extraction
  // must fail.
  out.push_back(
      {"stored-too-long",
       ArchiveBuilder().Block("LONG.X", BlockHeader{20, 99, 0, 2}, Bytes{1, 2, 3, 4}, 2).Build()});
  // Four payload bytes can yield at most 36, so 500 can never be reached.
  out.push_back({"stream-runs-out",
                 ArchiveBuilder()
                     .Block("OUT.X", BlockHeader{20, 500, 0, 1}, Bytes{0x01, 0x41, 0xEE, 0xF0}, 1)
                     .Build()});
  // The only token is a match for all 18 bytes, and it comes before anything has been output, so
  // its source lies ahead of the first byte.
  out.push_back({"before-first-byte",
                 ArchiveBuilder()
                     .Block("SPACE.X", BlockHeader{19, 18, 0, 1}, Bytes{0x00, 0xDC, 0xFF}, 1)
                     .Build()});
  out.push_back({"packed-below-16",
                 ArchiveBuilder().Block("SMALL.X", BlockHeader{8, 0, 0, 2}, Bytes{}, 2).Build()});
  out.push_back({"block-after-index", BlockAfterIndex()});
  out.push_back({"unordered", Unordered(false)});
  out.push_back({"shared-block", Unordered(true)});
  return out;
}

Named DamagedArchives() {
  Named out;
  const Bytes good = ValidArchives()[3].second;  // "mixed"
  Bytes bad = good;
  // Flipping every bit guarantees a byte that differs from the right one.
  bad[0] ^= 0xFF;
  out.push_back({"bad-signature", bad});
  out.push_back({"seven-bytes", Bytes(good.begin(), good.begin() + 7)});
  Bytes past = good;
  // An offset equal to the file size leaves no byte to read for the index header.
  SetI32(past, 4, static_cast<int32_t>(good.size()));
  out.push_back({"index-past-end", past});
  Bytes negative = good;
  SetI32(negative, 4, -8);
  out.push_back({"index-negative", negative});
  const int32_t indexOffset = LoadI32(good.data() + 4);
  Bytes count = good;
  // The entry count is the second word of the index, after the preserved word.
  SetI32(count, indexOffset + 4, -1);
  out.push_back({"count-negative", count});
  // The same copy is used again, but the same field is overwritten, so the huge count is its only
  // damage.
  SetI32(count, indexOffset + 4, 0x7FFFFFFF);
  out.push_back({"count-huge", count});
  Bytes offsets = good;
  // 8 skips the index header and 12 the entry's first three words. Adding a packed size of 16 or
  // more to this value exceeds int32_t, so the end of the block has to be computed in a wider
  // type.
  SetI32(offsets, indexOffset + 8 + 12, 0x7FFFFFF0);  // first entry's startOffset
  out.push_back({"start-past-end", offsets});
  // This copy still has the start offset set above, so the seed carries both kinds of damage.
  SetI32(offsets, indexOffset + 8, -5);  // first entry's packedSize
  out.push_back({"packed-negative", offsets});
  // The cuts fall at fixed early offsets, at the middle, between the two index header words, 12
  // bytes into the first entry and just before the last byte. Each must not exceed the archive's
  // size, or the copy would read past its end.
  for (size_t cut : {9ul, 20ul, 100ul, good.size() / 2, static_cast<size_t>(indexOffset) + 4,
                     static_cast<size_t>(indexOffset) + 20, good.size() - 1})
    out.push_back({"cut-" + std::to_string(cut), Bytes(good.begin(), good.begin() + cut)});
  return out;
}

// The names become file names, so they must be distinct across the three lists.
Named AllArchives() {
  Named all = ValidArchives();
  for (auto& n : OddArchives()) all.push_back(std::move(n));
  for (auto& n : DamagedArchives()) all.push_back(std::move(n));
  return all;
}

// ---------------------------------------------------------------------------
// Streams for the codec target: 4 bytes of output size, 1 byte of level, the payload
// ---------------------------------------------------------------------------

Bytes CodecInput(uint32_t n, uint8_t level, const Bytes& payload) {
  Bytes b;
  AppendI32(b, static_cast<int32_t>(n));
  b.push_back(level);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

Named Streams() {
  Named out;
  const std::vector<std::pair<std::string, std::string>> sources = {
      {"text", Text(3000)},     {"run", std::string(127, 'x')},
      {"noise", Noise(600, 3)}, {"abc", "abcabcabcabc"},
      {"tiny", "ab"},           {"empty", ""}};
  for (const auto& [name, src] : sources)
    for (int level = 0; level < 3; ++level) {
      Bytes stream(src.size() + 2);
      const size_t m =
          Compress(reinterpret_cast<const uint8_t*>(src.data()), src.size(), level, stream.data());
      // A result that is not smaller than the source is dropped, which leaves an empty payload
      // with a size still to be filled. The empty source always ends up here, as no length is
      // below 0.
      stream.resize(m < src.size() ? m : 0);
      const uint32_t n = static_cast<uint32_t>(src.size());
      const std::string tag = name + "-" + std::to_string(level);
      out.push_back({tag, CodecInput(n, static_cast<uint8_t>(level), stream)});
      // Asking for 40 bytes more than the source held makes the stream run out before the output
      // is full.
      out.push_back({tag + "-short", CodecInput(n + 40, static_cast<uint8_t>(level), stream)});
      // Streams of two bytes or fewer are left out, as cutting them would leave nothing or reach
      // before their start.
      if (stream.size() > 2)
        out.push_back({tag + "-cut", CodecInput(n, static_cast<uint8_t>(level),
                                                Bytes(stream.begin(), stream.end() - 2))});
    }
  // One literal and a match of three bytes make the four. The match starts at that literal, so it
  // copies bytes it has itself just written.
  out.push_back({"overlap", CodecInput(4, 0, {0x01, 0x41, 0xEE, 0xF0})});
  out.push_back({"spaces", CodecInput(18, 1, {0x00, 0xDC, 0xFF})});
  // Here the match is 18 bytes long, but only 3 remain after the literal, so the output ends
  // inside it.
  out.push_back({"cut-match", CodecInput(4, 2, {0x01, 0x41, 0xEE, 0xFF})});
  out.push_back({"zero", CodecInput(0, 0, {0xFF, 0xFF})});
  // 5000 is below the 6300 bytes that 700 payload bytes could give at most, so the size alone does
  // not rule the stream out.
  out.push_back({"raw-noise", CodecInput(5000, 0, test::ToBytes(Noise(700, 9)))});
  return out;
}

// ---------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------

void Write(const fs::path& dir, const std::string& name, const Bytes& prefix, const Bytes& body) {
  Bytes all = prefix;
  all.insert(all.end(), body.begin(), body.end());
  test::WriteFileBytes(dir / name, all);
}

// The option and parameter bytes put in front of each archive, one seed per choice.
const std::vector<std::pair<std::string, Bytes>>& Prefixes(const std::string& target) {
  // One empty pair, not an empty list: main loops over the prefixes, and without a pair it would
  // write no seeds for the target.
  static const std::vector<std::pair<std::string, Bytes>> none = {{"", {}}};
  static const std::vector<std::pair<std::string, Bytes>> extract = {
      {"all-", {0x01}}, {"all-overwrite-", {0x07}}, {"some-", {0xA8}}};
  // Operation, three parameters, fault (see fuzz_rewrite.cpp).
  static const std::vector<std::pair<std::string, Bytes>> rewrite = {
      {"add-fast-", {0x00, 0x02, 5, 0x1B, 0}},
      {"add-none-", {0x00, 0x13, 1, 0x06, 0}},
      {"add-best-", {0x00, 0x20, 2, 0x39, 0}},
      {"add-longname-", {0x00, 0x06, 3, 0x01, 0}},
      {"add-missing-", {0x00, 0x1A, 4, 0x05, 0}},
      {"add-small-steps-failing-", {0x12, 0x11, 6, 0x2D, 3}},
      {"add-crash-", {0x00, 0x22, 7, 0x15, 86 + 2}},
      {"delete-first-", {0x01, 0x01, 0, 0, 0}},
      {"delete-some-", {0x01, 0x5A, 0, 0, 0}},
      {"delete-all-", {0x01, 0xFF, 0, 0, 0}},
      {"delete-small-steps-", {0x23, 0x0F, 0, 0, 0}},
      {"delete-failing-", {0x13, 0x03, 0, 0, 4}},
      {"delete-crash-", {0x25, 0x06, 0, 0, 86 + 5}},
      {"delete-read-fails-", {0x01, 0x02, 0, 0, 171 + 6}}};
  // The lists are static because references to them are returned. The list and verify targets fall
  // through to the empty prefix.
  if (target == "extract") return extract;
  if (target == "rewrite") return rewrite;
  return none;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds OUTDIR\n");
    return 2;
  }
  const fs::path root = argv[1];
  size_t count = 0;
  for (const std::string target : {"list", "extract", "verify", "rewrite"}) {
    const fs::path dir = root / target;
    // The folder is emptied first, so seeds whose names are no longer generated do not linger.
    // Anything else kept in it is deleted too.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& [name, archive] : AllArchives())
      for (const auto& [tag, prefix] : Prefixes(target)) {
        // Each archive is written once per prefix, so 33 archives and 3 prefixes give 99 files for
        // extract. The tag goes into the name to keep those files apart.
        Write(dir, tag + name, prefix, archive);
        ++count;
      }
  }
  // The codec folder is filled separately because its inputs are streams with their own five
  // leading bytes, not archives.
  const fs::path codec = root / "decompress";
  fs::remove_all(codec);
  fs::create_directories(codec);
  for (const auto& [name, input] : Streams()) {
    Write(codec, name, {}, input);
    ++count;
  }
  std::printf("wrote %zu seeds below %s\n", count, root.c_str());
  return 0;
}
