// How every window runs a command and shows a failure, with the seams that let
// widget tests get past modal boxes without racing a modal loop.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

namespace quarvel::ui {

// Runs one command under the busy cursor. A failure it throws (quarvel::Error, bad_alloc,
// any std::exception) ends it and is shown in the error box; the window stays usable.
// The cursor is restored on every way out, before the box appears. No exception escapes.
// When the failure is that an archive changed under the list (quarvel::ArchiveChanged),
// listAgain, if given, runs after the box in the same way. A command stopped on request
// (quarvel::Interrupted) shows no box, because the window is about to close.
void RunCommand(QWidget* parent, const std::function<void()>& command,
                const std::function<void()>& listAgain = {});

// Shows the modal error box: the error icon, one OK button, the application's title,
// and the message with a full stop added by the display rule. Where concerns is given,
// that file follows on a line of its own. RunCommand passes the file an IoError names
// when the message does not name it already.
void ShowErrorBox(QWidget* parent, const QString& message, const QString& concerns = {});

// The application's title: the program file's name without folder and extension, its
// first character as it stands and the rest in lower case ("/usr/bin/QuarVel.bin" gives
// "Quarvel"). The one-argument form applies the rule to the given path.
QString ApplicationTitle();
QString ApplicationTitle(const QString& programPath);

// Shows a modal window and returns its result, or hands it to the test hook instead.
int ExecModal(QDialog& dialog);

namespace seams {
// While intercepting, error boxes are not shown; their texts (as the box would show
// them) are recorded instead.
void InterceptErrorBoxes(bool on);
QStringList TakeErrorMessages();

// While set, ExecModal calls hook with the dialog instead of running its modal loop and
// returns the dialog's result() afterwards. An empty function restores exec().
void SetModalHook(std::function<void(QDialog&)> hook);
}  // namespace seams

}  // namespace quarvel::ui
