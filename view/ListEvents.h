// The main window's own small commands: selection, the slider and list clicks.
#pragma once

#include "view/Window.h"

namespace quarvel {

void Selectall1Click(Window& window);
void Deselectall1Click(Window& window);
// Status text for the slider's new position 0 to 3.
void CompressionSliderChange(Window& window, int position);
void FilelistClick(Window& window);

}  // namespace quarvel
