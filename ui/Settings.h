// What the main window remembers between runs, in QSettings: its place and size, the list's
// columns and last sort, the last file of each file dialog, the compression level and the recent
// archives. Until a place for them is given, nothing is read or written, so a window made without
// one (every test but the settings test) starts in its designed state and leaves no trace.
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

namespace quarvel::ui {

// The program's place: the user's configuration, organisation and application "quarvel".
void KeepSettingsForTheUser();
// An INI file at path, for tests.
void KeepSettingsInFile(const QString& path);
// No place: nothing is read or written.
void KeepNoSettings();

// The settings at the place given, or nullptr when none was.
std::unique_ptr<QSettings> OpenSettings();

inline constexpr int kMaxRecentArchives = 10;

// recent with path put first, once, and cut to kMaxRecentArchives.
QStringList WithRecent(QStringList recent, const QString& path);

}  // namespace quarvel::ui
