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

// Rows for every entry of the index, handed to the window a batch at a time, so that a
// window that writes rows out holds no more than one batch. The rows read before a
// failure reach the window before the failure propagates, so a damaged archive still
// shows what could be read.
void AppendIndexRows(Window& window, File& file, int32_t indexOffset,
                     const std::string& archivePath) {
  constexpr size_t kBatch = 4096;
  const IndexHeader header = ReadIndexHeader(file, indexOffset);
  const size_t expected = EntriesToReserve(file, header.entryCount);
  std::vector<Row> rows;
  RowBuilder builder(archivePath);
  IndexEntry entry;  // its name keeps its storage from entry to entry
  try {
    for (int32_t i = 0; i < header.entryCount; ++i) {
      if (rows.empty()) rows.reserve(std::min(kBatch, expected));
      ReadIndexEntry(file, entry);
      rows.push_back(builder.Build(entry));
      if (rows.size() == kBatch) window.AppendRows(std::exchange(rows, {}));
    }
  } catch (...) {
    window.AppendRows(std::move(rows));
    throw;
  }
  window.AppendRows(std::move(rows));
}

}  // namespace

ListOutcome GZPOpenMain(Window& window, Session& session, const std::string& path) {
  window.ClearRows();
  window.SetAddingEnabled(true);
  bool readOnly = false;
  std::optional<File> file = OpenForListing(path, readOnly);
  if (!file) {
    window.SetStatusText(status::UnableToOpen(path));
    return ListOutcome::CannotOpen;
  }
  // A rewrite in progress would be read half-way. The status says the archive is not
  // listed; the failure says why.
  try {
    file->Lock(LockKind::Shared);
  } catch (...) {
    window.SetStatusText(status::UnableToOpen(path));
    throw;
  }
  window.SetStatusText(status::Opened(path, readOnly));
  session.ArchivePath = path;
  session.ListedSources = {path};
  session.ListedMerged = false;
  const ArchiveHeader header = ReadArchiveHeader(*file);
  if (!HasValidSignature(header)) {
    window.SetStatusText(std::string(status::kInvalidSignature));
    return ListOutcome::BadSignature;
  }
  AppendIndexRows(window, *file, header.indexOffset, session.ArchivePath);
  file->Close();
  return ListOutcome::Listed;
}

ArchiveEntries ListEntries(const std::string& path) {
  bool readOnly = false;
  std::optional<File> file = OpenForListing(path, readOnly);
  if (!file) return {ArchiveEntries::Outcome::CannotOpen, {}};
  file->Lock(LockKind::Shared);
  const ArchiveHeader header = ReadArchiveHeader(*file);
  if (!HasValidSignature(header)) return {ArchiveEntries::Outcome::BadSignature, {}};
  ArchiveEntries listed{ArchiveEntries::Outcome::Listed,
                        ReadIndex(*file, ReadIndexHeader(*file, header.indexOffset))};
  file->Close();
  return listed;
}

void GZPOpenClick(Window& window, Session& session, const std::optional<std::string>& chosen) {
  if (chosen) GZPOpenMain(window, session, *chosen);
}

void OpenFromCommandLine(Window& window, Session& session,
                         const std::vector<std::string>& arguments) {
  if (!arguments.empty()) GZPOpenMain(window, session, arguments.front());
}

}  // namespace quarvel
