#include "ops/WindowEvents.h"

#include <array>

namespace quarvel {

void Selectall1Click(Window& window) {
  window.SetAllSelected(true);
}

void Deselectall1Click(Window& window) {
  window.SetAllSelected(false);
}

void CompressionSliderChange(Window& window, int position) {
  static constexpr std::array<const char*, 4> kTexts = {"Best compression", "Medium compression",
                                                        "Fast compression", "No compression"};
  // The slider has four positions; anything else is not a position and says nothing.
  if (position < 0 || position >= static_cast<int>(kTexts.size())) return;
  window.SetStatusText(kTexts[static_cast<size_t>(position)]);
}

void FilelistClick(Window& window) {
  window.SetStatusText("Clicked into filelist");
}

}  // namespace quarvel
