// Sorting the file list by a column: sort code 2c + 2 is column c ascending, 2c + 3 descending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "view/Window.h"

namespace quarvel {

// Returns -1, 0 or 1 as row a goes before, with or after row b for the sort code. The
// column is code / 2 - 1 and an odd code reverses the order; a column outside 0 to 8 makes
// all rows equal. Text columns compare their a-z upper-case forms as unsigned bytes. Size,
// Packed Size and Startpos compare their numbers. Compression puts "none" first and then
// compares the whole percent of the ratio shown. Only Source and Date build their texts to
// compare them, and only that may throw (std::bad_alloc).
int CompareRows(const Row& a, const Row& b, int32_t code);

// The stable order of rows by compare with code: element k is the old position of the
// row that goes to position k; rows that compare equal keep their order, in both
// directions. compare gets code on every comparison.
std::vector<size_t> SortedOrder(const std::vector<Row>& rows, RowCompare compare, int32_t code);

// Exactly SortedOrder(rows, CompareRows, code), with each row's key read once (its text
// folded to upper case, or its number) instead of in every comparison.
std::vector<size_t> SortedOrderByCode(const std::vector<Row>& rows, int32_t code);

// The same two for rows shown in another order than they are stored: position i of the
// list shows rows[shown[i]], and element k of the result is the position whose row goes to
// position k. No row moves. Both throw std::invalid_argument unless shown has one element
// per row (each row is meant to be shown once).
std::vector<size_t> SortedOrder(const std::vector<Row>& rows, const std::vector<uint32_t>& shown,
                                RowCompare compare, int32_t code);
std::vector<size_t> SortedOrderByCode(const std::vector<Row>& rows,
                                      const std::vector<uint32_t>& shown, int32_t code);

// Moves the row at old position order[k] to position k, for every k. Throws
// std::invalid_argument, with the rows untouched, unless order holds each of
// 0 .. rows.size() - 1 exactly once.
void ApplyOrder(std::vector<Row>& rows, const std::vector<size_t>& order);

// The sort code after a click on column `column`, given the current one.
int32_t NextSortCode(int32_t current, int column);

// A click on a column header: sets the status text and the new SortCode, then sorts.
void FilelistColumnClick(Window& window, Session& session, int column);

}  // namespace quarvel
