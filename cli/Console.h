// Where a command writes: out takes the machine output and err everything else. A progress
// line is drawn only when err is a terminal; the listings meant for programs are escaped for
// people when out is one.
#pragma once

#include <ostream>

namespace quarvel::cli {

struct Console {
  std::ostream& out;
  std::ostream& err;
  bool errIsTerminal = false;
  bool outIsTerminal = false;
};

}  // namespace quarvel::cli
