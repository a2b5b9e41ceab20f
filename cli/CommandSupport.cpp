#include "cli/CommandSupport.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <set>

#include "cli/PathOrder.h"
#include "cli/RowOutput.h"
#include "core/Error.h"
#include "core/File.h"
#include "core/Text.h"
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

namespace {

bool NamesSubject(std::string_view text, std::string_view subject) {
  const bool leads = text.size() > subject.size() && text.substr(0, subject.size()) == subject;
  if (leads && (text[subject.size()] == ' ' || text[subject.size()] == ':')) return true;
  const std::string quoted = '"' + std::string(subject) + '"';
  return text.find(quoted) != std::string_view::npos;
}

// True when the file is missing but its folder exists.
bool OnlyTheFileIsMissing(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(path, ec))) return false;
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() || fs::is_directory(parent, ec);
}

}  // namespace

void Tell(Console& console, const Reporting& reporting, std::string_view subject,
          std::string_view text) {
  console.err << "gzp: " << reporting.command << ": ";
  if (!subject.empty() && !NamesSubject(text, subject)) {
    console.err << EscapeForPeople(subject) << ": ";
  }
  console.err << text;
  const std::string path(subject);
  if (!path.empty() && reporting.hintForMissing && OnlyTheFileIsMissing(path)) {
    const std::string hint = reporting.hintForMissing(path);
    if (!hint.empty()) console.err << " (" << hint << ')';
  }
  console.err << '\n';
}

void Tell(Console& console, const Reporting& reporting, std::string_view text) {
  Tell(console, reporting, {}, text);
}

int RunReportingFailures(Console& console, const Reporting& reporting,
                         const std::function<int()>& body) {
  try {
    return body();
  } catch (const Interrupted& stopped) {
    Tell(console, reporting, FailureText(stopped));
    return stopped.ExitStatus();
  } catch (const IoError& failure) {
    Tell(console, reporting, failure.Path().empty() ? reporting.subject : failure.Path(),
         FailureText(failure));
    return 1;
  } catch (const std::exception& failure) {
    Tell(console, reporting, reporting.subject, FailureText(failure));
    return 1;
  }
}

std::string UnableToOpenText(const std::string& path) {
  try {
    File::Open(path, OpenMode::ReadOnly).Close();
  } catch (const std::exception& failure) {
    return status::UnableToOpen(path) + ": " + FailureText(failure);
  }
  return status::UnableToOpen(path);
}

namespace {

// What a listing that did not go through tells the user; nullopt when it went through.
std::optional<ListFailure> OutcomeFailure(ArchiveEntries::Outcome outcome,
                                          const std::string& path) {
  switch (outcome) {
    case ArchiveEntries::Outcome::Listed:
      return std::nullopt;
    case ArchiveEntries::Outcome::CannotOpen:
      return ListFailure{path, UnableToOpenText(path)};
    case ArchiveEntries::Outcome::BadSignature:
      return ListFailure{path, std::string(status::kInvalidSignature)};
  }
  return std::nullopt;
}

std::optional<ListFailure> ListOne(const std::string& path,
                                   const std::function<void(const ListedEntry&)>& visit) {
  RowBuilder rows(path);
  size_t position = 0;
  const auto outcome = ReadEntries(path, {{}, [&](const IndexEntry& entry) {
                                            const Row row = rows.Build(entry);
                                            visit({path, position++, entry, row});
                                          }});
  return OutcomeFailure(outcome, path);
}

void VisitMerge(const MergedListing& merged, const std::function<void(const ListedEntry&)>& visit) {
  const std::vector<Row> rows = RowsOfMerge(merged);
  for (size_t i = 0; i < rows.size(); ++i) {
    const MergedEntry& e = merged.entries[i];
    visit({merged.archives[e.archive], e.position, e.entry, rows[i]});
  }
}

// An archive of the merge that cannot be opened throws. Only a wrong signature
// ends the merge without an exception.
std::optional<ListFailure> ListMerged(std::vector<std::string> paths,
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
  if (merged.badSignature) return ListFailure{{}, std::string(status::kInvalidSignature)};
  return std::nullopt;
}

}  // namespace

std::optional<ListFailure> ListArchives(const std::vector<std::string>& paths,
                                        const std::function<void(const ListedEntry&)>& visit) {
  try {
    if (paths.size() == 1) return ListOne(paths[0], visit);
    return ListMerged(paths, visit);
  } catch (const IoError& failure) {
    const std::string archive =
        failure.Path().empty() && paths.size() == 1 ? paths[0] : failure.Path();
    return ListFailure{archive, FailureText(failure)};
  } catch (const std::exception& failure) {
    return ListFailure{paths.size() == 1 ? paths[0] : std::string(), FailureText(failure)};
  }
}

bool IsPattern(std::string_view name) {
  return name.find_first_of("*?[") != std::string_view::npos;
}

NameChoice::NameChoice(std::vector<std::string> names)
    : names_(std::move(names)), matched_(names_.size(), false) {
  for (const std::string& name : names_) {
    foldedPatterns_.push_back(IsPattern(name) ? UpperAscii(name) : std::string());
  }
}

bool NameChoice::Takes(const std::string& entryName) {
  bool taken = false;
  std::optional<std::string> folded;
  for (size_t i = 0; i < names_.size(); ++i) {
    bool match = false;
    if (foldedPatterns_[i].empty()) {
      match = names_[i] == entryName;
    } else {
      // The name is folded here rather than by fnmatch, whose case folding follows the
      // locale; the game folds ASCII letters only.
      if (!folded) folded = UpperAscii(entryName);
      match = fnmatch(foldedPatterns_[i].c_str(), folded->c_str(), FNM_NOESCAPE) == 0;
    }
    if (match) matched_[i] = true;
    taken = taken || match;
  }
  return taken;
}

std::vector<std::string> NameChoice::Unmatched() const {
  std::set<std::string> told;
  std::vector<std::string> missing;
  for (size_t i = 0; i < names_.size(); ++i) {
    if (!matched_[i] && told.insert(names_[i]).second) missing.push_back(names_[i]);
  }
  return missing;
}

std::string NoEntryText(const std::string& name) {
  return (IsPattern(name) ? "no entry matches " : "no entry named ") + Quoted(name);
}

std::string Quoted(std::string_view text) {
  return '"' + EscapeForPeople(text) + '"';
}

}  // namespace quarvel::cli
