#include "cli/CommandSupport.h"

#include <algorithm>
#include <new>

#include "cli/PathOrder.h"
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
std::optional<std::string> OutcomeText(ArchiveEntries::Outcome outcome, const std::string& path) {
  switch (outcome) {
    case ArchiveEntries::Outcome::Listed:
      return std::nullopt;
    case ArchiveEntries::Outcome::CannotOpen:
      return status::UnableToOpen(path);
    case ArchiveEntries::Outcome::BadSignature:
      return std::string(status::kInvalidSignature);
  }
  return std::nullopt;
}

std::optional<std::string> ListOne(const std::string& path,
                                   const std::function<void(const ListedEntry&)>& visit) {
  RowBuilder rows(path);
  size_t position = 0;
  const auto outcome = ReadEntries(path, {{}, [&](const IndexEntry& entry) {
                                            const Row row = rows.Build(entry);
                                            visit({path, position++, entry, row});
                                          }});
  return OutcomeText(outcome, path);
}

void VisitMerge(const MergedListing& merged, const std::function<void(const ListedEntry&)>& visit) {
  const std::vector<Row> rows = RowsOfMerge(merged);
  for (size_t i = 0; i < rows.size(); ++i) {
    const MergedEntry& e = merged.entries[i];
    visit({merged.archives[e.archive], e.position, e.entry, rows[i]});
  }
}

// Merged archives that cannot be opened throw; only a wrong signature ends quietly.
std::optional<std::string> ListMerged(std::vector<std::string> paths,
                                      const std::function<void(const ListedEntry&)>& visit) {
  std::stable_sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
    return ComparePathsInLocale(a, b) < 0;
  });
  MergedListing merged;
  try {
    MergeArchives(paths, merged);
  } catch (...) {
    VisitMerge(merged, visit);
    throw;
  }
  VisitMerge(merged, visit);
  if (merged.badSignature) return std::string(status::kInvalidSignature);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ListArchives(const std::vector<std::string>& paths,
                                        const std::function<void(const ListedEntry&)>& visit) {
  try {
    if (paths.size() == 1) return ListOne(paths[0], visit);
    return ListMerged(paths, visit);
  } catch (const std::exception& failure) {
    return FailureText(failure);
  }
}

std::vector<std::string> NamesNotAmong(const std::vector<std::string>& names,
                                       const std::set<std::string>& held) {
  std::set<std::string> told;
  std::vector<std::string> missing;
  for (const std::string& name : names) {
    if (held.count(name) == 0 && told.insert(name).second) missing.push_back(name);
  }
  return missing;
}

std::string Quoted(std::string_view text) {
  return '"' + EscapeForPeople(text) + '"';
}

}  // namespace quarvel::cli
