#include <set>

#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/ProgressLine.h"
#include "ops/Extracting.h"

namespace quarvel::cli {

namespace {

const char* ReasonText(PassedOver::Reason reason) {
  switch (reason) {
    case PassedOver::Reason::FileExists:
      return "a file of that name exists";
    case PassedOver::Reason::UnsafeName:
      return "the name leads outside the folder";
    case PassedOver::Reason::IsAnArchive:
      return "it is an archive being read";
    case PassedOver::Reason::NotAFile:
      return "it is not a regular file";
  }
  return "passed over";
}

void ReportPassedOver(Console& console, const ExtractReport& report) {
  for (const PassedOver& row : report.passedOver) {
    console.err << "gzp extract: passed over " << Quoted(row.name) << ": " << ReasonText(row.reason)
                << '\n';
  }
}

}  // namespace

int RunExtract(const Arguments& args, Console& console) {
  if (args.operands.empty()) throw UsageError("missing ARCHIVE");
  const std::string folder = args.Value("-C", ".");
  if (folder.empty()) throw UsageError("option -C needs a folder");
  const std::vector<std::string>& names = args.afterDashes;
  return RunReportingFailures(console, [&] {
    std::vector<EntryToExtract> chosen;
    const std::set<std::string> wanted(names.begin(), names.end());
    std::set<std::string> found;
    const auto failure = ListArchives(args.operands, [&](const ListedEntry& e) {
      if (!wanted.empty() && wanted.count(e.entry.name) == 0) return;
      chosen.push_back({e.archive, ChosenOf(e.entry, e.position)});
      found.insert(e.entry.name);
    });
    if (failure) {
      console.err << *failure << '\n';
      return 1;
    }
    const std::vector<std::string> missing = NamesNotAmong(names, found);
    for (const std::string& name : missing) {
      console.err << "gzp extract: no entry named " << Quoted(name) << '\n';
    }
    ExtractOptions options;
    options.folder = folder;
    options.overwrite = args.Has("--overwrite");
    ProgressLine progress(console.err, console.errIsTerminal, "gzp extract");
    ExtractReport report;
    try {
      ExtractEntries(chosen, options, report, progress.Callback());
    } catch (...) {
      // The rows passed over before the failure are told first, the failure after them.
      progress.Finish();
      ReportPassedOver(console, report);
      throw;
    }
    progress.Finish();
    ReportPassedOver(console, report);
    return missing.empty() ? 0 : 1;
  });
}

}  // namespace quarvel::cli
