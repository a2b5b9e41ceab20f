/*
 * Appends files to the open archive and reports the outcome in the status text. GZPAddExecute does
 * the work and lists the archive again; AddCommand wraps it, turning a cancel into a status and
 * adding the count.
 */
#include "view/AddToArchive.h"

#include "ops/Adding.h"
#include "ops/Job.h"
#include "view/Opening.h"
#include "view/StatusTexts.h"

namespace quarvel {

std::optional<size_t> GZPAddExecute(Window& window, Session& session,
                                    const std::optional<std::vector<std::string>>& chosen,
                                    const StopRequest& stop, const ProgressFn& progress) {
  if (!chosen) return std::nullopt;
  if (session.ArchivePath.empty()) throw NoArchiveOpen();
  const std::string path = session.ArchivePath;
  // Asks the window at each call, so a level changed during the add counts from the next call on.
  const LevelFn level = [&window] { return window.CompressionLevel(); };
  const AddResult result = AddFiles(path, *chosen, level, stop, progress);
  if (result.badSignature) {
    window.SetStatusText(std::string(status::kInvalidSignature));
    return std::nullopt;
  }
  ShowArchive(window, session, path, result.index);
  return result.added;
}

void AddCommand(Window& window, Session& session, const std::vector<std::string>& files,
                const StopRequest& stop, const ProgressFn& progress) {
  std::optional<size_t> added;
  try {
    added = GZPAddExecute(window, session, files, stop, progress);
  } catch (const Interrupted& stopped) {
    if (stopped.Signal() != kCancelRequest) throw;
    window.SetStatusText(std::string(status::kAddCancelled));
    return;
  }
  // Since files always arrives as a chosen list, nullopt here means a wrong signature, whose
  // status text must stay.
  if (!added) return;
  window.SetStatusText(status::WithChange(window.ShownStatusText(), status::FilesAdded(*added)));
}

}  // namespace quarvel
