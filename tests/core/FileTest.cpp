#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/File.h"
#include "tests/support/ArchiveBuilder.h"

namespace quarvel {
namespace {

using test::Bytes;
using test::ReadFileBytes;
using test::TempDir;
using test::ToBytes;
using test::WriteFileText;

// Runs action and returns the message of the IoError it throws ("" when none).
std::string IoMessageOf(const std::function<void()>& action, int* code = nullptr) {
  try {
    action();
  } catch (const IoError& e) {
    if (code) *code = e.Code();
    return e.what();
  }
  return "";
}

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileText(dir_.File("six.bin"), "abcdef");
    std::filesystem::create_directory(dir_.Path() / "folder");
  }
  TempDir dir_;
};

// How a path is opened, and what the user is told when that fails.
enum class How { Read, ReadWrite, Create };
struct OpenCase {
  const char* path;  // inside the test folder
  How how;
  const char* message;
};
// clang-format off
constexpr OpenCase kOpenCases[] = {
    // path                 how              message
    {"missing.gzp",         How::Read,       "File not found"},
    {"missing.gzp",         How::ReadWrite,  "File not found"},
    {"nofolder/a.gzp",      How::Read,       "Invalid filename"},
    {"nofolder/a.gzp",      How::ReadWrite,  "Invalid filename"},
    {"nofolder/a.gzp",      How::Create,     "Invalid filename"},
    {"six.bin/a.gzp",       How::Read,       "Invalid filename"},  // a file used as a folder
    {"six.bin/a.gzp",       How::Create,     "Invalid filename"},
    {"folder",              How::Read,       "File access denied"},
    {"folder",              How::ReadWrite,  "File access denied"},
    {"folder",              How::Create,     "File access denied"},
};
// clang-format on

void OpenAs(const std::string& path, How how) {
  if (how == How::Create) {
    File::Create(path);
  } else {
    File::Open(path, how == How::Read ? OpenMode::ReadOnly : OpenMode::ReadWrite);
  }
}

TEST_F(FileTest, FailedOpensReportTheirCause) {
  for (const OpenCase& c : kOpenCases) {
    EXPECT_EQ(IoMessageOf([&] { OpenAs(dir_.File(c.path), c.how); }), c.message)
        << c.path << " opened as " << static_cast<int>(c.how);
  }
}

TEST_F(FileTest, OverlongNameIsAnInvalidFilename) {
  const std::string path = dir_.File(std::string(300, 'n'));
  EXPECT_EQ(IoMessageOf([&] { File::Open(path, OpenMode::ReadOnly); }), "Invalid filename");
}

TEST_F(FileTest, ReadOnlyFileOpenedForWritingIsAccessDenied) {
  // Permission bits do not stop root; a read-only sysctl file stops everyone.
  std::string path = "/proc/sys/kernel/osrelease";
  if (geteuid() != 0) {
    path = dir_.File("readonly.bin");
    WriteFileText(path, "x");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  } else if (access(path.c_str(), F_OK) != 0) {
    GTEST_SKIP() << "running as root and " << path << " is missing: no read-only file to try";
  }
  EXPECT_EQ(IoMessageOf([&] { File::Open(path, OpenMode::ReadWrite); }), "File access denied");
  EXPECT_NO_THROW(File::Open(path, OpenMode::ReadOnly));
}

TEST_F(FileTest, RunningOutOfDescriptorsIsTooManyOpenFiles) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int next = open("/dev/null", O_RDONLY);  // the lowest free descriptor number
  ASSERT_GE(next, 0);
  close(next);
  rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(next);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  const std::string message =
      IoMessageOf([&] { File::Open(dir_.File("six.bin"), OpenMode::ReadOnly); });
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(message, "Too many open files");
}

TEST_F(FileTest, ReadsExactlyOrFailsAsReadBeyondEnd) {
  File f = File::Open(dir_.File("six.bin"), OpenMode::ReadOnly);
  char four[4] = {};
  f.Read(four, 4);
  EXPECT_EQ(std::string(four, 4), "abcd");
  EXPECT_EQ(f.Position(), 4);
  int code = -1;
  EXPECT_EQ(IoMessageOf([&] { f.Read(four, 4); }, &code), "Read beyond end of file");
  EXPECT_EQ(code, 0);

  f.Seek(6);
  EXPECT_NO_THROW(f.Read(four, 0));
  f.Seek(100);
  EXPECT_EQ(IoMessageOf([&] { f.Read(four, 1); }), "Read beyond end of file");
}

// Small reads are served from a read-ahead; what the same file wrote or cut since must
// still be what a read returns.
TEST_F(FileTest, SmallReadsSeeEarlierWritesAndCuts) {
  File f = File::Open(dir_.File("six.bin"), OpenMode::ReadWrite);
  char two[2] = {};
  f.Read(two, 2);  // fills the read-ahead with the whole file
  f.Seek(4);
  f.Write("QR", 2);
  f.Seek(4);
  f.Read(two, 2);
  EXPECT_EQ(std::string(two, 2), "QR");
  f.Seek(3);
  f.Truncate();
  f.Seek(2);
  EXPECT_EQ(IoMessageOf([&] { f.Read(two, 2); }), "Read beyond end of file");
  f.Seek(0);
  f.Read(two, 2);
  EXPECT_EQ(std::string(two, 2), "ab");

  File fresh = File::Open(dir_.File("six.bin"), OpenMode::ReadOnly);
  fresh.Read(nullptr, 0);  // nothing to read, nothing to copy: no read-ahead is made
  EXPECT_EQ(fresh.Position(), 0);
}

