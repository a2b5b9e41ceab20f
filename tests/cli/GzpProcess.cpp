/*
 * Starts the gzp binary in a chosen folder with a small, fixed environment and returns its status
 * and output, and offers helpers that build or damage test files. Plain runs go through Spawn,
 * which uses posix_spawn. Runs that need a pending signal or a terminal fork instead, and the
 * child finishes in ExecChild from a ChildSetup the parent filled in. In both ways standard error
 * goes to a file in a temporary folder, which is read only after the process has ended.
 */
#include "tests/cli/GzpProcess.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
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

// Waits again when a signal to the test process interrupts the call. A child that was killed
// yields -1, not 128 plus the signal, so a test can tell that apart from gzp itself exiting with
// 143.
int WaitFor(pid_t pid) {
  int raw = 0;
  while (waitpid(pid, &raw, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace

namespace {

// An empty stdoutPath means standard output is captured and returned; with a path given, the
// result's out stays empty.
GzpResult Spawn(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                const std::string& stdoutPath, const std::string& locale,
                const std::string& timeZone = "") {
  const TempDir capture;
  const std::string errPath = capture.File("stderr");
  const std::string outPath = stdoutPath.empty() ? capture.File("stdout") : stdoutPath;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child performs these actions in the order they are added. The files are opened before the
  // change of folder, so a relative stdoutPath is taken from the test's own folder and not from
  // cwd.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  const std::string folder = cwd.string();
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

  // Made absolute because the child is already in cwd when the program is looked up.
  const std::string program = std::filesystem::absolute(GZP_BINARY).string();
  // These pointers borrow from program and args, which have to stay unchanged until posix_spawn
  // has returned.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::string lcAll = "LC_ALL=" + locale;
  std::string tz = "TZ=" + timeZone;
  // Nothing is inherited from the test's environment. Without a time zone the second slot is
  // already the null that ends the list, so gzp sees LC_ALL alone.
  char* envp[] = {lcAll.data(), timeZone.empty() ? nullptr : tz.data(), nullptr};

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

namespace {

// What the child does between fork and exec, with only calls safe there: the standard files, the
// folder, and then exec, or exit status 127.
struct ChildSetup {
  std::vector<std::string> argv;
  std::string outPath;  // empty: standard output stays as it is
  std::string errPath;
  std::string folder;
  std::string lcAll;
  // 0 means that no signal is raised.
  int pendingSignal = 0;
};

// Does not return: it ends in exec or in _exit. _exit skips the exit handlers and the flushing of
// buffered output that the child has copied from the test process. A failed step is seen by the
// parent as status 127.
[[noreturn]] void ExecChild(ChildSetup& setup) {
  std::vector<char*> argv;
  for (std::string& a : setup.argv) argv.push_back(a.data());
  argv.push_back(nullptr);
  char* envp[] = {setup.lcAll.data(), nullptr};
  const int in = ::open("/dev/null", O_RDONLY);
  const int err = ::open(setup.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
  // On a terminal run the path is empty, and descriptor 1 remains the pseudo-terminal that forkpty
  // put there, while 0 and 2 have just been replaced.
  if (!setup.outPath.empty()) {
    const int out = ::open(setup.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || ::dup2(out, 1) < 0) ::_exit(127);
  }
  if (::chdir(setup.folder.c_str()) != 0) ::_exit(127);
  if (setup.pendingSignal != 0) {
    // The signal is blocked first and raised second, which leaves it pending. The other way round,
    // its default action would end the child before exec.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, setup.pendingSignal);
    // Pending signals and the mask are kept across exec.
    if (::sigprocmask(SIG_BLOCK, &blocked, nullptr) != 0 || ::raise(setup.pendingSignal) != 0) {
      ::_exit(127);
    }
  }
  ::execve(argv[0], argv.data(), envp);
  ::_exit(127);
}

// Fills in what both forking runners share, before the fork. outPath stays empty and pendingSignal
// 0 until the caller sets them.
ChildSetup SetupFor(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                    const std::string& locale, const TempDir& capture) {
  ChildSetup setup;
  setup.argv.push_back(std::filesystem::absolute(GZP_BINARY).string());
  setup.argv.insert(setup.argv.end(), args.begin(), args.end());
  setup.errPath = capture.File("stderr");
  setup.folder = cwd.string();
  setup.lcAll = "LC_ALL=" + locale;
  return setup;
}

// Reads what the child writes to the terminal until it closes its side.
std::string ReadTerminal(int master) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return text;  // EIO once the child has closed the terminal
    }
  }
}

}  // namespace

GzpResult RunGzpWithPendingSignal(const std::vector<std::string>& args,
                                  const std::filesystem::path& cwd, int signal) {
  const TempDir capture;
  ChildSetup setup = SetupFor(args, cwd, "C", capture);
  setup.outPath = capture.File("stdout");
  setup.pendingSignal = signal;
  // A plain fork is used because posix_spawn has no file action that raises a signal in the child.
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) ExecChild(setup);
  GzpResult result;
  result.status = WaitFor(pid);
  result.out = ReadText(setup.outPath);
  result.err = ReadText(setup.errPath);
  return result;
}

GzpResult RunGzpOnTerminal(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                           const std::string& locale) {
  const TempDir capture;
  ChildSetup setup = SetupFor(args, cwd, locale, capture);
  // Raw, so that the terminal hands on the bytes as written: no line feed becomes CR LF.
  struct termios raw {};
  ::cfmakeraw(&raw);
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, &raw, nullptr);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) ExecChild(setup);
  GzpResult result;
  // Reads until the child closes the terminal, and only then waits for it. A terminal holds a
  // limited amount of unread output, so waiting first could leave a child with much to write
  // blocked for good.
  result.out = ReadTerminal(master);
  ::close(master);
  result.status = WaitFor(pid);
  result.err = ReadText(setup.errPath);
  return result;
}

GzpResult RunGzp(const std::vector<std::string>& args, const std::filesystem::path& cwd) {
  return Spawn(args, cwd, "", "C");
}

GzpResult RunGzpInLocale(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                         const std::string& locale) {
  return Spawn(args, cwd, "", locale);
}

GzpResult RunGzpInTimeZone(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                           const std::string& timeZone) {
  return Spawn(args, cwd, "", "C", timeZone);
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
  // Unsigned, so that negative values shift cleanly: 100000 is 0x000186A0 and is written as A0 86
  // 01 00. An offset too near the end makes at() throw before the file is rewritten.
  const auto u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) all.at(offset + i) = static_cast<uint8_t>(u >> (8 * i));
  WriteFileBytes(path, all);
}

void Truncate(const std::filesystem::path& path, size_t size) {
  // resize_file also lengthens: a size above the present one adds zero bytes.
  std::filesystem::resize_file(path, size);
}

uint32_t DosDate(int year, int month, int day, int hour, int minute, int second) {
  // From the top bit down: years since 1980, month, day, hour, minute and seconds halved, so odd
  // seconds are lost. 2005-03-14 13:45:10 gives 0x326E6DA5. The fields are not checked, which lets
  // a test build a date such as 30 February.
  return static_cast<uint32_t>((year - 1980) << 25 | month << 21 | day << 16 | hour << 11 |
                               minute << 5 | second / 2);
}

}  // namespace quarvel::test
