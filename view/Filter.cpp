/*
 * Decides which listed rows are shown and gives their list positions. The constructor chooses
 * between pattern and substring once, and Shows goes by whether pattern_ is set.
 */
#include "view/Filter.h"

#include <utility>

namespace quarvel {

NameFilter::NameFilter(std::string typed) : typed_(std::move(typed)) {
  if (IsPattern(typed_)) pattern_.emplace(typed_);
}

NameFilter NameFilter::MatchingNothing() {
  NameFilter filter;
  filter.nothing_ = true;
  return filter;
}

bool NameFilter::Shows(const Row& row) const {
  if (nothing_) return false;
  if (!IsSet()) return true;
  const std::string_view name = row.Name();
  return pattern_ ? pattern_->Matches(name) : ContainsIgnoringAsciiCase(name, typed_);
}

std::vector<uint32_t> ShownPositions(const std::vector<Row>& rows,
                                     const std::vector<uint32_t>& order, const NameFilter& filter) {
  std::vector<uint32_t> shown;
  shown.reserve(filter.IsSet() ? 0 : order.size());
  // Collects k, the list position, not the row index: with order {2, 0, 1} and only row 0
  // matching, the result is {1}.
  for (size_t k = 0; k < order.size(); ++k)
    if (filter.Shows(rows[order[k]])) shown.push_back(static_cast<uint32_t>(k));
  return shown;
}

std::string ShownOfListed(size_t shown, size_t listed) {
  return std::to_string(shown) + " of " + std::to_string(listed);
}

}  // namespace quarvel
