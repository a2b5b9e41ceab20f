#include <optional>

#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/RowOutput.h"
#include "core/File.h"
#include "ops/StatusTexts.h"
#include "ops/Verifying.h"

namespace quarvel::cli {

namespace {

std::string Counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

void WriteProblem(std::ostream& out, const std::string& path, const VerifyProblem& p) {
  out << EscapeForPeople(path) << ": ";
  if (p.entry != VerifyProblem::kWholeArchive) {
    out << "entry " << p.entry << ' ' << Quoted(p.name) << ": ";
  }
  out << p.text << '\n';
}

// Checks one archive; returns its exit status.
int VerifyOne(const std::string& path, Console& console) {
  const Reporting reporting{"verify", path, {}};
  std::optional<File> file;
  try {
    file.emplace(File::Open(path, OpenMode::ReadOnly));
  } catch (const std::exception&) {
    Tell(console, reporting, path, UnableToOpenText(path));
    return 1;
  }
  return RunReportingFailures(console, reporting, [&] {
    file->Lock(LockKind::Shared);
    // Written as found: a damaged index can bring about more problems than memory holds.
    const VerifyCounts counts = VerifyArchive(
        *file, [&](const VerifyProblem& problem) { WriteProblem(console.out, path, problem); });
    console.out << EscapeForPeople(path) << ": " << Counted(counts.entries, "entry", "entries")
                << ", " << Counted(counts.problems, "problem", "problems") << '\n';
    return counts.problems == 0 ? 0 : 1;
  });
}

}  // namespace

int RunVerify(const Arguments& args, Console& console) {
  if (args.operands.empty()) throw UsageError("missing ARCHIVE");
  int status = 0;
  for (const std::string& path : args.operands) {
    status = std::max(status, VerifyOne(path, console));
    console.out.flush();
  }
  return status;
}

}  // namespace quarvel::cli
