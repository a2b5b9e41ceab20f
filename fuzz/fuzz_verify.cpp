// The archive check on fuzzed archives. It never throws on a file that holds still,
// never writes, counts the entries an independent reading finds, names each problem's
// entry correctly, and passes an archive only when every entry lies inside the file,
// agrees with its block header and extracts to exactly originalSize bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/ArchiveOracle.h"
#include "fuzz/FuzzSupport.h"
#include "ops/Verifying.h"

using namespace quarvel;
using namespace quarvel::fuzz;

namespace {

int32_t Load(const Bytes& b, int64_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return static_cast<int32_t>(v);
}

// What a passed archive must hold for one entry.
void CheckSound(const Bytes& archive, const OracleEntry& e) {
  Check(RawBlock(archive, e).has_value() && e.packedSize >= 16,
        "a passed entry's block lies inside the file");
  Check(Load(archive, e.startOffset) == e.packedSize &&
            Load(archive, e.startOffset + 4) == e.originalSize &&
            Load(archive, e.startOffset + 12) == e.method,
        "a passed entry agrees with its block header");
  Check(e.method == 1 || e.method == 2, "a passed entry has a known method");
  if (e.method == 2) Check(e.packedSize - 16 == e.originalSize, "a passed stored block is whole");
  const auto content = ExtractedContent(archive, e.startOffset);
  Check(content.has_value() && content->size() == static_cast<size_t>(e.originalSize),
        "a passed entry extracts to exactly originalSize bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = (Scratch() / "verify.gzp").string();
  const Bytes archive(data, data + size);
  WriteWhole(path, data, size);
  const OracleIndex expected = ParseArchive(archive);

  VerifyReport report;
  Check(Guarded([&] { report = VerifyArchive(path); }),
        "verify reports problems instead of failing on an archive that holds still");
  Check(ReadWhole(path) == archive, "verify never writes");
  Check(report.entries == expected.entries.size(), "verify counts the entries read in full");
  for (const VerifyProblem& p : report.problems) {
    Check(!p.text.empty() && p.text.find('\n') == std::string::npos, "a problem is one line");
    if (p.entry == VerifyProblem::kWholeArchive) continue;
    Check(p.entry >= 0 && static_cast<size_t>(p.entry) < expected.entries.size(),
          "a problem names an entry that was read");
    Check(p.name == expected.entries[p.entry].name, "a problem carries its entry's name");
  }
  if (!report.problems.empty()) return 0;
  Check(expected.outcome == OracleIndex::Outcome::kListed, "a passed archive lists in full");
  for (const OracleEntry& e : expected.entries) CheckSound(archive, e);
  return 0;
}
