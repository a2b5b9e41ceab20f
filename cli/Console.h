// Where a command writes: machine output, everything else, and whether the second is
// a terminal (progress is drawn only there).
#pragma once

#include <ostream>

namespace quarvel::cli {

struct Console {
  std::ostream& out;
  std::ostream& err;
  bool errIsTerminal = false;
};

}  // namespace quarvel::cli
