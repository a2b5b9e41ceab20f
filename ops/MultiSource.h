// The multi-source view: several archives merged into one list, adding switched off.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ops/Window.h"

namespace quarvel {

// After the multiple-file dialog: nullopt when the user cancelled ("No multiple sources
// selected", nothing else changes). Otherwise disables adding, clears the list and reads
// the archives in the order of window.ComparePaths (ties keep the chosen order), one row
// per name with names equal up to the case of a to z merged: the first archive's entry
// wins and every later holder's file name is appended to its Source text. A wrong
// signature ends the merge quietly with its status text; a file that cannot be opened or
// read throws IoError. Either way the rows merged so far are in the list and the update
// bracket is closed when it returns or throws. Cost: one hash lookup per entry.
void GZPMultiSourceExecute(Window& window, Session& session,
                           const std::optional<std::vector<std::string>>& chosen);

}  // namespace quarvel
