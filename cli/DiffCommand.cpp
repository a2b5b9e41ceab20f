/*
 * Compares two archives by name and content and writes the differences as lines or as JSON.
 * RunDiff reads each index into a NamesHeld, warns of names held more than once, and has
 * Differences sort the names into removed, changed and added. Contents are compared only for names
 * that both archives hold, in a single call. The result is complete before anything goes to
 * console.out, so a failure to read leaves the output empty.
 */
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/RowOutput.h"
#include "cli/ShownText.h"
#include "core/Text.h"
#include "ops/Comparing.h"
#include "ops/ListedRows.h"

namespace quarvel::cli {

namespace {

// An archive's entries by name as the game looks them up: for each name, ASCII letter case
// ignored, the first entry in index order, and how many entries hold it.
struct NamesHeld {
  std::vector<EntryToExtract> first;  // in index order
  // Maps the name in upper case to its position in first, which is also its position in count. The
  // two vectors must grow together.
  std::map<std::string, size_t> byName;
  std::vector<size_t> count;
};

// The changes, in the order told: names of A in its index order, then those only in B in its.
enum class Change { Removed, Added, Changed };

// The name is spelled as in A for a removed or changed entry and as in B for an added one. It
// stays in the archive's encoding until it is written.
struct Difference {
  Change change;
  std::string name;
};

// Expects held to be empty. When it returns a failure, held may be filled in part and must not be
// compared.
std::optional<ListFailure> ReadNames(const std::string& archive, NamesHeld& held) {
  return ListArchives({archive}, [&](const ListedEntry& e) {
    // emplace leaves an existing key alone, so the first entry of a name stays the one compared.
    // Entries A.TXT, b.txt, a.txt give first = {A.TXT, b.txt} and count = {2, 1}.
    const auto [at, isNew] = held.byName.emplace(UpperAscii(e.entry.name), held.first.size());
    if (isNew) {
      held.first.push_back({e.archive, ChosenOf(e.entry, e.position)});
      held.count.push_back(1);
    } else {
      ++held.count[at->second];
    }
  });
}

void WarnOfNamesHeldTwice(Console& console, const Reporting& reporting, const NamesHeld& held) {
  for (size_t i = 0; i < held.first.size(); ++i) {
    if (held.count[i] < 2) continue;
    Warn(console, reporting, held.first[i].archive,
         QuotedName(held.first[i].entry.name) + " is held by " + std::to_string(held.count[i]) +
             " entries; the first in index order is compared");
  }
}

// The differences, or the failure that kept them from being known.
struct DiffOutcome {
  std::vector<Difference> differences;
  std::optional<Told> failure;
};

// If A holds a, b, c and B holds c, a, d, the pairs are a and c. Should only c differ, the result
// is b removed, c changed, d added.
DiffOutcome Differences(const NamesHeld& a, const NamesHeld& b) {
  std::vector<EntryPair> pairs;
  for (const EntryToExtract& e : a.first) {
    const auto inB = b.byName.find(UpperAscii(e.entry.name));
    if (inB != b.byName.end()) pairs.push_back({e, b.first[inB->second]});
  }
  const ContentComparison compared = CompareContents(pairs, SignalStop());
  DiffOutcome outcome;
  if (!compared.failure.Ok()) {
    // The failure's entry number counts pairs, not entries of either archive.
    const EntryPair& pair = pairs[compared.failure.entry];
    const EntryToExtract& failed = compared.failureInB ? pair.b : pair.a;
    outcome.failure = Told{failed.archive, QuotedName(failed.entry.name) + ": " +
                                               WithFullStop(compared.failure.message)};
    return outcome;
  }
  // Counts through the pairs again. Both loops walk a.first with the same test, so p must advance
  // only for names that B holds too; the else keeps it still for a removed name.
  size_t p = 0;
  for (const EntryToExtract& e : a.first) {
    if (b.byName.count(UpperAscii(e.entry.name)) == 0) {
      outcome.differences.push_back({Change::Removed, e.entry.name});
    } else if (compared.differ[p++]) {
      outcome.differences.push_back({Change::Changed, e.entry.name});
    }
  }
  for (const EntryToExtract& e : b.first) {
    if (a.byName.count(UpperAscii(e.entry.name)) == 0) {
      outcome.differences.push_back({Change::Added, e.entry.name});
    }
  }
  return outcome;
}

const char* Sign(Change change) {
  switch (change) {
    case Change::Removed:
      return "-";
    case Change::Added:
      return "+";
    case Change::Changed:
      return "*";
  }
  return "?";
}

const char* JsonChange(Change change) {
  switch (change) {
    case Change::Removed:
      return "removed";
    case Change::Added:
      return "added";
    case Change::Changed:
      return "changed";
  }
  return "?";
}

void WriteLines(std::ostream& out, const std::vector<Difference>& differences) {
  for (const Difference& d : differences) out << Sign(d.change) << ' ' << ShownName(d.name) << '\n';
}

void WriteJson(std::ostream& out, const std::vector<Difference>& differences) {
  if (differences.empty()) {
    out << "[]\n";
    return;
  }
  // The separator goes before each object, so no comma follows the last one. The empty list is
  // handled above because the opening bracket is written only with the first object.
  for (size_t i = 0; i < differences.size(); ++i) {
    out << (i == 0 ? "[\n" : ",\n")
        << "  {\"name\": " << JsonString(Utf8FromWindows1252(differences[i].name))
        << ", \"change\": \"" << JsonChange(differences[i].change) << "\"}";
  }
  out << "\n]\n";
}

// The exit statuses, as diff(1) has them.
constexpr int kSame = 0;
constexpr int kDiffer = 1;
constexpr int kTrouble = 2;

}  // namespace

int RunDiff(const DiffArguments& args, Console& console) {
  if (args.archives.size() != 2) {
    throw UsageError(args.archives.size() < 2 ? "diff needs two archives"
                                              : "diff compares two archives, not more");
  }
  const Reporting reporting{"diff", {}, {}, args.quiet};
  if (RefuseEmptyPaths(console, reporting, args.archives)) return kTrouble;
  bool finished = false;
  const int status = RunReportingFailures(console, reporting, [&] {
    NamesHeld a, b;
    // Pointers are paired so that the loop fills a and b themselves and not copies. A is read
    // first, and a failure there ends the run before B is listed.
    for (auto [archive, held] : {std::pair{&args.archives[0], &a}, {&args.archives[1], &b}}) {
      if (const auto failure = ReadNames(*archive, *held)) {
        Tell(console, reporting, *failure);
        finished = true;
        return kTrouble;
      }
    }
    WarnOfNamesHeldTwice(console, reporting, a);
    WarnOfNamesHeldTwice(console, reporting, b);
    const DiffOutcome outcome = Differences(a, b);
    finished = true;
    if (outcome.failure) {
      Tell(console, reporting, *outcome.failure);
      return kTrouble;
    }
    if (args.json) {
      WriteJson(console.out, outcome.differences);
    } else {
      WriteLines(console.out, outcome.differences);
    }
    console.out.flush();
    return outcome.differences.empty() ? kSame : kDiffer;
  });
  // A failure thrown on the way is trouble too, not a difference.
  return finished || status != 1 ? status : kTrouble;
}

}  // namespace quarvel::cli
