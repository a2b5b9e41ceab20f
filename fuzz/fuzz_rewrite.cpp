// Add and delete on a fuzzed archive. Input: 1 byte of operation (bit 0: delete; the others
// tune the rewrite's step sizes), 3 bytes of parameters, 1 byte naming an injected fault,
// the rest is the archive. Promise: either a clean failure (quarvel::Error) with the
// archive byte for byte unchanged, or success with every remaining entry intact: the same
// index fields and the same block bytes as before, the new files decoding to their
// contents, and the file ending right after the new index. After an injected fault (a
// failed or dropped write, a failed read) the archive is the old or the new one in content.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/File.h"
#include "fuzz/ArchiveOracle.h"
#include "fuzz/FuzzSupport.h"
#include "ops/Adding.h"
#include "ops/Deleting.h"
#include "ops/Listing.h"
#include "ops/Rewrite.h"
#include "view/AddToArchive.h"
#include "view/DeleteRows.h"
#include "view/MemoryWindow.h"
#include "view/Opening.h"

using namespace quarvel;
using namespace quarvel::fuzz;
namespace fs = std::filesystem;

namespace {

struct NewFile {
  std::string path;  // empty content and no file on disk when missing
  std::string name;
  Bytes content;
  bool missing = false;
};

// What the operation is asked to do and what must come of it.
struct Plan {
  bool mustFail = false;              // a chosen file is missing or its name too long
  std::vector<NewFile> added;         // add: the chosen files, in order
  std::set<size_t> deletedPositions;  // delete: the index positions of the selected rows
};

const fs::path& Workspace() {
  static const fs::path dir = [] {
    fs::path d = Scratch() / "rewrite";
    fs::create_directories(d / "src");
    return d;
  }();
  return dir;
}

// Contents that compress well, not at all, or not quite, from a small seed.
Bytes MakeContent(uint32_t seed, size_t size) {
  Bytes b(size);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    switch (seed % 3) {
      case 0:
        b[i] = static_cast<uint8_t>(x >> 24);
        break;
      case 1:
        b[i] = static_cast<uint8_t>("abcabcabd"[i % 9]);
        break;
      default:
        b[i] = static_cast<uint8_t>((x >> 29) ? 'x' : (x >> 16));
        break;
    }
  }
  return b;
}

// The three parameter bytes of the input.
struct Params {
  uint8_t a = 0, b = 0, c = 0;
};

// a: level (bits 0-1), an overlong name (bit 2), a missing file (bit 3), file count
// (bits 4-5); b: content seed; c: sizes.
std::vector<std::string> PrepareAdd(const Params& in, MemoryWindow& window, Plan& plan) {
  const uint8_t p = in.a;
  const uint8_t seed = in.b;
  const uint8_t sizes = in.c;
  window.SetCompressionLevel(p & 3);
  fs::remove_all(Workspace() / "src");
  fs::create_directory(Workspace() / "src");
  const int count = 1 + ((p >> 4) & 3);
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    NewFile f;
    f.name = "new" + std::to_string(i) + ".bin";
    if (i == 0 && (p & 4)) f.name = std::string(255, 'L');  // more than a name can hold
    f.missing = i == count - 1 && (p & 8);
    f.path = (Workspace() / "src" / f.name).string();
    f.content = MakeContent(seed + i, (sizes >> (2 * i) & 3) * 700 + (seed % 7) * i);
    if (!f.missing) WriteWhole(f.path, f.content.data(), f.content.size());
    plan.mustFail |= f.missing || f.name.size() > 254;
    paths.push_back(f.path);
    plan.added.push_back(std::move(f));
  }
  return paths;
}

// a: which rows are selected (bit i for row i mod 8; the last row when none is). Each
// selected row's own entry goes, and no other.
void PrepareDelete(const Params& in, MemoryWindow& window, const std::string& path, Plan& plan) {
  const uint8_t mask = in.a;
  Guarded([&] {
    Session listing;
    GZPOpenMain(window, listing, path);
  });
  if (window.RowCount() == 0) {
    IndexEntry entry;
    entry.name = "x";
    window.AppendRows({BuildRow(entry, path)});
  }
  bool any = false;
  for (size_t i = 0; i < window.RowCount(); ++i) {
    const bool on = (mask >> (i % 8)) & 1;
    window.SetSelected(i, on);
    any |= on;
  }
  if (!any) window.SetSelected(window.RowCount() - 1, true);
  // Listed in index order, row i is entry i; a row made up for an empty list is no entry
  // and makes the delete fail with nothing written.
  for (size_t i = 0; i < window.RowCount(); ++i)
    if (window.IsSelected(i)) plan.deletedPositions.insert(i);
}

