// The list's filter: which listed rows the list shows, by their Name. The window keeps every
// listed row; the commands see the shown ones, but for Extract "all files", which takes every
// listed row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/NamePattern.h"
#include "core/Row.h"

namespace quarvel {

class NameFilter {
 public:
  // No filter: every row shows.
  NameFilter() = default;
  // typed is the field's text in the archive's code page, as gzp takes a NAME. A text with "*",
  // "?" or "[" is a pattern the whole Name must match; any other text a part of the Name. ASCII
  // letter case is ignored either way. An empty text is no filter.
  explicit NameFilter(std::string typed);
  // A filter that shows no row: the text of one whose characters have no form in the code page.
  static NameFilter MatchingNothing();

  bool IsSet() const { return nothing_ || !typed_.empty(); }
  bool Shows(const Row& row) const;

 private:
  std::string typed_;
  std::optional<NamePattern> pattern_;
  bool nothing_ = false;
};

// The positions among rows, in the order given by order (order[k] is the row at list position
// k), of the rows the filter shows, in that order.
std::vector<uint32_t> ShownPositions(const std::vector<Row>& rows,
                                     const std::vector<uint32_t>& order, const NameFilter& filter);

// What the filter field shows beside the text while a filter is set: "12 of 240".
std::string ShownOfListed(size_t shown, size_t listed);

}  // namespace quarvel
