#include "view/NewArchive.h"

#include "ops/Creating.h"
#include "view/StatusTexts.h"

namespace quarvel {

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
  const bool created = CreateEmptyArchive(session.ArchivePath, ExistingFile::Replace, [&] {
    window.SetStatusText(status::Opened(session.ArchivePath, false));
  });
  if (!created) window.SetStatusText(status::UnableToCreate(session.ArchivePath));
}

}  // namespace quarvel
