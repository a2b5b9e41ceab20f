// Rows are listed at one moment and used later, and another program may rewrite the
// archive in between: a row's Startpos may then point into another entry's block.
// Before anything is read or removed through a row, the archive is checked to still
// hold what the row says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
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

// True when two rows show the same texts by which a row is found in the index (Name,
// Size, Packed Size, Compression, Date, Startpos). The entries behind such rows can be
// told apart only by their order in the index.
bool RowsAlike(const Row& a, const Row& b);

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

  // The entry that row was listed from, by the index alone. Throws ArchiveChanged unless
  // the index holds an entry of the row's Name at its Startpos whose Size, Packed Size,
  // Compression and Date texts are the row's. Enough to remove an entry, whose block may be
  // damaged (removing it is how such an archive is mended).
  const IndexEntry& IndexEntryOf(const Row& row) const;
  // The index position of the entry that row was listed from: among the entries that
  // IndexEntryOf would accept, in index order, the one at rank (counted from 0). Rows alike
  // in every such text are listed in the index order of their entries, and a stable sort
  // keeps that order, so the number of alike rows above a row in the list picks its own
  // entry. Throws ArchiveChanged when there are fewer entries than that.
  size_t PositionOf(const Row& row, size_t rank) const;
  // The entry to read the row's block through: IndexEntryOf's. The entry locates the
  // block; what is read from it follows the block header found there, whose packedSize,
  // originalSize and method may disagree with the entry's (verify reports that).
  const IndexEntry& EntryOf(const Row& row) const;
  // The chosen entry: ArchiveChanged unless the index holds at its position an entry of
  // its name, startOffset and sizes.
  const IndexEntry& EntryOf(const ChosenEntry& chosen) const;

  const std::vector<IndexEntry>& Entries() const { return entries_; }

 private:
  void MapStarts();

  File& file_;
  std::vector<IndexEntry> entries_;
  std::unordered_multimap<int32_t, size_t> byStart_;
};

}  // namespace quarvel
