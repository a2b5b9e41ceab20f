// The multi-source view: several archives merged into one list, adding switched off.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ops/Window.h"

namespace quarvel {

// After the multiple-file dialog: nullopt when the user cancelled.
void GZPMultiSourceExecute(Window& window, Session& session,
                           const std::optional<std::vector<std::string>>& chosen);

}  // namespace quarvel
