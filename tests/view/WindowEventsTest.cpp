// The window's own small events: selection, the slider and list clicks.
#include <gtest/gtest.h>

#include "tests/ops/OpsTestSupport.h"
#include "view/ListEvents.h"

namespace quarvel::test {
namespace {

std::vector<Row> ThreeRows() {
  return {ForgedRow({{kColName, "A"}}), ForgedRow({{kColName, "B"}}), ForgedRow({{kColName, "C"}})};
}

// The flags are read through IsSelected, one per row, so a comparison with a fixed vector also
// fails when the number of rows differs.
std::vector<bool> Selection(const Window& window) {
  std::vector<bool> flags;
  for (size_t i = 0; i < window.RowCount(); ++i) flags.push_back(window.IsSelected(i));
  return flags;
}

TEST(WindowEvents, SelectAllThenDeselectAll) {
  MemoryWindow window;
  window.AppendRows(ThreeRows());
  // One row is selected beforehand so that a select-all which merely toggled would be caught: it
  // would give true, false, true.
  window.SetSelected(1, true);
  Selectall1Click(window);
  EXPECT_EQ(Selection(window), (std::vector<bool>{true, true, true}));
  Deselectall1Click(window);
  EXPECT_EQ(Selection(window), (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(window.StatusHistory().empty());
}

// With no rows the loops have nothing to visit, and neither click may report that as a status
// text.
TEST(WindowEvents, SelectionOnAnEmptyListDoesNothing) {
  MemoryWindow window;
  Selectall1Click(window);
  Deselectall1Click(window);
  EXPECT_EQ(window.RowCount(), 0u);
  EXPECT_TRUE(window.StatusHistory().empty());
}

// Slider position -> status text ("" : no text at all).
struct SliderCase {
  int position;
  const char* text;
};
const SliderCase kSlider[] = {
    {0, "Best compression"},
    {1, "Medium compression"},
    {2, "Fast compression"},
    {3, "No compression"},
    {4, ""},
    {-1, ""},
};

TEST(WindowEvents, SliderTexts) {
  for (const SliderCase& c : kSlider) {
    MemoryWindow window;
    CompressionSliderChange(window, c.position);
    // The whole history is compared, not just the last text. Positions 4 and -1 therefore have to
    // leave it without an entry; one empty text would give {""} and fail. Each case has its own
    // window, so texts from earlier positions cannot add up.
    const std::vector<std::string> expected =
        *c.text ? std::vector<std::string>{c.text} : std::vector<std::string>{};
    EXPECT_EQ(window.StatusHistory(), expected) << "position " << c.position;
  }
}

TEST(WindowEvents, ListClick) {
  MemoryWindow window;
  FilelistClick(window);
  EXPECT_EQ(window.StatusText(), "Clicked into filelist");
}

}  // namespace
}  // namespace quarvel::test
