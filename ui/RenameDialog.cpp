#include "ui/RenameDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ops/Renaming.h"
#include "ui/DisplayText.h"

namespace quarvel::ui {

namespace {

constexpr int kDialogWidth = 360;

// The first character of typed that Windows-1252 cannot carry.
QString FirstWithoutForm(const QString& typed) {
  for (const char32_t c : typed.toUcs4()) {
    const QString one = QString::fromUcs4(&c, 1);
    if (!NameBytes(one)) return one;
  }
  return {};
}

}  // namespace

std::optional<QString> RenameRefusal(const QString& typed) {
  const std::optional<std::string> bytes = NameBytes(typed);
  if (!bytes) {
    return QStringLiteral(
               "\"%1\" has no form in Windows-1252, the code page of the archive's names")
        .arg(FirstWithoutForm(typed));
  }
  if (const std::optional<std::string> refusal = NameRefusal(*bytes))
    return QString::fromStdString(*refusal);
  return std::nullopt;
}

RenameDialog::RenameDialog(QWidget* parent, const std::string& name) : QDialog(parent) {
  setObjectName(QStringLiteral("RenameDialog"));
  setWindowTitle(QStringLiteral("Rename"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(QStringLiteral("New name of \"%1\":").arg(DisplayName(name)), this);
  label->setTextFormat(Qt::PlainText);
  edit_ = new QLineEdit(DisplayName(name), this);
  edit_->setObjectName(QStringLiteral("NewName"));
  label->setBuddy(edit_);
  reason_ = new QLabel(this);
  reason_->setObjectName(QStringLiteral("RenameReason"));
  reason_->setTextFormat(Qt::PlainText);
  reason_->setWordWrap(true);
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(label);
  layout->addWidget(edit_);
  layout->addWidget(reason_);
  layout->addWidget(buttons_);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(edit_, &QLineEdit::textChanged, this, &RenameDialog::Check);
  resize(kDialogWidth, sizeHint().height());
  edit_->selectAll();
  Check();
}

std::string RenameDialog::NewName() const {
  return NameBytes(edit_->text()).value_or(std::string());
}

void RenameDialog::Check() {
  const std::optional<QString> refusal = RenameRefusal(edit_->text());
  reason_->setText(refusal.value_or(QString()));
  reason_->setVisible(refusal.has_value());
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(!refusal);
}

}  // namespace quarvel::ui
