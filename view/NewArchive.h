// The New command: an empty 16-byte archive that becomes the single-archive view.
#pragma once

#include <optional>
#include <string>

#include "view/Window.h"

namespace quarvel {

// After the save dialog: nullopt when the user cancelled ("No new archive created",
// nothing else changes). Otherwise clears the list, enables adding, sets ArchivePath to
// the path as given (no extension added) and writes the 16-byte empty archive there, as
// CreateEmptyArchive with Replace (the dialog has asked); a file that cannot be created
// ends quietly with "Unable to create archive \"P\"". A failed write throws IoError, with
// the archive named in the status bar, and leaves what CreateEmptyArchive leaves.
void GZPNewExecute(Window& window, Session& session, const std::optional<std::string>& chosen);

}  // namespace quarvel
