// A button of the command strip: a picture with its label drawn in (see ButtonLabels.h), named
// and described for screen readers but showing no hover hint, and pressed by Enter as by Space.
#pragma once

#include <QToolButton>

class QAction;

namespace quarvel::ui {

class CommandButton : public QToolButton {
  Q_OBJECT
 public:
  // picture is the drawing's resource path; the label and the accessible name are command's text,
  // read now. Clicking, Space or Enter triggers command, so a disabled command does nothing.
  CommandButton(QWidget* parent, const QString& picture, QAction* command,
                const QString& description);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace quarvel::ui
