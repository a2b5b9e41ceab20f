#include "ops/Listing.h"

#include <utility>

#include "core/Error.h"
#include "core/File.h"
#include "core/Format.h"
#include "core/Row.h"

namespace quarvel {

namespace {

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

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

// Rows for every entry of the index. The rows read before a failure reach the window
// before the failure propagates, so a damaged archive still shows what could be read.
void AppendIndexRows(Window& window, File& file, int32_t indexOffset,
                     const std::string& archivePath) {
  const IndexHeader header = ReadIndexHeader(file, indexOffset);
  std::vector<Row> rows;
  rows.reserve(EntriesToReserve(file, header.entryCount));
  RowBuilder builder(archivePath);
  IndexEntry entry;  // its name keeps its storage from entry to entry
  try {
    for (int32_t i = 0; i < header.entryCount; ++i) {
      ReadIndexEntry(file, entry);
      rows.push_back(builder.Build(entry));
    }
  } catch (...) {
    window.AppendRows(std::move(rows));
    throw;
  }
  window.AppendRows(std::move(rows));
}

}  // namespace

void GZPOpenMain(Window& window, Session& session, const std::string& path) {
  window.ClearRows();
  window.SetAddingEnabled(true);
  bool readOnly = false;
  std::optional<File> file = OpenForListing(path, readOnly);
  if (!file) {
    window.SetStatusText("Unable to open archive " + Quoted(path));
    return;
  }
  // A rewrite in progress would be read half-way.
  file->Lock(LockKind::Shared);
  window.SetStatusText(readOnly ? path + " (read only)" : Quoted(path));
  session.ArchivePath = path;
  session.ListedSources = {path};
  session.ListedMerged = false;
  const ArchiveHeader header = ReadArchiveHeader(*file);
  if (!HasValidSignature(header)) {
    window.SetStatusText("Error: invalid signature in file");
    return;
  }
  AppendIndexRows(window, *file, header.indexOffset, session.ArchivePath);
  file->Close();
}

void GZPOpenClick(Window& window, Session& session, const std::optional<std::string>& chosen) {
  if (chosen) GZPOpenMain(window, session, *chosen);
}

void OpenFromCommandLine(Window& window, Session& session,
                         const std::vector<std::string>& arguments) {
  if (!arguments.empty()) GZPOpenMain(window, session, arguments.front());
}

}  // namespace quarvel
