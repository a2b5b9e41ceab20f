// The gzp command line: the command named by the first argument, run on the rest.
#pragma once

#include <string>
#include <vector>

#include "cli/Console.h"

namespace quarvel::cli {

// Runs "gzp args..." and returns the exit status: 0 success, 1 failure, 2 wrong usage
// (with the reason and a one-line usage hint on console.err). Help and version go to
// console.out. Never throws.
int RunGzp(const std::vector<std::string>& args, Console& console);

}  // namespace quarvel::cli
