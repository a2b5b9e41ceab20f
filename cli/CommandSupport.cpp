/*
 * Turns failures into one-line messages on console.err, and reads archives for the commands that
 * list or pick entries. An exception that escapes a command's body is caught by
 * RunReportingFailures, reworded by Explained into a subject and a text, and written by Tell,
 * which decides whether the subject still needs to be put in front. Listing takes another path:
 * ListArchives hands entries to a callback and returns a failure as a value, so the caller chooses
 * when to tell it. NameChoice keeps state between calls: Takes records which NAMEs matched, and
 * Unmatched reads that record, so it is asked after the entries have gone through Takes.
 */
#include "cli/CommandSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <set>

#include "cli/PathOrder.h"
#include "cli/ShownText.h"
#include "core/Error.h"
#include "core/File.h"
#include "core/LocaleNames.h"
#include "core/NamePattern.h"
#include "core/Text.h"
#include "ops/Interrupt.h"
#include "ops/Listing.h"
#include "ops/Messages.h"
#include "ops/MultiSource.h"
#include "ops/Replacing.h"

namespace quarvel::cli {

std::string FailureText(const std::exception& failure) {
  // what() of a bad_alloc is text chosen by the standard library, so the program's own message
  // stands in for it.
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) {
    return WithFullStop(msg::kOutOfMemory);
  }
  return WithFullStop(failure.what());
}

namespace {

// True when text begins with subject followed by a space or colon, or holds it in double quotes
// anywhere. For subject "a.gzp", "a.gzp is locked" names it but "a.gzp2 is locked" does not. The
// strict size comparison keeps text[subject.size()] within the text.
bool NamesSubject(std::string_view text, std::string_view subject) {
  const bool leads = text.size() > subject.size() && text.substr(0, subject.size()) == subject;
  if (leads && (text[subject.size()] == ' ' || text[subject.size()] == ':')) return true;
  const std::string quoted = '"' + std::string(subject) + '"';
  return text.find(quoted) != std::string_view::npos;
}

bool IsFolder(const std::filesystem::path& path) {
  // The error_code overload does not throw on a path that cannot be examined; such a path counts
  // as no folder.
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

// The folder that would hold path: "." for a bare file name.
std::filesystem::path FolderOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

bool Exists(const std::string& path) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a symbolic link whose target is gone still counts
  // as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// True when the file is missing but its folder exists.
bool OnlyTheFileIsMissing(const std::string& path) {
  return !Exists(path) && IsFolder(FolderOf(path));
}

// What a file that Open refuses as not regular is, by the kind of file it is.
std::string NotRegularText(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a FIFO is described as a FIFO. When stat fails, the
  // general text below is used.
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISFIFO(st.st_mode)) return "is a FIFO (named pipe), not a regular file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "is a device, not a regular file";
    if (S_ISSOCK(st.st_mode)) return "is a socket, not a regular file";
  }
  return "is not a regular file";
}

// Picks the wording by errno value. Cases that break out of the switch, such as ENOENT in a folder
// that does exist, keep the failure's own message.
Told ExplainedIoError(const IoError& failure, const std::string& fallback) {
  const std::string path = failure.Path().empty() ? fallback : failure.Path();
  switch (failure.Code()) {
    case EISDIR:
      return {path, "is a folder"};
    case ENOTDIR:
      // For "a.txt/b" where a.txt is a plain file, the path itself does not exist, so the answer
      // is "no such folder". If the path exists, it is the thing that was wrongly used as a
      // folder.
      return {path, Exists(path) ? "is not a folder" : "no such folder"};
    case ENOENT:
      if (!path.empty() && !IsFolder(FolderOf(path))) return {path, "no such folder"};
      break;
    case 0:
      // Without an errno value, only the exact message identifies this case, so a change to that
      // wording where it is thrown has to be made here too.
      if (failure.what() == path + " is not a regular file") return {path, NotRegularText(path)};
      break;
    default:
      break;
  }
  return {path, FailureText(failure)};
}

