// gzp: the archive operations of the Quarvel window on the command line.
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <iostream>

#include "cli/Gzp.h"
#include "ops/Interrupt.h"

namespace {

// Until the handlers are in place a signal takes its default action, and whoever sent it cannot
// tell a command that never began from one killed half-way. So they come first, and a signal held
// back by a mask inherited from the parent reaches them too: it stops the command before it begins.
void CatchInterruptsFromTheStart() {
  quarvel::InstallInterruptHandlers();
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigprocmask(SIG_UNBLOCK, &signals, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  CatchInterruptsFromTheStart();
  std::setlocale(LC_ALL, "");  // dates follow LC_TIME, path order LC_COLLATE
  std::ios::sync_with_stdio(false);
  quarvel::cli::Console console{std::cout, std::cerr, isatty(STDERR_FILENO) == 1,
                                isatty(STDOUT_FILENO) == 1};
  int status = quarvel::cli::RunGzp({argv + 1, argv + argc}, console);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "gzp: cannot write standard output\n";
    status = 1;
  }
  return status;
}
