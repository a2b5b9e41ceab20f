#include "ui/UiSeams.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <array>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/Error.h"
#include "ops/Interrupt.h"
#include "ops/ListedRows.h"
#include "ui/DisplayText.h"
#include "view/AddToArchive.h"

namespace quarvel::ui {

namespace {

struct SeamState {
  bool interceptBoxes = false;
  QStringList errorMessages;
  std::function<void(QDialog&)> modalHook;
};

SeamState& Seams() {
  static SeamState state;
  return state;
}

constexpr const char* kErrorContext = "quarvel::Error";
// The fixed messages of core/Error.h, marked for the translators, and the box's own last resort.
constexpr std::array<const char*, 8> kFixedMessages = {
    QT_TRANSLATE_NOOP("quarvel::Error", "File not found"),
    QT_TRANSLATE_NOOP("quarvel::Error", "Invalid filename"),
    QT_TRANSLATE_NOOP("quarvel::Error", "Too many open files"),
    QT_TRANSLATE_NOOP("quarvel::Error", "File access denied"),
    QT_TRANSLATE_NOOP("quarvel::Error", "Read beyond end of file"),
    QT_TRANSLATE_NOOP("quarvel::Error", "Disk full"),
    QT_TRANSLATE_NOOP("quarvel::Error", "Range check error"),
    QT_TRANSLATE_NOOP("quarvel::Error", "Out of memory")};
constexpr const char* kUnexpected = QT_TRANSLATE_NOOP("quarvel::Error", "Unexpected failure");

constexpr bool SameAsCoresMessages() {
  constexpr std::array<std::string_view, 8> core = {
      msg::kFileNotFound,  msg::kInvalidFilename, msg::kTooManyOpenFiles, msg::kAccessDenied,
      msg::kReadBeyondEnd, msg::kDiskFull,        msg::kRangeCheck,       msg::kOutOfMemory};
  for (size_t i = 0; i < core.size(); ++i)
    if (core[i] != kFixedMessages[i]) return false;
  return true;
}
static_assert(SameAsCoresMessages());

// The message in the user's language where it is, or ends in ": " and, one of the fixed
// messages; what stands before (the name of an entry) is shown as it is.
QString TranslatedMessage(const std::string& message) {
  for (const char* fixed : kFixedMessages) {
    const std::string_view text(fixed);
    if (message == text) return QCoreApplication::translate(kErrorContext, fixed);
    const size_t cut = message.size() - text.size();
    if (message.size() > text.size() + 2 && message.ends_with(text) &&
        message.compare(cut - 2, 2, ": ") == 0)
      return DisplayPath(message.substr(0, cut)) +
             QCoreApplication::translate(kErrorContext, fixed);
  }
  return DisplayPath(message);
}

// The busy cursor for as long as the command runs, however it ends.
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

struct Failure {
  std::string message;
  bool archiveChanged = false;
  bool interrupted = false;
  std::string concerns;    // the file the failure concerns, where it is known
  bool noArchive = false;  // what is missing is the archive
};

// The file a failure concerns, unless its message names it already.
std::string ConcernedFile(const IoError& error) {
  const std::string& path = error.Path();
  return std::string(error.what()).find(path) == std::string::npos ? path : std::string();
}

// The command's failure, or an empty optional when it succeeded.
std::optional<Failure> RunCatching(const std::function<void()>& command) {
  BusyCursor busy;
  try {
    command();
  } catch (const Interrupted& error) {
    return Failure{error.what(), false, true, {}};
  } catch (const ArchiveChanged& error) {
    return Failure{error.what(), true, false, {}};
  } catch (const NoArchiveOpen& error) {
    return Failure{error.what(), false, false, {}, true};
  } catch (const IoError& error) {
    return Failure{error.what(), false, false, ConcernedFile(error)};
  } catch (const Error& error) {
    return Failure{error.what(), false, false, {}};
  } catch (const std::bad_alloc&) {
    return Failure{std::string(msg::kOutOfMemory), false, false, {}};
  } catch (const std::exception& error) {
    return Failure{error.what(), false, false, {}};
  } catch (...) {
    // Nothing may unwind through the event loop; say at least that it failed.
    return Failure{kUnexpected, false, false, {}};
  }
  return std::nullopt;
}

}  // namespace

void RunCommand(QWidget* parent, const std::function<void()>& command,
                const std::function<void()>& listAgain) {
  // The cursor is back to normal before the box opens.
  const std::optional<Failure> failure = RunCatching(command);
  if (!failure || failure->interrupted) return;
  const QString concerns =
      failure->noArchive
          ? QCoreApplication::translate("quarvel::ui::RunCommand", "No archive is open.")
          : DisplayPath(failure->concerns);
  ShowErrorBox(parent, TranslatedMessage(failure->message), concerns);
  if (failure->archiveChanged && listAgain) RunCommand(parent, listAgain);
}

void ShowErrorBox(QWidget* parent, const QString& message, const QString& concerns) {
  QString text = DisplayPath(WithFullStop(PathBytes(message)));
  if (!concerns.isEmpty()) text += QLatin1Char('\n') + concerns;
  if (Seams().interceptBoxes) {
    Seams().errorMessages.append(text);
    return;
  }
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);  // a path in a message is never markup
  ExecModal(box);
}

QString ApplicationTitle() {
  return ApplicationTitle(QCoreApplication::applicationFilePath());
}

QString ApplicationTitle(const QString& programPath) {
  const QString name = QFileInfo(programPath).completeBaseName();
  if (name.isEmpty()) return name;
  return name.left(1) + name.mid(1).toLower();
}

int ExecModal(QDialog& dialog) {
  if (!Seams().modalHook) return dialog.exec();
  Seams().modalHook(dialog);
  return dialog.result();
}

namespace seams {

void InterceptErrorBoxes(bool on) {
  Seams().interceptBoxes = on;
  if (!on) Seams().errorMessages.clear();
}

QStringList TakeErrorMessages() {
  return std::exchange(Seams().errorMessages, {});
}

void SetModalHook(std::function<void(QDialog&)> hook) {
  Seams().modalHook = std::move(hook);
}

}  // namespace seams

}  // namespace quarvel::ui
