#include "ui/DragOut.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTableView>
#include <QUrl>
#include <QVariant>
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

}  // namespace

bool IsDragFromHere(const QMimeData* data) {
  // Data without the format gives an empty array, which never equals a process id.
  return data && data->data(kFromHereFormat) == ThisProcess();
}

DragOut::DragOut(QWidget* owner, QTableView* list, FileListModel* model,
                 const quarvel::Window& window)
    : QObject(owner), owner_(owner), window_(window) {
  setObjectName(QStringLiteral("DragOut"));
  list->setDragEnabled(true);
  list->setDragDropMode(QAbstractItemView::DragOnly);
  list->setDefaultDropAction(Qt::CopyAction);
  // The callback holds this object, so the model must not ask for drag data after it is gone.
  model->SetDragData([this](const std::vector<size_t>& rows) { return MimeDataFor(rows); });
}

DragOut::~DragOut() = default;

QString DragOut::Folder() const {
  return temporary_ ? temporary_->path() : QString();
}

// Each drag gets a folder of its own, so that the same name dragged twice, or two rows of one name
// from a merged list dragged one after the other, never meet.
QString DragOut::FreshFolder() {
  // The outer folder is made on the first drag and then shared; each drag adds a numbered folder
  // inside it.
  if (!temporary_) {
    temporary_ =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quarvel-drag-XXXXXX"));
    if (!temporary_->isValid()) {
      // Read before the reset, which destroys the object holding the text.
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

// The files of a drag, written only when a drop target asks for them: the drag starts at once,
// and a drag given up writes nothing. The rows are copied when the drag starts, so a list that
// changes meanwhile cannot change what is written.
class DelayedDragFiles : public QMimeData {
 public:
  DelayedDragFiles(DragOut& drag, QString folder, std::vector<Row> rows,
                   std::set<std::string> listedArchives)
      : drag_(drag),
        folder_(std::move(folder)),
        rows_(std::move(rows)),
        listedArchives_(std::move(listedArchives)) {
    // Extraction writes each name in the locale's character set.
    for (const Row& row : rows_) {
      const std::string name = LocaleOrBytes(row.Name());
      urls_.append(
          QUrl::fromLocalFile(folder_ + QLatin1Char('/') + QFile::decodeName(name.c_str())));
    }
  }

  QStringList formats() const override { return {kUriList, kFromHereFormat}; }
  bool hasFormat(const QString& type) const override { return formats().contains(type); }

 protected:
  QVariant retrieveData(const QString& type, QMetaType) const override {
    if (type == kFromHereFormat) return ThisProcess();
    if (type != kUriList) return {};
    if (!written_) {
      written_ = true;
      failed_ = !drag_.WriteFiles(folder_, rows_, listedArchives_);
    }
    if (failed_) return {};
    QVariantList urls;
    for (const QUrl& url : urls_) urls.append(url);
    return urls;
  }

 private:
  inline static const QString kUriList = QStringLiteral("text/uri-list");
  DragOut& drag_;
  QString folder_;
  std::vector<Row> rows_;
  std::set<std::string> listedArchives_;
  QList<QUrl> urls_;
  mutable bool written_ = false;
  mutable bool failed_ = false;
};

bool DragOut::WriteFiles(const QString& folder, const std::vector<Row>& rows,
                         const std::set<std::string>& listedArchives) {
  TakenRows taken;
  for (size_t i = 0; i < rows.size(); ++i) {
    taken.rows.push_back(&rows[i]);
    taken.numbers.push_back(i);
  }
  taken.listedArchives = listedArchives;
  ExtractOptions options;
  options.folder = PathBytes(folder);
  std::exception_ptr failure;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    ExtractReport report;
    ExtractRows(taken, options, report, NoStop());
  } catch (...) {
    failure = std::current_exception();
  }
  QApplication::restoreOverrideCursor();
  if (!failure) return true;
  QDir(folder).removeRecursively();
  // The error box is shown once the drag has ended, not from inside the drop.
  QMetaObject::invokeMethod(
      owner_,
      [owner = owner_, failure] { RunCommand(owner, [&] { std::rethrow_exception(failure); }); },
      Qt::QueuedConnection);
  return false;
}

QMimeData* DragOut::MimeDataFor(const std::vector<size_t>& chosen) {
  std::vector<Row> rows;
  std::set<std::string> names, listedArchives;
  for (size_t i = 0; i < window_.RowCount(); ++i)
    listedArchives.emplace(window_.RowAt(i).FullSourcePath());
  for (const size_t row : chosen) {
    if (!window_.IsSelected(row)) continue;
    const Row& entry = window_.RowAt(row);
    const std::string name(entry.Name());
    // What extraction would pass over is not offered: an unsafe name, a second of one name.
    if (!IsSafeEntryName(name) || !names.insert(name).second) continue;
    rows.push_back(entry);
  }
  if (rows.empty()) return nullptr;
  QString folder;
  try {
    folder = FreshFolder();
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    QMetaObject::invokeMethod(
        owner_,
        [owner = owner_, failure] { RunCommand(owner, [&] { std::rethrow_exception(failure); }); },
        Qt::QueuedConnection);
    return nullptr;
  }
  return new DelayedDragFiles(*this, folder, std::move(rows), std::move(listedArchives));
}

}  // namespace quarvel::ui
