#include "ops/Creating.h"

#include "core/Error.h"
#include "core/File.h"
#include "core/Format.h"
#include "ops/StatusTexts.h"

namespace quarvel {

namespace {

// The archive's file, emptied under the exclusive lock; nullopt when it cannot be created.
std::optional<File> CreateArchiveFile(const std::string& path) {
  try {
    return File::CreateLocked(path);
  } catch (const IoError&) {
    return std::nullopt;
  }
}

void WriteAndClose(File& file) {
  WriteEmptyArchive(file);
  file.Close();
}

}  // namespace

bool CreateEmptyArchive(const std::string& path) {
  std::optional<File> file = CreateArchiveFile(path);
  if (!file) return false;
  WriteAndClose(*file);
  return true;
}

void GZPNewExecute(Window& window, Session& session, const std::optional<std::string>& chosen) {
  if (!chosen) {
    window.SetStatusText(std::string(status::kNoNewArchiveCreated));
    return;
  }
  window.SetStatusText(std::string(status::kNewArchiveCreated));
  window.SetAddingEnabled(true);
  window.ClearRows();
  session.ArchivePath = *chosen;
  std::optional<File> file = CreateArchiveFile(session.ArchivePath);
  if (!file) {
    window.SetStatusText(status::UnableToCreate(session.ArchivePath));
    return;
  }
  // The status names the archive before the write, so a failed write leaves it named.
  window.SetStatusText(status::Opened(session.ArchivePath, false));
  WriteAndClose(*file);
}

}  // namespace quarvel
