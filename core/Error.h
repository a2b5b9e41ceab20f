// Failures that end a command. Every failure carries the text the user is shown.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quarvel {

// A failure that ends the running command; what() is the user-facing message.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure of file input or output. Code() is the system's error number (errno), or 0
// when there is none, as for a read cut short. Path() is the file concerned if the thrower
// knew it, else empty. The path is kept apart from what(), so the window's texts stay the
// same and the command line can add the file's name.
class IoError : public Error {
 public:
  IoError(const std::string& message, int code, std::string path = {})
      : Error(message), code_(code), path_(std::move(path)) {}
  int Code() const noexcept { return code_; }
  const std::string& Path() const noexcept { return path_; }

 private:
  int code_;
  std::string path_;
};

namespace msg {
inline constexpr std::string_view kFileNotFound = "File not found";
inline constexpr std::string_view kInvalidFilename = "Invalid filename";
inline constexpr std::string_view kTooManyOpenFiles = "Too many open files";
inline constexpr std::string_view kAccessDenied = "File access denied";
inline constexpr std::string_view kReadBeyondEnd = "Read beyond end of file";
inline constexpr std::string_view kDiskFull = "Disk full";
inline constexpr std::string_view kRangeCheck = "Range check error";
inline constexpr std::string_view kOutOfMemory = "Out of memory";
}  // namespace msg

// The user-facing message for a system error number: the fixed texts above where
// one applies, "I/O error N" otherwise (EINVAL gives "I/O error 22"; only a failed
// open reports it as "Invalid filename").
std::string IoMessageForErrno(int err);

[[noreturn]] void ThrowIoError(int err, const std::string& path = {});
[[noreturn]] void ThrowReadBeyondEnd(const std::string& path = {});

// The message as the error box shows it: a full stop is appended when the last
// character sorts after '.', as letters and digits do.
std::string WithFullStop(std::string_view message);

}  // namespace quarvel
