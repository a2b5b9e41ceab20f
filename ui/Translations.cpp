/*
 * Loads Qt's catalogue and then the program's, each independently of the other; the one installed
 * last is searched first.
 */
#include "ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace quarvel::ui {

namespace {

bool Install(QCoreApplication& application, const QLocale& locale, const QString& name,
             const QString& folder) {
  // The application owns the translator, which must stay alive while it is installed.
  auto* translator = new QTranslator(&application);
  // load falls back from the full locale to the language alone, for instance from de_AT to de.
  if (translator->load(locale, name, QStringLiteral("_"), folder) &&
      QCoreApplication::installTranslator(translator))
    return true;
  delete translator;
  return false;
}

}  // namespace

int InstallTranslations(QCoreApplication& application, const QLocale& locale) {
  // In the "C" locale Qt would still look for an English catalogue; none is wanted.
  if (locale.language() == QLocale::C) return 0;
  int installed = 0;
  if (Install(application, locale, QStringLiteral("qtbase"),
              QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    ++installed;
  if (Install(application, locale, QStringLiteral("quarvel"),
              QString::fromLatin1(kCatalogueFolder)))
    ++installed;
  return installed;
}

}  // namespace quarvel::ui
