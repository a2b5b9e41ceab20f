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
#include "core/Row.h"

namespace quarvel::cli {

// The text the window shows for a failure: the error box message with its full stop.
std::string FailureText(const std::exception& failure);

// How a command reports its failures: its name, the file a failure concerns unless the message
// names one itself, and a hint for a file that is missing from its folder, where the fix is known.
struct Reporting {
  std::string_view command;
  std::string subject;  // the archive, for most commands; may be empty
  std::function<std::string(const std::string& missing)> hintForMissing;
};

// Writes "gzp: COMMAND: SUBJECT: TEXT" on console.err. The subject is left out when it is
// empty or text names it already; when the subject's folder holds no such file and
// reporting has a hint for it, " (HINT)" follows.
void Tell(Console& console, const Reporting& reporting, std::string_view subject,
          std::string_view text);
void Tell(Console& console, const Reporting& reporting, std::string_view text);

// Runs body and returns its exit status. When body throws, the failure is told as its FailureText
// about the file it concerns (an IoError's path, else reporting.subject), and the status is 1. An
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

// A listing that did not go through: the archive concerned (empty when not known) and
// the failure's text (a status text, or an error box message).
struct ListFailure {
  std::string archive;
  std::string text;
};

// Lists one archive as Open does, or several merged in the locale's order of their
// paths as the multi-source view does, and calls visit for each entry in the listing's
// order. Returns the failure, or nullopt when the listing went through. The entries
// read before a failure have been visited.
std::optional<ListFailure> ListArchives(const std::vector<std::string>& paths,
                                        const std::function<void(const ListedEntry&)>& visit);

// The status::UnableToOpen text for path, followed by the reason when opening the file gives one.
std::string UnableToOpenText(const std::string& path);

// True when name holds "*", "?" or "[": a shell-style pattern rather than a name.
bool IsPattern(std::string_view name);

// The NAMEs a command was given. A pattern takes the entry names that fnmatch matches, ignoring
// ASCII letter case, with "\\" as an ordinary character. Any other NAME takes the entry of exactly
// that name. The choice remembers which NAMEs took an entry.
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
  std::vector<std::string> foldedPatterns_;  // per NAME; empty for a plain name
  std::vector<bool> matched_;
};

// What a NAME that took no entry is told: "no entry named" or "no entry matches" it.
std::string NoEntryText(const std::string& name);

// Returns text in double quotes, escaped by EscapeForPeople.
std::string Quoted(std::string_view text);

}  // namespace quarvel::cli