// The old entries that must remain, in index order.
std::vector<OracleEntry> Remaining(const OracleIndex& before, const Plan& plan) {
  std::vector<OracleEntry> kept;
  for (size_t i = 0; i < before.entries.size(); ++i)
    if (!plan.deletedPositions.count(i)) kept.push_back(before.entries[i]);
  return kept;
}

// Each check below gives the promise that the archive breaks, or nullptr when it keeps
// them all, so that a state can be tried against the old and the new archive in turn.
using Verdict = const char*;

Verdict SameOldEntry(const Bytes& before, const OracleEntry& was, const Bytes& after,
                     const OracleEntry& now) {
  if (now.name != was.name || now.packedSize != was.packedSize ||
      now.originalSize != was.originalSize || now.fileDate != was.fileDate ||
      now.method != was.method)
    return "a remaining entry keeps its name, sizes, date and method";
  const std::optional<Bytes> oldBlock = RawBlock(before, was);
  // A block that takes in the archive header cannot survive the header's rewrite.
  if (oldBlock && was.startOffset >= 8 && RawBlock(after, now) != oldBlock)
    return "a remaining block is intact";
  return nullptr;
}

Verdict GoodNewEntry(const Bytes& after, const OracleEntry& now, const NewFile& f, int level) {
  if (now.name != f.name) return "a new entry is named after its file";
  if (now.originalSize != static_cast<int32_t>(f.content.size())) return "originalSize is the size";
  if (now.fileDate != 0) return "a new entry's fileDate is 0";
  if (now.method != 1 && now.method != 2) return "a new entry is compressed or stored";
  if (level == 3 && now.method != 2) return "at None every file is stored";
  if (ExtractedContent(after, now.startOffset) != f.content)
    return "a new entry decodes to its file's bytes";
  return nullptr;
}

// The archive lists in full with the old entries, kept, followed by the added ones.
Verdict Holds(const Bytes& before, const OracleIndex& was, const Bytes& after,
              const std::vector<OracleEntry>& kept, const std::vector<NewFile>& added, int level) {
  const OracleIndex now = ParseArchive(after);
  if (now.outcome != OracleIndex::Outcome::kListed) return "the archive lists in full";
  if (now.preservedWord != was.preservedWord) return "preservedWord survives the rewrite";
  if (now.entries.size() != kept.size() + added.size()) return "the entry count adds up";
  for (size_t i = 0; i < kept.size(); ++i)
    if (Verdict v = SameOldEntry(before, kept[i], after, now.entries[i])) return v;
  for (size_t i = 0; i < added.size(); ++i)
    if (Verdict v = GoodNewEntry(after, now.entries[kept.size() + i], added[i], level)) return v;
  return nullptr;
}

Verdict IsOld(const Bytes& before, const OracleIndex& was, const Bytes& after) {
  return after == before ? nullptr : Holds(before, was, after, was.entries, {}, 0);
}

Verdict IsNew(const Bytes& before, const OracleIndex& was, const Bytes& after, const Plan& plan,
              int level) {
  return Holds(before, was, after, Remaining(was, plan), plan.added, level);
}

void CheckSuccess(const Bytes& before, const OracleIndex& was, const Bytes& after, const Plan& plan,
                  const MemoryWindow& window, bool isDelete) {
  using Outcome = OracleIndex::Outcome;
  Check(was.outcome == Outcome::kListed, "a rewrite of an unreadable index fails");
  Check(was.entryCount >= 0, "a rewrite of a negative entryCount fails");
  Check(!plan.mustFail, "a missing file or an overlong name fails the add");
  if (isDelete)
    for (const OracleEntry& e : Remaining(was, plan))
      Check(RawBlock(before, e).has_value(), "delete refuses a block outside the file");
  if (Verdict v = IsNew(before, was, after, plan, window.CompressionLevel())) Broken(v);
  const OracleIndex now = ParseArchive(after);
  int64_t end = int64_t{now.indexOffset} + 8;
  for (const OracleEntry& e : now.entries) end += 18 + e.name.size() + 1;
  Check(static_cast<int64_t>(after.size()) == end, "the file ends right after the new index");
  Check(window.RowCount() == now.entries.size(), "the rewritten archive is listed again");
}

