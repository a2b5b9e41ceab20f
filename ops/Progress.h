#pragma once

#include <cstdint>
#include <functional>

namespace quarvel {

// Called now and then by long operations with the bytes handled so far and in all.
// The window passes none; the command-line tool draws a progress line with it.
using ProgressFn = std::function<void(uint64_t done, uint64_t total)>;

}  // namespace quarvel
