#include "ops/Creating.h"

#include "core/Error.h"
#include "core/File.h"
#include "core/Format.h"

namespace quarvel {

void GZPNewExecute(Window& window, Session& session, const std::optional<std::string>& chosen) {
  if (!chosen) {
    window.SetStatusText("No new archive created");
    return;
  }
  window.SetStatusText("New archive created");
  window.SetAddingEnabled(true);
  window.ClearRows();
  session.ArchivePath = *chosen;
  std::optional<File> file;
  try {
    file.emplace(File::CreateLocked(session.ArchivePath));
  } catch (const IoError&) {
    window.SetStatusText("Unable to create archive \"" + session.ArchivePath + "\"");
    return;
  }
  window.SetStatusText("\"" + session.ArchivePath + "\"");
  WriteEmptyArchive(*file);
  file->Close();
}

}  // namespace quarvel
