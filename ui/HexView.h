// Shows the bytes of an entry in rows: the offset, 16 bytes in hex, and their Windows-1252
// characters. Only the rows in sight are ever made, so an entry of any size opens at once.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace quarvel::ui {

inline constexpr int kHexRowBytes = 16;

// The number of rows of a hex view of size bytes.
uint64_t HexRowCount(uint64_t size);

// One row: "00000010  41 42 43 44 45 46 47 48  49 4a 4b 4c 4d 4e 4f 50  ABCDEFGHIJKLMNOP".
// The last row of the bytes is padded with blanks so the character column stays put.
QString HexRowText(const std::vector<uint8_t>& bytes, uint64_t row);

class HexView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  HexView(std::shared_ptr<const std::vector<uint8_t>> bytes, QWidget* parent = nullptr);

  // The first row in sight and how many rows fit.
  uint64_t FirstShownRow() const;
  int ShownRowCount() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FitScrollBar();
  int LineHeight() const;

  std::shared_ptr<const std::vector<uint8_t>> bytes_;
};

}  // namespace quarvel::ui
