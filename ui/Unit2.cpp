#include "ui/Unit2.h"

namespace quarvel::ui {

TAboutWindow::TAboutWindow(QWidget* parent) : QDialog(parent) {}

}  // namespace quarvel::ui
