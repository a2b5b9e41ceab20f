// The help window: nine pages of text, chosen with tab buttons that wrap onto several
// rows when they do not fit on one.
#pragma once

#include <QDialog>
#include <array>

class QButtonGroup;
class QLabel;
class QStackedWidget;

namespace quarvel::ui {

class THelpScreen : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kPageCount = 9;

  // Builds the window at its designed size and place, showing the "General" page.
  explicit THelpScreen(QWidget* parent = nullptr);

  // The page shown: 0 for "General" up to 7 for "Copyright" and 8 for "Keys".
  int ActivePageIndex() const;
  // Shows page index (0 to 8) and presses its tab button; other values are ignored.
  void SetActivePageIndex(int index);

 private:
  QWidget* BuildTabRow();
  QWidget* BuildPage(int index);

  QWidget* PageControl1 = nullptr;  // the tab buttons over the stack of pages
  QStackedWidget* pages_ = nullptr;
  QButtonGroup* tabs_ = nullptr;
  std::array<QWidget*, kPageCount> tabSheets_{};  // TabSheet1 ... TabSheet9
  std::array<QLabel*, kPageCount> labels_{};      // one wrapped text per page
};

}  // namespace quarvel::ui
