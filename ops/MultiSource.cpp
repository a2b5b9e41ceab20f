#include "ops/MultiSource.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <stdexcept>
#include <utility>

#include "core/File.h"
#include "core/Format.h"
#include "core/Row.h"
#include "core/Text.h"
#include "ops/Listing.h"
#include "ops/StatusTexts.h"

namespace quarvel {

namespace {

// Keeps the list from redrawing while it is rebuilt, and lets it redraw on every way out.
class UpdateBracket {
 public:
  explicit UpdateBracket(Window& window) : window_(window) { window_.BeginUpdate(); }
  ~UpdateBracket() { window_.EndUpdate(); }
  UpdateBracket(const UpdateBracket&) = delete;
  UpdateBracket& operator=(const UpdateBracket&) = delete;

 private:
  Window& window_;
};

// The merged list while it is built: one row per name, names that differ only in the
// case of a to z counting as one. Rows stay here until Flush hands them to the window,
// so the merge costs one hash lookup per entry instead of a scan of the list.
class MergedRows {
 public:
  // Rows are built from the archive at path from now on, which brings about `entries`
  // more entries.
  void StartArchive(const std::string& path, size_t entries) {
    builder_.SetArchive(path);
    sourceSuffix_ = ' ';
    sourceSuffix_ += builder_.SourceName();
    index_.Reserve(entries);
    // Doubling, so that many archives do not each move all rows read before them.
    if (rows_.size() + entries > rows_.capacity())
      rows_.reserve(std::max(rows_.size() + entries, 2 * rows_.capacity()));
  }

  // Adds the entries in order. Their hashes are worked out first and the table's slots
  // fetched ahead, so that the lookups do not wait for memory one after the other.
  void AddBatch(std::span<const IndexEntry> batch) {
    hashes_.resize(batch.size());
    for (size_t i = 0; i < batch.size(); ++i) {
      hashes_[i] = index_.HashOf(batch[i].name);
      index_.Prefetch(hashes_[i]);
    }
    for (size_t i = 0; i < batch.size(); ++i) Add(batch[i], hashes_[i]);
  }

  // Hands every row built so far to the window, in order of first appearance.
  void Flush(Window& window) { window.AppendRows(std::move(rows_)); }

 private:
  // Appends a row for a new name, or names the current archive once more in the Source
  // text of the row that already holds it.
  void Add(const IndexEntry& entry, uint32_t hash) {
    const FoldedNameIndex::Lookup found = index_.Find(rows_, entry.name, hash);
    if (found.position != FoldedNameIndex::kAbsent) {
      rows_[found.position].AppendText(kColSource, sourceSuffix_);
      return;
    }
    rows_.push_back(builder_.Build(entry));
    index_.Add(found, rows_.size() - 1);
  }

  std::vector<Row> rows_;
  FoldedNameIndex index_;
  RowBuilder builder_;
  std::string sourceSuffix_;  // one blank and the current archive's file name
  std::vector<uint32_t> hashes_;
};

// Reads count entries and merges them, a batch at a time. The entries read before a
// failure are merged before it propagates.
void MergeEntries(File& file, int32_t count, MergedRows& merged) {
  constexpr size_t kBatch = 32;
  std::vector<IndexEntry> batch(kBatch);  // the names keep their storage
  for (int32_t left = count; left > 0;) {
    size_t read = 0;
    try {
      for (; left > 0 && read < kBatch; --left, ++read) ReadIndexEntry(file, batch[read]);
    } catch (...) {
      merged.AddBatch({batch.data(), read});
      throw;
    }
    merged.AddBatch({batch.data(), read});
  }
}

// Merges one archive into the list; false when its signature is wrong.
bool MergeArchive(Window& window, Session& session, const std::string& path, MergedRows& merged) {
  session.ArchivePath = path;
  File file = File::Open(path, OpenMode::ReadOnly);
  file.Lock(LockKind::Shared);
  window.SetStatusText(path);
  const ArchiveHeader header = ReadArchiveHeader(file);
  if (!HasValidSignature(header)) {
    window.SetStatusText(std::string(status::kInvalidSignature));
    return false;
  }
  const IndexHeader index = ReadIndexHeader(file, header.indexOffset);
  merged.StartArchive(session.ArchivePath, EntriesToReserve(file, index.entryCount));
  MergeEntries(file, index.entryCount, merged);
  file.Close();
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Finding rows by folded name
// ---------------------------------------------------------------------------

namespace {

constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull;

bool EqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAsciiByte(static_cast<unsigned char>(a[i])) !=
        UpperAsciiByte(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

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

FoldedNameIndex::Lookup FoldedNameIndex::Find(const std::vector<Row>& rows, std::string_view name,
                                              uint32_t hash) const {
  if (slots_.empty()) return {kAbsent, hash};
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.positionPlusOne == 0) return {kAbsent, hash};
    const size_t position = slot.positionPlusOne - 1u;
    if (slot.hash == hash && EqualFolded(rows[position].Name(), name)) return {position, hash};
  }
}

void FoldedNameIndex::Add(const Lookup& absent, size_t position) {
  if (position >= UINT32_MAX) throw std::length_error("Too many rows to merge");
  if (2 * (used_ + 1) > slots_.size()) Reserve(1);
  const size_t mask = slots_.size() - 1;
  size_t i = absent.hash & mask;
  while (slots_[i].positionPlusOne != 0) i = (i + 1) & mask;
  slots_[i] = Slot{absent.hash, static_cast<uint32_t>(position + 1)};
  ++used_;
}

void FoldedNameIndex::Reserve(size_t names) {
  size_t slots = std::max<size_t>(64, slots_.size());
  while (slots < 2 * (used_ + names)) slots *= 2;
  if (slots != slots_.size()) Resize(slots);
}

void FoldedNameIndex::Resize(size_t slots) {
  std::vector<Slot> old(slots);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.positionPlusOne == 0) continue;
    size_t i = slot.hash & mask;
    while (slots_[i].positionPlusOne != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

void ListAgain(Window& window, Session& session) {
  const std::vector<std::string> sources = session.ListedSources;
  if (session.ListedMerged) {
    GZPMultiSourceExecute(window, session, sources);
  } else if (!sources.empty()) {
    GZPOpenMain(window, session, sources.front());
  }
}

ListOutcome GZPMultiSourceExecute(Window& window, Session& session,
                                  const std::optional<std::vector<std::string>>& chosen) {
  if (!chosen) {
    window.SetStatusText(std::string(status::kNoMultipleSourcesSelected));
    return ListOutcome::Cancelled;
  }
  window.SetStatusText(std::string(status::kMultipleSourcesSelected));
  window.SetAddingEnabled(false);
  window.ClearRows();
  session.ListedSources = *chosen;
  session.ListedMerged = true;
  std::vector<std::string> paths = *chosen;
  std::stable_sort(paths.begin(), paths.end(),
                   [&window](const std::string& a, const std::string& b) {
                     return window.ComparePaths(a, b) < 0;
                   });

  UpdateBracket bracket(window);
  MergedRows merged;
  ListOutcome outcome = ListOutcome::Listed;
  try {
    for (const std::string& path : paths) {
      if (!MergeArchive(window, session, path, merged)) {
        outcome = ListOutcome::BadSignature;
        break;
      }
    }
  } catch (...) {
    merged.Flush(window);
    throw;
  }
  merged.Flush(window);
  return outcome;
}

}  // namespace quarvel
