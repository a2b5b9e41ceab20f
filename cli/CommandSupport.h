// What the gzp commands share: failure texts, listing the archives they work on, and
// selecting rows by name.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Console.h"
#include "core/Format.h"
#include "core/NamePattern.h"
#include "core/Row.h"

namespace quarvel::cli {

// The text the window shows for a failure: the error box message with its full stop.
std::string FailureText(const std::exception& failure);

// A message as gzp tells it: the file it concerns (empty when none) and what went wrong.
struct Told {
  std::string subject;
  std::string text;
};

// A failure as gzp tells it. The window's texts are reworded where the command line can say
// more: the file concerned goes first ("P is in use by another program" becomes P with "in use
// by another program; try again when it has finished"), and the cause and its fix are named ("is
// a folder", "no such folder", what a file that is not regular is). subject is the file when the
// failure names none.
Told Explained(const std::exception& failure, const std::string& subject);

// How a command reports its failures: its name, the file a failure concerns unless the message
// names one itself, and a hint for a file that is missing from its folder, where the fix is known.
struct Reporting {
  std::string_view command;
  std::string subject;  // the archive, for most commands; may be empty
  std::function<std::string(const std::string& missing)> hintForMissing;
  bool quiet = false;  // -q: warnings and passed-over lines are not told
};

// Writes "gzp: COMMAND: SUBJECT: TEXT" on console.err, the subject (a path) shown by ShownPath
// and the text by ShownMessage. The subject is left out when it is empty or text names it
// already; when the subject's folder holds no such file and reporting has a hint for it,
// " (HINT)" follows.
void Tell(Console& console, const Reporting& reporting, std::string_view subject,
          std::string_view text);
void Tell(Console& console, const Reporting& reporting, std::string_view text);
void Tell(Console& console, const Reporting& reporting, const Told& told);
// As Tell, about an entry: its name shown by ShownName.
void TellOfEntry(Console& console, const Reporting& reporting, std::string_view name,
                 std::string_view text);

// As Tell and TellOfEntry, for a warning or a line about a file passed over: nothing is told
// when reporting.quiet.
void Warn(Console& console, const Reporting& reporting, std::string_view subject,
          std::string_view text);
void WarnOfEntry(Console& console, const Reporting& reporting, std::string_view name,
                 std::string_view text);

// Tells "empty file name" of each path that is empty, and returns whether there was one. Without
// this the message would name no file, or the archive instead.
bool RefuseEmptyPaths(Console& console, const Reporting& reporting,
                      const std::vector<std::string>& paths);

// Runs body and returns its exit status. When body throws, the failure is told as Explained
// tells it, reporting.subject being the file when the failure names none, and the status is 1. An
// Interrupted failure gives 128 plus the signal's number.
int RunReportingFailures(Console& console, const Reporting& reporting,
                         const std::function<int()>& body);

// One entry as a command's listing shows it: the archive it is read from, its position
// in that archive's index, and its row.
struct ListedEntry {
  const std::string& archive;
  size_t position;
  const IndexEntry& entry;
  const Row& row;
};

// A listing that did not go through: the file concerned (empty when not known) and the cause.
using ListFailure = Told;

// Lists one archive as Open does, or several merged in the locale's order of their
// paths as the multi-source view does, and calls visit for each entry in the listing's
// order. Returns the failure, or nullopt when the listing went through. The entries
// read before a failure have been visited.
std::optional<ListFailure> ListArchives(const std::vector<std::string>& paths,
                                        const std::function<void(const ListedEntry&)>& visit);

// Why the archive at path cannot be opened, as Explained tells the failure of opening it.
Told CannotOpen(const std::string& path);

// The NAMEs a command was given, in the locale's character set. Each is converted to Windows-1252
// as add converts a file name (core/LocaleNames.h), then compared with the entry names. A pattern
// takes the entry names that fnmatch matches, ignoring ASCII letter case, with "\\" as an ordinary
// character. Any other NAME takes the entry of exactly that name. The choice remembers which NAMEs
// took an entry.
class NameChoice {
 public:
  explicit NameChoice(std::vector<std::string> names);
  bool Empty() const { return names_.empty(); }
  // True when one of the NAMEs takes the entry name.
  bool Takes(const std::string& entryName);
  // The NAMEs, in the order given and each once, that took no entry so far.
  std::vector<std::string> Unmatched() const;

 private:
  std::vector<std::string> names_;
  std::vector<std::string> entryNames_;               // per NAME, converted to Windows-1252
  std::vector<std::optional<NamePattern>> patterns_;  // per NAME; nullopt for a plain name
  std::vector<bool> matched_;
};

// What a NAME that took no entry is told: "no entry named" or "no entry matches" it.
std::string NoEntryText(const std::string& name);

// Returns a text in the locale's character set, such as a word of the command line, in double
// quotes, shown by ShownPath.
std::string Quoted(std::string_view text);
// Returns an entry name in double quotes, shown by ShownName.
std::string QuotedName(std::string_view name);

}  // namespace quarvel::cli