// Texts of the operations that begin with the path they concern, and what gzp says after it.
struct PathFirstText {
  std::string_view tail;
  std::string_view told;
};
// Each tail starts with its space, so cutting it off leaves the bare path: "a.gzp is in use by
// another program" has 34 characters, the tail 29, and the first 5 give "a.gzp".
constexpr PathFirstText kPathFirstTexts[] = {
    {" is in use by another program", "in use by another program; try again when it has finished"},
    {" changed while it was being added",
     "changed while it was being added; add it again once nothing writes to it"},
};

}  // namespace

Told Explained(const std::exception& failure, const std::string& subject) {
  if (const auto* io = dynamic_cast<const IoError*>(&failure))
    return ExplainedIoError(*io, subject);
  if (const auto* same = dynamic_cast<const SameNameFiles*>(&failure)) {
    return {same->Second(),
            "has the same name as " + Quoted(same->First()) +
                ", and --replace cannot tell which of the two is to stay; give one of them "
                "(nothing was changed)"};
  }
  // This view borrows from failure, so the parts that are returned are copied into strings.
  const std::string_view text = failure.what();
  if (dynamic_cast<const Error*>(&failure) != nullptr) {
    for (const PathFirstText& known : kPathFirstTexts) {
      if (text.size() > known.tail.size() && text.ends_with(known.tail)) {
        return {std::string(text.substr(0, text.size() - known.tail.size())),
                std::string(known.told)};
      }
    }
  }
  return {subject, FailureText(failure)};
}

void Tell(Console& console, const Reporting& reporting, std::string_view subject,
          std::string_view text) {
  console.err << "gzp: " << reporting.command << ": ";
  if (!subject.empty() && !NamesSubject(text, subject)) console.err << ShownPath(subject) << ": ";
  console.err << ShownMessage(text);
  const std::string path(subject);
  // The empty path must be ruled out first: FolderOf would turn it into ".", and it would pass for
  // a file missing from the current folder.
  if (!path.empty() && reporting.hintForMissing && OnlyTheFileIsMissing(path)) {
    const std::string hint = reporting.hintForMissing(path);
    if (!hint.empty()) console.err << " (" << hint << ')';
  }
  console.err << '\n';
}

void Tell(Console& console, const Reporting& reporting, std::string_view text) {
  Tell(console, reporting, {}, text);
}

void Tell(Console& console, const Reporting& reporting, const Told& told) {
  Tell(console, reporting, told.subject, told.text);
}

// The name is written without the checks Tell makes, since an entry name is not a path on disk:
// there is no search for it in text and no hint.
void TellOfEntry(Console& console, const Reporting& reporting, std::string_view name,
                 std::string_view text) {
  console.err << "gzp: " << reporting.command << ": " << ShownName(name) << ": "
              << ShownMessage(text) << '\n';
}

void Warn(Console& console, const Reporting& reporting, std::string_view subject,
          std::string_view text) {
  if (!reporting.quiet) Tell(console, reporting, subject, text);
}

void WarnOfEntry(Console& console, const Reporting& reporting, std::string_view name,
                 std::string_view text) {
  if (!reporting.quiet) TellOfEntry(console, reporting, name, text);
}

bool RefuseEmptyPaths(Console& console, const Reporting& reporting,
                      const std::vector<std::string>& paths) {
  const bool anyEmpty = std::find(paths.begin(), paths.end(), "") != paths.end();
  // Written directly, because Tell leaves out an empty subject. One line is written however many
  // paths are empty, and reporting.quiet does not suppress it.
  if (anyEmpty) console.err << "gzp: " << reporting.command << ": \"\": empty file name\n";
  return anyEmpty;
}

int RunReportingFailures(Console& console, const Reporting& reporting,
                         const std::function<int()>& body) {
  try {
    return body();
  } catch (const Interrupted& stopped) {
    Tell(console, reporting, FailureText(stopped));
    return stopped.ExitStatus();
  } catch (const std::exception& failure) {
    Tell(console, reporting, Explained(failure, reporting.subject));
    return 1;
  }
}

Told CannotOpen(const std::string& path) {
  try {
    // The listing outcome carries no cause, so the file is opened again just to obtain the
    // exception that explains it. If this second attempt succeeds, the plain text below is
    // returned.
    File::Open(path, OpenMode::ReadOnly).Close();
  } catch (const std::exception& failure) {
    return Explained(failure, path);
  }
  return {path, "cannot be opened"};
}

