// Extraction: the rows of the list written to loose files in a folder.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ops/Progress.h"
#include "ops/Window.h"

namespace quarvel {

struct ExtractOptions {
  std::string folder;     // used as typed
  bool allFiles = false;  // otherwise the selected rows only
  bool overwrite = false;
};

struct PassedOver {
  enum class Reason { FileExists, UnsafeName };
  size_t row = 0;
  std::string name;
  Reason reason = Reason::FileExists;
};

struct ExtractReport {
  size_t written = 0;
  std::vector<PassedOver> passedOver;
};

// Visits the rows in list order and writes each taken one into the folder. A failure
// throws and ends the run at that row; files written before it stay.
ExtractReport ExtractRows(const Window& window, const ExtractOptions& options,
                          const ProgressFn& progress = {});

}  // namespace quarvel
