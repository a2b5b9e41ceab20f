// The window that gzp runs the operations against: the window without a screen, with
// paths ordered by the process locale as the desktop window orders them.
#pragma once

#include <string>

#include "ops/MemoryWindow.h"

namespace quarvel::cli {

class CliWindow : public MemoryWindow {
 public:
  // Compares the paths decoded in the locale's character set, letter case folded, by
  // the locale's collation (LC_COLLATE). A path that does not decode is compared as
  // MemoryWindow compares it.
  int ComparePaths(const std::string& a, const std::string& b) const override;
};

}  // namespace quarvel::cli
