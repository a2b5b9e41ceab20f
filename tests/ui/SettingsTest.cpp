// What the window remembers between runs, kept in a temporary INI file: never the user's own
// settings. Each "run" is one window made and destroyed.
#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QTableView>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ArchiveBuilder.h"
#include "tests/ui/WindowDriver.h"
#include "ui/Settings.h"

using quarvel::test::ArchiveBuilder;
using quarvel::test::TempDir;
using quarvel::test::WindowDriver;

namespace {

// Entries are stored in the order given, which lets a test tell a sorted listing from an unsorted
// one. Each entry's data is made from its own name, and the returned path is what a test opens.
std::string Archive(const TempDir& dir, const std::string& name,
                    const std::vector<std::string>& entries) {
  ArchiveBuilder builder;
  for (const std::string& entry : entries) builder.Stored(entry, "data of " + entry);
  const std::string path = dir.File(name);
  builder.WriteTo(path);
  return path;
}

// Reads the menu from the top, so the order of the result is the order the user sees. Disabled
// entries are skipped, as they cannot be chosen to open an archive.
QStringList RecentEntries(const WindowDriver& ui) {
  QStringList texts;
  for (QAction* entry : ui.Find<QMenu>("RecentMenu")->actions())
    if (entry->isEnabled()) texts.append(entry->text());
  return texts;
}

}  // namespace

// Qt Test calls init before and cleanup after every test function, so each test starts with its
// own settings file. Within a test, a window in an inner block is the earlier run: it has to be
// destroyed before the next window is built, or the two runs would overlap.
class SettingsTest : public QObject {
  Q_OBJECT

 private slots:
  // The place for settings must be set before a test builds its first window.
  void init() {
    settingsDir = std::make_unique<TempDir>();
    settingsFile = WindowDriver::Q(settingsDir->File("quarvel.ini"));
    quarvel::ui::KeepSettingsInFile(settingsFile);
  }
  void cleanup() {
    // Settings are turned off first, so that nothing refers to a file in the directory once that
    // is given up.
    quarvel::ui::KeepNoSettings();
    settingsDir.reset();
  }

  void theNextRunStartsAsTheLastEnded() {
    TempDir dir;
    // Stored as b, c, a, so the sorted order checked at the end cannot come from the archive
    // itself.
    const std::string path = Archive(dir, "pack.gzp", {"b.txt", "c.txt", "a.txt"});
    QRect frame;
    {
      WindowDriver ui;
      ui.window().resize(700, 600);
      ui.window().move(100, 80);
      QCoreApplication::processEvents();
      // Taken after the events are processed, so that it holds the moved and resized frame.
      frame = ui.window().frameGeometry();
      ui.AnswerFileDialog(path);
      ui.Click("OpenGZP");
      QTRY_COMPARE(ui.RowCount(), 3);
      ui.ClickHeader(0);  // by Name
      ui.List()->horizontalHeader()->resizeSection(0, 222);
      // moveSection takes visual positions: the column at position 1 goes to position 3. The next
      // run checks this with visualIndex(1), which takes the logical column.
      ui.List()->horizontalHeader()->moveSection(1, 3);
      ui.Slider()->setValue(0);
    }
    WindowDriver ui;
    QTRY_COMPARE(ui.window().frameGeometry(), frame);
    QHeaderView* header = ui.List()->horizontalHeader();
    QCOMPARE(header->sectionSize(0), 222);
    QCOMPARE(header->visualIndex(1), 3);
    QCOMPARE(ui.Slider()->value(), 0);
    QCOMPARE(ui.Status(), QString());  // a restored level is no move of the slider
    QCOMPARE(RecentEntries(ui), QStringList{WindowDriver::Q(path)});
    // The Open dialog opens on the file chosen last, in its folder.
    auto* open = ui.Find<QFileDialog>("OpenDialog");
    // An empty answer picks no file, so the directory read below is the one the dialog opened on.
    ui.AnswerFileDialog(QStringList{});
    ui.Click("OpenGZP");
    QCOMPARE(open->directory().absolutePath(), WindowDriver::Q(dir.Path().string()));
    // The first listing comes sorted as the last run left it.
    ui.Find<QMenu>("RecentMenu")->actions().first()->trigger();
    QTRY_COMPARE(ui.Column(0), QStringList({"a.txt", "b.txt", "c.txt"}));
  }

