/*
 * Checks a typed entry name and words the refusal for the dialog. RenameRefusal first converts the
 * text to bytes and then has NameRefusal judge them, translating its English reason by comparing
 * whole strings. The dialog runs this through Check once when built and again on each change of
 * the text, so the reason and the OK button follow what is typed. NewName converts the text once
 * more with the same NameBytes.
 */
#include "ui/RenameDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

#include "core/Format.h"
#include "ops/Renaming.h"
#include "ui/DisplayText.h"

namespace quarvel::ui {

namespace {

constexpr int kDialogWidth = 360;
// Must stay equal to the context in the QT_TRANSLATE_NOOP marks below, or the lookup at run time
// finds no translation.
constexpr const char* kContext = "quarvel::ui::RenameDialog";

// The reasons ops/Renaming.cpp gives, marked for the translators; the one with the length is
// matched apart, since its number is filled in.
constexpr std::array<const char*, 4> kFixedRefusals = {
    QT_TRANSLATE_NOOP("quarvel::ui::RenameDialog", "a name cannot be empty"),
    QT_TRANSLATE_NOOP("quarvel::ui::RenameDialog",
                      "\"\\\" separates folders on the game's platform"),
    QT_TRANSLATE_NOOP("quarvel::ui::RenameDialog", "\"/\" separates folders"),
    QT_TRANSLATE_NOOP("quarvel::ui::RenameDialog", "a name cannot hold a zero byte")};

QString TranslatedRefusal(const std::string& refusal) {
  for (const char* fixed : kFixedRefusals)
    if (refusal == fixed) return QCoreApplication::translate(kContext, fixed);
  if (refusal == "the name is longer than " + std::to_string(kMaxNameLength) +
                     " bytes, the most an archive can store") {
    return RenameDialog::tr("the name is longer than %1 bytes, the most an archive can store")
        .arg(kMaxNameLength);
  }
  // A reason that matches none of the texts above is shown as it came, so rewording one in
  // ops/Renaming.cpp alone costs its translation, not the message.
  return QString::fromStdString(refusal);
}

// The first character of typed that Windows-1252 cannot carry.
QString FirstWithoutForm(const QString& typed) {
  // Goes by code points rather than QChars, so a character stored as a surrogate pair is tried and
  // shown whole.
  for (const char32_t c : typed.toUcs4()) {
    const QString one = QString::fromUcs4(&c, 1);
    if (!NameBytes(one)) return one;
  }
  return {};
}

}  // namespace

std::optional<QString> RenameRefusal(const QString& typed) {
  const std::optional<std::string> bytes = NameBytes(typed);
  // The conversion has to succeed first, because NameRefusal judges bytes and there are none for
  // such a text.
  if (!bytes) {
    return RenameDialog::tr(
               "\"%1\" has no form in Windows-1252, the code page of the archive's names")
        .arg(FirstWithoutForm(typed));
  }
  if (const std::optional<std::string> refusal = NameRefusal(*bytes))
    return TranslatedRefusal(*refusal);
  return std::nullopt;
}

RenameDialog::RenameDialog(QWidget* parent, const std::string& name) : QDialog(parent) {
  setObjectName(QStringLiteral("RenameDialog"));
  setWindowTitle(tr("Rename"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(tr("New name of \"%1\":").arg(DisplayName(name)), this);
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
  // The edit got its text before textChanged was connected, so the first state of the reason and
  // of OK has to be set here.
  Check();
}

std::string RenameDialog::NewName() const {
  // Empty when the text cannot be converted; OK is disabled for such a text.
  return NameBytes(edit_->text()).value_or(std::string());
}

void RenameDialog::Check() {
  const std::optional<QString> refusal = RenameRefusal(edit_->text());
  reason_->setText(refusal.value_or(QString()));
  reason_->setVisible(refusal.has_value());
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(!refusal);
}

}  // namespace quarvel::ui
