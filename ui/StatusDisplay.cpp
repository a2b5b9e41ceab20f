/*
 * Turns an English status text into the one shown, by recognising its parts and translating each.
 * A text that equals a fixed one is translated whole. Otherwise the endings are cut off its end,
 * the rest is matched against the patterns for a change, a rename, an undo or an opened copy, and
 * the translated pieces are joined again around the path. Paths, names and counts pass through
 * untranslated, and a text that fits no pattern keeps its wording. The fixed texts and endings are
 * compared at compile time with the constants the commands use.
 */
#include "ui/StatusDisplay.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <array>
#include <string_view>

#include "ui/DisplayText.h"
#include "view/StatusTexts.h"

namespace quarvel::ui {

namespace {

// Must equal the literal in every QT_TRANSLATE_NOOP here: the translation tools read that literal
// from the source, while the lookup at run time uses this constant.
constexpr const char* kContext = "quarvel::ui::StatusBar";

// The fixed texts of view/StatusTexts.h, marked for the translators.
constexpr std::array<const char*, 12> kFixed = {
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
    QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", "Replace cancelled: the archive is as it was"),
    QT_TRANSLATE_NOOP("quarvel::ui::StatusBar",
                      "Delete cancelled: every archive not yet compacted is as it was")};

// Compares by content and by position, so both lists must keep the same order as well as the same
// words.
constexpr bool SameAsTheStatusTexts() {
  constexpr std::array<std::string_view, 12> view = {
      status::kNewArchiveCreated,       status::kNoNewArchiveCreated,
      status::kMultipleSourcesSelected, status::kNoMultipleSourcesSelected,
      status::kClickedIntoFilelist,     status::kCompressionLevels[0],
      status::kCompressionLevels[1],    status::kCompressionLevels[2],
      status::kCompressionLevels[3],    status::kAddCancelled,
      status::kReplaceCancelled,        status::kDeleteCancelled};
  for (size_t i = 0; i < view.size(); ++i)
    if (view[i] != kFixed[i]) return false;
  return true;
}
// Without this check, a text reworded in one place only would no longer be recognised and would
// quietly appear in English.
static_assert(SameAsTheStatusTexts());

QString Translated(const char* text) {
  return QCoreApplication::translate(kContext, text);
}

// The endings a delete's text may have after its count, last first.
constexpr std::array<const char*, 2> kEndings = {
    QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", " (too large to undo)"),
    QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", " (too far along to cancel)")};

constexpr bool SameAsTheEndings() {
  return std::string_view(kEndings[0]) == status::kTooLargeToUndo &&
         std::string_view(kEndings[1]) == status::kTooLateToCancel;
}
static_assert(SameAsTheEndings());

// "N file(s) added", "deleted" or "replaced" at the end of a text.
QString ChangeShown(const QString& count, const QString& verb) {
  // The count stays a string of digits, and exactly "1" selects the singular; "0" and "2" both
  // take the plural text.
  const bool one = count == QLatin1String("1");
  if (verb == QLatin1String("added"))
    return one ? Translated(QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", "1 file added"))
               : Translated(QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", "%1 files added"))
                     .arg(count);
  if (verb == QLatin1String("replaced"))
    return one ? Translated(QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", "1 file replaced"))
               : Translated(QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", "%1 files replaced"))
                     .arg(count);
  // No test for "deleted" is needed, as the pattern that supplies the verb admits just three.
  return one ? Translated(QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", "1 file deleted"))
             : Translated(QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", "%1 files deleted"))
                   .arg(count);
}

// The text of a listing: the path in quotes, or the path and " (read only)".
QString ListedShown(const QString& listed) {
  static const QString readOnly = QStringLiteral(" (read only)");
  // The suffix counts only at the very end, so a path in quotes, which ends with its quote, is
  // returned untouched.
  if (!listed.endsWith(readOnly)) return listed;
  return listed.chopped(readOnly.size()) +
         Translated(QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", " (read only)"));
}

// The text of a listing and what the last command changed after it, without the endings.
QString ChangeAfterListedShown(const QString& shown) {
  // By default a dot does not match a line break; with this option a path that contains one still
  // fits the patterns.
  constexpr auto dotAll = QRegularExpression::DotMatchesEverythingOption;
  static const QRegularExpression change(
      QStringLiteral("^(.*): (\\d+) files? (added|deleted|replaced)$"), dotAll);
  // The first group is lazy, so the text splits at the first ": renamed to ". In "a: renamed to b:
  // renamed to c" the new name is "b: renamed to c".
  static const QRegularExpression renamed(QStringLiteral("^(.*?): renamed to (.*)$"), dotAll);
  static const QRegularExpression undone(QStringLiteral("^(.*): undone$"), dotAll);
  static const QRegularExpression openedCopy(QStringLiteral("^(.*) opened from its copy \"(.*)\"$"),
                                             dotAll);
  if (const QRegularExpressionMatch m = change.match(shown); m.hasMatch())
    return ListedShown(m.captured(1)) + QStringLiteral(": ") +
           ChangeShown(m.captured(2), m.captured(3));
  if (const QRegularExpressionMatch m = renamed.match(shown); m.hasMatch())
    return ListedShown(m.captured(1)) + QStringLiteral(": ") +
           Translated(QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", "renamed to %1"))
               .arg(m.captured(2));
  if (const QRegularExpressionMatch m = undone.match(shown); m.hasMatch())
    return ListedShown(m.captured(1)) + QStringLiteral(": ") +
           Translated(QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", "undone"));
  // Both values go into one arg call, which fills the places in a single pass; with chained calls,
  // a "%2" inside the path would be replaced too.
  if (const QRegularExpressionMatch m = openedCopy.match(shown); m.hasMatch())
    return Translated(QT_TRANSLATE_NOOP("quarvel::ui::StatusBar", "%1 opened from its copy \"%2\""))
        .arg(m.captured(1), m.captured(2));
  return ListedShown(shown);
}

}  // namespace

QString ShownStatus(const std::string& text) {
  // Compared with the raw text, before DisplayPath prepares it for showing.
  for (const char* fixed : kFixed)
    if (text == fixed) return Translated(fixed);
  QString shown = DisplayPath(text);
  QString endings;
  // One pass is enough because the outermost ending is tried first. From "a: 2 files deleted (too
  // far along to cancel) (too large to undo)" the loop cuts the last ending, then the one before
  // it, and prepend restores their order.
  for (const char* ending : kEndings) {
    const QString english = QString::fromLatin1(ending);
    if (!shown.endsWith(english)) continue;
    shown.chop(english.size());
    endings.prepend(Translated(ending));
  }
  return ChangeAfterListedShown(shown) + endings;
}

}  // namespace quarvel::ui
