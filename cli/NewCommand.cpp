#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "core/Error.h"
#include "ops/Creating.h"
#include "ops/Messages.h"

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

// Why CreateEmptyArchive could not create the file at path, found out without creating anything.
std::string CannotCreateText(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_directory(path, ec)) return "is a folder";
  const fs::path parent = fs::path(path).parent_path();
  const fs::path folder = parent.empty() ? fs::path(".") : parent;
  if (!fs::is_directory(folder, ec)) return "no such folder";
  const bool exists = fs::exists(fs::symlink_status(path, ec));
  if (exists && !fs::is_regular_file(path, ec)) return "is not a regular file";
  // Creating needs write access to the folder, replacing to the file.
  if (::access(exists ? path.c_str() : folder.c_str(), W_OK) != 0) {
    return WithFullStop(IoMessageForErrno(errno));
  }
  return "cannot be created";
}

}  // namespace

int RunNew(const NewArguments& args, Console& console) {
  if (args.archives.size() != 1) {
    throw UsageError(args.archives.empty() ? "missing ARCHIVE" : "one ARCHIVE only");
  }
  const std::string& path = args.archives[0];
  const Reporting reporting{"new", path, {}};
  if (RefuseEmptyPaths(console, reporting, {path})) return 1;
  if (!args.force && SomethingButAFolderAt(path)) {
    Tell(console, reporting, path, "exists; give --force to replace it with an empty archive");
    return 1;
  }
  return RunReportingFailures(console, reporting, [&] {
    if (CreateEmptyArchive(path, args.force ? ExistingFile::Replace : ExistingFile::Keep)) {
      return 0;
    }
    Tell(console, reporting, path, CannotCreateText(path));
    return 1;
  });
}

}  // namespace quarvel::cli
