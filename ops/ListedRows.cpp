#include "ops/ListedRows.h"

#include <utility>

namespace quarvel {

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
  if (position >= entries_.size() || entries_[position] != row.Entry()) {
    throw ArchiveChanged(file_.Path());
  }
  return position;
}

const IndexEntry& CurrentIndex::EntryOf(const Row& row) {
  const IndexEntry& entry = entries_[PositionOf(row)];
  CheckBlockHeader(entry);
  return entry;
}

const IndexEntry& CurrentIndex::EntryOf(const ChosenEntry& chosen) {
  if (chosen.position >= entries_.size()) throw ArchiveChanged(file_.Path());
  const IndexEntry& entry = entries_[chosen.position];
  if (!IsChosenEntry(entry, chosen)) throw ArchiveChanged(file_.Path());
  CheckBlockHeader(entry);
  return entry;
}

// An index that still matches the list but a block header that disagrees with it is
// damage, not a change: listing again would not help.
void CurrentIndex::CheckBlockHeader(const IndexEntry& entry) {
  const BlockHeader block = ReadBlockHeader(file_, entry.startOffset);
  if (block.packedSize != entry.packedSize || block.originalSize != entry.originalSize ||
      block.method != entry.method) {
    throw Error(file_.Path() + ": the block header of \"" + entry.name +
                "\" disagrees with its index entry; the archive is damaged");
  }
}

}  // namespace quarvel
