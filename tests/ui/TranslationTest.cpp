// The window's texts in other languages: the German catalogue is complete and holds every text
// the sources give to tr(), the window speaks German with it, Qt's own texts follow the locale,
// and in the "C" locale every text stays the English source text.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>
#include <cerrno>

#include "core/Error.h"
#include "ui/GZPMain.h"
#include "ui/RenameDialog.h"
#include "ui/Translations.h"
#include "ui/UiSeams.h"
#include "ui/Unit1.h"

using quarvel::ui::InstallTranslations;
using quarvel::ui::TGZPMainWindow;

namespace {

struct Entry {
  QString context;
  QString source;
  QString translation;
  QString type;  // "unfinished", "vanished", "obsolete" or empty
};

QList<Entry> ReadCatalogue(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
  QXmlStreamReader xml(&file);
  QList<Entry> entries;
  QString context;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("name")) context = xml.readElementText();
    if (xml.name() == QLatin1String("message")) entries.append({context, {}, {}, {}});
    if (xml.name() == QLatin1String("source")) entries.last().source = xml.readElementText();
    if (xml.name() == QLatin1String("translation")) {
      entries.last().type = xml.attributes().value(QLatin1String("type")).toString();
      entries.last().translation = xml.readElementText();
    }
  }
  if (xml.hasError()) qFatal("%s: %s", qPrintable(path), qPrintable(xml.errorString()));
  return entries;
}

QSet<QString> Keys(const QList<Entry>& entries) {
  QSet<QString> keys;
  for (const Entry& entry : entries) keys.insert(entry.context + QLatin1Char('|') + entry.source);
  return keys;
}

QString SourceDir() {
  return qEnvironmentVariable("QUARVEL_SOURCE_DIR");
}

QString GermanCatalogue() {
  return SourceDir() + QStringLiteral("/ui/translations/quarvel_de.ts");
}

void RemoveTranslators() {
  for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
}

}  // namespace

class TranslationTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { RemoveTranslators(); }

  // Every entry translated and finished: later work translates the texts it adds.
  void theGermanCatalogueIsComplete() {
    const QList<Entry> entries = ReadCatalogue(GermanCatalogue());
    QVERIFY(entries.size() > 80);
    for (const Entry& entry : entries) {
      const QString where = entry.context + QStringLiteral(": ") + entry.source.left(60);
      QVERIFY2(entry.type.isEmpty(), qPrintable(entry.type + QStringLiteral(" ") + where));
      QVERIFY2(!entry.translation.trimmed().isEmpty(), qPrintable(where));
    }
  }

  // lupdate over the sources finds no text the catalogue lacks, and none it holds in vain.
  void theCatalogueHoldsEveryTextOfTheSources() {
    const QString lupdate = qEnvironmentVariable("QUARVEL_LUPDATE");
    QVERIFY2(QFile::exists(lupdate), qPrintable(lupdate));
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("fresh.ts"));
    QProcess run;
    // The include path lets lupdate see each class's namespace in its header.
    run.start(lupdate,
              {SourceDir() + QStringLiteral("/ui"), QStringLiteral("-I"), SourceDir(),
               QStringLiteral("-extensions"), QStringLiteral("cpp,h"), QStringLiteral("-locations"),
               QStringLiteral("none"), QStringLiteral("-ts"), fresh});
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitCode(), 0);
    const QSet<QString> wanted = Keys(ReadCatalogue(fresh));
    const QSet<QString> held = Keys(ReadCatalogue(GermanCatalogue()));
    QCOMPARE(QSet<QString>(wanted).subtract(held), QSet<QString>());
    QCOMPARE(QSet<QString>(held).subtract(wanted), QSet<QString>());
  }

  void theWindowSpeaksGermanInAGermanLocale() {
    QVERIFY(InstallTranslations(*qApp, QLocale(QLocale::German, QLocale::Germany)) >= 1);
    TGZPMainWindow window;
    QCOMPARE(window.findChild<QToolButton*>("NewGZP")->accessibleName(), QString("Neu"));
    QCOMPARE(window.findChild<QAction*>("Add1")->text(), QString::fromUtf8("Hinzuf\u00fcgen..."));
    QCOMPARE(window.findChild<QAction*>("GZPMultiSource")->text(), QString("Mehrere Quellen"));
    quarvel::ui::THelpScreen help;
    QCOMPARE(help.findChild<QAbstractButton*>("TabSheet1Tab")->text(), QString("Allgemein"));
    QVERIFY(help.findChild<QLabel*>("Label1")->text().startsWith("Willkommen bei Quarvel 0.05!"));
  }

  // The commands on chosen entries, the filter and the recent archives, in German.
  void theWindowsCommandsSpeakGerman() {
    QVERIFY(InstallTranslations(*qApp, QLocale(QLocale::German, QLocale::Germany)) >= 1);
    TGZPMainWindow window;
    QCOMPARE(window.findChild<QAction*>("Replace1")->text(), QString("Ersetzen..."));
    QCOMPARE(window.findChild<QAction*>("Rename1")->text(), QString("Umbenennen..."));
    QCOMPARE(window.findChild<QAction*>("Open1")->text(), QString::fromUtf8("\u00d6ffnen"));
    auto* filter = window.findChild<QLineEdit*>("FilterField");
    QCOMPARE(filter->placeholderText(), QString("Nach Namen filtern (Strg+F)"));
    QCOMPARE(filter->accessibleName(), QString("Nach Namen filtern"));
    // The tests keep no settings, so no archive is recent.
    const QList<QAction*> recent = window.findChild<QMenu*>("RecentMenu")->actions();
    QCOMPARE(recent.size(), 1);
    QCOMPARE(recent.first()->text(), QString::fromUtf8("Keine zuletzt ge\u00f6ffneten Archive"));
  }

  // The reasons a new name is refused, in German; the character or number they name stays.
  void renameRefusalsSpeakGerman_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << ""
                           << "ein Name darf nicht leer sein";
    QTest::newRow("slash") << "a/b" << QString::fromUtf8("\u201e/\u201c trennt Ordner");
    QTest::newRow("too long") << QString(300, QLatin1Char('a'))
                              << QString::fromUtf8(
                                     "der Name ist l\u00e4nger als 254 Bytes, mehr kann ein "
                                     "Archiv nicht speichern");
    QTest::newRow("no form") << QString::fromUtf8("a\u4e00")
                             << QString::fromUtf8(
                                    "\u201e\u4e00\u201c l\u00e4sst sich in Windows-1252, der "
                                    "Codepage der Namen im Archiv, nicht darstellen");
  }

  void renameRefusalsSpeakGerman() {
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    QVERIFY(InstallTranslations(*qApp, QLocale(QLocale::German, QLocale::Germany)) >= 1);
    QCOMPARE(quarvel::ui::RenameRefusal(typed), std::optional<QString>(reason));
  }

  // The fixed messages of the error box are translated, also after an entry's name; the name and
  // the file the box concerns stay as they are.
  void errorBoxesSpeakGerman_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("box");
    QTest::newRow("alone") << "File access denied"
                           << "/tmp/out" << QString::fromUtf8("Dateizugriff verweigert.\n/tmp/out");
    QTest::newRow("after a name") << "a.txt: Disk full"
                                  << "a.txt" << QString::fromUtf8("a.txt: Datentr\u00e4ger voll.");
    QTest::newRow("not a fixed message") << "I/O error 5"
                                         << "" << QString::fromUtf8("I/O error 5.");
  }

  void errorBoxesSpeakGerman() {
    QFETCH(QString, message);
    QFETCH(QString, path);
    QFETCH(QString, box);
    QVERIFY(InstallTranslations(*qApp, QLocale(QLocale::German, QLocale::Germany)) >= 1);
    QWidget owner;
    quarvel::ui::seams::InterceptErrorBoxes(true);
    quarvel::ui::RunCommand(
        &owner, [&] { throw quarvel::IoError(message.toStdString(), EACCES, path.toStdString()); });
    const QStringList shown = quarvel::ui::seams::TakeErrorMessages();
    quarvel::ui::seams::InterceptErrorBoxes(false);
    QCOMPARE(shown, QStringList{box});
  }

  // The status bar shows its fixed texts and the common endings translated; the window keeps
  // the English bytes. In the "C" locale every text shows as set.
  void statusTextsShowInTheLocalesLanguage_data() {
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("shown");
    const QList<std::pair<QString, QString>> rows = {
        {"New archive created", "Neues Archiv angelegt"},
        {"Fast compression", "Schnelle Kompression"},
        {"\"/a b.gzp\": 2 files added", "\"/a b.gzp\": 2 Dateien hinzugef\u00fcgt"},
        {"/a.gzp (read only): 1 file deleted",
         "/a.gzp (schreibgesch\u00fctzt): 1 Datei gel\u00f6scht"},
        {"/a.gzp (read only)", "/a.gzp (schreibgesch\u00fctzt)"},
        {"\"/a.gzp\"", "\"/a.gzp\""},
        {"\"/a.gzp\": 3 files replaced", "\"/a.gzp\": 3 Dateien ersetzt"},
        {"\"/a.gzp\": renamed to b: c.txt", "\"/a.gzp\": umbenannt in b: c.txt"},
        {"/a.gzp (read only): undone",
         "/a.gzp (schreibgesch\u00fctzt): r\u00fcckg\u00e4ngig gemacht"},
        {"\"/a.gzp\": 2 files deleted (too large to undo)",
         "\"/a.gzp\": 2 Dateien gel\u00f6scht (zu gro\u00df zum R\u00fcckg\u00e4ngigmachen)"},
        {"\"/a.gzp\": 1 file deleted (too far along to cancel) (too large to undo)",
         "\"/a.gzp\": 1 Datei gel\u00f6scht (zu weit fortgeschritten zum Abbrechen) (zu "
         "gro\u00df zum R\u00fcckg\u00e4ngigmachen)"},
        {"Replace cancelled: the archive is as it was",
         "Ersetzen abgebrochen: Das Archiv ist unver\u00e4ndert"},
        {"Clicked into filelist column header 3", "Clicked into filelist column header 3"}};
    for (const auto& [set, shown] : rows) {
      QTest::newRow(qPrintable("de " + set)) << true << set << shown;
      QTest::newRow(qPrintable("C " + set)) << false << set << set;
    }
  }

  void statusTextsShowInTheLocalesLanguage() {
    QFETCH(bool, german);
    QFETCH(QString, set);
    QFETCH(QString, shown);
    InstallTranslations(*qApp, german ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
    TGZPMainWindow window;
    window.SetStatusText(set.toStdString());
    QCOMPARE(window.findChild<QLabel*>("StatusText")->text(), shown);
    QCOMPARE(window.ShownStatusText(), set.toStdString());
  }

  // Qt's own texts, those of the file dialogs and standard buttons, come from Qt's catalogue.
  void qtsOwnTextsFollowTheLocale() {
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm"))
      QSKIP("Qt's German catalogue (qt6-translations-l10n) is not installed");
    QCOMPARE(InstallTranslations(*qApp, QLocale(QLocale::German, QLocale::Germany)), 2);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Abbrechen"));
  }

  // Without a catalogue for the locale, and in the "C" locale, the English texts stand.
  void otherLocalesKeepTheEnglishTexts_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("C") << QLocale::c();
    QTest::newRow("Welsh") << QLocale(QLocale::Welsh);
  }

  void otherLocalesKeepTheEnglishTexts() {
    QFETCH(QLocale, locale);
    InstallTranslations(*qApp, locale);
    TGZPMainWindow window;
    QCOMPARE(window.findChild<QToolButton*>("NewGZP")->accessibleName(), QString("New"));
    QCOMPARE(window.findChild<QAction*>("Add1")->text(), QString("Add..."));
    quarvel::ui::THelpScreen help;
    QVERIFY(help.findChild<QLabel*>("Label1")->text().startsWith("Welcome to Quarvel 0.05!"));
  }
};

QTEST_MAIN(TranslationTest)
#include "TranslationTest.moc"
