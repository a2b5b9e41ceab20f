/*
 * Checks entries noted at listing time against an archive's index as read into a CurrentIndex.
 * Each lookup compares only the entry at the remembered position and throws ArchiveChanged on a
 * mismatch, rather than searching for the entry elsewhere.
 */
#include "ops/ListedRows.h"

#include <utility>

namespace quarvel {

// The base is initialised first and copies archive into the message, so moving it into archive_
// afterwards is sound.
ArchiveChanged::ArchiveChanged(std::string archive)
    : Error(archive +
            " was changed by another program after it was listed; nothing was done through "
            "the old list"),
      archive_(std::move(archive)) {}

bool IsChosenEntry(const IndexEntry& entry, const ChosenEntry& chosen) {
  return entry.name == chosen.name && entry.startOffset == chosen.startOffset &&
         entry.packedSize == chosen.packedSize && entry.originalSize == chosen.originalSize;
}

CurrentIndex::CurrentIndex(File& file) : file_(file) {
  const ArchiveHeader header = ReadArchiveHeader(file);
  if (!HasValidSignature(header)) throw ArchiveChanged(file.Path());
  entries_ = ReadIndex(file, ReadIndexHeader(file, header.indexOffset));
}

CurrentIndex::CurrentIndex(File& file, std::vector<IndexEntry> entries)
    : file_(file), entries_(std::move(entries)) {}

size_t CurrentIndex::PositionOf(const Row& row) const {
  const size_t position = row.Position();
  // The size test comes first: position 3 in an index now of 3 entries throws before entries_[3]
  // is touched.
  if (position >= entries_.size() || entries_[position] != row.Entry()) {
    throw ArchiveChanged(file_.Path());
  }
  return position;
}

const IndexEntry& CurrentIndex::EntryOf(const Row& row) const {
  return entries_[PositionOf(row)];
}

const IndexEntry& CurrentIndex::EntryOf(const ChosenEntry& chosen) const {
  if (chosen.position >= entries_.size()) throw ArchiveChanged(file_.Path());
  const IndexEntry& entry = entries_[chosen.position];
  if (!IsChosenEntry(entry, chosen)) throw ArchiveChanged(file_.Path());
  return entry;
}

}  // namespace quarvel
