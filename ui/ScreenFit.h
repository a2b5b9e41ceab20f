// Top-level windows at their designed outer place and size, kept on the screen.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace quarvel::ui {

// Where a window frame designed as outer goes on a screen whose free area is area: at
// outer where it fits; otherwise moved and, if need be, shrunk into area, but never below
// minimum. A minimum larger than area keeps the frame's top-left corner in area.
QRect FitIntoArea(const QRect& outer, const QRect& area, const QSize& minimum);

// Shows window with the outer place and size outer, fitted into the free area of its
// screen (QScreen::availableGeometry, in the same scaled pixels as outer) each time it is
// shown. The window manager's frame is known only some time after showing; the fit is
// done once more then, unless the user has resized the window meanwhile. The filter is a
// child of window.
void KeepOnScreen(QWidget* window, const QRect& outer);

}  // namespace quarvel::ui
