// The list's filter: which names a typed text shows, and the shown positions in the list's order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Row.h"
#include "view/Filter.h"

namespace quarvel::test {
namespace {

Row Named(const std::string& name) {
  IndexEntry entry;
  entry.name = name;
  return BuildRow(entry, "pack.gzp");
}

struct FilterCase {
  const char* typed;
  const char* name;
  bool shown;
};

// clang-format off
const FilterCase kCases[] = {
    {"terrain", "terrain_01.tga", true},      // a part, at the start
    {"RAIN", "terrain_01.tga", true},         // ASCII case ignored
    {"rain_0", "TERRAIN_01.TGA", true},
    {"rains", "terrain_01.tga", false},
    {"terrain_*.tga", "terrain_01.tga", true},  // a pattern matches the whole name
    {"terrain_*", "my_terrain_01.tga", false},
    {"*_0?.TGA", "terrain_01.tga", true},
    {"*[0-9].tga", "terrain_01.tga", true},
    {"*[0-9].tga", "terrain_xx.tga", false},
    {"\xE9t\xE9", "\xC9T\xC9.txt", false},     // only ASCII letters fold
    {"\xE9t\xE9", "\xE9t\xE9.txt", true},
    {"a\\b", "xa\\by", true},                  // a backslash is an ordinary character
    {"*\\*", "a\\b", true},
};
// clang-format on

TEST(FilterTest, ShowsNamesByPartOrPattern) {
  for (const FilterCase& c : kCases) {
    EXPECT_EQ(NameFilter(c.typed).Shows(Named(c.name)), c.shown) << c.typed << " / " << c.name;
  }
}

TEST(FilterTest, EmptyTextShowsEveryRowAndNothingShowsNone) {
  EXPECT_FALSE(NameFilter("").IsSet());
  EXPECT_TRUE(NameFilter("").Shows(Named("any.txt")));
  EXPECT_TRUE(NameFilter::MatchingNothing().IsSet());
  EXPECT_FALSE(NameFilter::MatchingNothing().Shows(Named("any.txt")));
}

TEST(FilterTest, ShownPositionsFollowTheListOrder) {
  const std::vector<Row> rows = {Named("b.tga"), Named("a.txt"), Named("c.tga"), Named("d.wav")};
  // List position k shows rows[order[k]].
  const std::vector<uint32_t> order = {3, 2, 1, 0};
  EXPECT_EQ(ShownPositions(rows, order, NameFilter(".tga")), (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(ShownPositions(rows, order, NameFilter()), (std::vector<uint32_t>{0, 1, 2, 3}));
  EXPECT_TRUE(ShownPositions(rows, order, NameFilter("*.gb2")).empty());
}

TEST(FilterTest, CountText) {
  EXPECT_EQ(ShownOfListed(12, 240), "12 of 240");
  EXPECT_EQ(ShownOfListed(0, 1), "0 of 1");
}

}  // namespace
}  // namespace quarvel::test
