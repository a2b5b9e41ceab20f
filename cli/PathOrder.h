// The order in which gzp merges archives: paths as the desktop window orders them, by
// the process locale.
#pragma once

#include <string>

namespace quarvel::cli {

// Compares the paths decoded in the locale's character set, letter case folded, by the
// locale's collation (LC_COLLATE): negative, 0 or positive. A path that does not decode
// is compared by its bytes with a to z folded to A to Z.
int ComparePathsInLocale(const std::string& a, const std::string& b);

}  // namespace quarvel::cli
