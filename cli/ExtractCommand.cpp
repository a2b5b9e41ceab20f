#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/ProgressLine.h"
#include "core/Error.h"
#include "ops/Extracting.h"
#include "ops/Streaming.h"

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
    case PassedOver::Reason::NoLocaleForm:
      return "the name has no form in the locale's character set";
  }
  return "passed over";
}

void ReportPassedOver(Console& console, const Reporting& reporting, const ExtractReport& report) {
  for (const PassedOver& row : report.passedOver) {
    WarnOfEntry(console, reporting, row.name,
                std::string("passed over: ") + ReasonText(row.reason));
  }
}

// Tells one line per file written, that is, per entry that the run reached and did not pass over.
void TellWritten(Console& console, const Reporting& reporting,
                 const std::vector<EntryToExtract>& chosen, const ExtractReport& report) {
  std::set<size_t> passed;
  for (const PassedOver& p : report.passedOver) passed.insert(p.row);
  size_t told = 0;
  for (size_t i = 0; i < chosen.size() && told < report.written; ++i) {
    if (passed.count(i) != 0) continue;
    TellOfEntry(console, reporting, chosen[i].entry.name, "extracted");
    ++told;
  }
}

// Makes the folder to extract into, with its parents when they are missing, as unzip -d does.
// Returns false, after telling why on console.err, when it cannot.
bool MakeFolder(const std::string& folder, Console& console, const Reporting& reporting) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!ec) return true;
  Tell(console, reporting,
       Explained(IoError(IoMessageForErrno(ec.value()), ec.value(), folder), folder));
  return false;
}

// Writes the bytes of each chosen entry to standard output for -O, in the listing's order, as
// they are read and decoded: each archive is read under one lock and one reading of its index,
// and memory does not grow with an entry's size. Nothing is written to disk. The first entry
// that cannot be read ends the run.
int WriteToStandardOutput(const std::vector<EntryToExtract>& chosen, bool verbose, Console& console,
                          const Reporting& reporting) {
  EntrySink sink;
  sink.bytes = [&](const uint8_t* bytes, size_t size) {
    console.out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  };
  sink.ended = [&](size_t k) {
    if (verbose) TellOfEntry(console, reporting, chosen[k].entry.name, "extracted");
  };
  const StreamFailure failure = StreamEntries(chosen, sink, SignalStop());
  if (!failure.Ok()) {
    Tell(console, reporting, chosen[failure.entry].archive, WithFullStop(failure.message));
    return 1;
  }
  console.out.flush();
  return 0;
}

// Names of entries given without "--" are taken for archives and reported
// missing, so the hint says where they belong.
Reporting ExtractReporting(const std::vector<std::string>& archives, bool quiet) {
  return {"extract", archives.size() == 1 ? archives[0] : std::string(),
          [archives](const std::string& missing) {
            const bool later =
                std::find(archives.begin() + 1, archives.end(), missing) != archives.end();
            return later ? "names of entries go after --" : "";
          },
          quiet};
}

// Writes the chosen entries into folder, made when missing, and tells what the run did.
// Returns 0, or 1 when the folder cannot be made.
int ExtractInto(const std::vector<EntryToExtract>& chosen, const std::string& folder,
                const ExtractArguments& args, Console& console, const Reporting& reporting) {
  if (!MakeFolder(folder, console, reporting)) return 1;
  ExtractOptions options;
  options.folder = folder;
  options.overwrite = args.overwrite;
  options.keepDates = args.keepDates;
  ProgressLine progress(console.err, console.errIsTerminal, "gzp extract");
  ExtractReport report;
  try {
    ExtractEntries(chosen, options, report, SignalStop(), progress.Callback());
  } catch (...) {
    // The rows passed over before the failure are told first, the failure after them.
    progress.Finish();
    if (args.verbose) TellWritten(console, reporting, chosen, report);
    ReportPassedOver(console, reporting, report);
    throw;
  }
  progress.Finish();
  if (args.verbose) TellWritten(console, reporting, chosen, report);
  ReportPassedOver(console, reporting, report);
  return 0;
}

// The folder that --each gives the archive inside DIR: its file name without its ending.
std::string EachFolder(const std::string& folder, const std::string& archive) {
  return (std::filesystem::path(folder) / std::filesystem::path(archive).stem()).string();
}

