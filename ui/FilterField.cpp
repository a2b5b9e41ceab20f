#include "ui/FilterField.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPalette>

namespace quarvel::ui {

namespace {
constexpr int kCountMargin = 6;
}

FilterField::FilterField(QWidget* parent) : QLineEdit(parent) {
  setObjectName(QStringLiteral("FilterField"));
  setPlaceholderText(tr("Filter by name (Ctrl+F)"));
  // The placeholder is gone once text is typed; a screen reader still needs the field's name.
  setAccessibleName(tr("Filter by name"));
  setAccessibleDescription(
      tr("Shows only the files whose name holds the text or matches the pattern"));
  setClearButtonEnabled(true);
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("FilterCount"));
  count_->setTextFormat(Qt::PlainText);
  count_->setForegroundRole(QPalette::PlaceholderText);
  count_->setAttribute(Qt::WA_TransparentForMouseEvents);
  count_->hide();
}

void FilterField::ShowCount(const QString& count) {
  count_->setText(count);
  count_->setVisible(!count.isEmpty());
  PlaceCount();
}

QString FilterField::ShownCount() const {
  return count_->isVisible() ? count_->text() : QString();
}

void FilterField::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && !text().isEmpty()) {
    clear();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void FilterField::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  PlaceCount();
}

// The count stands left of the clear button, and the text stops short of it.
void FilterField::PlaceCount() {
  const int width = count_->isVisible() ? count_->sizeHint().width() + kCountMargin : 0;
  setTextMargins(0, 0, width, 0);
  if (!count_->isVisible()) return;
  // The clear button takes about one line's height at the right end.
  const int button = height();
  count_->setGeometry(this->width() - button - width, 0, width, height());
}

}  // namespace quarvel::ui
