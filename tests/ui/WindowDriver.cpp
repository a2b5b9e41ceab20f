/*
 * Stands in for a user at the main window: it finds controls by object name, sends them real mouse
 * events and reads back the texts and selection they show. The constructor starts the window and
 * the destructor ends it, and error boxes are intercepted for that whole span. Lookups go through
 * Find, which ends the process on an unknown name, so callers use the result without a null check.
 * The second half is independent of the window: it takes root's permission override away for a
 * scope and probes whether a file can be written.
 */
#include "tests/ui/WindowDriver.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSlider>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include "core/Row.h"
#include "ui/UiSeams.h"

namespace quarvel::test {

WindowDriver::WindowDriver(const std::vector<std::string>& arguments) {
  // Comes before StartMainWindow so that an error raised while the arguments are handled is
  // recorded too.
  ui::seams::InterceptErrorBoxes(true);
  window_ = ui::StartMainWindow(arguments);
  QApplication::setActiveWindow(window_.get());
  if (!QTest::qWaitForWindowActive(window_.get())) qWarning("the main window did not activate");
}

WindowDriver::~WindowDriver() {
  // The window goes first, while boxes are still intercepted, so an error during its teardown
  // cannot open a modal one.
  window_.reset();
  ui::seams::InterceptErrorBoxes(false);
}

QToolButton* WindowDriver::Button(const char* name) const {
  return Find<QToolButton>(name);
}

QSlider* WindowDriver::Slider() const {
  return Find<QSlider>("CompressionSlider");
}

QTableView* WindowDriver::List() const {
  return Find<QTableView>("Filelist");
}

QString WindowDriver::Status() const {
  return Find<QLabel>("StatusText")->text();
}

int WindowDriver::RowCount() const {
  return List()->model()->rowCount();
}

QStringList WindowDriver::Column(int column) const {
  QStringList texts;
  const QAbstractItemModel* model = List()->model();
  for (int row = 0; row < model->rowCount(); ++row)
    texts.append(model->index(row, column).data().toString());
  return texts;
}

int WindowDriver::SelectedRowCount() const {
  return static_cast<int>(List()->selectionModel()->selectedRows().size());
}

QStringList WindowDriver::SelectedNames() const {
  QStringList names;
  const QAbstractItemModel* model = List()->model();
  // Walking the rows in model order gives the names top to bottom, whatever order they were
  // selected in.
  for (int row = 0; row < model->rowCount(); ++row)
    if (List()->selectionModel()->isRowSelected(row, {}))
      names.append(model->index(row, kColName).data().toString());
  return names;
}

void WindowDriver::Click(const char* button) {
  QTest::mouseClick(Button(button), Qt::LeftButton);
}

void WindowDriver::Choose(const char* entry) {
  Find<QAction>(entry)->trigger();
}

void WindowDriver::ClickHeader(int column) {
  QHeaderView* header = List()->horizontalHeader();
  // The position is relative to the viewport, so horizontal scrolling is accounted for: a section
  // at 120 that is 80 wide is clicked at x = 160.
  const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

void WindowDriver::ClickRow(int row) {
  QTableView* list = List();
  // Three pixels above the bottom edge, which is below the last row only while the rows leave
  // space there.
  QPoint at(10, list->viewport()->height() - 3);
  if (row >= 0) at = list->visualRect(list->model()->index(row, 0)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
}

void WindowDriver::AnswerFileDialog(const QStringList& paths) {
  window_->SetNextFileNames(paths);
}

QStringList WindowDriver::TakeErrorBoxes() {
  return ui::seams::TakeErrorMessages();
}

// ---------------------------------------------------------------------------------------

namespace {

constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool Capabilities(__user_cap_data_struct (&data)[2], bool set) {
  // Pid 0 means the calling thread. Version 3 passes 64 capability bits as two 32-bit blocks,
  // hence the array of two.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

}  // namespace

WithoutPermissionOverride::WithoutPermissionOverride() {
  if (geteuid() != 0) {
    ok_ = true;  // permissions already hold
    return;
  }
  __user_cap_data_struct data[2] = {};
  if (!Capabilities(data, false)) return;
  static_assert(sizeof(saved_) == sizeof(data));
  std::memcpy(saved_, data, sizeof(data));
  // Only the effective set is lowered. The permitted set keeps both bits, which is what allows the
  // destructor to raise them again.
  data[0].effective &= ~kOverrides;
  lowered_ = ok_ = Capabilities(data, true);
}

WithoutPermissionOverride::~WithoutPermissionOverride() {
  if (!lowered_) return;
  __user_cap_data_struct data[2] = {};
  std::memcpy(data, saved_, sizeof(data));
  Capabilities(data, true);
}

bool IsWriteProtected(const std::string& path) {
  // Without O_CREAT a missing file is not created, and like every other failed open it counts as
  // protected.
  const int fd = ::open(path.c_str(), O_RDWR);
  if (fd < 0) return true;
  ::close(fd);
  return false;
}

}  // namespace quarvel::test
