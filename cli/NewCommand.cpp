#include <filesystem>
#include <system_error>

#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "ops/Creating.h"
#include "ops/StatusTexts.h"

namespace quarvel::cli {

namespace {

// True when something other than a folder is at path: a file, a link or a device. A folder is left
// to CreateEmptyArchive, which refuses it with the window's own text.
bool SomethingButAFolderAt(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  if (ec || !std::filesystem::exists(status)) return false;
  return !std::filesystem::is_directory(std::filesystem::status(path, ec));
}

}  // namespace

int RunNew(const NewArguments& args, Console& console) {
  if (args.archives.size() != 1) {
    throw UsageError(args.archives.empty() ? "missing ARCHIVE" : "one ARCHIVE only");
  }
  const std::string& path = args.archives[0];
  const Reporting reporting{"new", path, {}};
  if (!args.force && SomethingButAFolderAt(path)) {
    Tell(console, reporting, path, "exists; give --force to replace it with an empty archive");
    return 1;
  }
  return RunReportingFailures(console, reporting, [&] {
    if (CreateEmptyArchive(path)) return 0;
    Tell(console, reporting, path, status::UnableToCreate(path));
    return 1;
  });
}

}  // namespace quarvel::cli
