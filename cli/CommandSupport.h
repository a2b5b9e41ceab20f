// What the gzp commands share: failure texts, listing the archives they work on, and
// selecting rows by name.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Console.h"
#include "core/Format.h"
#include "core/Row.h"

namespace quarvel::cli {

// The text the window shows for a failure: the error box message with its full stop.
std::string FailureText(const std::exception& failure);

// Runs body and returns its exit status. A failure that body throws is written to
// console.err as FailureText and gives 1; Interrupted gives 128 + the signal's number.
int RunReportingFailures(Console& console, const std::function<int()>& body);

// One entry as a command's listing shows it: the archive it is read from, its position
// in that archive's index, and its row.
struct ListedEntry {
  const std::string& archive;
  size_t position;
  const IndexEntry& entry;
  const Row& row;
};

// Lists one archive as Open does, or several merged as the multi-source view does, in
// the locale's order of their paths, and hands visit each entry in the listing's order.
// Returns the failure's text (a status text, or an error box message), or nullopt when
// the listing went through. The entries read before a failure have been visited.
std::optional<std::string> ListArchives(const std::vector<std::string>& paths,
                                        const std::function<void(const ListedEntry&)>& visit);

// The names, in the order given and each once, that held does not hold.
std::vector<std::string> NamesNotAmong(const std::vector<std::string>& names,
                                       const std::set<std::string>& held);

// text in double quotes, escaped by EscapeForPeople.
std::string Quoted(std::string_view text);

}  // namespace quarvel::cli
