#include "ops/ListedRows.h"

#include <algorithm>
#include <utility>

#include "core/Text.h"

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
  MapStarts();
}

CurrentIndex::CurrentIndex(File& file, std::vector<IndexEntry> entries)
    : file_(file), entries_(std::move(entries)) {
  MapStarts();
}

void CurrentIndex::MapStarts() {
  byStart_.reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) byStart_.emplace(entries_[i].startOffset, i);
}

namespace {

constexpr int kIdentifyingColumns[] = {kColName,        kColSize, kColPackedSize,
                                       kColCompression, kColDate, kColStartpos};

bool SameTexts(const Row& a, const Row& b) {
  for (const int column : kIdentifyingColumns) {
    if (a.Text(column) != b.Text(column)) return false;
  }
  return true;
}

bool Describes(const Row& row, const IndexEntry& entry) {
  return SameTexts(row, BuildRow(entry, std::string(row.FullSourcePath())));
}

}  // namespace

bool RowsAlike(const Row& a, const Row& b) {
  return SameTexts(a, b);
}

const IndexEntry& CurrentIndex::IndexEntryOf(const Row& row) const {
  return entries_[PositionOf(row, 0)];
}

size_t CurrentIndex::PositionOf(const Row& row, size_t rank) const {
  const int64_t start = ReadNumber(row.Startpos());
  const auto [first, last] = byStart_.equal_range(static_cast<int32_t>(start));
  std::vector<size_t> matching;
  for (auto it = first; it != last; ++it) {
    if (Describes(row, entries_[it->second])) matching.push_back(it->second);
  }
  // The multimap keeps no order among equal keys.
  std::sort(matching.begin(), matching.end());
  if (rank >= matching.size()) throw ArchiveChanged(file_.Path());
  return matching[rank];
}

const IndexEntry& CurrentIndex::EntryOf(const Row& row) const {
  return IndexEntryOf(row);
}

const IndexEntry& CurrentIndex::EntryOf(const ChosenEntry& chosen) const {
  if (chosen.position >= entries_.size()) throw ArchiveChanged(file_.Path());
  const IndexEntry& entry = entries_[chosen.position];
  if (!IsChosenEntry(entry, chosen)) throw ArchiveChanged(file_.Path());
  return entry;
}

}  // namespace quarvel
