#include "ops/MultiSource.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_set>
#include <utility>

#include "core/File.h"
#include "core/Format.h"
#include "core/Row.h"
#include "core/Text.h"

namespace quarvel {

namespace {

bool EqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAsciiByte(static_cast<unsigned char>(a[i])) !=
        UpperAsciiByte(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// The table holds positions in the listing's entries and finds them by a name, folded:
// the names stay in the entries, none is copied into the table.
struct NameOfPosition {
  const std::vector<MergedEntry>* entries;
  std::string_view operator()(size_t position) const { return (*entries)[position].entry.name; }
};

struct FoldedHash {
  using is_transparent = void;
  NameOfPosition nameOf;
  size_t operator()(std::string_view name) const { return FoldedNameHash(name); }
  size_t operator()(size_t position) const { return FoldedNameHash(nameOf(position)); }
};

// A position goes in only after a lookup of its name found none, so two positions in
// the table never hold equal names.
struct FoldedEqual {
  using is_transparent = void;
  NameOfPosition nameOf;
  bool operator()(size_t a, size_t b) const { return a == b; }
  bool operator()(std::string_view a, size_t b) const { return EqualFolded(a, nameOf(b)); }
  bool operator()(size_t a, std::string_view b) const { return EqualFolded(nameOf(a), b); }
};

// The merge while it is built: the listing and, for each folded name, its entry's
// position in it, so that the merge costs one hash lookup per entry, not a scan.
class Merger {
 public:
  explicit Merger(MergedListing& into)
      : into_(into),
        positions_(0, FoldedHash{NameOfPosition{&into.entries}},
                   FoldedEqual{NameOfPosition{&into.entries}}) {}

  // Makes room for about `entries` more entries, which come from the last of into.archives.
  void StartArchive(size_t entries) {
    // Both grow by doubling, so that many archives do not each move or rehash all entries
    // read before them.
    const size_t names = positions_.size() + entries;
    if (names > positions_.max_load_factor() * static_cast<float>(positions_.bucket_count()))
      positions_.reserve(std::max(names, 2 * positions_.size()));
    std::vector<MergedEntry>& all = into_.entries;
    if (all.size() + entries > all.capacity())
      all.reserve(std::max(all.size() + entries, 2 * all.capacity()));
  }

  void Add(size_t position, IndexEntry&& entry) {
    const size_t archive = into_.archives.size() - 1;
    const auto found = positions_.find(std::string_view(entry.name));
    if (found != positions_.end()) {
      into_.entries[*found].alsoIn.push_back(archive);
      return;
    }
    into_.entries.push_back({archive, position, std::move(entry), {}});
    positions_.insert(into_.entries.size() - 1);
  }

 private:
  MergedListing& into_;
  std::unordered_set<size_t, FoldedHash, FoldedEqual> positions_;
};

// Merges one archive, the last of into.archives; false when its signature is wrong. The
// entries read before a failure are merged before it propagates.
bool MergeArchive(const std::string& path, MergedListing& into, Merger& merger,
                  const std::function<void(const std::string&)>& opened) {
  File file = File::Open(path, OpenMode::ReadOnly);
  file.Lock(LockKind::Shared);
  ++into.opened;
  if (opened) opened(path);
  const ArchiveHeader header = ReadArchiveHeader(file);
  if (!HasValidSignature(header)) return false;
  const IndexHeader index = ReadIndexHeader(file, header.indexOffset);
  merger.StartArchive(EntriesToReserve(file, index.entryCount));
  IndexEntry entry;
  for (int32_t i = 0; i < index.entryCount; ++i) {
    ReadIndexEntry(file, entry);
    merger.Add(static_cast<size_t>(i), std::move(entry));
  }
  file.Close();
  return true;
}

}  // namespace

constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull;

uint32_t FoldedNameHash(std::string_view name) {
  uint64_t h = (name.size() + 1) * kMix;
  for (size_t at = 0; at < name.size(); at += 8) {
    uint64_t word = 0;  // the last word is filled up with zeros
    std::memcpy(&word, name.data() + at, std::min<size_t>(8, name.size() - at));
    h = (h ^ UpperAsciiWord(word)) * kMix;
    h ^= h >> 32;
  }
  return static_cast<uint32_t>(h);
}

std::vector<Row> RowsOfMerge(const MergedListing& merged) {
  std::vector<RowBuilder> builders;
  for (const std::string& path : merged.archives) builders.emplace_back(path);
  std::vector<Row> rows;
  rows.reserve(merged.entries.size());
  for (const MergedEntry& e : merged.entries) {
    Row row = builders[e.archive].Build(e.entry, e.position);
    for (size_t holder : e.alsoIn) row.AddAlsoIn(builders[holder].Archive());
    rows.push_back(std::move(row));
  }
  return rows;
}

void MergeArchives(const std::vector<std::string>& ordered, MergedListing& into,
                   const std::function<void(const std::string&)>& opened) {
  Merger merger(into);
  for (const std::string& path : ordered) {
    into.archives.push_back(path);
    if (!MergeArchive(path, into, merger, opened)) {
      into.badSignature = true;
      return;
    }
  }
}

}  // namespace quarvel
