#include "ui/Settings.h"

#include <QAction>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>
#include <QTableView>
#include <QToolButton>

#include "ui/DisplayText.h"

#include <QFile>
#include "ui/GZPMain.h"
#include "ui/UiSeams.h"

namespace quarvel::ui {

namespace {

enum class Place { None, User, File };

struct SettingsPlace {
  Place place = Place::None;
  QString file;
};

SettingsPlace& CurrentPlace() {
  static SettingsPlace place;
  return place;
}

const QString kFrame = QStringLiteral("window/frame");
const QString kHeader = QStringLiteral("list/header");
const QString kSortCode = QStringLiteral("list/sortCode");
const QString kLevel = QStringLiteral("adding/level");
const QString kRecent = QStringLiteral("recent/archives");

QString DialogKey(const QFileDialog* dialog, const char* what) {
  return QStringLiteral("dialogs/%1/%2").arg(dialog->objectName(), QLatin1String(what));
}

}  // namespace

void KeepSettingsForTheUser() {
  CurrentPlace() = {Place::User, {}};
}

void KeepSettingsInFile(const QString& path) {
  CurrentPlace() = {Place::File, path};
}

void KeepNoSettings() {
  CurrentPlace() = {};
}

std::unique_ptr<QSettings> OpenSettings() {
  const SettingsPlace& place = CurrentPlace();
  switch (place.place) {
    case Place::User:
      return std::make_unique<QSettings>(QStringLiteral("quarvel"), QStringLiteral("quarvel"));
    case Place::File:
      return std::make_unique<QSettings>(place.file, QSettings::IniFormat);
    case Place::None:
      break;
  }
  return nullptr;
}

QStringList WithRecent(QStringList recent, const QString& path) {
  recent.removeAll(path);
  recent.prepend(path);
  while (recent.size() > kMaxRecentArchives) recent.removeLast();
  return recent;
}

// ---------------------------------------------------------------------------------------
// The window's side
// ---------------------------------------------------------------------------------------

QRect TGZPMainWindow::RememberedFrame(const QRect& designed) const {
  const std::unique_ptr<QSettings> settings = OpenSettings();
  if (!settings) return designed;
  const QRect frame = settings->value(kFrame).toRect();
  // KeepOnScreen fits it into the screen's free area, as it does the designed frame.
  return frame.isValid() ? frame : designed;
}

void TGZPMainWindow::RestoreSettings() {
  BuildRecentMenu();
  const std::unique_ptr<QSettings> settings = OpenSettings();
  if (!settings) return;
  Filelist->horizontalHeader()->restoreState(settings->value(kHeader).toByteArray());
  // A new listing is in index order; the remembered sort waits for the first one.
  if (settings->contains(kSortCode)) rememberedSort_ = settings->value(kSortCode).toInt();
  const int level = settings->value(kLevel, CompressionSlider->value()).toInt();
  {
    const QSignalBlocker quiet(CompressionSlider);  // a restored level is no move of the user's
    CompressionSlider->setValue(level);
  }
  for (RememberedDialog* remembered :
       {&OpenDialog, &SaveDialog, &MultisourceOpenDialog, &AddDialog, &ReplaceDialog}) {
    remembered->lastFile = settings->value(DialogKey(remembered->dialog, "file")).toString();
    const QString filter = settings->value(DialogKey(remembered->dialog, "filter")).toString();
    if (remembered->dialog->nameFilters().contains(filter)) remembered->lastFilter = filter;
  }
  recentArchives_ = settings->value(kRecent).toStringList();
  while (recentArchives_.size() > kMaxRecentArchives) recentArchives_.removeLast();
  FillRecentMenu();
}

void TGZPMainWindow::SaveSettings() const {
  const std::unique_ptr<QSettings> settings = OpenSettings();
  if (!settings) return;
  if (!isMaximized() && !isFullScreen()) settings->setValue(kFrame, frameGeometry());
  settings->setValue(kHeader, Filelist->horizontalHeader()->saveState());
  if (session_.SortCode != 0) settings->setValue(kSortCode, session_.SortCode);
  settings->setValue(kLevel, CompressionSlider->value());
  for (const RememberedDialog* remembered :
       {&OpenDialog, &SaveDialog, &MultisourceOpenDialog, &AddDialog, &ReplaceDialog}) {
    if (remembered->lastFile.isEmpty()) continue;
    settings->setValue(DialogKey(remembered->dialog, "file"), remembered->lastFile);
    settings->setValue(DialogKey(remembered->dialog, "filter"), remembered->lastFilter);
  }
  settings->setValue(kRecent, recentArchives_);
}

// The Open button gets a drop-down of the recent archives; the button itself still opens the
// dialog.
void TGZPMainWindow::BuildRecentMenu() {
  RecentMenu = new QMenu(this);
  RecentMenu->setObjectName(QStringLiteral("RecentMenu"));
  OpenGZP->setMenu(RecentMenu);
  OpenGZP->setPopupMode(QToolButton::MenuButtonPopup);
  FillRecentMenu();
}

void TGZPMainWindow::FillRecentMenu() {
  RecentMenu->clear();
  for (const QString& path : recentArchives_) {
    QString shown = DisplayPath(PathBytes(path));
    QAction* entry = RecentMenu->addAction(shown.replace(QLatin1Char('&'), QStringLiteral("&&")));
    connect(entry, &QAction::triggered, this, [this, path] {
      const std::string bytes = PathBytes(path);
      RunCommand(this, [&] { OpenInBackground(bytes); });
    });
  }
  if (recentArchives_.isEmpty()) RecentMenu->addAction(tr("No recent archives"))->setEnabled(false);
}

void TGZPMainWindow::RememberListedArchive(const std::string& path) {
  if (session_.ListedMerged || session_.ListedSources != std::vector<std::string>{path}) return;
  recentArchives_ = WithRecent(recentArchives_, QFile::decodeName(QByteArray::fromStdString(path)));
  FillRecentMenu();
  // Written at once, so a second window or a crash does not lose it.
  if (const std::unique_ptr<QSettings> settings = OpenSettings())
    settings->setValue(kRecent, recentArchives_);
}

// The remembered sort, once, on the first listing of the run.
void TGZPMainWindow::ApplyRememberedSort() {
  if (!rememberedSort_ || RowCount() == 0) return;
  const int32_t code = *rememberedSort_;
  rememberedSort_.reset();
  SortRowsByCode(code);
  session_.SortCode = code;
}

// Which archive holds a row shows at once, above all in the merged view: Source is widened to
// its text after a listing, never narrowed below what the user made it.
void TGZPMainWindow::FitSourceColumn() {
  if (RowCount() == 0) return;  // the designed width until there is a text to show
  QHeaderView* header = Filelist->horizontalHeader();
  const int before = header->sectionSize(kColSource);
  Filelist->resizeColumnToContents(kColSource);
  if (header->sectionSize(kColSource) < before) header->resizeSection(kColSource, before);
}

}  // namespace quarvel::ui
