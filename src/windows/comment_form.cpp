#include "windows/comment_form.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

#include "files/ti92_file_format.h"

namespace vantora {
namespace {

QString Latin1(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The headline names a local file, whose name is UTF-8 on this system; other bytes are
// the calculator's single-byte characters.
QString HeadlineText(const std::string& text) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString decoded = utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  return utf8.hasError() ? Latin1(text) : decoded;
}

}  // namespace

TCommentForm::TCommentForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CommentForm"));
  setWindowTitle(QStringLiteral("Enter a comment!"));

  headline_ = new QLabel(this);
  headline_->setObjectName(QStringLiteral("headline"));
  headline_->setTextFormat(Qt::PlainText);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("CommentEdit"));
  edit_->setMaxLength(static_cast<int>(kTi92MaxCommentLength));
  edit_->setAccessibleName(QStringLiteral("Comment"));

  ok_ = new QPushButton(QStringLiteral("&OK"), this);
  ok_->setObjectName(QStringLiteral("OKBtn"));
  ok_->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  cancel->setObjectName(QStringLiteral("CancelBtn"));
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(ok_, QDialogButtonBox::AcceptRole);
  buttons->addButton(cancel, QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(headline_);
  layout->addWidget(edit_);
  layout->addWidget(buttons);
  setMinimumWidth(320);
}

std::string TCommentForm::Ask(const std::string& headline, const std::string& initial_text) {
  headline_->setText(HeadlineText(headline));
  edit_->setAccessibleDescription(headline_->text());
  // Typing is limited to the field's length; a longer first text is cut the same way.
  edit_->setText(QString::fromStdString(initial_text));
  edit_->selectAll();
  edit_->setFocus();
  ok_->setDefault(true);
  if (exec() != QDialog::Accepted) return {};
  // UTF-8, as every text typed on the PC; the file writer turns it into the calculator's characters.
  return edit_->text().toStdString();
}

}  // namespace vantora
