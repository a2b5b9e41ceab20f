// Sorting the file list by a column: 2c+2 ascending, 2c+3 descending.
#pragma once

#include <cstdint>

#include "ops/Window.h"

namespace quarvel {

// -1, 0 or 1: row a before, equal to or after row b for the sort code.
int CompareRows(const Row& a, const Row& b, int32_t code);

// The code after a click on column c, given the last one.
int32_t NextSortCode(int32_t current, int column);

// A click on the header of column c: status text, new SortCode, sort.
void FilelistColumnClick(Window& window, Session& session, int column);

}  // namespace quarvel
