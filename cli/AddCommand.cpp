#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <string>

#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/ProgressLine.h"
#include "core/LocaleNames.h"
#include "core/Text.h"
#include "ops/Adding.h"
#include "ops/Folders.h"
#include "ops/Messages.h"
#include "ops/Replacing.h"

namespace quarvel::cli {

namespace {

// The slider position for a --level value.
int LevelFromText(const std::string& text) {
  // Words and digits name the same four positions: "fast" and "2" both give 2. The match is exact,
  // so "Fast" is refused.
  static const std::map<std::string, int> kLevels = {
      {"best", 0}, {"medium", 1}, {"fast", 2}, {"none", 3}, {"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}};
  const auto it = kLevels.find(text);
  if (it == kLevels.end()) throw UsageError("unknown level \"" + text + "\"");
  return it->second;
}

size_t JobsFromText(const std::string& text) {
  size_t used = 0;
  unsigned long jobs = 0;
  try {
    jobs = std::stoul(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // stoul stops at the first character that is no digit, so "8x" gives 8 with one character used
  // of two and is refused here. It also accepts a minus sign and wraps the value, hence the test
  // for '-'. Zero is refused because JobsOf uses it for the default.
  if (used == 0 || used != text.size() || text[0] == '-' || jobs == 0 || jobs > 1024) {
    throw UsageError("--jobs needs a number from 1 to 1024, not \"" + text + "\"");
  }
  return jobs;
}

// The number of threads; the default, 0, means one thread per core.
size_t JobsOf(const AddArguments& args) {
  return args.jobs.empty() ? 0 : JobsFromText(args.jobs);
}

// Tells one line per file added. The added entries are the last ones of the
// index, in the order of files.
void TellAdded(Console& console, const Reporting& reporting, const std::vector<std::string>& files,
               const std::vector<IndexEntry>& index) {
  const size_t first = index.size() - std::min(index.size(), files.size());
  for (size_t i = 0; i < files.size() && first + i < index.size(); ++i) {
    const std::string& name = index[first + i].name;
    const bool asGiven = name == Windows1252OrBytes(files[i]);
    Tell(console, reporting, files[i], asGiven ? "added" : "added as " + QuotedName(name));
  }
}

ReplaceResult AsReplaceResult(AddResult added) {
  // The 0 is the count of replaced entries, so a plain add never reports any.
  return ReplaceResult{added.badSignature, 0, added.added, std::move(added.index)};
}

// A plain add appends, so a name that the archive held before then stands twice
// (ASCII letter case ignored, as the game looks names up), and extraction takes
// the first. Warns once of each such name.
void WarnOfNamesHeld(Console& console, const Reporting& reporting, size_t added,
                     const std::vector<IndexEntry>& index) {
  const size_t before = index.size() - std::min(index.size(), added);
  std::set<std::string> held;
  for (size_t i = 0; i < before; ++i) held.insert(UpperAscii(index[i].name));
  std::set<std::string> told;
  for (size_t i = before; i < index.size(); ++i) {
    const std::string folded = UpperAscii(index[i].name);
    if (held.count(folded) == 0 || !told.insert(folded).second) continue;
    WarnOfEntry(console, reporting, index[i].name,
                "the archive already held an entry of this name; both are kept (give --replace to "
                "replace it)");
  }
}

// Two files of one name on the command line become two entries of that name, as a name the archive
// holds already does. Warns once of each file whose name an earlier file has.
void WarnOfSameNamesGiven(Console& console, const Reporting& reporting,
                          const std::vector<std::string>& files) {
  std::map<std::string, size_t> firstOfName;
  for (size_t i = 0; i < files.size(); ++i) {
    const auto [at, isNew] = firstOfName.emplace(UpperAscii(EntryNameOfFile(files[i])), i);
    if (isNew) continue;
    Warn(console, reporting, files[i],
         "has the same name as " + Quoted(files[at->second]) +
             "; both are added, and the game and extraction take the first");
  }
}

}  // namespace

int RunAdd(const AddArguments& args, Console& console) {
  const int level = LevelFromText(args.level);
  const size_t jobs = JobsOf(args);
  if (args.operands.size() < 2) {
    throw UsageError(args.operands.empty() ? "missing ARCHIVE" : "missing FILE");
  }
  const std::string& archive = args.operands[0];
  const std::vector<std::string> given(args.operands.begin() + 1, args.operands.end());
  const Reporting reporting{"add", archive,
                            [&archive](const std::string& missing) {
                              return missing == archive ? "create it with gzp new" : "";
                            },
                            args.quiet};
  const bool replace = args.replace;
  if (RefuseEmptyPaths(console, reporting, args.operands)) return 1;
  return RunReportingFailures(console, reporting, [&] {
    const std::vector<std::string> files = FilesOfFolders(given, args.recursive);
    if (files.empty()) {
      Warn(console, reporting, "", "the folders hold no files; nothing was added");
      return 0;
    }
    ProgressLine progress(console.err, console.errIsTerminal, "gzp add");
    const LevelFn levelFn = [level] { return level; };
    const FileDates dates = args.keepDates ? FileDates::FromFiles : FileDates::Zero;
    const ReplaceResult result =
        replace
            ? ReplaceFiles(archive, files, levelFn, SignalStop(), progress.Callback(), jobs, dates)
            : AsReplaceResult(AddFiles(archive, files, levelFn, SignalStop(), progress.Callback(),
                                       jobs, dates));
    progress.Finish();
    if (result.badSignature) {
      Tell(console, reporting, archive, status::kInvalidSignature);
      return 1;
    }
    if (!replace) {
      WarnOfSameNamesGiven(console, reporting, files);
      WarnOfNamesHeld(console, reporting, files.size(), result.index);
    }
    if (args.verbose) {
      if (result.replaced > 0) {
        Tell(console, reporting, archive,
             "replaced " + std::to_string(result.replaced) +
                 (result.replaced == 1 ? " entry" : " entries"));
      }
      TellAdded(console, reporting, files, result.index);
    }
    return 0;
  });
}

}  // namespace quarvel::cli
