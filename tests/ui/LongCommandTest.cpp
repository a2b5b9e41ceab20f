// Long commands run off the window's thread: the window goes on handling events while a
// large add or extract runs, the progress dialog comes up with Cancel, a cancelled add
// leaves the archive byte for byte as it was, a cancelled extract leaves no partial file,
// the slider cannot move while a command runs, and the status bar says what was done.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/Row.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/ui/WindowDriver.h"
#include "ui/BackgroundCommand.h"
#include "ui/UiSeams.h"
#include "ui/Unit3.h"

using quarvel::test::ArchiveBuilder;
using quarvel::test::Bytes;
using quarvel::test::ReadFileBytes;
using quarvel::test::TempDir;
using quarvel::test::WindowDriver;
using quarvel::test::WriteFileText;
namespace fs = std::filesystem;
namespace seams = quarvel::ui::seams;

namespace {

constexpr size_t kLargeBytes = 24u << 20;

QString Quoted(const std::string& path) {
  return QLatin1Char('"') + QString::fromStdString(path) + QLatin1Char('"');
}

// Text of short made-up words: compressible, and slow to compress at Best. Seeded, so
// every run compresses the same bytes.
std::string WordText(size_t bytes, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> words(4000);
  for (std::string& word : words) {
    word.resize(2 + random() % 7);
    for (char& c : word) c = static_cast<char>('a' + random() % 10);
  }
  std::string text;
  text.reserve(bytes + 16);
  while (text.size() < bytes) text += words[random() % words.size()] + ' ';
  text.resize(bytes);
  return text;
}

// Counts the ticks of a 10 ms timer: only an event loop that runs makes them.
class TickCounter {
 public:
  TickCounter() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { ++ticks_; });
    timer_.start(10);
  }
  int ticks() const { return ticks_; }

 private:
  QTimer timer_;
  int ticks_ = 0;
};

QPushButton* CancelOf(QWidget& dialog) {
  return dialog.findChild<QPushButton*>(QStringLiteral("ProgressCancel"));
}

