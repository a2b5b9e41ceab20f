#include "ui/AboutArt.h"

namespace quarvel::ui {

QPixmap AboutPicture() {
  return QPixmap(160, 197);
}

}  // namespace quarvel::ui
