// The Delete command: every entry named by a selected row leaves the archive of the
// last selected row, which is compacted in place and listed again. Crash-safe: at
// every moment the file on disk is the old archive or the new one.
#pragma once

#include "ops/Progress.h"
#include "ops/Window.h"

namespace quarvel {

void Delete1Click(Window& window, Session& session, const ProgressFn& progress = {});

}  // namespace quarvel
