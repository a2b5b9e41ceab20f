// Rows are listed at one moment and used later, and another program may rewrite the
// archive in between: a row's entry may then point into another entry's block.
// Before anything is read or removed through a row, the archive is checked to still
// hold, at the row's index position, the row's entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/File.h"
#include "core/Format.h"
#include "core/Row.h"

namespace quarvel {

// The archive no longer matches the rows listed from it; nothing was done through them.
class ArchiveChanged : public Error {
 public:
  explicit ArchiveChanged(std::string archive);
  const std::string& Archive() const noexcept { return archive_; }

 private:
  std::string archive_;
};

// One entry of an archive, chosen exactly: its position in the index (from 0) and what
// the chooser saw of it, so that a choice made on an archive that has changed since is
// noticed rather than removing another entry.
struct ChosenEntry {
  size_t position = 0;
  std::string name;
  int32_t startOffset = 0;
  int32_t packedSize = 0;
  int32_t originalSize = 0;
};

// The entry at position in its archive's index, as a chooser saw it.
inline ChosenEntry ChosenOf(const IndexEntry& entry, size_t position) {
  return {position, entry.name, entry.startOffset, entry.packedSize, entry.originalSize};
}

// The entry a row was listed from, as its chooser.
inline ChosenEntry ChosenOf(const Row& row) {
  return ChosenOf(row.Entry(), row.Position());
}

// True when entry is what chosen says was seen at its position.
bool IsChosenEntry(const IndexEntry& entry, const ChosenEntry& chosen);

// The index of one open archive as it is now.
class CurrentIndex {
 public:
  // Reads the archive header and the whole index of file. A wrong signature means the
  // archive changed: ArchiveChanged. An index that cannot be read is damage and throws
  // the read's IoError, as a listing of it would.
  explicit CurrentIndex(File& file);
  // The index of file as the caller has just read it, under a lock that keeps it so.
  CurrentIndex(File& file, std::vector<IndexEntry> entries);

  // The index position of the entry that row was listed from, by the index alone: the
  // row's position, and ArchiveChanged unless the index holds there the row's entry, every
  // field equal. Enough to remove an entry, whose block may be damaged (removing it is how
  // such an archive is mended).
  size_t PositionOf(const Row& row) const;
  // The entry to read the row's block through: PositionOf's. The entry locates the
  // block; what is read from it follows the block header found there, whose packedSize,
  // originalSize and method may disagree with the entry's (verify reports that).
  const IndexEntry& EntryOf(const Row& row) const;
  // The chosen entry: ArchiveChanged unless the index holds at its position an entry of
  // its name, startOffset and sizes.
  const IndexEntry& EntryOf(const ChosenEntry& chosen) const;

  const std::vector<IndexEntry>& Entries() const { return entries_; }
  // The open archive, for reading what a chooser must keep before the change.
  File& ArchiveFile() const { return file_; }

 private:
  File& file_;
  std::vector<IndexEntry> entries_;
};

}  // namespace quarvel
