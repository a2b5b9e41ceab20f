#include "ui/Unit3.h"

namespace quarvel::ui {

TExtractForm::TExtractForm(QWidget* owner, const quarvel::Window& list)
    : QDialog(owner), list_(list) {}

}  // namespace quarvel::ui
