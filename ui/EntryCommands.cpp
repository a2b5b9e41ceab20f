// The main window's commands on chosen entries: Replace, which puts files in the place of the
// entries of their names, and Rename.
#include <QAction>
#include <QMenu>

#include "ui/GZPMain.h"
#include "ui/RenameDialog.h"
#include "ui/UiSeams.h"
#include "view/RenameEntry.h"

namespace quarvel::ui {

void TGZPMainWindow::BuildEntryCommands() {
  GZPReplace = MakeAction("GZPReplace", tr("Replace..."));
  GZPReplace->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  GZPRename = MakeAction("GZPRename", tr("Rename..."));
  GZPRename->setShortcut(QKeySequence(Qt::Key_F2));
  connect(GZPReplace, &QAction::triggered, this, &TGZPMainWindow::GZPReplaceExecute);
  connect(GZPRename, &QAction::triggered, this, &TGZPMainWindow::GZPRenameExecute);
  // Right after "Add...", through the commands, so "Replace..." is inert while adding is off.
  const QList<QAction*> entries = PopupMenu1->actions();
  QAction* after =
      entries.indexOf(Add1) + 1 < entries.size() ? entries[entries.indexOf(Add1) + 1] : nullptr;
  for (auto [name, command] :
       {std::pair{"Replace1", GZPReplace}, std::pair{"Rename1", GZPRename}}) {
    auto* entry = new QAction(command->text(), PopupMenu1);
    entry->setObjectName(QString::fromLatin1(name));
    entry->setShortcut(command->shortcut());
    entry->setShortcutContext(Qt::WidgetShortcut);  // the window's command takes the key
    PopupMenu1->insertAction(after, entry);
    connect(entry, &QAction::triggered, command, &QAction::trigger);
    connect(command, &QAction::enabledChanged, entry, &QAction::setEnabled);
  }
}

void TGZPMainWindow::GZPReplaceExecute() {
  if (!GZPReplace->isEnabled()) return;
  const std::optional<std::vector<std::string>> chosen = AskManyFiles(ReplaceDialog);
  if (chosen) RunCommand(this, [&] { ReplaceInBackground(*chosen); });
}

void TGZPMainWindow::GZPRenameExecute() {
  const std::optional<size_t> row = quarvel::RowToRename(*this);
  if (!row) return;
  RenameDialog dialog(this, std::string(RowAt(*row).Name()));
  if (ExecModal(dialog) != QDialog::Accepted) return;
  const std::string name = dialog.NewName();
  RunCommand(
      this, [&] { quarvel::RenameCommand(*this, session_, *row, name, &undo_); },
      [this] { quarvel::ListAgain(*this, session_); });
}

}  // namespace quarvel::ui
