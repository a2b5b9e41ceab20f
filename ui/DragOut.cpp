#include "ui/DragOut.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTableView>
#include <QUrl>
#include <exception>
#include <set>
#include <string>

#include "core/Error.h"
#include "core/LocaleNames.h"
#include "ops/Extracting.h"
#include "ui/DisplayText.h"
#include "ui/FileListModel.h"
#include "ui/UiSeams.h"
#include "view/ExtractRows.h"
#include "view/Window.h"

namespace quarvel::ui {

namespace {

const QString kFromHereFormat = QStringLiteral("application/x-quarvel-drag-source");

QByteArray ThisProcess() {
  return QByteArray::number(QApplication::applicationPid());
}

// The rows, by list position, that extraction did not write.
std::set<size_t> PassedOverRows(const ExtractReport& report) {
  std::set<size_t> rows;
  for (const PassedOver& passed : report.passedOver) rows.insert(passed.row);
  return rows;
}

}  // namespace

bool IsDragFromHere(const QMimeData* data) {
  return data && data->data(kFromHereFormat) == ThisProcess();
}

DragOut::DragOut(QWidget* owner, QTableView* list, FileListModel* model,
                 const quarvel::Window& window)
    : QObject(owner), owner_(owner), window_(window) {
  setObjectName(QStringLiteral("DragOut"));
  list->setDragEnabled(true);
  list->setDragDropMode(QAbstractItemView::DragOnly);
  list->setDefaultDropAction(Qt::CopyAction);
  model->SetDragData([this](const std::vector<size_t>& rows) { return MimeDataFor(rows); });
}

DragOut::~DragOut() = default;

QString DragOut::Folder() const {
  return temporary_ ? temporary_->path() : QString();
}

// Each drag gets a folder of its own, so that the same name dragged twice, or two rows of one name
// from a merged list dragged one after the other, never meet.
QString DragOut::FreshFolder() {
  if (!temporary_) {
    temporary_ =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quarvel-drag-XXXXXX"));
    if (!temporary_->isValid()) {
      const QString why = temporary_->errorString();
      temporary_.reset();
      throw Error("Cannot make a temporary folder for the drag: " + why.toStdString());
    }
  }
  const QString name = QString::number(++drags_);
  if (!QDir(temporary_->path()).mkdir(name))
    throw Error("Cannot make a temporary folder for the drag in " + PathBytes(temporary_->path()));
  return temporary_->path() + QLatin1Char('/') + name;
}

QList<QUrl> DragOut::Extract(const std::vector<size_t>& rows) {
  const QString folder = FreshFolder();
  ExtractOptions options;
  options.folder = PathBytes(folder);
  ExtractReport report;
  try {
    ExtractRows(window_, options, report);
  } catch (...) {
    QDir(folder).removeRecursively();
    throw;
  }
  const std::set<size_t> passed = PassedOverRows(report);
  QList<QUrl> urls;
  for (const size_t row : rows) {
    if (!window_.IsSelected(row) || passed.count(row)) continue;
    // Extraction writes the name in the locale's character set.
    const std::string name = LocaleOrBytes(window_.RowAt(row).Name());
    urls.append(QUrl::fromLocalFile(folder + QLatin1Char('/') + QFile::decodeName(name.c_str())));
  }
  return urls;
}

QMimeData* DragOut::MimeDataFor(const std::vector<size_t>& rows) {
  QList<QUrl> urls;
  std::exception_ptr failure;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    urls = Extract(rows);
  } catch (...) {
    failure = std::current_exception();
  }
  QApplication::restoreOverrideCursor();
  if (failure) {
    // The error box is shown once the drag has been given up, not from inside the
    // start of the drag.
    QMetaObject::invokeMethod(
        owner_,
        [owner = owner_, failure] { RunCommand(owner, [&] { std::rethrow_exception(failure); }); },
        Qt::QueuedConnection);
    return nullptr;
  }
  if (urls.isEmpty()) return nullptr;
  auto* data = new QMimeData;
  data->setUrls(urls);
  data->setData(kFromHereFormat, ThisProcess());
  return data;
}

}  // namespace quarvel::ui
