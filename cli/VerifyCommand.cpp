#include <map>
#include <optional>
#include <vector>

#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/ShownText.h"
#include "core/File.h"
#include "core/Text.h"
#include "ops/Listing.h"
#include "ops/Messages.h"
#include "ops/Verifying.h"

namespace quarvel::cli {

namespace {

std::string Counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

void WriteProblem(std::ostream& out, const std::string& path, const VerifyProblem& p) {
  out << ShownPath(path) << ": ";
  if (p.entry != VerifyProblem::kWholeArchive) {
    out << "entry " << p.entry << ' ' << QuotedName(p.name) << ": ";
  }
  out << ShownMessage(p.text) << '\n';
}

// Positions as "0 and 3" or "0, 3 and 5".
std::string Positions(const std::vector<size_t>& positions) {
  std::string text;
  for (size_t i = 0; i < positions.size(); ++i) {
    if (i > 0) text += i + 1 == positions.size() ? " and " : ", ";
    text += std::to_string(positions[i]);
  }
  return text;
}

// Writes a warning line for each name that more than one entry holds, ignoring ASCII letter case
// as the game does when it looks names up. The game and extraction take the first of them. This is
// not a problem, because the archive is whole. An index that cannot be read is skipped here, since
// it has been reported as a problem already.
void WarnOfDuplicateNames(std::ostream& out, const std::string& path, File& file) {
  std::vector<IndexEntry> entries;
  try {
    entries = ReadWholeIndex(file);
  } catch (const std::exception&) {
    return;
  }
  std::map<std::string, std::vector<size_t>> byName;
  std::vector<std::string> order;
  for (size_t i = 0; i < entries.size(); ++i) {
    auto& positions = byName[UpperAscii(entries[i].name)];
    if (positions.empty()) order.push_back(UpperAscii(entries[i].name));
    positions.push_back(i);
  }
  for (const std::string& folded : order) {
    const std::vector<size_t>& positions = byName[folded];
    if (positions.size() < 2) continue;
    out << ShownPath(path) << ": warning: entries " << Positions(positions)
        << " hold the same name " << QuotedName(entries[positions[0]].name)
        << "; the game and extraction take the first\n";
  }
}

// Checks one archive; returns its exit status.
int VerifyOne(const std::string& path, Console& console) {
  const Reporting reporting{"verify", path, {}};
  std::optional<File> file;
  try {
    file.emplace(File::Open(path, OpenMode::ReadOnly));
  } catch (const std::exception& failure) {
    Tell(console, reporting, Explained(failure, path));
    return 1;
  }
  return RunReportingFailures(console, reporting, [&] {
    file->Lock(LockKind::Shared);
    // Problems are written as they are found, because a damaged index can give
    // more of them than memory holds.
    const VerifyCounts counts = VerifyArchive(
        *file, [&](const VerifyProblem& problem) { WriteProblem(console.out, path, problem); });
    WarnOfDuplicateNames(console.out, path, *file);
    console.out << ShownPath(path) << ": " << Counted(counts.entries, "entry", "entries") << ", "
                << Counted(counts.problems, "problem", "problems") << '\n';
    return counts.problems == 0 ? 0 : 1;
  });
}

}  // namespace

int RunVerify(const VerifyArguments& args, Console& console) {
  if (args.archives.empty()) throw UsageError("missing ARCHIVE");
  if (RefuseEmptyPaths(console, {"verify", {}, {}}, args.archives)) return 1;
  int status = 0;
  for (const std::string& path : args.archives) {
    status = std::max(status, VerifyOne(path, console));
    console.out.flush();
  }
  return status;
}

}  // namespace quarvel::cli