  // Twelve archives are opened, then pack5 again. The expected list is 5, 11, 10, 9, 8, 7, 6, 4,
  // 3, 2: pack0 and pack1 drop out, and pack5 appears once.
  void recentArchivesAreTheLastTenOpenedMostRecentFirst() {
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i)
      paths.push_back(Archive(dir, "pack" + std::to_string(i) + ".gzp", {"a.txt"}));
    {
      WindowDriver ui;
      for (const std::string& path : paths) ui.window().GZPOpenMain(path);
      ui.window().GZPOpenMain(paths[5]);  // again: moves to the top, once
    }
    WindowDriver ui;
    QStringList expected{WindowDriver::Q(paths[5])};
    for (int i = 11; expected.size() < 10; --i)
      if (i != 5) expected.append(WindowDriver::Q(paths[static_cast<size_t>(i)]));
    QCOMPARE(RecentEntries(ui), expected);
    // An archive that could not be opened is not one of them.
    ui.window().GZPOpenMain(dir.File("missing.gzp"));
    ui.TakeErrorBoxes();
    QCOMPARE(RecentEntries(ui).first(), WindowDriver::Q(paths[5]));
  }

  void aPlaceOffTheScreenIsBroughtBack() {
    {
      // The inner block matters: QSettings writes its changes out at the latest when destroyed, so
      // the frame is in the file before the window is built.
      QSettings settings(settingsFile, QSettings::IniFormat);
      settings.setValue("window/frame", QRect(9000, 7000, 640, 500));
    }
    WindowDriver ui;
    const QRect area = ui.window().screen()->availableGeometry();
    QTRY_VERIFY(area.contains(ui.window().frameGeometry()));
    // Only the position may change; the stored size is kept.
    QCOMPARE(ui.window().frameGeometry().size(), QSize(640, 500));
  }

  void withoutAPlaceNothingIsReadOrWritten() {
    {
      QSettings settings(settingsFile, QSettings::IniFormat);
      // Differs from the slider's default of 2, so a window that read the file would show it.
      settings.setValue("adding/level", 0);
    }
    const QByteArray before = [&] {
      QFile file(settingsFile);
      return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    quarvel::ui::KeepNoSettings();
    {
      WindowDriver ui;
      QCOMPARE(ui.Slider()->value(), 2);  // the designed "Fast"
      // A change that would alter the file if the window still wrote its settings.
      ui.Slider()->setValue(3);
    }
    QFile file(settingsFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
  }

  // Which archive holds a row reads in full in the merged view.
  void sourceColumnIsWideEnoughForItsText() {
    TempDir dir;
    // Both archives hold the same name, so the merged view shows one row for the two.
    const std::string a = Archive(dir, "first.gzp", {"shared.txt"});
    const std::string b = Archive(dir, "second.gzp", {"shared.txt"});
    WindowDriver ui;
    ui.AnswerFileDialog(QStringList{WindowDriver::Q(a), WindowDriver::Q(b)});
    ui.Click("MultiGZP");
    QTRY_COMPARE(ui.RowCount(), 1);
    const QString source = ui.Column(quarvel::kColSource).first();
    QVERIFY2(source.contains(QStringLiteral("second.gzp")), qPrintable(source));
    // Strictly wider than the bare text, since a cell also needs some room around it.
    QVERIFY(ui.List()->horizontalHeader()->sectionSize(quarvel::kColSource) >
            ui.List()->fontMetrics().horizontalAdvance(source));
  }

  // And in the single-archive view, where it is the archive's file name.
  void sourceColumnFitsOneArchivesName() {
    TempDir dir;
    const std::string a = Archive(dir, "a-rather-long-archive-name.gzp", {"x.txt"});
    WindowDriver ui;
    ui.AnswerFileDialog(a);
    ui.Click("OpenGZP");
    QTRY_COMPARE(ui.RowCount(), 1);
    const QString source = ui.Column(quarvel::kColSource).first();
    QVERIFY(ui.List()->horizontalHeader()->sectionSize(quarvel::kColSource) >
            ui.List()->fontMetrics().horizontalAdvance(source));
  }

 private:
  // Replaced for each test; settingsFile is a path inside it and is valid only between init and
  // cleanup.
  std::unique_ptr<TempDir> settingsDir;
  QString settingsFile;
};

QTEST_MAIN(SettingsTest)
#include "SettingsTest.moc"