TEST_F(FileTest, NegativeSeekIsIoError22) {
  File f = File::Open(dir_.File("six.bin"), OpenMode::ReadOnly);
  int code = 0;
  EXPECT_EQ(IoMessageOf([&] { f.Seek(-1); }, &code), "I/O error 22");
  EXPECT_EQ(code, 22);
  EXPECT_EQ(IoMessageOf([&] { f.Seek(INT64_MIN); }), "I/O error 22");
}

TEST_F(FileTest, WritesAtThePositionAndCutsThere) {
  const std::string path = dir_.File("six.bin");
  {
    File f = File::Open(path, OpenMode::ReadWrite);
    EXPECT_EQ(f.Size(), 6);
    f.Seek(2);
    f.Write("XY", 2);
    EXPECT_EQ(f.Position(), 4);
    f.Seek(5);
    f.Truncate();
    EXPECT_EQ(f.Size(), 5);
    f.Seek(8);
    f.Write("Z", 1);  // beyond the end: the gap reads as zero bytes
    f.Sync();
  }
  EXPECT_EQ(ReadFileBytes(path), (Bytes{'a', 'b', 'X', 'Y', 'e', 0, 0, 0, 'Z'}));
}

TEST_F(FileTest, CreateEmptiesAnExistingFile) {
  const std::string path = dir_.File("six.bin");
  File f = File::Create(path);
  EXPECT_EQ(f.Size(), 0);
  f.Write("new", 3);
  f.Close();
  EXPECT_FALSE(f.IsOpen());
  EXPECT_NO_THROW(f.Close());
  EXPECT_EQ(ReadFileBytes(path), ToBytes("new"));
}

// Anything but a regular file is refused at once: a FIFO's open would wait for a
// writer for ever, a device would give endless or no bytes.
TEST_F(FileTest, FifosAndDevicesAreRefusedWithoutWaiting) {
  const std::string fifo = dir_.File("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/null")}) {
    for (const OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
      SCOPED_TRACE(path);
      EXPECT_EQ(IoMessageOf([&] { File::Open(path, mode); }), path + " is not a regular file");
    }
  }
}

TEST_F(FileTest, ReadUpToStopsAtTheEnd) {
  File f = File::Open(dir_.File("six.bin"), OpenMode::ReadOnly);
  f.Seek(2);
  char buffer[16] = {};
  EXPECT_EQ(f.ReadUpTo(buffer, sizeof buffer), 4u);
  EXPECT_EQ(std::string(buffer, 4), "cdef");
  EXPECT_EQ(f.ReadUpTo(buffer, sizeof buffer), 0u);
}

TEST_F(FileTest, ReserveGrowsTheFileAndKeepsItsBytes) {
  File f = File::Open(dir_.File("six.bin"), OpenMode::ReadWrite);
  f.Reserve(4, 100);
  EXPECT_EQ(f.Size(), 104);
  f.Reserve(0, 3);  // inside: nothing changes
  EXPECT_EQ(f.Size(), 104);
  f.Close();
  const Bytes bytes = ReadFileBytes(dir_.File("six.bin"));
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), ToBytes("abcdef"));
}

// One exclusive holder or any number of shared ones, across open files of one process
// as across programs; the refusal names the path and waits for nothing.
TEST_F(FileTest, LocksConflictAcrossOpenFiles) {
  struct Case {
    LockKind held, wanted;
    bool refused;
  };
  // clang-format off
  constexpr Case kCases[] = {
      // held               wanted               refused
      {LockKind::Shared,    LockKind::Shared,    false},
      {LockKind::Shared,    LockKind::Exclusive, true},
      {LockKind::Exclusive, LockKind::Shared,    true},
      {LockKind::Exclusive, LockKind::Exclusive, true},
  };
  // clang-format on
  const std::string path = dir_.File("six.bin");
  for (const Case& c : kCases) {
    File holder = File::Open(path, OpenMode::ReadWrite);
    holder.Lock(c.held);
    File other = File::Open(path, OpenMode::ReadWrite);
    if (c.refused) {
      try {
        other.Lock(c.wanted);
        ADD_FAILURE() << "not refused";
      } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), path + " is in use by another program");
      }
    } else {
      EXPECT_NO_THROW(other.Lock(c.wanted));
    }
    holder.Close();  // closing lets go
    EXPECT_NO_THROW(other.Lock(LockKind::Exclusive));
  }
}

TEST_F(FileTest, WriteOnAReadOnlyHandleFails) {
  File f = File::Open(dir_.File("six.bin"), OpenMode::ReadOnly);
  EXPECT_THROW(f.Write("x", 1), IoError);
  EXPECT_EQ(ReadFileBytes(dir_.File("six.bin")), ToBytes("abcdef"));
}

TEST_F(FileTest, MovedFileKeepsItsDescriptorAndPosition) {
  File a = File::Open(dir_.File("six.bin"), OpenMode::ReadOnly);
  a.Seek(3);
  File b = std::move(a);
  EXPECT_FALSE(a.IsOpen());
  ASSERT_TRUE(b.IsOpen());
  EXPECT_EQ(b.Position(), 3);
  EXPECT_EQ(b.Path(), dir_.File("six.bin"));
  char c = 0;
  b.Read(&c, 1);
  EXPECT_EQ(c, 'd');
}

}  // namespace
}  // namespace quarvel
