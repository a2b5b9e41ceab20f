#include "view/ReplaceInArchive.h"

#include "ops/Replacing.h"
#include "view/Opening.h"
#include "view/StatusTexts.h"

namespace quarvel {

namespace {

// The failure that ended the command is what the user is told of, not one of this listing.
void ListAgainAfterFailure(Window& window, Session& session, const std::string& path) {
  try {
    GZPOpenMain(window, session, path);
  } catch (...) {
  }
}

}  // namespace

void ReplaceCommand(Window& window, Session& session, const std::vector<std::string>& files,
                    const StopRequest& stop, const ProgressFn& progress) {
  if (files.empty()) return;
  const std::string path = session.ArchivePath;
  const LevelFn level = [&window] { return window.CompressionLevel(); };
  ReplaceResult result;
  try {
    result = ReplaceFiles(path, files, level, stop, progress);
  } catch (const Interrupted& stopped) {
    if (stopped.Signal() != kCancelRequest) throw;
    window.SetStatusText(std::string(status::kReplaceCancelled));
    return;
  } catch (const SameNameFiles&) {
    throw;  // refused before the archive was opened
  } catch (...) {
    ListAgainAfterFailure(window, session, path);
    throw;
  }
  if (result.badSignature) {
    window.SetStatusText(std::string(status::kInvalidSignature));
    return;
  }
  ShowArchive(window, session, path, result.index);
  window.SetStatusText(
      status::WithChange(window.ShownStatusText(), status::FilesReplaced(result.added)));
}

}  // namespace quarvel
