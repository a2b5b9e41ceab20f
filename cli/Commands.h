// The gzp commands. Each runs the operation that the window runs for it, on a window
// without a screen, and returns the exit status: 0 success, 1 failure. Wrong usage is
// thrown as UsageError (exit status 2).
#pragma once

#include <string_view>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Console.h"

namespace quarvel::cli {

struct Command {
  std::string_view name;
  std::string_view synopsis;  // the usage line, without "usage: "
  std::string_view help;      // what "gzp NAME --help" prints after the usage line
  KnownOptions options;
  int (*run)(const Arguments& args, Console& console);
  bool changesFiles = false;  // add, delete and extract stop at a safe point on SIGINT or SIGTERM
};

// Every command, in the order the help lists them.
const std::vector<Command>& AllCommands();

int RunList(const Arguments& args, Console& console);
int RunNew(const Arguments& args, Console& console);
int RunAdd(const Arguments& args, Console& console);
int RunDelete(const Arguments& args, Console& console);
int RunExtract(const Arguments& args, Console& console);
int RunVerify(const Arguments& args, Console& console);

}  // namespace quarvel::cli
