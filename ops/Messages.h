// The texts of an archive operation's outcomes that every front end shows: the window in its
// status bar, gzp in its messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quarvel::status {

inline constexpr std::string_view kInvalidSignature = "Error: invalid signature in file";

inline std::string UnableToOpen(const std::string& path) {
  return "Unable to open archive \"" + path + '"';
}
inline std::string UnableToCreate(const std::string& path) {
  return "Unable to create archive \"" + path + '"';
}
// "1 file", "3 files".
inline std::string Files(size_t count) {
  return std::to_string(count) + (count == 1 ? " file" : " files");
}

}  // namespace quarvel::status
