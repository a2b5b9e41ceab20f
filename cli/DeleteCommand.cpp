
#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "ops/Deleting.h"
#include "ops/Messages.h"

namespace quarvel::cli {

namespace {

// The entries that one of the names takes, in index order. The user names
// entries by name, not by row.
std::vector<ChosenEntry> EntriesTaken(const std::vector<IndexEntry>& entries, NameChoice& names) {
  std::vector<ChosenEntry> chosen;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Each entry is tested by itself, so two entries that share a name are both chosen.
    if (names.Takes(entries[i].name)) chosen.push_back(ChosenOf(entries[i], i));
  }
  return chosen;
}

// Ends a delete that no name takes an entry of before anything is written.
struct NothingChosen {};

}  // namespace

int RunDelete(const DeleteArguments& args, Console& console) {
  if (args.operands.empty()) throw UsageError("missing ARCHIVE");
  const std::vector<std::string> names(args.operands.begin() + 1, args.operands.end());
  if (names.empty()) throw UsageError("missing NAME");
  const std::string& archive = args.operands[0];
  const Reporting reporting{"delete", archive, {}};
  if (RefuseEmptyPaths(console, reporting, {archive})) return 1;
  return RunReportingFailures(console, reporting, [&] {
    // The names are looked up in the index the delete reads under its lock, so that the
    // index is read once and no other program changes it between the look and the delete.
    NameChoice choice(names);
    std::vector<ChosenEntry> chosen;
    std::vector<std::string> missing;
    const auto choose = [&](const CurrentIndex& index) {
      chosen = EntriesTaken(index.Entries(), choice);
      missing = choice.Unmatched();
      for (const std::string& name : missing) Tell(console, reporting, archive, NoEntryText(name));
      if (chosen.empty()) throw NothingChosen{};  // the file stays as it is
      return chosen;
    };
    try {
      if (DeleteEntriesChosenBy(archive, choose, SignalStop()).badSignature) {
        Tell(console, reporting, archive, status::kInvalidSignature);
        return 1;
      }
    } catch (const NothingChosen&) {
      return 1;
    }
    if (args.verbose) {
      for (const ChosenEntry& e : chosen) TellOfEntry(console, reporting, e.name, "deleted");
    }
    return missing.empty() ? 0 : 1;
  });
}

}  // namespace quarvel::cli
