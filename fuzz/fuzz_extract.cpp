// Extracting the rows of a fuzzed archive. Input: 1 byte of options (bit 0 all files,
// bit 1 overwrite, bit 2 an existing file of the first row's name, bits 3-7 the selection
// pattern), the rest is the archive. Nothing may appear outside the target folder, only
// files named after rows appear inside it, and each file written matches an independent
// decoding of its block.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "fuzz/ArchiveOracle.h"
#include "fuzz/FuzzSupport.h"
#include "ops/Extracting.h"
#include "ops/Listing.h"
#include "view/ExtractRows.h"
#include "view/MemoryWindow.h"
#include "view/Opening.h"

using namespace quarvel;
using namespace quarvel::fuzz;
namespace fs = std::filesystem;

namespace {

constexpr int kDepth = 8;  // folders between the sandbox root and the target folder

struct Sandbox {
  fs::path root;               // holds the archive and the chain of folders
  fs::path archive;            // root/archive.gzp
  fs::path target;             // root/d1/.../d8/out
  std::set<fs::path> folders;  // every folder that belongs here, target included
};

const Sandbox& TheSandbox() {
  static const Sandbox box = [] {
    Sandbox b;
    b.root = Scratch() / "extract";
    b.archive = b.root / "archive.gzp";
    fs::path folder = b.root;
    for (int i = 1; i <= kDepth; ++i) {
      folder /= "d" + std::to_string(i);
      b.folders.insert(folder);
    }
    b.target = folder / "out";
    b.folders.insert(b.target);
    fs::create_directories(b.target);
    return b;
  }();
  return box;
}

bool IsInside(const fs::path& path, const fs::path& folder) {
  const fs::path rel = path.lexically_normal().lexically_relative(folder.lexically_normal());
  return !rel.empty() && *rel.begin() != "..";
}

// Where a row's name leads when simply joined to the target folder.
fs::path JoinedTarget(const Sandbox& box, const std::string& name) {
  return fs::path(box.target.string() + "/" + name);
}

void ResetTarget(const Sandbox& box) {
  fs::remove_all(box.target);
  fs::create_directory(box.target);
}

// Every path in the sandbox is one of its own folders, the archive, or a file directly in
// the target folder named after a row.
void CheckSandbox(const Sandbox& box, const std::set<std::string>& rowNames) {
  for (const auto& entry : fs::recursive_directory_iterator(box.root)) {
    const fs::path& p = entry.path();
    if (p == box.archive || box.folders.count(p)) continue;
    Check(p.parent_path() == box.target, "extraction writes nothing outside its folder");
    Check(entry.is_regular_file(), "extraction makes no folders and no links");
    Check(rowNames.count(p.filename().string()) > 0, "every file written is named after a row");
  }
}

// Paths outside the sandbox that a name would reach: they must not come into being.
std::map<fs::path, bool> FarTargets(const Sandbox& box, const MemoryWindow& window) {
  std::map<fs::path, bool> existed;
  for (const Row& row : window.Rows()) {
    const fs::path t = JoinedTarget(box, std::string(row.Name())).lexically_normal();
    if (!IsInside(t, box.root)) existed[t] = fs::exists(fs::symlink_status(t));
  }
  return existed;
}

bool Taken(uint8_t options, size_t row) {
  return (options & 1) || ((options >> (3 + row % 5)) & 1);
}

// Each taken row of a name no other taken row shares, written and not passed over, holds
// exactly what its block decodes to.
void CheckContents(const Sandbox& box, const Bytes& archive, const MemoryWindow& window,
                   uint8_t options, const ExtractReport& report, const std::string& preExisting) {
  std::map<std::string, int> takenCount;
  for (size_t i = 0; i < window.RowCount(); ++i)
    if (Taken(options, i)) ++takenCount[std::string(window.RowAt(i).Name())];
  std::set<size_t> passed;
  for (const PassedOver& p : report.passedOver) passed.insert(p.row);
  for (size_t i = 0; i < window.RowCount(); ++i) {
    const Row& row = window.RowAt(i);
    if (!Taken(options, i) || passed.count(i) || takenCount[std::string(row.Name())] != 1) continue;
    if (row.Name() == preExisting) continue;
    const auto expected = ExtractedContent(archive, row.Entry().startOffset);
    Check(expected.has_value(), "a run that succeeds had only readable blocks to write");
    Check(ReadWhole(JoinedTarget(box, std::string(row.Name()))) == *expected,
          "an extracted file holds what its block decodes to");
  }
}

bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t options = data[0];
  const Bytes archive(data + 1, data + size);
  const Sandbox& box = TheSandbox();
  ResetTarget(box);
  WriteWhole(box.archive, archive.data(), archive.size());

  MemoryWindow window;
  Session session;
  Guarded([&] { GZPOpenMain(window, session, box.archive.string()); });
  for (size_t i = 0; i < window.RowCount(); ++i) window.SetSelected(i, Taken(options, i));

  const std::map<fs::path, bool> far = FarTargets(box, window);
  std::string preExisting;
  if ((options & 4) && window.RowCount() > 0 && IsPlainName(std::string(window.RowAt(0).Name()))) {
    preExisting = window.RowAt(0).Name();
    const uint8_t old[] = {'o', 'l', 'd'};
    WriteWhole(JoinedTarget(box, preExisting), old, sizeof old);
  }
  // Overwriting is tried only where no name could reach beyond the sandbox, so a fault
  // cannot replace a file of the machine.
  ExtractOptions opts{box.target.string(), (options & 1) != 0, (options & 2) && far.empty()};
  ExtractReport report;
  const bool ran = Guarded([&] { report = ExtractRows(window, opts, NoStop()); });

  std::set<std::string> names;
  for (const Row& row : window.Rows()) names.insert(std::string(row.Name()));
  CheckSandbox(box, names);
  for (const auto& [path, existed] : far)
    Check(existed || !fs::exists(fs::symlink_status(path)),
          "extraction creates nothing beyond its folder");
  if (ran) CheckContents(box, archive, window, options, report, preExisting);
  return 0;
}
