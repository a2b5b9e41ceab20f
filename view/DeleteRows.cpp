#include "view/DeleteRows.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ops/Deleting.h"
#include "ops/Job.h"
#include "ops/ListedRows.h"
#include "view/Opening.h"
#include "view/StatusTexts.h"
#include "view/UndoStore.h"

namespace quarvel {

namespace {

// The selected rows of each archive, in the order the archives first appear.
std::vector<std::pair<std::string, std::vector<size_t>>> SelectedRowsByArchive(
    const Window& window) {
  std::vector<std::pair<std::string, std::vector<size_t>>> groups;
  for (size_t i = 0; i < window.RowCount(); ++i) {
    if (!window.IsSelected(i)) continue;
    const std::string path(window.RowAt(i).FullSourcePath());
    auto group =
        std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == path; });
    if (group == groups.end()) group = groups.insert(groups.end(), {path, {}});
    group->second.push_back(i);
  }
  return groups;
}

// The entries the rows of path were listed from, each checked against the archive's index
// as just read; a row whose entry is no longer at its position throws ArchiveChanged.
std::vector<ChosenEntry> EntriesOfRows(const Window& window, const CurrentIndex& current,
                                       const std::vector<size_t>& rows) {
  std::vector<ChosenEntry> chosen;
  for (size_t r : rows) {
    const Row& row = window.RowAt(r);
    chosen.push_back(ChosenOf(current.Entries()[current.PositionOf(row)], row.Position()));
  }
  return chosen;
}

std::vector<IndexEntry> EntriesChosen(const CurrentIndex& current,
                                      const std::vector<ChosenEntry>& chosen) {
  std::vector<IndexEntry> entries;
  for (const ChosenEntry& c : chosen) entries.push_back(current.Entries()[c.position]);
  return entries;
}

// The bytes of the blocks of the selected rows, as listed.
int64_t SelectedBlockBytes(const Window& window) {
  int64_t bytes = 0;
  for (size_t i = 0; i < window.RowCount(); ++i) {
    if (window.IsSelected(i)) bytes += window.RowAt(i).Entry().packedSize;
  }
  return bytes;
}

// Deletes the rows of one archive and returns its index after the delete, or nullopt when
// its signature is wrong. listStale is set when the archive turns out to have changed under
// the list, or when a failure leaves it changed.
std::optional<std::vector<IndexEntry>> DeleteRowsOfArchive(
    const Window& window, const std::string& path, const std::vector<size_t>& rows,
    const StopRequest& stop, const ProgressFn& progress, bool& listStale, UndoStore* undo) {
  bool changed = false;
  DeleteResult result;
  std::shared_ptr<KeptBlocks> kept;
  const auto choose = [&](const CurrentIndex& index) {
    std::vector<ChosenEntry> chosen = EntriesOfRows(window, index, rows);
    if (undo) kept = undo->Keep(index.ArchiveFile(), EntriesChosen(index, chosen));
    return chosen;
  };
  try {
    result = DeleteEntriesChosenBy(path, choose, stop, progress, &changed);
  } catch (const ArchiveChanged&) {
    listStale = true;
    throw;
  } catch (...) {
    listStale = listStale || changed;
    throw;
  }
  if (result.badSignature) return std::nullopt;
  if (undo) undo->Add(ArchiveUndo{path, kept, result.index, {}, std::nullopt});
  return std::move(result.index);
}

}  // namespace

bool Delete1Click(Window& window, Session& session, const StopRequest& stop,
                  const ProgressFn& progress, UndoStore* undo) {
  const auto groups = SelectedRowsByArchive(window);
  if (groups.empty()) return false;
  // Set once an archive under the list has changed: its rows are stale after a failure.
  bool listStale = false;
  std::vector<IndexEntry> index;
  for (const auto& [path, rows] : groups) {
    try {
      std::optional<std::vector<IndexEntry>> after =
          DeleteRowsOfArchive(window, path, rows, stop, progress, listStale, undo);
      if (!after) {
        if (listStale) ListAgainAfterFailure(window, session, path);
        window.SetStatusText(std::string(status::kInvalidSignature));
        return false;
      }
      index = std::move(*after);
    } catch (...) {
      // The archive is closed by now, so the listing does not meet its own lock.
      if (listStale) ListAgainAfterFailure(window, session, path);
      throw;
    }
    listStale = true;
  }
  // One archive's rows: the list is made from the index the delete read under its lock.
  if (!session.ListedMerged && groups.size() == 1) {
    ShowArchive(window, session, groups.back().first, index);
  } else {
    ListViewAgain(window, session, groups.back().first);
  }
  return true;
}

size_t SelectedRowCount(const Window& window) {
  size_t count = 0;
  for (size_t i = 0; i < window.RowCount(); ++i) count += window.IsSelected(i) ? 1 : 0;
  return count;
}

void DeleteCommand(Window& window, Session& session, const StopRequest& stop,
                   const ProgressFn& progress, UndoStore* undo) {
  const size_t chosen = SelectedRowCount(window);
  if (chosen == 0) return;
  if (undo) undo->Forget();
  const bool tooLarge = undo && !undo->Fits(SelectedBlockBytes(window));
  try {
    if (!Delete1Click(window, session, stop, progress, tooLarge ? nullptr : undo)) return;
  } catch (const Interrupted& stopped) {
    if (stopped.Signal() != kCancelRequest) throw;
    window.SetStatusText(std::string(status::kDeleteCancelled));
    return;
  }
  std::string text = status::WithChange(window.ShownStatusText(), status::FilesDeleted(chosen));
  // A Cancel that came once blocks were moving: the delete went on to its end.
  if (stop.Signal() == kCancelRequest) text += status::kTooLateToCancel;
  if (tooLarge) text += status::kTooLargeToUndo;
  window.SetStatusText(text);
}

}  // namespace quarvel
