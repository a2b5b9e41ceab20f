#include "view/ListEvents.h"

#include <string>

#include "view/StatusTexts.h"

namespace quarvel {

void Selectall1Click(Window& window) {
  window.SetAllSelected(true);
}

void Deselectall1Click(Window& window) {
  window.SetAllSelected(false);
}

void CompressionSliderChange(Window& window, int position) {
  const auto& texts = status::kCompressionLevels;
  // The slider has four positions; anything else is not a position and says nothing.
  if (position < 0 || position >= static_cast<int>(texts.size())) return;
  window.SetStatusText(std::string(texts[static_cast<size_t>(position)]));
}

void FilelistClick(Window& window) {
  window.SetStatusText(std::string(status::kClickedIntoFilelist));
}

}  // namespace quarvel
