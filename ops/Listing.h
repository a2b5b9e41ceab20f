// Opening and listing one archive: the single-archive view.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ops/Window.h"

namespace quarvel {

// Clears the list, enables adding, opens path (read-write, else read-only), sets the
// status text and ArchivePath, tests the signature and appends one row per entry.
// A read cut short throws IoError; rows read before it stay in the list.
void GZPOpenMain(Window& window, Session& session, const std::string& path);

// The Open command after its dialog: nullopt when the user cancelled.
void GZPOpenClick(Window& window, Session& session, const std::optional<std::string>& chosen);

// Start-up: lists the first argument, if any; the others are ignored.
void OpenFromCommandLine(Window& window, Session& session,
                         const std::vector<std::string>& arguments);

}  // namespace quarvel
