// How every window runs a command and shows a failure, with the seams that let
// widget tests get past modal boxes without racing a modal loop.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace quarvel::ui {

// Runs one command under the busy cursor. A failure it throws (quarvel::Error, bad_alloc,
// any std::exception) ends it and is shown in the error box; the window stays usable.
void RunCommand(QWidget* parent, const std::function<void()>& command);

// The modal error box: error icon, one OK button, the application's title, and the
// message with a full stop appended by the display rule.
void ShowErrorBox(QWidget* parent, const QString& message);

namespace seams {
// While intercepting, error boxes are not shown; their texts (as the box would show
// them) are recorded instead.
void InterceptErrorBoxes(bool on);
QStringList TakeErrorMessages();
}  // namespace seams

}  // namespace quarvel::ui
