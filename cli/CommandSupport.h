// What the gzp commands share: failure texts, listing the archives they work on, and
// selecting rows by name.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliWindow.h"
#include "cli/Console.h"
#include "ops/Window.h"

namespace quarvel::cli {

// The text the window shows for a failure: the error box message with its full stop.
std::string FailureText(const std::exception& failure);

// Runs body and returns its exit status. A failure that body throws is written to
// console.err as FailureText and gives 1; Interrupted gives 128 + the signal's number.
int RunReportingFailures(Console& console, const std::function<int()>& body);

// Lists one archive as Open does, or several merged as the multi-source view does.
// Returns the failure's text (a status text, or an error box message), or nullopt when
// the listing went through. Rows read before a failure stay in the window.
std::optional<std::string> ListArchives(CliWindow& window, Session& session,
                                        const std::vector<std::string>& paths);

// Selects every row whose Name equals one of names byte for byte, and no other row.
// Returns the names that no row has, in the order given.
std::vector<std::string> SelectRowsNamed(Window& window, const std::vector<std::string>& names);

// text in double quotes, escaped by EscapeForPeople.
std::string Quoted(std::string_view text);

}  // namespace quarvel::cli
