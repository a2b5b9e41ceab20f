// Listing a fuzzed archive into rows: no crash, failures are quarvel::Error, and the rows
// are exactly the entries that an independent reading of the bytes finds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/ArchiveOracle.h"
#include "fuzz/FuzzSupport.h"
#include "ops/Listing.h"
#include "view/MemoryWindow.h"
#include "view/Opening.h"

using namespace quarvel;
using namespace quarvel::fuzz;

namespace {

// Both the name of the file written to the scratch folder and the text each row's Source is
// checked against, so the two uses have to stay the same.
constexpr const char* kArchiveName = "list.gzp";

// Numbers are compared as plain decimal text, so a column that grouped digits or added a unit
// would fail here.
void CheckRow(const Row& row, const OracleEntry& e, const std::string& path) {
  Check(row.Name() == e.name, "a row's Name is the entry's name byte for byte");
  Check(row.Text(kColSize) == std::to_string(e.originalSize), "Size is originalSize");
  Check(row.Text(kColPackedSize) == std::to_string(e.packedSize), "Packed Size is packedSize");
  Check(row.Source() == kArchiveName, "Source is the archive's file name");
  Check(row.FullSourcePath() == path, "FullSourcePath is the path as opened");
  Check(row.Startpos() == std::to_string(e.startOffset), "Startpos is startOffset");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = (Scratch() / kArchiveName).string();
  WriteWhole(path, data, size);
  // Parsed from the input bytes rather than from the file, so the expectation owes nothing to the
  // code under test.
  const OracleIndex expected = ParseArchive(Bytes(data, data + size));

  MemoryWindow window;
  Session session;
  const bool listed = Guarded([&] { GZPOpenMain(window, session, path); });
  const auto& rows = window.Rows();

  using Outcome = OracleIndex::Outcome;
  // A bad signature is not a failed read: the open must then return normally and tell it through
  // the status text.
  Check(listed == (expected.outcome != Outcome::kReadFails),
        "listing fails exactly when a read is cut short or an offset is bad");
  // Also keeps expected.entries[i] in range below. After a failed listing fewer rows are allowed:
  // with 3 entries read, 0 to 3 rows pass, each still compared by position.
  Check(rows.size() <= expected.entries.size(), "no row without an entry read in full");
  if (listed) Check(rows.size() == expected.entries.size(), "one row per entry");
  for (size_t i = 0; i < rows.size(); ++i) CheckRow(rows[i], expected.entries[i], path);
  if (expected.outcome == Outcome::kBadSignature)
    Check(window.StatusText() == "Error: invalid signature in file", "a bad signature is told");
  // Checked for every outcome, a failed listing included.
  Check(session.ArchivePath == path, "ArchivePath names the opened archive");
  return 0;
}
