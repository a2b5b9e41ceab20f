#include "view/Opening.h"

#include <algorithm>
#include <utility>

#include "core/Row.h"
#include "ops/Listing.h"
#include "ops/MultiSource.h"
#include "view/StatusTexts.h"

namespace quarvel {

namespace {

// Rows for the window, handed over a batch at a time, so that a window that writes rows
// out holds no more than one batch.
class RowBatches {
 public:
  RowBatches(Window& window, const std::string& archivePath)
      : window_(window), builder_(archivePath) {}
  void Add(const IndexEntry& entry) {
    if (rows_.empty()) rows_.reserve(kBatch);
    rows_.push_back(builder_.Build(entry, position_++));
    if (rows_.size() == kBatch) Flush();
  }
  void Flush() { window_.AppendRows(std::exchange(rows_, {})); }

 private:
  static constexpr size_t kBatch = 4096;
  Window& window_;
  RowBuilder builder_;
  size_t position_ = 0;  // of the next entry in the index
  std::vector<Row> rows_;
};

// The status and session of a listed archive, before its rows.
void ShowOpened(Window& window, Session& session, const std::string& path, bool readOnly) {
  window.SetStatusText(status::Opened(path, readOnly));
  session.ArchivePath = path;
  session.ListedSources = {path};
  session.ListedMerged = false;
}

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

// What a merge that ended, well or not, leaves in the window and the session.
void ShowMerge(Window& window, Session& session, const MergedListing& merged) {
  if (!merged.archives.empty()) session.ArchivePath = merged.archives.back();
  if (merged.badSignature) window.SetStatusText(std::string(status::kInvalidSignature));
  window.AppendRows(RowsOfMerge(merged));
}

}  // namespace

ListOutcome GZPOpenMain(Window& window, Session& session, const std::string& path) {
  window.ClearRows();
  window.SetAddingEnabled(true);
  RowBatches rows(window, path);
  bool opened = false;
  ArchiveEntries::Outcome outcome{};
  try {
    outcome = ReadEntries(path, {[&](bool readOnly) {
                                   opened = true;
                                   window.SetStatusText(status::Opened(path, readOnly));
                                   session.ArchivePath = path;
                                   session.ListedSources = {path};
                                   session.ListedMerged = false;
                                 },
                                 [&rows](const IndexEntry& entry) { rows.Add(entry); }});
  } catch (...) {
    // The status says the archive is not listed and the failure says why. A damaged
    // archive still shows the rows read before the damage.
    if (!opened) window.SetStatusText(status::UnableToOpen(path));
    rows.Flush();
    throw;
  }
  rows.Flush();
  switch (outcome) {
    case ArchiveEntries::Outcome::CannotOpen:
      window.SetStatusText(status::UnableToOpen(path));
      return ListOutcome::CannotOpen;
    case ArchiveEntries::Outcome::BadSignature:
      window.SetStatusText(std::string(status::kInvalidSignature));
      return ListOutcome::BadSignature;
    case ArchiveEntries::Outcome::Listed:
      break;
  }
  return ListOutcome::Listed;
}

void ShowArchive(Window& window, Session& session, const std::string& path,
                 const std::vector<IndexEntry>& entries) {
  window.ClearRows();
  window.SetAddingEnabled(true);
  ShowOpened(window, session, path, false);
  RowBatches rows(window, path);
  for (const IndexEntry& entry : entries) rows.Add(entry);
  rows.Flush();
}

void GZPOpenClick(Window& window, Session& session, const std::optional<std::string>& chosen) {
  if (chosen) GZPOpenMain(window, session, *chosen);
}

void OpenFromCommandLine(Window& window, Session& session,
                         const std::vector<std::string>& arguments) {
  if (!arguments.empty()) GZPOpenMain(window, session, arguments.front());
}

void ListAgain(Window& window, Session& session) {
  const std::vector<std::string> sources = session.ListedSources;
  if (session.ListedMerged) {
    GZPMultiSourceExecute(window, session, sources);
  } else if (!sources.empty()) {
    GZPOpenMain(window, session, sources.front());
  }
}

void ListAfterRewrite(Window& window, Session& session, const std::string& path,
                      const std::vector<IndexEntry>& index) {
  const bool onlyThis = !session.ListedMerged && session.ListedSources.size() == 1 &&
                        session.ListedSources.front() == path;
  if (onlyThis) {
    ShowArchive(window, session, path, index);
  } else {
    ListAgain(window, session);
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
  MergedListing merged;
  try {
    MergeArchives(paths, merged,
                  [&window](const std::string& path) { window.SetStatusText(path); });
  } catch (...) {
    ShowMerge(window, session, merged);
    throw;
  }
  ShowMerge(window, session, merged);
  return merged.badSignature ? ListOutcome::BadSignature : ListOutcome::Listed;
}

void ListViewAgain(Window& window, Session& session, const std::string& path) {
  if (session.ListedSources.empty()) {
    GZPOpenMain(window, session, path);
  } else {
    ListAgain(window, session);
  }
}

void ListAgainAfterFailure(Window& window, Session& session, const std::string& path) {
  try {
    ListViewAgain(window, session, path);
  } catch (...) {
    // The failure that ended the command is what the user is told of, not one of this listing.
  }
}

}  // namespace quarvel
