/*
 * Shows a text model in a read-only memo and writes it to a file on request. ShowModel copies the
 * model's lines into lines_, which both the memo and SaveAs draw on, so what is saved is the last
 * model shown. Menus, status line and visibility come from the base form, which calls SaveAs and
 * Copy when their menu items are chosen.
 */
#include "windows/text_form.h"

#include <QFileDialog>
#include <QPlainTextEdit>
#include <QStringList>
#include <exception>
#include <span>

#include "files/posix_file.h"
#include "desktop/desktop_file_dialog.h"

namespace vantora {

TTextForm::TTextForm(const ViewerSettings& stored, QWidget* parent)
    : TViewerForm(QString::fromLatin1(TextViewer::kCaption), QStringLiteral("&Save as.."), stored, parent) {
  setObjectName(QStringLiteral("TextForm"));
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName(QStringLiteral("Memo1"));
  memo_->setReadOnly(true);
  memo_->setAccessibleName(QStringLiteral("Text"));
  // Read-only, but the keyboard still moves through the text and selects it for copying.
  memo_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setCentralWidget(memo_);
  SetStatus(TextViewer{}.status);
}

void TTextForm::ShowModel(const TextViewer& model) {
  // setPlainText drops the selection and scrolls back to the start, so unchanged lines leave the
  // memo alone. Both sides start empty, so skipping an empty first model is harmless.
  if (model.lines != lines_) {
    lines_ = model.lines;
    QStringList shown;
    shown.reserve(static_cast<qsizetype>(lines_.size()));
    for (const std::string& line : lines_) shown.append(QString::fromStdString(line));
    memo_->setPlainText(shown.join(QLatin1Char('\n')));
  }
  SetStatus(model.status);
  FollowVisibility(model.visible);
}

void TTextForm::SaveAs() {
  QFileDialog dialog(this);
  dialog.setObjectName(QStringLiteral("SaveDialog1"));
  UseDesktopFileDialog(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  dialog.setNameFilter(QStringLiteral("Text-files (*.txt)"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const std::string file = dialog.selectedFiles().constFirst().toStdString();
  try {
    ReplacingFileWriter writer(file);
    // A newline follows each line, the last one too: "a", "b" becomes "a\nb\n", while the memo
    // shows "a\nb". The bytes come from lines_, not back from the memo.
    for (const std::string& line : lines_) {
      writer.Out().Write(std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
      writer.Out().Write(static_cast<std::uint8_t>('\n'));
    }
    writer.Commit();
  } catch (const std::exception& error) {
    // The message names the file, whose name is UTF-8.
    ShowError(QString::fromStdString(error.what()));
  }
}

void TTextForm::Copy() { memo_->copy(); }

}  // namespace vantora
