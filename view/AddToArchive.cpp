#include "view/AddToArchive.h"

#include "ops/Adding.h"
#include "ops/Interrupt.h"
#include "view/Opening.h"
#include "view/StatusTexts.h"

namespace quarvel {

std::optional<size_t> GZPAddExecute(Window& window, Session& session,
                                    const std::optional<std::vector<std::string>>& chosen,
                                    const ProgressFn& progress) {
  if (!chosen) return std::nullopt;
  if (session.ArchivePath.empty()) throw NoArchiveOpen();
  const std::string path = session.ArchivePath;
  const LevelFn level = [&window] { return window.CompressionLevel(); };
  const AddResult result = AddFiles(path, *chosen, level, progress);
  if (result.badSignature) {
    window.SetStatusText(std::string(status::kInvalidSignature));
    return std::nullopt;
  }
  ShowArchive(window, session, path, result.index);
  return result.added;
}

void AddCommand(Window& window, Session& session, const std::vector<std::string>& files,
                const ProgressFn& progress) {
  std::optional<size_t> added;
  try {
    added = GZPAddExecute(window, session, files, progress);
  } catch (const Interrupted& stop) {
    if (stop.Signal() != kCancelRequest) throw;
    window.SetStatusText(std::string(status::kAddCancelled));
    return;
  }
  if (!added) return;
  window.SetStatusText(status::WithChange(window.ShownStatusText(), status::FilesAdded(*added)));
}

}  // namespace quarvel
