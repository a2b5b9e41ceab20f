/*
 * Each run starts the gzp binary with posix_spawn, waits for it to end, then reads its output back
 * from files. The public run functions differ only in the locale and the standard output target
 * they hand to Spawn, which does the rest. Because output goes to files rather than pipes, the
 * child can write any amount before the parent reads, so neither blocks the other. The remaining
 * helpers write or damage archives on disk and pack dates for the entries.
 */
#include "tests/cli/GzpProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#ifndef GZP_BINARY
#error "GZP_BINARY names the gzp program under test"
#endif

namespace quarvel::test {

namespace {

std::string ReadText(const std::filesystem::path& path) {
  const Bytes bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// A signal can interrupt waitpid before the child ends, so EINTR only retries. A child killed by a
// signal has no exit code and gives -1, which no normal exit can return.
int WaitFor(pid_t pid) {
  int raw = 0;
  while (waitpid(pid, &raw, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace

namespace {

GzpResult Spawn(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                const std::string& stdoutPath, const std::string& locale) {
  const TempDir capture;
  const std::string errPath = capture.File("stderr");
  const std::string outPath = stdoutPath.empty() ? capture.File("stdout") : stdoutPath;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  const std::string folder = cwd.string();
  // File actions run in the order they were added, so the redirections above are opened before the
  // child changes folder.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

  // Made absolute here because the child has already moved to cwd when the program is loaded.
  const std::string program = std::filesystem::absolute(GZP_BINARY).string();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::string lcAll = "LC_ALL=" + locale;
  // This is the child's whole environment; nothing is inherited from the test process.
  char* envp[] = {lcAll.data(), nullptr};

  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + program);
  GzpResult result;
  result.status = WaitFor(pid);
  if (stdoutPath.empty()) result.out = ReadText(outPath);
  result.err = ReadText(errPath);
  return result;
}

}  // namespace

GzpResult RunGzp(const std::vector<std::string>& args, const std::filesystem::path& cwd) {
  return Spawn(args, cwd, "", "C");
}

GzpResult RunGzpInLocale(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                         const std::string& locale) {
  return Spawn(args, cwd, "", locale);
}

GzpResult RunGzpWithStdout(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                           const std::string& stdoutPath) {
  return Spawn(args, cwd, stdoutPath, "C");
}

void WriteArchive(const TempDir& dir, const std::string& name, const ArchiveBuilder& archive) {
  archive.WriteTo(dir.File(name));
}

void PatchI32(const std::filesystem::path& path, size_t offset, int32_t value) {
  Bytes all = ReadFileBytes(path);
  // Shifting the unsigned form gives the two's complement bytes: -2 is stored as FE FF FF FF.
  const auto u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) all.at(offset + i) = static_cast<uint8_t>(u >> (8 * i));
  WriteFileBytes(path, all);
}

void Truncate(const std::filesystem::path& path, size_t size) {
  std::filesystem::resize_file(path, size);
}

uint32_t DosDate(int year, int month, int day, int hour, int minute, int second) {
  // Seconds are kept in units of two, so 10 is stored as 5 and an odd second loses one. The year
  // counts from 1980, so 2005 is stored as 25.
  return static_cast<uint32_t>((year - 1980) << 25 | month << 21 | day << 16 | hour << 11 |
                               minute << 5 | second / 2);
}

}  // namespace quarvel::test