// Holds the worker at each report of progress after the first bytes, long enough for
// the window to see it.
void HoldWorkerAfterFirstBytes() {
  seams::SetWorkerProgressHook([](uint64_t done, uint64_t) {
    if (done > 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  });
}

// Holds the worker at every report of progress, as a slow disk would.
void HoldWorkerAtEachReport() {
  seams::SetWorkerProgressHook(
      [](uint64_t, uint64_t) { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
}

void PressCancelOnceBytesAreDone() {
  seams::SetProgressHook([](QWidget& dialog, uint64_t done, uint64_t) {
    if (done > 0 && CancelOf(dialog)->isEnabled()) CancelOf(dialog)->click();
  });
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs the extract dialog on the window's list: all files, into folder.
void ExtractAll(WindowDriver& ui, const fs::path& folder, bool overwrite = false) {
  quarvel::ui::TExtractForm form(&ui.window(), ui.window());
  form.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QString::fromStdString(folder));
  form.findChild<QRadioButton*>(QStringLiteral("AllFilesRadio"))->setChecked(true);
  form.findChild<QCheckBox*>(QStringLiteral("OverwriteCheckbox"))->setChecked(overwrite);
  form.findChild<QPushButton*>(QStringLiteral("Extract"))->click();
}

}  // namespace

class LongCommandTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { seams::InterceptErrorBoxes(true); }
  void cleanup() {
    seams::SetProgressHook({});
    seams::SetWorkerProgressHook({});
    seams::InterceptErrorBoxes(false);
  }

  void aLargeAddLeavesTheWindowRunning() {
    TempDir dir;
    const std::string path = dir.File("pack.gzp");
    ArchiveBuilder().Stored("old.txt", "old").WriteTo(path);
    const std::string large = dir.File("large.txt");
    WriteFileText(large, WordText(kLargeBytes, 1));
    WindowDriver ui({path});
    QTest::keyClick(ui.Slider(), Qt::Key_Home);  // Best
    ui.AnswerFileDialog(large);
    HoldWorkerAtEachReport();
    TickCounter ticks;
    ui.Click("AddGZP");
    QVERIFY2(ticks.ticks() >= 5, qPrintable(QString::number(ticks.ticks())));
    QCOMPARE(ui.RowCount(), 2);
    QVERIFY(ui.Column(quarvel::kColCompression)[1] != "none");
    QCOMPARE(ui.Status(), Quoted(path) + ": 1 file added");
    QVERIFY(ui.TakeErrorBoxes().isEmpty());
  }

  void aLargeExtractLeavesTheWindowRunning() {
    TempDir dir;
    const std::string path = dir.File("pack.gzp");
    const std::string text = WordText(kLargeBytes, 2);
    ArchiveBuilder().Compressed("large.txt", text, 2).Stored("small.txt", "small").WriteTo(path);
    fs::create_directory(dir.Path() / "out");
    WindowDriver ui({path});
    HoldWorkerAtEachReport();
    TickCounter ticks;
    ExtractAll(ui, dir.Path() / "out");
    QVERIFY2(ticks.ticks() >= 3, qPrintable(QString::number(ticks.ticks())));
    QCOMPARE(ReadFileBytes(dir.Path() / "out" / "large.txt").size(), text.size());
    QCOMPARE(ui.Status(), "2 files extracted to " + Quoted((dir.Path() / "out").string()));
  }

  // The dialog says what is done, the file at hand and the bytes; Cancel puts the old
  // archive back, byte for byte, and the list stays as it was.
  void cancelOfAddLeavesTheArchiveAsItWas() {
    TempDir dir;
    const std::string path = dir.File("pack.gzp");
    ArchiveBuilder().Stored("old.txt", "old").WriteTo(path);
    const Bytes before = ReadFileBytes(path);
    const std::string first = dir.File("first.txt");
    const std::string second = dir.File("second.txt");
    WriteFileText(first, WordText(1 << 16, 3));
    WriteFileText(second, WordText(kLargeBytes, 4));
    WindowDriver ui({path});
    ui.AnswerFileDialog(QStringList{QString::fromStdString(first), QString::fromStdString(second)});
    QString doing, fileAtHand, bytes;
    seams::SetProgressHook([&](QWidget& dialog, uint64_t done, uint64_t) {
      if (done == 0 || !CancelOf(dialog)->isEnabled()) return;
      doing = dialog.findChild<QLabel*>(QStringLiteral("ProgressDoing"))->text();
      fileAtHand = dialog.findChild<QLabel*>(QStringLiteral("ProgressFile"))->text();
      bytes = dialog.findChild<QLabel*>(QStringLiteral("ProgressBytes"))->text();
      CancelOf(dialog)->click();
    });
    HoldWorkerAfterFirstBytes();
    ui.Click("AddGZP");
    QCOMPARE(doing, "Adding 2 files to " + Quoted(path));
    QCOMPARE(fileAtHand, QString::fromStdString(second));
    QVERIFY2(bytes.endsWith(" of 24.1 MB"), qPrintable(bytes));
    QVERIFY(ReadFileBytes(path) == before);
    QCOMPARE(ui.Column(quarvel::kColName), QStringList{"old.txt"});
    QCOMPARE(ui.Status(), QStringLiteral("Add cancelled: the archive is as it was"));
    QVERIFY(ui.TakeErrorBoxes().isEmpty());
  }

  // The files written before the Cancel stay whole; nothing else is left in the folder.
  void cancelOfExtractLeavesNoPartialFile() {
    TempDir dir;
    const std::string path = dir.File("pack.gzp");
    const std::string text = WordText(1 << 20, 5);
    ArchiveBuilder()
        .Stored("a.txt", text)
        .Compressed("b.txt", WordText(kLargeBytes, 6), 2)
        .Stored("c.txt", "c")
        .WriteTo(path);
    const fs::path out = dir.Path() / "out";
    fs::create_directory(out);
    WindowDriver ui({path});
    PressCancelOnceBytesAreDone();
    HoldWorkerAfterFirstBytes();
    ExtractAll(ui, out);
    QCOMPARE(FilesIn(out), std::vector<std::string>{"a.txt"});
    QCOMPARE(ReadFileBytes(out / "a.txt").size(), text.size());
    QCOMPARE(ui.Status(),
             "Extract cancelled, the file being written removed: 1 file extracted to " +
                 Quoted(out.string()));
    QVERIFY(ui.TakeErrorBoxes().isEmpty());
  }

  // Neither keys nor the mouse reach the slider while a command runs; the level the
  // command started with is used for all its files.
  void theSliderCannotChangeDuringACommand() {
    TempDir dir;
    const std::string path = dir.File("pack.gzp");
    ArchiveBuilder().Stored("old.txt", "old").WriteTo(path);
    const std::string first = dir.File("first.txt");
    const std::string second = dir.File("second.txt");
    WriteFileText(first, WordText(1 << 16, 7));
    WriteFileText(second, WordText(1 << 16, 8));
    WindowDriver ui({path});
    QSlider* slider = ui.Slider();
    QTest::keyClick(slider, Qt::Key_End);  // None: stored
    QCOMPARE(slider->value(), 3);
    int tries = 0;
    seams::SetProgressHook([&](QWidget&, uint64_t, uint64_t) {
      ++tries;
      QTest::keyClick(slider, Qt::Key_Home);
      QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(2, slider->height() / 2));
      QTest::keyClick(ui.List(), Qt::Key_Delete);
    });
    HoldWorkerAtEachReport();
    ui.AnswerFileDialog(QStringList{QString::fromStdString(first), QString::fromStdString(second)});
    ui.Click("AddGZP");
    QVERIFY(tries > 0);
    QCOMPARE(slider->value(), 3);
    QCOMPARE(ui.Column(quarvel::kColCompression), QStringList({"none", "none", "none"}));
    QCOMPARE(ui.RowCount(), 3);  // the Delete key started nothing either
  }

  // The status bar after an extract: what was written where, and what was passed over.
  void extractSaysWhatItPassedOver() {
    TempDir dir;
    const std::string path = dir.File("pack.gzp");
    ArchiveBuilder()
        .Stored("a.txt", "a")
        .Stored("b.txt", "b")
        .Stored("c.txt", "c")
        .Stored("..", "unsafe")
        .WriteTo(path);
    const fs::path out = dir.Path() / "out";
    fs::create_directory(out);
    WriteFileText(out / "a.txt", "there already");
    WriteFileText(out / "b.txt", "there already");
    WindowDriver ui({path});
    ExtractAll(ui, out);
    QCOMPARE(ui.Status(), "1 file extracted to " + Quoted(out.string()) +
                              "; 3 passed over: 2 existing files, 1 unsafe name");
    ExtractAll(ui, out, true);
    QCOMPARE(ui.Status(),
             "3 files extracted to " + Quoted(out.string()) + "; 1 passed over: 1 unsafe name");
  }

  void deleteSaysHowManyWent() {
    TempDir dir;
    const std::string path = dir.File("pack.gzp");
    ArchiveBuilder().Stored("a.txt", "a").Stored("b.txt", "b").Stored("c.txt", "c").WriteTo(path);
    WindowDriver ui({path});
    ui.window().SetAllSelected(true);
    ui.window().SetSelected(1, false);
    ui.Choose("Delete1");
    QCOMPARE(ui.Column(0), QStringList{"b.txt"});
    QCOMPARE(ui.Status(), Quoted(path) + ": 2 files deleted");
  }
};

QTEST_MAIN(LongCommandTest)
#include "LongCommandTest.moc"
