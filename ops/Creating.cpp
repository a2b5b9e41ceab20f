#include "ops/Creating.h"

#include <optional>

#include "core/Error.h"
#include "core/File.h"
#include "core/Format.h"

namespace quarvel {

namespace {

// The archive's file, emptied under the exclusive lock; nullopt when it cannot be created.
std::optional<File> CreateArchiveFile(const std::string& path) {
  try {
    return File::CreateLocked(path);
  } catch (const IoError&) {
    return std::nullopt;
  }
}

void WriteAndClose(File& file) {
  WriteEmptyArchive(file);
  file.Close();
}

}  // namespace

bool CreateEmptyArchive(const std::string& path, const std::function<void()>& created) {
  std::optional<File> file = CreateArchiveFile(path);
  if (!file) return false;
  if (created) created();
  WriteAndClose(*file);
  return true;
}

}  // namespace quarvel
