#include "ops/ListedRows.h"

#include <utility>

#include "core/Text.h"

namespace quarvel {

ArchiveChanged::ArchiveChanged(std::string archive)
    : Error(archive +
            " was changed by another program after it was listed; nothing was done through "
            "the old list"),
      archive_(std::move(archive)) {}

CurrentIndex::CurrentIndex(File& file) : file_(file) {
  try {
    const ArchiveHeader header = ReadArchiveHeader(file);
    if (!HasValidSignature(header)) throw ArchiveChanged(file.Path());
    entries_ = ReadIndex(file, ReadIndexHeader(file, header.indexOffset));
  } catch (const IoError&) {
    throw ArchiveChanged(file.Path());
  }
  byStart_.reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) byStart_.emplace(entries_[i].startOffset, i);
}

namespace {

bool Describes(const Row& row, const IndexEntry& entry) {
  const Row now = BuildRow(entry, std::string(row.FullSourcePath()));
  for (const int column : {kColName, kColSize, kColPackedSize, kColCompression, kColStartpos}) {
    if (row.Text(column) != now.Text(column)) return false;
  }
  return true;
}

}  // namespace

const IndexEntry& CurrentIndex::IndexEntryOf(const Row& row) {
  const int64_t start = ReadNumber(row.Startpos());
  const auto [first, last] = byStart_.equal_range(static_cast<int32_t>(start));
  for (auto it = first; it != last; ++it) {
    const IndexEntry& entry = entries_[it->second];
    if (Describes(row, entry)) return entry;
  }
  throw ArchiveChanged(file_.Path());
}

const IndexEntry& CurrentIndex::EntryOf(const Row& row) {
  const IndexEntry& entry = IndexEntryOf(row);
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
