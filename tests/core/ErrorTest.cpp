#include <gtest/gtest.h>

#include <cerrno>

#include "core/Error.h"

namespace quarvel {
namespace {

// The error box's full-stop rule: a stop follows when the last byte comes after '.'.
struct FullStopCase {
  const char* message;
  const char* shown;
};
constexpr FullStopCase kFullStopCases[] = {
    // message                     shown
    {"Read beyond end of file", "Read beyond end of file."},
    {"I/O error 5", "I/O error 5."},
    {"Disk full.", "Disk full."},
    {"Done!", "Done!"},                     // '!' comes before '.'
    {"Path ends in /", "Path ends in /."},  // '/' comes right after '.'
    {"Ends in a blank ", "Ends in a blank "},
    {"Ends in a dash -", "Ends in a dash -"},  // '-' comes right before '.'
    {"Caf\xE9", "Caf\xE9."},                   // bytes above 127 sort after '.'
    {"", ""},
};

TEST(FullStop, AppendedOnlyAfterCharactersThatSortAfterTheStop) {
  for (const FullStopCase& c : kFullStopCases) {
    EXPECT_EQ(WithFullStop(c.message), c.shown) << "message: \"" << c.message << "\"";
  }
}

// System error numbers and the texts the user sees for them.
struct ErrnoCase {
  int err;
  const char* message;
};
constexpr ErrnoCase kErrnoCases[] = {
    {ENOENT, "File not found"},
    {ENOTDIR, "Invalid filename"},
    {ENAMETOOLONG, "Invalid filename"},
    {EMFILE, "Too many open files"},
    {ENFILE, "Too many open files"},
    {EACCES, "File access denied"},
    {EPERM, "File access denied"},
    {EISDIR, "File access denied"},
    {EROFS, "File access denied"},
    {ETXTBSY, "File access denied"},
    {ENOSPC, "Disk full"},
    {EDQUOT, "Disk full"},
    {EIO, "I/O error 5"},
    {EINVAL, "I/O error 22"},  // only a failed open calls it a bad name
    {EBADF, "I/O error 9"},
};

TEST(IoMessageForErrno, MapsEachErrorToItsText) {
  for (const ErrnoCase& c : kErrnoCases) {
    EXPECT_EQ(IoMessageForErrno(c.err), c.message) << "errno " << c.err;
  }
}

TEST(ThrowIoError, CarriesMessageAndCode) {
  try {
    ThrowIoError(ENOSPC);
    FAIL() << "nothing thrown";
  } catch (const IoError& e) {
    EXPECT_STREQ(e.what(), "Disk full");
    EXPECT_EQ(e.Code(), ENOSPC);
  }
  try {
    ThrowReadBeyondEnd();
    FAIL() << "nothing thrown";
  } catch (const IoError& e) {
    EXPECT_STREQ(e.what(), "Read beyond end of file");
    EXPECT_EQ(e.Code(), 0);
  }
}

}  // namespace
}  // namespace quarvel
