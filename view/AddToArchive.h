// The Add command: files appended to the archive of the single-archive view, which is then
// listed again.
#pragma once

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/Error.h"
#include "ops/Job.h"
#include "view/Window.h"

namespace quarvel {

// Add with no archive open: the "File not found" of opening no file, as before, but a failure of
// its own, so the window's box can say that what is missing is the archive.
class NoArchiveOpen : public IoError {
 public:
  NoArchiveOpen() : IoError(std::string(msg::kFileNotFound), ENOENT) {}
};

// After the add dialog: nullopt when the user cancelled (nothing happens). With no archive open
// (ArchivePath empty) it throws NoArchiveOpen and touches nothing. Otherwise adds
// the files to ArchivePath as AddFiles does (ops/Adding.h, whose failures it throws, leaving
// the list as it was), the level read from window.CompressionLevel() for each file, and lists
// the archive as GZPOpenMain does, from the index the add wrote. A wrong signature sets
// "Error: invalid signature in file" and returns nullopt, as a cancelled dialog does.
// Returns the number of files added.
std::optional<size_t> GZPAddExecute(Window& window, Session& session,
                                    const std::optional<std::vector<std::string>>& chosen,
                                    const StopRequest& stop, const ProgressFn& progress = {});

// The window's Add, from its dialog's files: GZPAddExecute, and then the status text says
// what changed after the listing's text ("\"P\": 2 files added"). A Cancel (stop asked with
// kCancelRequest) leaves the archive and the list as they were and the status "Add cancelled: the
// archive is as it was"; every other failure throws as GZPAddExecute's.
void AddCommand(Window& window, Session& session, const std::vector<std::string>& files,
                const StopRequest& stop, const ProgressFn& progress = {});

}  // namespace quarvel
