#include "ops/Renaming.h"

#include <algorithm>
#include <exception>

#include "ops/Restoring.h"
#include "ops/Rewrite.h"

namespace quarvel {

namespace {

// Step 1: the new index behind the end at at, switched to.
void SwitchToIndexBehindEnd(OpenedArchive& archive, const std::vector<uint8_t>& index, int64_t at) {
  ArchiveWriter writer(archive.file);
  try {
    writer.WriteAt(at, index);
    writer.SyncAndPointHeaderAt(archive.header.signature, at);
  } catch (...) {
    // Each undo step only after the one before it succeeded, so a disk that fails the undo too
    // stops it on a whole archive: the old index is untouched until step 2.
    writer.PointHeaderAt(archive.header.signature, archive.header.indexOffset);
    writer.Sync();
    writer.TruncateAt(archive.size);
    writer.Sync();
    throw;
  }
}

// Step 2: the index back where the old one began, and the copy cut off.
void MoveIndexBack(OpenedArchive& archive, const std::vector<uint8_t>& index) {
  ArchiveWriter writer(archive.file);
  const int64_t home = archive.header.indexOffset;
  try {
    writer.WriteAt(home, index);
    writer.SyncAndPointHeaderAt(archive.header.signature, home);
    writer.TruncateAt(home + static_cast<int64_t>(index.size()));
    writer.Sync();
  } catch (const std::exception& failure) {
    throw Error("The entry was renamed, but moving the index back to its place failed: " +
                std::string(failure.what()));
  }
}

// True when the index can be written again where it began: it lies past the archive header and
// no block reaches beyond its start. A block is never shorter than its 16-byte header.
bool CanMoveIndexBack(const OpenedArchive& archive) {
  return archive.header.indexOffset >= kArchiveHeaderSize && !HasBlocksBeyondIndex(archive);
}

}  // namespace

std::optional<std::string> NameRefusal(const std::string& name) {
  if (name.empty()) return "a name cannot be empty";
  if (name.find('\\') != std::string::npos)
    return "\"\\\" separates folders on the game's platform";
  if (name.find('/') != std::string::npos) return "\"/\" separates folders";
  if (name.find('\0') != std::string::npos) return "a name cannot hold a zero byte";
  if (name.size() > kMaxNameLength)
    return "the name is longer than " + std::to_string(kMaxNameLength) +
           " bytes, the most an archive can store";
  return std::nullopt;
}

RenameResult RenameEntry(const std::string& path, const ChosenEntry& chosen,
                         const std::string& newName, const std::vector<IndexEntry>* expected) {
  const std::optional<std::string> refusal = expected ? std::nullopt : NameRefusal(newName);
  if (refusal) throw Error("Cannot rename \"" + chosen.name + "\": " + *refusal);
  std::optional<OpenedArchive> archive = OpenForRewrite(path);
  if (!archive) return RenameResult{true, {}};
  if (expected && archive->entries != *expected) throw NoLongerUndoable(path);
  std::vector<IndexEntry> entries = archive->entries;
  const CurrentIndex current(archive->file, entries);
  if (current.EntryOf(chosen).name == newName) {
    archive->file.Close();
    return RenameResult{false, std::move(entries)};
  }
  entries[chosen.position].name = newName;
  const std::vector<uint8_t> index = EncodeIndex(archive->indexHeader.preservedWord, entries);
  const int64_t home = archive->header.indexOffset;
  // Clear of the place the index goes back to in step 2.
  const int64_t behind = std::max(archive->size, home + static_cast<int64_t>(index.size()));
  ArchiveOffset(behind + static_cast<int64_t>(index.size()));
  SwitchToIndexBehindEnd(*archive, index, behind);
  if (CanMoveIndexBack(*archive)) MoveIndexBack(*archive, index);
  archive->file.Close();
  return RenameResult{false, std::move(entries)};
}

}  // namespace quarvel
