// The New command: an empty 16-byte archive that becomes the single-archive view.
#pragma once

#include <optional>
#include <string>

#include "ops/Window.h"

namespace quarvel {

// After the save dialog: nullopt when the user cancelled.
void GZPNewExecute(Window& window, Session& session, const std::optional<std::string>& chosen);

}  // namespace quarvel
