// The New command: an empty 16-byte archive that becomes the single-archive view.
#pragma once

#include <optional>
#include <string>

#include "ops/Window.h"

namespace quarvel {

// Writes the 16-byte empty archive at path under the exclusive lock, replacing what is
// there. False when the file cannot be created (nothing written); a failed write throws
// IoError, another program's lock Error. Touches no window.
bool CreateEmptyArchive(const std::string& path);

// After the save dialog: nullopt when the user cancelled ("No new archive created",
// nothing else changes). Otherwise clears the list, enables adding, sets ArchivePath to
// the path as given (no extension added) and writes the 16-byte empty archive there; a
// file that cannot be created ends quietly with "Unable to create archive \"P\"". A
// failed write throws IoError.
void GZPNewExecute(Window& window, Session& session, const std::optional<std::string>& chosen);

}  // namespace quarvel
