// Where a command writes: out takes the machine output and err everything else. A progress
// line is drawn only when err is a terminal.
#pragma once

#include <ostream>

namespace quarvel::cli {

struct Console {
  std::ostream& out;
  std::ostream& err;
  bool errIsTerminal = false;
};

}  // namespace quarvel::cli
