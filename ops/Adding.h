// The Add command: files appended to the archive of the single-archive view, then the
// archive listed again. Crash-safe in place: at every moment the file on disk is the
// old archive or the new one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ops/Progress.h"
#include "ops/Window.h"

namespace quarvel {

// After the add dialog: nullopt when the user cancelled. The level is read from
// window.CompressionLevel() for each file.
void GZPAddExecute(Window& window, Session& session,
                   const std::optional<std::vector<std::string>>& chosen,
                   const ProgressFn& progress = {});

}  // namespace quarvel
