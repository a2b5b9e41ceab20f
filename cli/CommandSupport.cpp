#include "cli/CommandSupport.h"

#include <new>
#include <set>

#include "cli/RowOutput.h"
#include "core/Error.h"
#include "ops/Interrupt.h"
#include "ops/Listing.h"
#include "ops/MultiSource.h"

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

bool IsOpenedStatus(const std::string& status, const std::string& path) {
  return status == status::Opened(path, false) || status == status::Opened(path, true);
}

namespace {

std::optional<std::string> ListOne(CliWindow& window, Session& session, const std::string& path) {
  GZPOpenMain(window, session, path);
  if (IsOpenedStatus(window.StatusText(), path)) return std::nullopt;
  return window.StatusText();
}

std::optional<std::string> ListMerged(CliWindow& window, Session& session,
                                      const std::vector<std::string>& paths) {
  GZPMultiSourceExecute(window, session, paths);
  if (window.StatusText() == kInvalidSignature) return window.StatusText();
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ListArchives(CliWindow& window, Session& session,
                                        const std::vector<std::string>& paths) {
  try {
    return paths.size() == 1 ? ListOne(window, session, paths[0])
                             : ListMerged(window, session, paths);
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
