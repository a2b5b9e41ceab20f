#include "cli/Gzp.h"

#include <CLI/CLI.hpp>
#include <sstream>

#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "ops/Interrupt.h"

#ifndef QUARVEL_VERSION
#define QUARVEL_VERSION "unknown"
#endif

namespace quarvel::cli {

namespace {

constexpr std::string_view kMainUsage = "gzp COMMAND [OPTION]... ARGUMENT...";

std::string MainHelp() {
  std::ostringstream out;
  out << "usage: " << kMainUsage << "\n"
      << "List, create, change, extract and check GZP archives.\n\nCommands:\n";
  for (const Command& command : AllCommands()) out << "  " << command.synopsis << '\n';
  out << "\nOptions:\n"
      << "  --help      show this help; after a command, that command's help\n"
      << "  --version   show the version\n\n"
      << "Standard output carries the listing, the check, the differences and the help;\n"
      << "messages go to standard error. Exit status: 0 success, 1 failure, 2 wrong\n"
      << "usage, 130 or 143 when stopped by SIGINT or SIGTERM; diff as diff(1) has it.\n"
      << "Run \"gzp COMMAND --help\" for the details of a command.\n";
  return out.str();
}

int WrongUsage(Console& console, std::string_view prefix, const std::string& reason,
               std::string_view usage) {
  console.err << prefix << reason << "\nusage: " << usage << '\n';
  return 2;
}

const Command* FindCommand(const std::string& name) {
  for (const Command& command : AllCommands()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

int RunCommand(const Command& command, const std::vector<std::string>& rest, Console& console) {
  const std::string prefix = "gzp: " + std::string(command.name) + ": ";
  try {
    const ParsedCommand run = command.parse(rest);
    if (!run) {
      console.out << "usage: " << command.synopsis << "\n\n" << command.help;
      return 0;
    }
    if (!command.changesFiles) {
      DefaultInterruptActions();
      SignalStop().AtSafePoint();  // a signal caught before the command began
      return run(console);
    }
    // The default action of a signal would stop a rewrite half-way and leave its new blocks behind,
    // or leave a partial file of an extraction. So these commands stop at a safe point instead.
    const InterruptScope interruptible;
    SignalStop().AtSafePoint();
    const int status = run(console);
    const int signal = SignalStop().Signal();
    if (signal == 0 || status != 0) return status;
    // The signal came after the last safe point, so the work is whole, and the message says so.
    console.err << prefix << "stopped by a signal after the work was done\n";
    return 128 + signal;
  } catch (const UsageError& error) {
    return WrongUsage(console, prefix, error.what(), command.synopsis);
  }
}

// Parses the words before the command. CLI11 answers --help and --version and stops at the first
// other word, which names the command; the words after it belong to the command.
struct MainLine {
  CLI::App app{"", "gzp"};
  MainLine() {
    app.prefix_command();
    app.set_help_flag("-h,--help");
    app.formatter_fn([](const CLI::App*, std::string, CLI::AppFormatMode) { return MainHelp(); });
    app.set_version_flag("--version", std::string("gzp ") + QUARVEL_VERSION);
  }
};

}  // namespace

int RunGzp(const std::vector<std::string>& argv, Console& console) {
  MainLine line;
  std::vector<std::string> reversed(argv.rbegin(), argv.rend());
  try {
    line.app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    console.out << line.app.help();
    return 0;
  } catch (const CLI::CallForVersion& version) {
    console.out << version.what() << '\n';
    return 0;
  } catch (const CLI::ParseError& error) {
    return WrongUsage(console, "gzp: ", error.what(), kMainUsage);
  }
  const std::vector<std::string> args = line.app.remaining();
  if (args.empty()) return WrongUsage(console, "gzp: ", "missing COMMAND", kMainUsage);
  const std::string& first = args[0];
  const Command* command = FindCommand(first);
  if (command == nullptr) {
    std::vector<std::string> names;
    for (const Command& c : AllCommands()) names.emplace_back(c.name);
    const std::string nearest = Nearest(first, names);
    return WrongUsage(console, "gzp: ",
                      "unknown command " + Quoted(first) +
                          (nearest.empty() ? "" : "; did you mean " + nearest + "?"),
                      kMainUsage);
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  // Commands report their own failures; this catches only what slips past them.
  return RunReportingFailures(console, {command->name, {}, {}},
                              [&] { return RunCommand(*command, rest, console); });
}

}  // namespace quarvel::cli
