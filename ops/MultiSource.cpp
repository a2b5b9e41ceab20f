#include "ops/MultiSource.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "core/File.h"
#include "core/Format.h"
#include "core/Row.h"
#include "core/Text.h"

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
  // Appends a row for a new name, or names archivePath once more in the Source text of
  // the row that already holds it.
  void Add(IndexEntry entry, const std::string& archivePath, const std::string& sourceName) {
    auto [it, isNew] = indexByName_.try_emplace(UpperAscii(entry.name), rows_.size());
    if (isNew) {
      rows_.push_back(BuildRow(entry, archivePath));
    } else {
      std::string& source = rows_[it->second].sub[kColSource - 1];
      source += ' ';
      source += sourceName;
    }
  }

  // Hands every row built so far to the window, in order of first appearance.
  void Flush(Window& window) { window.AppendRows(std::move(rows_)); }

 private:
  std::vector<Row> rows_;
  std::unordered_map<std::string, size_t> indexByName_;
};

// Merges one archive into the list; false when its signature is wrong.
bool MergeArchive(Window& window, Session& session, const std::string& path, MergedRows& merged) {
  session.ArchivePath = path;
  File file = File::Open(path, OpenMode::ReadOnly);
  window.SetStatusText(path);
  const ArchiveHeader header = ReadArchiveHeader(file);
  if (!HasValidSignature(header)) {
    window.SetStatusText("Error: invalid signature in file");
    return false;
  }
  const std::string sourceName = FileNameOfPath(session.ArchivePath);
  const IndexHeader index = ReadIndexHeader(file, header.indexOffset);
  for (int32_t i = 0; i < index.entryCount; ++i)
    merged.Add(ReadIndexEntry(file), session.ArchivePath, sourceName);
  file.Close();
  return true;
}

}  // namespace

void GZPMultiSourceExecute(Window& window, Session& session,
                           const std::optional<std::vector<std::string>>& chosen) {
  if (!chosen) {
    window.SetStatusText("No multiple sources selected");
    return;
  }
  window.SetStatusText("Multiple Sources selected");
  window.SetAddingEnabled(false);
  window.ClearRows();
  std::vector<std::string> paths = *chosen;
  std::stable_sort(paths.begin(), paths.end(),
                   [&window](const std::string& a, const std::string& b) {
                     return window.ComparePaths(a, b) < 0;
                   });

  UpdateBracket bracket(window);
  MergedRows merged;
  try {
    for (const std::string& path : paths)
      if (!MergeArchive(window, session, path, merged)) break;
  } catch (...) {
    merged.Flush(window);
    throw;
  }
  merged.Flush(window);
}

}  // namespace quarvel
