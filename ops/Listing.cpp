#include "ops/Listing.h"

#include <algorithm>
#include <utility>

#include "core/Error.h"
#include "core/File.h"
#include "core/Format.h"
#include "core/Row.h"
#include "ops/StatusTexts.h"

namespace quarvel {

namespace {

// Opens for reading and writing, falling back to reading only; nullopt when neither works.
std::optional<File> OpenForListing(const std::string& path, bool& readOnly) {
  readOnly = false;
  try {
    return File::Open(path, OpenMode::ReadWrite);
  } catch (const Error&) {
  }
  readOnly = true;
  try {
    return File::Open(path, OpenMode::ReadOnly);
  } catch (const Error&) {
  }
  return std::nullopt;
}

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

ArchiveEntries::Outcome ReadEntries(const std::string& path, const ListingEvents& events) {
  bool readOnly = false;
  std::optional<File> file = OpenForListing(path, readOnly);
  if (!file) return ArchiveEntries::Outcome::CannotOpen;
  file->Lock(LockKind::Shared);
  if (events.opened) events.opened(readOnly);
  const ArchiveHeader header = ReadArchiveHeader(*file);
  if (!HasValidSignature(header)) return ArchiveEntries::Outcome::BadSignature;
  const IndexHeader index = ReadIndexHeader(*file, header.indexOffset);
  IndexEntry entry;  // its name keeps its storage from entry to entry
  for (int32_t i = 0; i < index.entryCount; ++i) {
    ReadIndexEntry(*file, entry);
    if (events.entry) events.entry(entry);
  }
  file->Close();
  return ArchiveEntries::Outcome::Listed;
}

ArchiveEntries ListEntries(const std::string& path) {
  ArchiveEntries listed;
  listed.outcome =
      ReadEntries(path, {{}, [&listed](const IndexEntry& e) { listed.entries.push_back(e); }});
  return listed;
}

std::vector<IndexEntry> ReadWholeIndex(File& file) {
  const ArchiveHeader header = ReadArchiveHeader(file);
  return ReadIndex(file, ReadIndexHeader(file, header.indexOffset));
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

}  // namespace quarvel
