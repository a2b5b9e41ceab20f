// Puts top-level windows at their designed outer place and size, and keeps them on the screen.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace quarvel::ui {

// Where a window frame designed as outer goes on a screen whose free area is area. It stays at
// outer where it fits; otherwise it is moved and, if need be, shrunk into area, but never below
// minimum. A minimum larger than area keeps the frame's top-left corner in area.
QRect FitIntoArea(const QRect& outer, const QRect& area, const QSize& minimum);

// Gives window the outer place and size outer, fitted into the free area of its screen
// (QScreen::availableGeometry, in the same scaled pixels as outer), each time it is
// shown. The window manager's frame becomes known only some time after showing, so the
// fit is done once more then, unless the user has resized the window meanwhile. The event
// filter that does this is a child of window.
void KeepOnScreen(QWidget* window, const QRect& outer);

}  // namespace quarvel::ui
