// Sorting the file list by a column: 2c+2 ascending, 2c+3 descending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ops/Window.h"

namespace quarvel {

// -1, 0 or 1: row a before, equal to or after row b for the sort code: code / 2 - 1 is
// the column, an odd code negates, a column outside 0..8 gives 0. Text columns compare
// their a-z upper-case forms as unsigned bytes, Size, Packed Size and Startpos their
// numbers, Compression "none" first and then the whole percent. Never allocates and
// never throws, so a sort of many rows costs only the comparisons.
int CompareRows(const Row& a, const Row& b, int32_t code);

// The stable order of rows by compare with code: element k is the old position of the
// row that goes to position k; rows that compare equal keep their order, in both
// directions. compare gets code on every comparison. For CompareRows the order is exactly
// that of a stable sort by CompareRows, reached without calling it: rows already in order
// are left so, others have their keys read out once and radix sorted, so the cost grows
// linearly with the rows (text columns: with the bytes that equal texts share, eight at a
// time). Holds at most 72 bytes per row of working memory while it runs.
std::vector<size_t> SortedOrder(const std::vector<Row>& rows, RowCompare compare, int32_t code);
// The same for rows shown in another order than they are stored: position i of the list
// shows rows[shown[i]], and element k of the result is the position whose row goes to
// position k. No row moves. Throws std::invalid_argument unless shown has one element per
// row (each row is meant to be shown once).
std::vector<size_t> SortedOrder(const std::vector<Row>& rows, const std::vector<uint32_t>& shown,
                                RowCompare compare, int32_t code);

struct SortBuffers;

// The working memory of SortedOrder, kept by a window between its sorts: a long list sorted
// again finds its memory ready instead of fresh pages. Holds what the longest sort needed.
class SortScratch {
 public:
  SortScratch();
  ~SortScratch();
  SortScratch(const SortScratch&) = delete;
  SortScratch& operator=(const SortScratch&) = delete;

 private:
  friend void SortedOrder(const std::vector<Row>&, const std::vector<uint32_t>&, RowCompare,
                          int32_t, SortScratch&, std::vector<size_t>&);
  std::unique_ptr<SortBuffers> buffers_;
};

// As above, working in scratch and writing the order into order (its memory reused).
void SortedOrder(const std::vector<Row>& rows, const std::vector<uint32_t>& shown,
                 RowCompare compare, int32_t code, SortScratch& scratch,
                 std::vector<size_t>& order);

// Moves the row at old position order[k] to position k, for every k, in place: each row
// moves once, and no second set of rows is allocated. Throws std::invalid_argument, with
// the rows untouched, unless order holds each of 0 .. rows.size() - 1 exactly once.
void ApplyOrder(std::vector<Row>& rows, const std::vector<size_t>& order);

// The code after a click on column c, given the last one.
int32_t NextSortCode(int32_t current, int column);

// A click on the header of column c: status text, new SortCode, sort.
void FilelistColumnClick(Window& window, Session& session, int column);

}  // namespace quarvel
