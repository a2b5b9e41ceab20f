// The two forms in which "gzp list" writes rows: a table for people and tab-separated
// lines for programs.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/Row.h"

namespace quarvel::cli {

// Backslash, tab, line feed, carriage return and the zero byte as \\ \t \n \r \0;
// every other byte unchanged. The result holds no tab and no line break.
std::string EscapeTsv(std::string_view text);

// EscapeTsv, and every other control byte (below 0x20, and 0x7F) as \xHH, so that a
// name can neither break a line nor steer the terminal. Bytes from 0x80 are unchanged.
std::string EscapeForPeople(std::string_view text);

// Columns a text takes on a terminal: code points when it is valid UTF-8, else bytes.
size_t DisplayWidth(std::string_view text);

// One line per row: the nine texts in column order, escaped by EscapeTsv, joined by tabs.
void WriteTsv(std::ostream& out, const std::vector<Row>& rows);

// A header line and one line per row with the columns Name, Type, Source, Size,
// Packed Size, Compression and Date, aligned; texts escaped by EscapeForPeople; numbers
// aligned to the right; two blanks between columns; no blanks at line ends.
void WriteTable(std::ostream& out, const std::vector<Row>& rows);

}  // namespace quarvel::cli
