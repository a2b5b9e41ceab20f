/*
 * Maps system error numbers to the fixed user-facing texts and throws them as IoError, which keeps
 * the number and path beside the text.
 */
#include "core/Error.h"

#include <cerrno>

namespace quarvel {

std::string IoMessageForErrno(int err) {
  switch (err) {
    case ENOENT:
      return std::string(msg::kFileNotFound);
    // A failed open whose parent folder is missing also arrives as ENOTDIR, not ENOENT.
    case ENOTDIR:
    case ENAMETOOLONG:
      return std::string(msg::kInvalidFilename);
    case EMFILE:
    case ENFILE:
      return std::string(msg::kTooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return std::string(msg::kAccessDenied);
    case ENOSPC:
    case EDQUOT:
      return std::string(msg::kDiskFull);
    default:
      return "I/O error " + std::to_string(err);
  }
}

void ThrowIoError(int err, const std::string& path) {
  throw IoError(IoMessageForErrno(err), err, path);
}

void ThrowReadBeyondEnd(const std::string& path) {
  throw IoError(std::string(msg::kReadBeyondEnd), 0, path);
}

std::string WithFullStop(std::string_view message) {
  // A text ending in '!' or '.' does not sort after '.', so it stays as it is.
  std::string shown(message);
  // Bytes compare unsigned, so characters above 127 also count as "after '.'".
  if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') shown += '.';
  return shown;
}

}  // namespace quarvel
