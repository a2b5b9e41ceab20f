// The small dialog of Rename: the entry's new name on one line, and why it cannot be taken while
// it cannot. OK stays disabled until the name can be taken.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>
#include <string>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace quarvel::ui {

// Why typed cannot be an entry's name: a character without a Windows-1252 form, or what
// NameRefusal (ops/Renaming.h) says of its bytes; nullopt when it can.
std::optional<QString> RenameRefusal(const QString& typed);

class RenameDialog : public QDialog {
  Q_OBJECT

 public:
  // Shows name, decoded for the window, as the text to change.
  RenameDialog(QWidget* parent, const std::string& name);

  // The accepted name's bytes in the archive's code page.
  std::string NewName() const;

 private:
  void Check();

  QLineEdit* edit_ = nullptr;
  QLabel* reason_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace quarvel::ui
