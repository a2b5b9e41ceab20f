// gzp: the archive operations of the Quarvel window on the command line.
#include <unistd.h>

#include <clocale>
#include <iostream>

#include "cli/Gzp.h"

int main(int argc, char** argv) {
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
