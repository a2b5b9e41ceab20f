// Shows a picture entry, fitted to the window or at 1:1, on a checkerboard that shows through
// transparent pixels, with its size, bit depth and alpha in a status line.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <string_view>

class QLabel;
class QScrollArea;
class QToolButton;

namespace quarvel::ui {

struct Picture {
  QImage image;  // null when it cannot be read
  int bitDepth = 0;
  bool alpha = false;
  QString kind;   // "TGA, true colour", "PNG", ...
  QString error;  // why image is null
};

// Reads a TGA with this program's own reader, because Qt's reads only uncompressed true
// colour, and only files with the footer that the game's files lack. Every other
// picture is read by Qt's readers.
Picture DecodePicture(std::string_view name, std::string_view bytes);

// For example "640 × 480 pixels, 32 bits, alpha; TGA, true colour", or why the
// picture cannot be read.
QString PictureStatusText(const Picture& picture);

// The picture drawn on its checkerboard, scaled to fit the widget or at 1:1.
class PictureCanvas : public QWidget {
  Q_OBJECT

 public:
  PictureCanvas(QImage image, QWidget* parent = nullptr);
  void SetFitted(bool fitted);
  bool Fitted() const { return fitted_; }
  // Where the picture lies in the widget.
  QRect PictureRect() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  bool fitted_ = true;
};

class PictureView : public QWidget {
  Q_OBJECT

 public:
  PictureView(const Picture& picture, QWidget* parent = nullptr);

 private:
  void ShowFitted(bool fitted);

  PictureCanvas* canvas_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QToolButton* fit_ = nullptr;
  QToolButton* actual_ = nullptr;
};

}  // namespace quarvel::ui
