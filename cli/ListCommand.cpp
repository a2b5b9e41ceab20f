#include <memory>
#include <utility>

#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/RowOutput.h"

namespace quarvel::cli {

namespace {

std::unique_ptr<RowWriter> WriterFor(const ListArguments& args, const Console& console) {
  std::ostream& out = console.out;
  const int forms = args.tsv + args.json + args.names;
  if (forms > 1) throw UsageError("--tsv, --json and --names exclude each other");
  if (args.tsv) return std::make_unique<TsvWriter>(out, console.outIsTerminal);
  if (args.json) return std::make_unique<JsonWriter>(out);
  if (args.names) return std::make_unique<NamesWriter>(out, console.outIsTerminal);
  return std::make_unique<TableWriter>(out);
}

// With no ARCHIVE before "--", the words after it are the archives, so that a path may
// begin with "-"; otherwise they are NAMEs.
ListArguments WithArchivesAfterDashes(ListArguments args) {
  if (args.archives.empty()) std::swap(args.archives, args.chosen);
  return args;
}

}  // namespace

int RunList(const ListArguments& given, Console& console) {
  const ListArguments args = WithArchivesAfterDashes(given);
  if (args.archives.empty()) throw UsageError("missing ARCHIVE");
  const std::unique_ptr<RowWriter> writer = WriterFor(args, console);
  const Reporting reporting{"list", {}, {}};
  if (RefuseEmptyPaths(console, reporting, args.archives)) return 1;
  // Rows go to the writer as they are read, so listing an archive keeps none of them.
  NameChoice choice(args.chosen);
  const auto failure = ListArchives(args.archives, [&](const ListedEntry& e) {
    if (choice.Empty() || choice.Takes(e.entry.name)) writer->Add(e.entry, e.row);
  });
  // The rows read before a failure are written all the same, but a header without rows is
  // not. JSON output is always one whole array.
  if (!failure || writer->RowCount() > 0 || args.json) writer->Finish();
  console.out.flush();
  if (failure) {
    Tell(console, reporting, *failure);
    return 1;
  }
  const std::vector<std::string> missing = choice.Unmatched();
  for (const std::string& name : missing) Tell(console, reporting, NoEntryText(name));
  return missing.empty() ? 0 : 1;
}

}  // namespace quarvel::cli