// Tells of each archive whose folder an earlier one takes, or whose name leaves no folder of its
// own inside DIR ("...gzp" would give ".."); true when there is one.
bool RefuseSameFolders(const std::vector<std::string>& archives, const std::string& folder,
                       Console& console, const Reporting& reporting) {
  std::map<std::string, std::string> firstOfFolder;
  bool refused = false;
  for (const std::string& archive : archives) {
    const std::string stem = std::filesystem::path(archive).stem().string();
    if (stem.empty() || stem == "." || stem == "..") {
      Tell(console, reporting, archive,
           "its name without its ending names no folder of its own; rename it (nothing was "
           "written)");
      refused = true;
      continue;
    }
    const auto [at, isNew] = firstOfFolder.emplace(EachFolder(folder, archive), archive);
    if (isNew) continue;
    Tell(console, reporting, archive,
         "goes into the folder " + Quoted(at->first) + " as " + Quoted(at->second) +
             " does; give archives of other names (nothing was written)");
    refused = true;
  }
  return refused;
}

// --each: every archive listed on its own, as Open lists it, and its chosen entries written into
// DIR/NAME. All are listed, and their folders checked, before anything is written.
int ExtractEach(const ExtractArguments& args, const std::string& folder, Console& console,
                const Reporting& reporting) {
  if (RefuseSameFolders(args.archives, folder, console, reporting)) return 1;
  NameChoice choice(args.names);
  std::vector<std::vector<EntryToExtract>> chosen(args.archives.size());
  for (size_t a = 0; a < args.archives.size(); ++a) {
    const auto failure = ListArchives({args.archives[a]}, [&](const ListedEntry& e) {
      if (!choice.Empty() && !choice.Takes(e.entry.name)) return;
      chosen[a].push_back({e.archive, ChosenOf(e.entry, e.position)});
    });
    if (failure) {
      Tell(console, reporting, *failure);
      return 1;
    }
  }
  const std::vector<std::string> missing = choice.Unmatched();
  for (const std::string& name : missing) Tell(console, reporting, NoEntryText(name));
  for (size_t a = 0; a < args.archives.size(); ++a) {
    const std::string into = EachFolder(folder, args.archives[a]);
    if (ExtractInto(chosen[a], into, args, console, reporting) != 0) return 1;
  }
  return missing.empty() ? 0 : 1;
}

}  // namespace

int RunExtract(const ExtractArguments& args, Console& console) {
  if (args.archives.empty()) throw UsageError("missing ARCHIVE");
  const std::string folder = args.folder.value_or(".");
  if (folder.empty()) throw UsageError("option -C needs a folder");
  const bool toStdout = args.toStdout;
  if (toStdout && (args.folder || args.overwrite)) {
    throw UsageError("-O writes to standard output; -C and --overwrite do not go with it");
  }
  if (toStdout && (args.each || args.keepDates)) {
    throw UsageError(std::string("-O writes to standard output; ") +
                     (args.each ? "--each" : "--keep-dates") + " does not go with it");
  }
  const std::vector<std::string>& names = args.names;
  const Reporting reporting = ExtractReporting(args.archives, args.quiet);
  if (RefuseEmptyPaths(console, reporting, args.archives)) return 1;
  return RunReportingFailures(console, reporting, [&] {
    if (args.each) return ExtractEach(args, folder, console, reporting);
    std::vector<EntryToExtract> chosen;
    NameChoice choice(names);
    const auto failure = ListArchives(args.archives, [&](const ListedEntry& e) {
      if (!choice.Empty() && !choice.Takes(e.entry.name)) return;
      chosen.push_back({e.archive, ChosenOf(e.entry, e.position)});
    });
    if (failure) {
      Tell(console, reporting, *failure);
      return 1;
    }
    const std::vector<std::string> missing = choice.Unmatched();
    for (const std::string& name : missing) Tell(console, reporting, NoEntryText(name));
    if (toStdout) {
      const int status = WriteToStandardOutput(chosen, args.verbose, console, reporting);
      return status != 0 || !missing.empty() ? 1 : 0;
    }
    if (ExtractInto(chosen, folder, args, console, reporting) != 0) return 1;
    return missing.empty() ? 0 : 1;
  });
}

}  // namespace quarvel::cli
