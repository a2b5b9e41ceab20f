/*
 * Fits a top-level window, frame included, into the free area of a screen. KeepOnScreen attaches a
 * filter object to the window, and each show runs Fit, which takes the frame's margins off the
 * fitted outer rectangle to get the size to set. The margins may still be zero then, so a later
 * Move or Resize event or the poll timer, whichever notices them first, runs Fit again. That
 * repeat needs the window to still have the size Fit last gave it.
 */
#include "ui/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace quarvel::ui {

namespace {

constexpr int kFramePollMs = 50;
constexpr int kFramePollCount = 60;  // three seconds

int Place(int designed, int length, int areaStart, int areaLength) {
  // Also keeps the upper bound of the clamp from falling below the lower. For a length of 400 in
  // an area from 0 to 1920, a designed 1800 becomes 1520.
  if (length >= areaLength) return areaStart;
  return std::clamp(designed, areaStart, areaStart + areaLength - length);
}

// Refits the window when it is shown and once more when its frame becomes known.
class OnScreenKeeper : public QObject {
 public:
  OnScreenKeeper(QWidget* window, const QRect& outer)
      : QObject(window), window_(window), outer_(outer) {
    window->installEventFilter(this);
    // The frame is also polled for, because it can arrive without any event to the window: a window
    // manager that keeps the window where it is only reparents it.
    framePoll_.setInterval(kFramePollMs);
    connect(&framePoll_, &QTimer::timeout, this, [this] {
      // Hiding the window ends the polling too; the next Show starts it again with a fresh count
      // if the frame is still unknown.
      if (frameFitted_ || ++framePolls_ > kFramePollCount || !window_->isVisible()) {
        framePoll_.stop();
      } else if (!Frame().isNull() && window_->size() == placedSize_) {
        Fit();
        framePoll_.stop();
      }
    });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_) return false;
    switch (event->type()) {
      case QEvent::Show:
        Fit();
        if (!frameFitted_) {
          framePolls_ = 0;
          framePoll_.start();
        }
        break;
      case QEvent::Move:
      case QEvent::Resize:
        if (!frameFitted_ && !Frame().isNull() && window_->size() == placedSize_) Fit();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  QMargins Frame() const {
    const QWindow* handle = window_->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
  }

  QRect Area() const {
    const QScreen* screen = QGuiApplication::screenAt(outer_.center());
    // The designed centre may lie on no screen at all, for instance when a monitor is gone.
    if (!screen) screen = window_->screen();
    return screen ? screen->availableGeometry() : outer_;
  }

  void Fit() {
    const QMargins frame = Frame();
    // This and placedSize_ are set before the window is resized and moved, since those events come
    // back to eventFilter and are judged by both.
    frameFitted_ = !frame.isNull();
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    // The minimum size excludes the frame while outer includes it, so the frame is added before
    // the two are compared.
    const QRect fitted = FitIntoArea(outer_, Area(), window_->minimumSize() + frameSize);
    placedSize_ = fitted.size() - frameSize;
    window_->resize(placedSize_);
    window_->move(fitted.topLeft());  // a top-level window's position is its frame's
  }

  QWidget* window_;
  QRect outer_;
  QSize placedSize_;
  bool frameFitted_ = false;
  QTimer framePoll_;
  int framePolls_ = 0;
};

}  // namespace

QRect FitIntoArea(const QRect& outer, const QRect& area, const QSize& minimum) {
  // The minimum is applied last and so wins over the area: a height of 700 in an area of 600 with
  // a minimum of 650 gives 650, which Place puts at the area's top.
  const QSize size = outer.size().boundedTo(area.size()).expandedTo(minimum);
  return QRect(Place(outer.x(), size.width(), area.x(), area.width()),
               Place(outer.y(), size.height(), area.y(), area.height()), size.width(),
               size.height());
}

void KeepOnScreen(QWidget* window, const QRect& outer) {
  new OnScreenKeeper(window, outer);
}

}  // namespace quarvel::ui
