// The fixture of the rewrite tests: an archive in a temporary folder, a window without a
// screen, and archives laid out by hand for the cases this program never writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/File.h"
#include "ops/Adding.h"
#include "ops/Deleting.h"
#include "ops/Listing.h"
#include "ops/Rewrite.h"
#include "tests/rewrite/ArchiveCheck.h"
#include "tests/support/ArchiveBuilder.h"
#include "view/MemoryWindow.h"
#include "view/Opening.h"

namespace quarvel::test {

// An index entry exactly as stored: nameBytes are the nameLength bytes on disk.
struct RawEntry {
  int32_t packedSize = 0;
  int32_t originalSize = 0;
  uint32_t fileDate = 0;
  int32_t startOffset = 0;
  uint8_t method = kMethodStored;
  Bytes nameBytes;
};

Bytes RawIndex(int32_t preservedWord, const std::vector<RawEntry>& entries);
// A block of method 2 holding data; the header included.
Bytes StoredBlock(std::string_view data);
// Writes what at offset at, growing file as needed.
void Put(Bytes& file, int64_t at, const Bytes& what);
// The archive header pointing at indexOffset.
Bytes RawHeader(int32_t indexOffset);
// A raw entry for block of a stored block of data at start.
RawEntry StoredEntry(const std::string& name, std::string_view data, int32_t start);
int32_t LoadI32At(const Bytes& bytes, size_t offset);
// n bytes of a fixed pseudo-random sequence: data that does not compress.
std::string Noise(size_t n, uint32_t seed);

// Root ignores a file's mode, so a command meant to meet a read-only file runs in a
// child process that, when it is root, first becomes the unprivileged user 65534.
// Returns 0 when the command threw IoError "File access denied", kCannotDropRoot when
// root could not give itself up, another number otherwise.
inline constexpr int kCannotDropRoot = 2;
int RefusedAccessInChild(const std::function<void()>& command);

class RewriteTest : public ::testing::Test {
 protected:
  void TearDown() override {
    faults::Clear();
    Tuning() = RewriteTuning{};
    RewriteObserver() = nullptr;
  }

  // A loose file in the temporary folder; returns its path.
  std::string MakeFile(const std::string& name, std::string_view data) const;
  void List() { GZPOpenMain(window, session, archive); }
  void Add(const std::vector<std::string>& paths, int level = 3);
  // Lists the archive, selects every row of one of the names and deletes.
  void DeleteNames(const std::set<std::string>& names);
  // One selected row of that name from the archive, without listing it (which an
  // archive laid out by hand may not survive).
  void SelectOnlyRowNamed(const std::string& name);
  Bytes ArchiveBytes() const { return ReadFileBytes(archive); }
  std::vector<std::string> RowNames() const;

  TempDir dir;
  MemoryWindow window;
  Session session;
  std::string archive = dir.File("test.gzp");
};

}  // namespace quarvel::test