namespace {

// What a listing that did not go through tells the user; nullopt when it went through.
std::optional<ListFailure> OutcomeFailure(ArchiveEntries::Outcome outcome,
                                          const std::string& path) {
  switch (outcome) {
    case ArchiveEntries::Outcome::Listed:
      return std::nullopt;
    case ArchiveEntries::Outcome::CannotOpen:
      return CannotOpen(path);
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
                                            const Row row = rows.Build(entry, position);
                                            // The row is built before position advances, so row
                                            // and entry share one number. ListedEntry holds
                                            // references, here to a row that ends with this call,
                                            // so a visitor must copy what it wants to keep.
                                            visit({path, position++, entry, row});
                                          }});
  return OutcomeFailure(outcome, path);
}

void VisitMerge(const MergedListing& merged, const std::function<void(const ListedEntry&)>& visit) {
  const std::vector<Row> rows = RowsOfMerge(merged);
  // rows runs parallel to merged.entries: row i describes entry i, while e.archive is an index
  // into merged.archives.
  for (size_t i = 0; i < rows.size(); ++i) {
    const MergedEntry& e = merged.entries[i];
    visit({merged.archives[e.archive], e.position, e.entry, rows[i]});
  }
}

// An archive of the merge that cannot be opened throws. Only a wrong signature
// ends the merge without an exception.
std::optional<ListFailure> ListMerged(std::vector<std::string> paths,
                                      const std::function<void(const ListedEntry&)>& visit) {
  // Sorts the function's own copy of the paths; the stable sort leaves paths that compare equal in
  // the order given.
  std::stable_sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
    return ComparePathsInLocale(a, b) < 0;
  });
  MergedListing merged;
  try {
    MergeArchives(paths, merged);
  } catch (...) {
    // Whatever was merged before the failure is still shown, then the exception goes on to
    // ListArchives, which turns it into the returned failure.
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
  } catch (const std::exception& failure) {
    // With several paths there is no telling which one failed unless the exception names it, so
    // the subject falls back to empty.
    return Explained(failure, paths.size() == 1 ? paths[0] : std::string());
  }
}

// matched_ takes its size from names_, which is declared first and so already filled; the
// parameter has been moved from by then. The vectors share one index per NAME.
NameChoice::NameChoice(std::vector<std::string> names)
    : names_(std::move(names)), matched_(names_.size(), false) {
  for (const std::string& name : names_) {
    // Entry names are Windows-1252; a NAME is typed in the locale's character set.
    entryNames_.push_back(Windows1252OrBytes(name));
    patterns_.push_back(IsPattern(name) ? std::optional<NamePattern>(entryNames_.back())
                                        : std::nullopt);
  }
}

// The loop does not stop at the first match, since each NAME that fits must be marked. With NAMEs
// "a.txt" and "*.txt", the entry "a.txt" marks the two of them; an early return would leave
// "*.txt" reported as unmatched.
bool NameChoice::Takes(const std::string& entryName) {
  bool taken = false;
  for (size_t i = 0; i < names_.size(); ++i) {
    const bool match =
        patterns_[i] ? patterns_[i]->Matches(entryName) : entryNames_[i] == entryName;
    if (match) matched_[i] = true;
    taken = taken || match;
  }
  return taken;
}

std::vector<std::string> NameChoice::Unmatched() const {
  std::set<std::string> told;
  std::vector<std::string> missing;
  for (size_t i = 0; i < names_.size(); ++i) {
    // The set drops repeats while the vector keeps the given order: "x", "y", "x" with no matches
    // gives "x", "y".
    if (!matched_[i] && told.insert(names_[i]).second) missing.push_back(names_[i]);
  }
  return missing;
}

std::string NoEntryText(const std::string& name) {
  return (IsPattern(name) ? "no entry matches " : "no entry named ") + Quoted(name);
}

std::string Quoted(std::string_view text) {
  return '"' + ShownPath(text) + '"';
}

std::string QuotedName(std::string_view name) {
  return '"' + ShownName(name) + '"';
}

}  // namespace quarvel::cli
