#include "ui/CommandButton.h"

#include <QAction>
#include <QKeyEvent>

#include "ui/ButtonLabels.h"

namespace quarvel::ui {

CommandButton::CommandButton(QWidget* parent, const QString& picture, QAction* command,
                             const QString& description)
    : QToolButton(parent) {
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  // Drawn afresh for each size, pixel density and palette; the style greys it when disabled.
  setIcon(LabelledPicture(picture, command->text(), this));
  setAccessibleName(command->text());
  setAccessibleDescription(description);
  setFocusPolicy(Qt::StrongFocus);
  // Not setDefaultAction: that would give the button the action's text as a hover hint.
  connect(this, &QToolButton::clicked, command, &QAction::trigger);
}

void CommandButton::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && event->modifiers() == Qt::NoModifier && !event->isAutoRepeat()) {
    animateClick();
    event->accept();
    return;
  }
  QToolButton::keyPressEvent(event);
}

}  // namespace quarvel::ui
