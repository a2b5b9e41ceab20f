// The gzp commands. Each runs the operation that the window runs for it, on a window
// without a screen, and returns the exit status: 0 success, 1 failure. Wrong usage is
// thrown as UsageError (exit status 2).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Console.h"

namespace quarvel::cli {

// The arguments of each command as CLI11 reads them: its options, and its operands in order.
struct ListArguments {
  bool tsv = false;    // --tsv
  bool json = false;   // --json
  bool names = false;  // -1, --names
  std::vector<std::string> archives;
  std::vector<std::string> chosen;  // the NAMEs after "--"
};

struct NewArguments {
  bool force = false;                 // --force
  std::vector<std::string> archives;  // one on a right command line
};

struct AddArguments {
  bool verbose = false;               // -v, --verbose
  bool quiet = false;                 // -q, --quiet
  bool replace = false;               // --replace
  bool recursive = false;             // -r, --recursive
  bool keepDates = false;             // --keep-dates
  std::string level = "best";         // --level, as given
  std::string jobs;                   // -j or --jobs as given, -j when both are; "": one per core
  std::vector<std::string> operands;  // ARCHIVE, then each FILE or folder
};

struct DeleteArguments {
  bool verbose = false;               // -v, --verbose
  std::vector<std::string> operands;  // ARCHIVE, then each NAME
};

struct ExtractArguments {
  bool verbose = false;               // -v, --verbose
  bool quiet = false;                 // -q, --quiet
  bool overwrite = false;             // --overwrite
  bool toStdout = false;              // -O, --stdout
  bool each = false;                  // --each
  bool keepDates = false;             // --keep-dates
  std::optional<std::string> folder;  // -C
  std::vector<std::string> archives;
  std::vector<std::string> names;  // after "--"
};

struct DiffArguments {
  bool json = false;                  // --json
  bool quiet = false;                 // -q, --quiet
  std::vector<std::string> archives;  // A and B
};

struct VerifyArguments {
  std::vector<std::string> archives;
};

// A command bound to the arguments read from its command line, ready to run.
using ParsedCommand = std::function<int(Console& console)>;

struct Command {
  std::string_view name;
  std::string_view synopsis;  // the usage line, without "usage: "
  std::string_view help;      // what "gzp NAME --help" prints after the usage line
  // Reads the words after the command's name. Returns the command bound to its arguments, or an
  // empty function when they ask for help. Throws UsageError.
  ParsedCommand (*parse)(const std::vector<std::string>& words);
  bool changesFiles = false;  // add, delete and extract stop at a safe point on SIGINT or SIGTERM
};

// Every command, in the order the help lists them.
const std::vector<Command>& AllCommands();

int RunList(const ListArguments& args, Console& console);
int RunNew(const NewArguments& args, Console& console);
int RunAdd(const AddArguments& args, Console& console);
int RunDelete(const DeleteArguments& args, Console& console);
int RunExtract(const ExtractArguments& args, Console& console);
int RunDiff(const DiffArguments& args, Console& console);
int RunVerify(const VerifyArguments& args, Console& console);

}  // namespace quarvel::cli
