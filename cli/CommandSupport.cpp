#include "cli/CommandSupport.h"

#include <new>
#include <set>

#include "cli/RowOutput.h"
#include "core/Error.h"
#include "ops/Interrupt.h"
#include "ops/Listing.h"
#include "ops/MultiSource.h"
#include "ops/StatusTexts.h"

namespace quarvel::cli {

std::string FailureText(const std::exception& failure) {
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) {
    return WithFullStop(msg::kOutOfMemory);
  }
  return WithFullStop(failure.what());
}

int RunReportingFailures(Console& console, const std::function<int()>& body) {
  try {
    return body();
  } catch (const Interrupted& stopped) {
    console.err << FailureText(stopped) << '\n';
    return stopped.ExitStatus();
  } catch (const std::exception& failure) {
    console.err << FailureText(failure) << '\n';
    return 1;
  }
}

namespace {

// What a listing that did not go through tells the user; nullopt when it went through.
std::optional<std::string> OutcomeText(ListOutcome outcome, const std::string& path) {
  switch (outcome) {
    case ListOutcome::Listed:
    case ListOutcome::Cancelled:
      return std::nullopt;
    case ListOutcome::CannotOpen:
      return status::UnableToOpen(path);
    case ListOutcome::BadSignature:
      return std::string(status::kInvalidSignature);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ListArchives(CliWindow& window, Session& session,
                                        const std::vector<std::string>& paths) {
  try {
    if (paths.size() == 1) return OutcomeText(GZPOpenMain(window, session, paths[0]), paths[0]);
    // Merged archives that cannot be opened throw; only a wrong signature ends quietly.
    return OutcomeText(GZPMultiSourceExecute(window, session, paths), {});
  } catch (const std::exception& failure) {
    return FailureText(failure);
  }
}

std::vector<std::string> SelectRowsNamed(Window& window, const std::vector<std::string>& names) {
  const std::set<std::string> wanted(names.begin(), names.end());
  std::set<std::string> found;
  window.SetAllSelected(false);
  for (size_t i = 0; i < window.RowCount(); ++i) {
    const std::string name(window.RowAt(i).Name());
    if (wanted.count(name) == 0) continue;
    window.SetSelected(i, true);
    found.insert(name);
  }
  std::vector<std::string> missing;
  std::set<std::string> reported;
  for (const std::string& name : names) {
    if (found.count(name) == 0 && reported.insert(name).second) missing.push_back(name);
  }
  return missing;
}

std::string Quoted(std::string_view text) {
  return '"' + EscapeForPeople(text) + '"';
}

}  // namespace quarvel::cli
