// gzp extract -O/--stdout: the contents of the entries on standard output, in the
// listing's order, and nothing written to disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/cli/GzpProcess.h"

namespace quarvel::test {
namespace {

// The length is given because the first byte is zero: built from the bare literal, the string
// would end there and be empty. The other bytes are ones that a text-mode write or a terminal
// filter could change.
const std::string kBinary("\x00\x01\xFF\n\r\x7F", 6);
// 3003 bytes with a distinct tail, so output cut short or missing its last piece does not compare
// equal.
const std::string kLong = std::string(3000, 'q') + "end";

// One run of gzp and what it must give. The expected output is a std::string, not a char pointer,
// because kBinary holds a zero byte.
struct StdoutCase {
  const char* label;
  std::vector<std::string> args;
  int status;
  std::string out;
  const char* err;
};
// googletest finds this by argument-dependent lookup and prints the label in place of a dump of
// the struct's bytes.
void PrintTo(const StdoutCase& c, std::ostream* os) {
  *os << c.label;
}

class Stdout : public ::testing::TestWithParam<StdoutCase> {
 protected:
  // The order here is the listing's order, bin.dat, long.txt, b.tga, and the expected outputs
  // below are joined in that order. Adding or moving an entry changes the "all" case.
  void SetUp() override {
    WriteArchive(dir_, "a.gzp",
                 ArchiveBuilder()
                     .Stored("bin.dat", kBinary)
                     .Compressed("long.txt", kLong)
                     .Stored("b.tga", "tga"));
  }
  TempDir dir_;
};

// gzp runs inside the temporary folder, so the cases can name the archive simply as a.gzp.
TEST_P(Stdout, WritesTheContentsAndNoFile) {
  const GzpResult r = RunGzp(GetParam().args, dir_.Path());
  EXPECT_EQ(r.status, GetParam().status);
  EXPECT_EQ(r.out, GetParam().out);
  EXPECT_EQ(r.err, GetParam().err);
  // Counts whatever lies beside the archive. The iterator does not go into subfolders, but a
  // created folder counts itself, so an "out" made by the withFolder case would show.
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) {
    files += e.path().filename() != "a.gzp" ? 1 : 0;
  }
  EXPECT_EQ(files, 0u);
}

// The listingOrder case asks for b.tga before bin.dat and still gets bin.dat first. The pattern
// *.TGA finds b.tga, so case is ignored. With a missing name the entry that exists is still
// written, but the status is 1; the -C conflict gives 2 and writes no contents at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, Stdout,
    ::testing::Values(
        StdoutCase{"one", {"extract", "-O", "a.gzp", "--", "bin.dat"}, 0, kBinary, ""},
        StdoutCase{"compressed", {"extract", "--stdout", "a.gzp", "--", "long.txt"}, 0, kLong, ""},
        StdoutCase{"listingOrder",
                   {"extract", "-O", "a.gzp", "--", "b.tga", "bin.dat"},
                   0,
                   kBinary + "tga",
                   ""},
        StdoutCase{"all", {"extract", "-O", "a.gzp"}, 0, kBinary + kLong + "tga", ""},
        StdoutCase{"pattern", {"extract", "-O", "a.gzp", "--", "*.TGA"}, 0, "tga", ""},
        StdoutCase{"verbose",
                   {"extract", "-O", "-v", "a.gzp", "--", "b.tga"},
                   0,
                   "tga",
                   "gzp: extract: b.tga: extracted\n"},
        StdoutCase{"missingName",
                   {"extract", "-O", "a.gzp", "--", "gone", "b.tga"},
                   1,
                   "tga",
                   "gzp: extract: no entry named \"gone\"\n"},
        StdoutCase{"withFolder",
                   {"extract", "-O", "-C", "out", "a.gzp"},
                   2,
                   "",
                   "gzp: extract: -O writes to standard output; -C and --overwrite do not go with "
                   "it\nusage: gzp extract [-v] [-q] [--overwrite] [--each] [--keep-dates] [-C DIR "
                   "| -O] ARCHIVE... [-- "
                   "NAME...]\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(StdoutDamage, ADamagedEntryEndsTheRunWithItsMessage) {
  TempDir dir;
  // The patched offset adds up to 84 and holds for just these two entries. Each one-byte stored
  // entry takes 17 bytes in the archive, so other contents would move the field.
  WriteArchive(dir, "a.gzp", ArchiveBuilder().Stored("one", "1").Stored("two", "2"));
  // The second entry's block said to start beyond the end of the file.
  PatchI32(dir.File("a.gzp"), 8 + 17 + 17 + 8 + (18 + 4) + 12, 100000);
  const GzpResult r = RunGzp({"extract", "-O", "a.gzp"}, dir.Path());
  EXPECT_EQ(r.status, 1);
  // The first entry is already out when the second one fails, and it stays out: the output is not
  // held back until the whole archive has been read.
  EXPECT_EQ(r.out, "1");
  // rfind with position 0 tests for a prefix; the reason that follows the archive's name is left
  // open.
  EXPECT_EQ(r.err.rfind("gzp: extract: a.gzp: ", 0), 0u) << r.err;
}

// gzp extract -O ARGS run with standard output into a pipe that the test reads when it
// chooses, so that the run can be held up while it writes.
class HeldUpExtract {
 public:
  // Starts the program and returns while it is still running. The args must include the command
  // and -O themselves, since nothing but the program's path is put before them.
  HeldUpExtract(const std::vector<std::string>& args, const TempDir& dir) {
    if (::pipe(pipe_) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The child performs these actions in the order they were added, so the write end must become
    // descriptor 1 before the pipe's own descriptors are closed.
    posix_spawn_file_actions_adddup2(&actions, pipe_[1], 1);
    // If the child kept a read end of its own, closing ours in the destructor would not break the
    // pipe, and a child blocked in a write would never wake.
    posix_spawn_file_actions_addclose(&actions, pipe_[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_[1]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string folder = dir.Path().string();
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // Made absolute because the child changes folder before the program is executed, and a
    // relative path would then be looked up from the wrong place.
    const std::string program = std::filesystem::absolute(GZP_BINARY).string();
    // The pointers lead into program and args, which both outlive the posix_spawn call. The casts
    // only satisfy its signature; the list must end with a null pointer.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    char lcAll[] = "LC_ALL=C";
    char* envp[] = {lcAll, nullptr};
    // posix_spawn returns the error number itself. It is checked only after the actions are
    // destroyed and our write end is closed, so both happen on failure too. Without that close,
    // ReadToEnd would never see the end of the pipe.
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_[1]);
    if (rc != 0) throw std::runtime_error("cannot start " + program);
  }
  // The read end is closed first, so that a child still blocked in a write fails there and ends.
  // Waiting first could last for ever, for instance after a failed ASSERT in the test.
  ~HeldUpExtract() {
    ::close(pipe_[0]);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }

  // True once the pipe is full, so that gzp waits in a write with more to come.
  bool WaitUntilHeldUp() const {
    const int capacity = ::fcntl(pipe_[0], F_GETPIPE_SZ);
    // 20000 tries with pauses of 500 microseconds give at least ten seconds before giving up. A
    // run that writes less than the pipe holds never fills it and ends in false.
    for (int tries = 0; tries < 20000; ++tries) {
      int waiting = 0;
      if (::ioctl(pipe_[0], FIONREAD, &waiting) == 0 && waiting >= capacity) return true;
      ::usleep(500);
    }
    return false;
  }

  // Everything it writes, and its exit status.
  std::string ReadToEnd(int& status) {
    // The pipe must be drained before waiting, as the child cannot exit while its write is
    // blocked.
    std::string out;
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(pipe_[0], buffer, sizeof buffer)) > 0) out.append(buffer, size_t(got));
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    // Tells the destructor that the child has already been waited for.
    pid_ = -1;
    // A child ended by a signal has no exit status and is reported as -1, which equals no real
    // one.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
  }

 private:
  int pipe_[2] = {-1, -1};
  pid_t pid_ = -1;
};

// -O holds the archive's lock until it has written the last entry: a rewrite started while it
// waits to write is refused, and what it writes is the entries as they were.
TEST(StdoutLock, ARewriteWhileItWritesIsRefused) {
  TempDir dir;
  std::string big;
  // The text must be larger than the pipe's capacity, or the extraction would finish without being
  // held up. The numbered lines make lost or reordered pieces visible.
  for (int i = 0; big.size() < 400000; ++i) big += "line " + std::to_string(i) + "\n";
  WriteArchive(dir, "a.gzp", ArchiveBuilder().Compressed("big.txt", big, 2).Stored("b.tga", "tga"));
  WriteFileText(dir.File("b.tga"), "new contents");
  const Bytes before = ReadFileBytes(dir.File("a.gzp"));

  HeldUpExtract extract({"extract", "-O", "a.gzp"}, dir);
  // Without this the add could run before the extraction has taken its lock, or after it has
  // ended, and the refusal would prove nothing.
  ASSERT_TRUE(extract.WaitUntilHeldUp());
  const GzpResult replace = RunGzp({"add", "--replace", "a.gzp", "b.tga"}, dir.Path());
  EXPECT_EQ(replace.status, 1);
  EXPECT_NE(replace.err.find("a.gzp: in use by another program"), std::string::npos) << replace.err;
  int status = -1;
  const std::string out = extract.ReadToEnd(status);
  EXPECT_EQ(status, 0);
  // Compared inside EXPECT_TRUE so that a failure prints the size instead of some 400000 bytes of
  // text.
  EXPECT_TRUE(out == big + "tga") << out.size() << " bytes";
  EXPECT_EQ(ReadFileBytes(dir.File("a.gzp")), before);
}

}  // namespace
}  // namespace quarvel::test
