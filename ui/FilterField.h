// The one-line filter field between the command strip and the list. While a filter is set, it
// shows how many of the listed rows are shown ("12 of 240") at its right end, inside the frame.
#pragma once

#include <QLineEdit>

class QLabel;

namespace quarvel::ui {

class FilterField : public QLineEdit {
  Q_OBJECT

 public:
  explicit FilterField(QWidget* parent);

  // The count beside the text; an empty text shows none.
  void ShowCount(const QString& count);
  QString ShownCount() const;

 protected:
  // Escape clears the field, and so the filter.
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceCount();

  QLabel* count_ = nullptr;
};

}  // namespace quarvel::ui
