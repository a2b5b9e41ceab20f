#include <optional>

#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "ops/Deleting.h"
#include "ops/Listing.h"
#include "ops/Messages.h"

namespace quarvel::cli {

namespace {

// The entries that one of the names takes, in index order. The user names
// entries by name, not by row.
std::vector<ChosenEntry> EntriesTaken(const std::vector<IndexEntry>& entries, NameChoice& names) {
  std::vector<ChosenEntry> chosen;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (names.Takes(entries[i].name)) chosen.push_back(ChosenOf(entries[i], i));
  }
  return chosen;
}

// The entries of the archive, or nullopt when it cannot be listed (told on console.err).
std::optional<std::vector<IndexEntry>> EntriesOf(const std::string& archive, Console& console,
                                                 const Reporting& reporting) {
  ArchiveEntries listed = ListEntries(archive);
  switch (listed.outcome) {
    case ArchiveEntries::Outcome::Listed:
      return std::move(listed.entries);
    case ArchiveEntries::Outcome::CannotOpen:
      Tell(console, reporting, CannotOpen(archive));
      return std::nullopt;
    case ArchiveEntries::Outcome::BadSignature:
      Tell(console, reporting, archive, status::kInvalidSignature);
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

int RunDelete(const DeleteArguments& args, Console& console) {
  if (args.operands.empty()) throw UsageError("missing ARCHIVE");
  const std::vector<std::string> names(args.operands.begin() + 1, args.operands.end());
  if (names.empty()) throw UsageError("missing NAME");
  const std::string& archive = args.operands[0];
  const Reporting reporting{"delete", archive, {}};
  if (RefuseEmptyPaths(console, reporting, {archive})) return 1;
  return RunReportingFailures(console, reporting, [&] {
    const std::optional<std::vector<IndexEntry>> entries = EntriesOf(archive, console, reporting);
    if (!entries) return 1;
    NameChoice choice(names);
    const std::vector<ChosenEntry> chosen = EntriesTaken(*entries, choice);
    const std::vector<std::string> missing = choice.Unmatched();
    for (const std::string& name : missing) Tell(console, reporting, archive, NoEntryText(name));
    if (chosen.empty()) return 1;  // nothing to remove: the file stays as it is
    if (DeleteEntries(archive, chosen, SignalStop()).badSignature) {
      Tell(console, reporting, archive, status::kInvalidSignature);
      return 1;
    }
    if (args.verbose) {
      for (const ChosenEntry& e : chosen) TellOfEntry(console, reporting, e.name, "deleted");
    }
    return missing.empty() ? 0 : 1;
  });
}

}  // namespace quarvel::cli
