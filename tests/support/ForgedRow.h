// Rows made up for tests from the texts they are to show: the entry, the archive record
// and the later holders are forged so that the derived texts are the ones asked for.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Row.h"

namespace quarvel::test {

// A row showing texts[k].second in column texts[k].first, the other columns those of an
// empty entry of an archive with an empty path. Name sets the name; Type alone sets the
// name too; Source is the archive's file name and, after each blank, a later holder's;
// Compression "none" is a stored entry, a ratio without Size and Packed Size one of 10000
// bytes; Date is read in the "C" locale's format. Throws std::invalid_argument when the
// texts cannot all be shown by one row (a non-number as Size, a Type that is not the end
// of the Name, a ratio the sizes do not give...).
Row ForgedRow(const std::vector<std::pair<int, std::string>>& texts, size_t position = 0);
// row with its entry or archive record changed to show text in column: Name, Size, Packed
// Size, Startpos (the entry), or FullSourcePath (the archive's path; its Source stays).
Row WithText(const Row& row, int column, const std::string& text);
// The same with all nine texts.
Row ForgedRow(const std::array<std::string_view, kColumnCount>& texts);

}  // namespace quarvel::test
