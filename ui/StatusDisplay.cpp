#include "ui/StatusDisplay.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <array>
#include <string_view>

#include "ui/DisplayText.h"
#include "view/StatusTexts.h"

namespace quarvel::ui {

namespace {

constexpr const char* kContext = "quarvel::ui::StatusBar";

// The fixed texts of view/StatusTexts.h, marked for the translators.
constexpr std::array<const char*, 11> kFixed = {
    QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", "New archive created"),
    QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", "No new archive created"),
    QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", "Multiple Sources selected"),
    QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", "No multiple sources selected"),
    QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", "Clicked into filelist"),
    QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", "Best compression"),
    QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", "Medium compression"),
    QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", "Fast compression"),
    QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", "No compression"),
    QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", "Add cancelled: the archive is as it was"),
    QT_TRANSLATE_NOOP("quarvel::ui::StatusBar",
                      "Delete cancelled: every archive not yet compacted is as it was")};

constexpr bool SameAsTheStatusTexts() {
  constexpr std::array<std::string_view, 11> view = {
      status::kNewArchiveCreated,       status::kNoNewArchiveCreated,
      status::kMultipleSourcesSelected, status::kNoMultipleSourcesSelected,
      status::kClickedIntoFilelist,     status::kCompressionLevels[0],
      status::kCompressionLevels[1],    status::kCompressionLevels[2],
      status::kCompressionLevels[3],    status::kAddCancelled,
      status::kDeleteCancelled};
  for (size_t i = 0; i < view.size(); ++i)
    if (view[i] != kFixed[i]) return false;
  return true;
}
static_assert(SameAsTheStatusTexts());

QString Translated(const char* text) {
  return QCoreApplication::translate(kContext, text);
}

// "N file(s) added" or "deleted" at the end of a text, or an empty string.
QString ChangeShown(const QString& count, const QString& verb) {
  const bool one = count == QLatin1String("1");
  if (verb == QLatin1String("added"))
    return one ? Translated(QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", "1 file added"))
               : Translated(QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", "%1 files added"))
                     .arg(count);
  return one ? Translated(QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", "1 file deleted"))
             : Translated(QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", "%1 files deleted"))
                   .arg(count);
}

// The text of a listing: the path in quotes, or the path and " (read only)".
QString ListedShown(const QString& listed) {
  static const QString readOnly = QStringLiteral(" (read only)");
  if (!listed.endsWith(readOnly)) return listed;
  return listed.chopped(readOnly.size()) +
         Translated(QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", " (read only)"));
}

}  // namespace

QString ShownStatus(const std::string& text) {
  for (const char* fixed : kFixed)
    if (text == fixed) return Translated(fixed);
  const QString shown = DisplayPath(text);
  static const QRegularExpression change(QStringLiteral("^(.*): (\\d+) files? (added|deleted)$"),
                                         QRegularExpression::DotMatchesEverythingOption);
  if (const QRegularExpressionMatch m = change.match(shown); m.hasMatch())
    return ListedShown(m.captured(1)) + QStringLiteral(": ") +
           ChangeShown(m.captured(2), m.captured(3));
  return ListedShown(shown);
}

}  // namespace quarvel::ui
