// The about window's picture, drawn by the program itself.
#pragma once

#include <QPixmap>

namespace quarvel::ui {

// The 160x197 picture of the about window.
QPixmap AboutPicture();

}  // namespace quarvel::ui
