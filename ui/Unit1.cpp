#include "ui/Unit1.h"

namespace quarvel::ui {

THelpScreen::THelpScreen(QWidget* parent) : QDialog(parent) {}

}  // namespace quarvel::ui
