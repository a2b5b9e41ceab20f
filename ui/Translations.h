// The window in the user's language: Qt's own catalogue (qtbase, for the file dialogs and the
// standard buttons) and the program's, both chosen by the locale. Where no catalogue is found for
// the locale, as in the "C" locale every test runs in, the English source texts stand.
#pragma once

#include <QLocale>

class QCoreApplication;

namespace quarvel::ui {

// The resource folder that holds the program's compiled catalogues, quarvel_LANG.qm.
inline constexpr const char* kCatalogueFolder = ":/translations";

// Installs into application the catalogues found for locale; returns how many were installed
// (0, 1 or 2). Safe to call once per application; the translators live as long as it.
int InstallTranslations(QCoreApplication& application, const QLocale& locale = QLocale());

}  // namespace quarvel::ui