// After an injected fault the archive is the old one or the new one in content.
void CheckWhole(const Bytes& before, const OracleIndex& was, const Bytes& after, const Plan& plan,
                int level) {
  const Verdict asOld = IsOld(before, was, after);
  if (!asOld) return;
  const Verdict asNew = IsNew(before, was, after, plan, level);
  if (!asNew) return;
  Broken(std::string("after a fault the archive is the old or the new one; as the old: ") + asOld +
         "; as the new: " + asNew);
}

// The fault byte: 0 none; 1-85 the Nth write fails (disk full); 86-170 writing stops at
// the Nth write (a crash: later writes are dropped); 171-255 the Nth read fails.
struct Fault {
  FaultPlan plan;
  bool any = false;
  bool Hit() const {
    if (!any) return false;
    return plan.writeAt ? faults::WritesSoFar() >= plan.writeAt
                        : faults::ReadsSoFar() >= plan.failReadAt;
  }
};

Fault MakeFault(uint8_t f) {
  Fault fault;
  fault.any = f != 0;
  if (f == 0) return fault;
  if (f <= 85) {
    fault.plan.writeAt = f;
  } else if (f <= 170) {
    fault.plan.writeAt = f - 85;
    fault.plan.writeAction = FaultPlan::Action::Stop;
  } else {
    fault.plan.failReadAt = f - 170;
  }
  return fault;
}

// op bits 1-3: bytes moved between two index switches (16 << k, default when 0);
// bits 4-6: bytes held while a block is copied (1 << 2k, default when 0). Small values
// make a few hundred bytes of archive take many steps.
void ApplyTuning(uint8_t op) {
  static const RewriteTuning defaults = Tuning();
  Tuning() = defaults;
  if (const int k = (op >> 1) & 7) Tuning().batchBytes = int64_t{16} << k;
  if (const int k = (op >> 4) & 7) Tuning().chunkBytes = int64_t{1} << (2 * k);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader in(data, size);
  const uint8_t op = in.Byte();
  const bool isDelete = op & 1;
  ApplyTuning(op);
  const std::string path = (Workspace() / "archive.gzp").string();

  MemoryWindow window;
  Session session;
  session.ArchivePath = path;
  Plan plan;
  std::vector<std::string> chosen;
  const Params params{in.Byte(), in.Byte(), in.Byte()};
  const Fault fault = MakeFault(in.Byte());
  const Bytes before(in.Rest(), in.Rest() + in.RestSize());
  WriteWhole(path, before.data(), before.size());
  if (isDelete)
    PrepareDelete(params, window, path, plan);
  else
    chosen = PrepareAdd(params, window, plan);
  const OracleIndex was = ParseArchive(before);

  if (fault.any) faults::Set(fault.plan);
  const bool ran = Guarded([&] {
    if (isDelete)
      Delete1Click(window, session, NoStop());
    else
      GZPAddExecute(window, session, chosen, NoStop());
  });
  const bool hit = fault.Hit();
  faults::Clear();
  const Bytes after = ReadWhole(path);
  if (hit) {
    CheckWhole(before, was, after, plan, window.CompressionLevel());
    return 0;
  }
  if (ran) {
    Check(was.outcome != OracleIndex::Outcome::kReadFails, "an unreadable index is a failure");
    if (was.outcome == OracleIndex::Outcome::kListed)
      Check(!plan.mustFail, "a missing file or an overlong name is reported as a failure");
  }
  if (!ran || after == before) {
    Check(after == before, "a failed rewrite leaves the archive byte for byte as it was");
    return 0;
  }
  CheckSuccess(before, was, after, plan, window, isDelete);
  return 0;
}
