#include "ops/Creating.h"

#include "core/Error.h"
#include "core/File.h"
#include "core/Format.h"
#include "ops/StatusTexts.h"

namespace quarvel {

bool CreateEmptyArchive(const std::string& path) {
  std::optional<File> file;
  try {
    file.emplace(File::CreateLocked(path));
  } catch (const IoError&) {
    return false;
  }
  WriteEmptyArchive(*file);
  file->Close();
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
  // The status names the archive before the write, so a failed write leaves it named.
  std::optional<File> file;
  try {
    file.emplace(File::CreateLocked(session.ArchivePath));
  } catch (const IoError&) {
    window.SetStatusText(status::UnableToCreate(session.ArchivePath));
    return;
  }
  window.SetStatusText(status::Opened(session.ArchivePath, false));
  WriteEmptyArchive(*file);
  file->Close();
}

}  // namespace quarvel
