/*
 * Paints a byte buffer as a hex dump, building the text of a row only when it is drawn. The
 * vertical scroll bar counts rows, so its value is the index of the first row painted, while the
 * horizontal one counts pixels and shifts the text left. A resize refits both ranges to the
 * viewport and the font. Painting then walks down from the first row until it passes the bottom
 * edge or the last row.
 */
#include "ui/HexView.h"

#include <QFontDatabase>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "ui/DisplayText.h"

namespace quarvel::ui {

namespace {

constexpr int kMargin = 4;

// Uses the low four bits alone, so a whole byte can be passed for its second digit.
QChar HexDigit(int v) {
  return QLatin1Char("0123456789abcdef"[v & 15]);
}

}  // namespace

// Rounds up: 17 bytes give (17 + 15) / 16 = 2 rows, and an empty buffer gives 0.
uint64_t HexRowCount(uint64_t size) {
  return (size + kHexRowBytes - 1) / kHexRowBytes;
}

QString HexRowText(const std::vector<uint8_t>& bytes, uint64_t row) {
  const uint64_t start = row * kHexRowBytes;
  // Eight digits is a minimum width, so a larger offset widens the row instead of being cut.
  QString text = QStringLiteral("%1 ").arg(start, 8, 16, QLatin1Char('0'));
  QString characters;
  for (int i = 0; i < kHexRowBytes; ++i) {
    if (i % 8 == 0) text += QLatin1Char(' ');
    const uint64_t at = start + static_cast<uint64_t>(i);
    if (at >= bytes.size()) {
      text += QStringLiteral("   ");
      continue;
    }
    const uint8_t byte = bytes[at];
    text += HexDigit(byte >> 4);
    text += HexDigit(byte);
    text += QLatin1Char(' ');
    characters += HexCharacter(byte);
  }
  return text + QLatin1Char(' ') + characters;
}

HexView::HexView(std::shared_ptr<const std::vector<uint8_t>> bytes, QWidget* parent)
    : QAbstractScrollArea(parent), bytes_(std::move(bytes)) {
  setObjectName(QStringLiteral("HexView"));
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(tr("Bytes of the file"));
  FitScrollBar();
}

int HexView::LineHeight() const {
  return fontMetrics().height();
}

int HexView::ShownRowCount() const {
  // At least one row, so a viewport lower than a line still gives a usable page step.
  return std::max(1, (viewport()->height() - 2 * kMargin) / LineHeight());
}

uint64_t HexView::FirstShownRow() const {
  return static_cast<uint64_t>(verticalScrollBar()->value());
}

void HexView::FitScrollBar() {
  const uint64_t rows = HexRowCount(bytes_->size());
  const int shown = ShownRowCount();
  // The last start position that still fills the view: 100 rows with 20 in sight stop at 80, and a
  // list that fits stops at 0.
  const uint64_t last =
      rows > static_cast<uint64_t>(shown) ? rows - static_cast<uint64_t>(shown) : 0;
  // The scroll bar takes an int, so the 64-bit row number is capped before the cast.
  verticalScrollBar()->setRange(0, static_cast<int>(std::min<uint64_t>(last, INT32_MAX)));
  verticalScrollBar()->setPageStep(shown);
  verticalScrollBar()->setSingleStep(1);
  // An empty row has the offset and the blanks but no characters, so room for 16 wide ones is
  // added.
  const int width = fontMetrics().horizontalAdvance(HexRowText({}, 0)) +
                    kHexRowBytes * fontMetrics().horizontalAdvance(QLatin1Char('W')) + 2 * kMargin;
  horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
}

void HexView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  FitScrollBar();
}

void HexView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setFont(font());
  const uint64_t rows = HexRowCount(bytes_->size());
  const int x = kMargin - horizontalScrollBar()->value();
  int y = kMargin + fontMetrics().ascent();
  for (uint64_t row = FirstShownRow();
       row < rows && y - fontMetrics().ascent() < viewport()->height(); ++row, y += LineHeight())
    painter.drawText(x, y, HexRowText(*bytes_, row));
}

}  // namespace quarvel::ui
