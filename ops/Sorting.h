// Sorting the file list by a column: 2c+2 ascending, 2c+3 descending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ops/Window.h"

namespace quarvel {

// -1, 0 or 1: row a before, equal to or after row b for the sort code: code / 2 - 1 is
// the column, an odd code negates, a column outside 0..8 gives 0. Text columns compare
// their a-z upper-case forms as unsigned bytes, Size, Packed Size and Startpos their
// numbers, Compression "none" first and then the whole percent. Never allocates and
// never throws.
int CompareRows(const Row& a, const Row& b, int32_t code);

// The stable order of rows by compare with code: element k is the old position of the
// row that goes to position k; rows that compare equal keep their order, in both
// directions. compare gets code on every comparison.
std::vector<size_t> SortedOrder(const std::vector<Row>& rows, RowCompare compare, int32_t code);

// Exactly SortedOrder(rows, CompareRows, code), with each row's key read once (its text
// folded to upper case, or its number read) instead of in every comparison.
std::vector<size_t> SortedOrderByCode(const std::vector<Row>& rows, int32_t code);

// The same two for rows shown in another order than they are stored: position i of the
// list shows rows[shown[i]], and element k of the result is the position whose row goes to
// position k. No row moves. Throw std::invalid_argument unless shown has one element per
// row (each row is meant to be shown once).
std::vector<size_t> SortedOrder(const std::vector<Row>& rows, const std::vector<uint32_t>& shown,
                                RowCompare compare, int32_t code);
std::vector<size_t> SortedOrderByCode(const std::vector<Row>& rows,
                                      const std::vector<uint32_t>& shown, int32_t code);

// Moves the row at old position order[k] to position k, for every k. Throws
// std::invalid_argument, with the rows untouched, unless order holds each of
// 0 .. rows.size() - 1 exactly once.
void ApplyOrder(std::vector<Row>& rows, const std::vector<size_t>& order);

// The code after a click on column c, given the last one.
int32_t NextSortCode(int32_t current, int column);

// A click on the header of column c: status text, new SortCode, sort.
void FilelistColumnClick(Window& window, Session& session, int column);

}  // namespace quarvel
