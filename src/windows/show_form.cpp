/*
 * Lets the user choose which kinds of files a list shows, through check boxes and a text of
 * extensions. Clicking a type box writes a new text over the old one, while the Fargo boxes are
 * separate flags. The text sits in a part of the dialog that a button folds in and out by changing
 * the fixed height. No way of closing undoes the changes: the result is read straight from the
 * controls.
 */
#include "windows/show_form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vantora {
namespace {

constexpr int kWidth = 300;

QString Text(const char* text) { return QString::fromLatin1(text); }
QString Text(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QCheckBox* CheckBox(const char* text, const char* name, QWidget* parent, int left, int top) {
  auto* box = new QCheckBox(Text(text), parent);
  box->setObjectName(Text(name));
  // Stops 8 pixels short of the right edge: left 8 gives a width of 284 and left 28 gives 264,
  // both ending at 292.
  box->setGeometry(left, top, kWidth - left - 8, 22);
  return box;
}

}  // namespace

TShowForm::TShowForm(const FileListSettings& stored, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ShowForm"));
  setWindowTitle(QStringLiteral("Show.."));

  // Placed by hand: the two heights of the dialog decide what is visible.
  auto* heading = new QLabel(QStringLiteral("Select which type of files to show in the file-list:"), this);
  heading->setObjectName(QStringLiteral("Label1"));
  heading->setWordWrap(true);
  heading->setGeometry(8, 4, kWidth - 16, 34);
  ti92_ = CheckBox("TI92-files (*.92*)", "ShowTI92", this, 8, 40);
  text_ = CheckBox("Text-files (*.TXT)", "ShowText", this, 8, 62);
  fargo1_ = CheckBox("Fargo v1.x files", "ShowFargo1", this, 28, 84);
  fargo2_ = CheckBox("Fargo v2.x files", "ShowFargo2", this, 28, 106);
  // clicked, unlike toggled, is not emitted by setChecked, so loading the stored flags below does
  // not replace the stored extensions.
  connect(ti92_, &QCheckBox::clicked, this, &TShowForm::TypeBoxClick);
  connect(text_, &QCheckBox::clicked, this, &TShowForm::TypeBoxClick);

  advanced_ = new QPushButton(Text("&Advanced"), this);
  advanced_->setObjectName(QStringLiteral("AdvancedBtn"));
  advanced_->setAutoDefault(false);
  advanced_->setGeometry(8, 142, 100, 30);
  connect(advanced_, &QPushButton::clicked, this, &TShowForm::AdvancedBtnClick);
  auto* ok = new QPushButton(Text("&Ok"), this);
  ok->setObjectName(QStringLiteral("OkBtn"));
  ok->setDefault(true);
  ok->setGeometry(kWidth - 108, 142, 100, 30);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  ext_label_ = new QLabel(QStringLiteral("These extensions is being showed:"), this);
  ext_label_->setObjectName(QStringLiteral("Label2"));
  ext_label_->setGeometry(8, 186, kWidth - 16, 20);
  ext_text_ = new QLineEdit(this);
  ext_text_->setObjectName(QStringLiteral("ExtText"));
  ext_text_->setGeometry(8, 210, kWidth - 16, 26);
  ext_label_->setBuddy(ext_text_);
  ext_label_->hide();
  ext_text_->hide();
  // The easy height of 183 falls between the buttons, which end at 142 + 30 = 172, and the
  // extension label at 186. The advanced height of 252 clears the field, which ends at 236.
  setFixedSize(kWidth, kEasyHeight);

  ti92_->setChecked(stored.ShowTi92Files);
  text_->setChecked(stored.ShowTextFiles);
  fargo1_->setChecked(stored.ShowFargo1);
  fargo2_->setChecked(stored.ShowFargo2);
  ext_text_->setText(Text(stored.ShowExtensions));
  // The list is longer than the field: its start shows.
  ext_text_->setCursorPosition(0);
}

FileListSettings TShowForm::Execute() {
  exec();
  return Current();
}

FileListSettings TShowForm::Current() const {
  FileListSettings settings;
  settings.ShowExtensions = ext_text_->text().toLatin1().toStdString();
  settings.ShowFargo1 = fargo1_->isChecked();
  settings.ShowFargo2 = fargo2_->isChecked();
  settings.ShowTi92Files = ti92_->isChecked();
  settings.ShowTextFiles = text_->isChecked();
  return settings;
}

// Extensions typed by hand are replaced here. Disabling a Fargo box keeps its check mark, so the
// choice is still there when the TI92 box is checked again.
void TShowForm::TypeBoxClick() {
  fargo1_->setEnabled(ti92_->isChecked());
  fargo2_->setEnabled(ti92_->isChecked());
  ext_text_->setText(Text(ShowExtensionsFor(ti92_->isChecked(), text_->isChecked())));
  ext_text_->setCursorPosition(0);
}

void TShowForm::AdvancedBtnClick() {
  // isHidden tells whether the field itself was hidden; isVisible would also be false while the
  // dialog is not on screen.
  const bool advanced = ext_text_->isHidden();
  setFixedSize(kWidth, advanced ? kAdvancedHeight : kEasyHeight);
  ext_label_->setVisible(advanced);
  ext_text_->setVisible(advanced);
  advanced_->setText(Text(advanced ? "&Easy" : "&Advanced"));
}

}  // namespace vantora
