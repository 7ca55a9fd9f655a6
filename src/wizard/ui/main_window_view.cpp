// What the wizard shows, rendered on the main window's controls.
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

#include "wizard/directory_row_text.h"
#include "files/info_panel.h"
#include "files/pc_text.h"
#include "files/ti_charset.h"
#include "windows/comment_form.h"
#include "desktop/desktop_file_dialog.h"
#include "windows/fargo_info.h"
#include "windows/picture_form.h"
#include "windows/picture_image.h"
#include "windows/text_form.h"
#include "wizard/ui/main_window.h"
#include "wizard/web_address.h"

namespace vantora {

namespace {

// What the jobs report is UTF-8 but for the calculator's names and texts in it.
QString ShownText(const std::string& text) { return QString::fromStdString(MixedTextToUtf8(text)); }

// Progress bars count in thousandths of their maximum, so 64-bit sizes fit.
constexpr int kBarSteps = 1000;

// Each byte passes through unsigned char because std::tolower is undefined for negative values. It
// works byte by byte, so a letter written as several UTF-8 bytes is not folded as a letter.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The item has no parent when it is returned; AddDirectoryRow and AddReceivedRow hand it to a
// tree, which then owns and deletes it. The raw type travels in column 0 under UserRole, apart
// from the type text shown.
QTreeWidgetItem* RowItem(const VariableRow& row) {
  auto* item = new QTreeWidgetItem({QString::fromStdString(TiToUtf8(row.name)), DisplayText(TypeColumnText(row)), DisplayText(row.size)});
  item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  item->setData(0, Qt::UserRole, row.type);
  return item;
}

// "Desc|*.a|Desc 2|*.b" as Qt's name filters.
QStringList NameFilters(const std::string& filter) {
  // "Text|*.txt|All|*.*" splits into four parts and yields "Text (*.txt)" and "All (*.*)". The i +
  // 1 bound drops a last description that has no pattern, so an empty filter gives an empty list.
  const QStringList parts = DisplayText(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    filters << parts[i] + QStringLiteral(" (") + parts[i + 1] + QStringLiteral(")");
  }
  return filters;
}

// The companion text, in whichever way it is written, as UTF-8 lines.
std::vector<std::string> ReadTextLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  // Binary mode hands PcTextToUtf8 the file's bytes unchanged. A file that cannot be opened reads
  // as no bytes and so gives no lines, without an error.
  std::ifstream raw(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(raw), std::istreambuf_iterator<char>()};
  std::istringstream in(PcTextToUtf8(bytes));
  std::string line;
  while (std::getline(in, line)) {
    // std::getline removes only the "\n", so the "\r" of a "\r\n" pair has to go here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

void TForm1::ShowPage(WizardPage page) {
  // The page's enumerator value is used as its index in the stack, so the stack must hold its
  // pages in the order of WizardPage.
  pages_->setCurrentIndex(static_cast<int>(page));
  FocusPageControl(page);
}

void TForm1::SetStepList(const std::vector<std::string>& titles) {
  task_list_->clear();
  for (const std::string& title : titles) task_list_->addItem(DisplayText(title));
}

void TForm1::SelectStep(int index) { task_list_->setCurrentRow(index); }

void TForm1::SetHelpLine(const std::string& text) { help_line_->setText(MessageText(text)); }

void TForm1::SetTaskCaption(const std::string& text) { task_caption_->setText(DisplayText(text)); }

void TForm1::SetTaskButtonDown(std::optional<TaskButton> button) {
  for (std::size_t i = 0; i < task_buttons_.size(); ++i) {
    // The enumerator value doubles as the index into task_buttons_. With no button given, the
    // condition is false for each one and all of them come up.
    task_buttons_[i]->setChecked(button && static_cast<std::size_t>(*button) == i);
  }
}

void TForm1::SetButtons(const WizardButtons& buttons) {
  next_btn_->setText(DisplayText(buttons.next_caption));
  next_btn_->setEnabled(buttons.next_enabled);
  previous_btn_->setEnabled(buttons.previous_enabled);
  settings_btn_->setEnabled(buttons.settings_enabled);
  cancel_btn_->setText(DisplayText(buttons.cancel_caption));
}

void TForm1::ClearReport() { status_memo_->clear(); }

void TForm1::AddReportLine(const std::string& line) { status_memo_->appendPlainText(ShownText(line)); }

// The two radios are set as opposites, and the directory list can be used only while single
// variables are to be received.
void TForm1::SetReceiveRadios(bool backup_checked) {
  backup_radio_->setChecked(backup_checked);
  var_radio_->setChecked(!backup_checked);
  list_view1_->setEnabled(!backup_checked);
}

// The results are row positions, top to bottom, counted from 0. They match the order of the
// AddDirectoryRow calls since the last clear only as long as the tree keeps insertion order.
std::vector<std::size_t> TForm1::SelectedDirectoryRows() {
  std::vector<std::size_t> rows;
  for (int i = 0; i < list_view1_->topLevelItemCount(); ++i) {
    if (list_view1_->topLevelItem(i)->isSelected()) rows.push_back(static_cast<std::size_t>(i));
  }
  return rows;
}

void TForm1::ShowFolderHistory(const FolderHistory& history) {
  // Clearing, filling and selecting would each signal a changed index; the blocker keeps this
  // refill from looking like a choice made by the user. It ends with the method.
  const QSignalBlocker blocker(combo_box1_);
  combo_box1_->clear();
  for (const std::string& item : history) combo_box1_->addItem(QString::fromStdString(item));
  combo_box1_->setCurrentIndex(0);
  // The first entry is read without a check, so the history must hold at least one.
  combo_box1_->setToolTip(QString::fromStdString(history[0]));
}

void TForm1::ShowFileList(const std::vector<FileListRow>& rows) {
  // Holds back the list's own signals while it is rebuilt, so slots connected to it do not run on
  // a half-filled list.
  const QSignalBlocker blocker(file_list_);
  file_list_->clear();
  for (const FileListRow& row : rows) {
    auto* item = new QTreeWidgetItem(
        {QString::fromStdString(row.FileName), DisplayText(row.Comment), DisplayText(row.Type), DisplayText(row.Size)});
    item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    file_list_->addTopLevelItem(item);
  }
}

// Positions refer to the rows of the last ShowFileList call, whose order the tree has to keep for
// them to be usable as indexes.
std::vector<std::size_t> TForm1::SelectedFileRows() {
  std::vector<std::size_t> rows;
  for (int i = 0; i < file_list_->topLevelItemCount(); ++i) {
    if (file_list_->topLevelItem(i)->isSelected()) rows.push_back(static_cast<std::size_t>(i));
  }
  return rows;
}

// Fills the panel's fields first, then the viewers. A companion text or picture is loaded into its
// model, and ShowViewers runs once at the end, only if something was loaded.
void TForm1::ShowInfoPanel(const InfoPanelData& panel) {
  // Without a total size the text already shown stays as it is.
  if (panel.TotSize) tot_size_->setText(DisplayText(*panel.TotSize));
  file_info_line_->setText(QString::fromStdString(panel.FileInfoLine));
  file_type_line_->setText(DisplayText(panel.TypeLine));
  comment_memo_->setPlainText(DisplayText(panel.FullComment));
  comment_memo_->setReadOnly(panel.CommentReadOnly);
  inc_var_list_->clear();
  for (const IncludedVariable& variable : panel.IncludedVariables) {
    inc_var_list_->addTopLevelItem(new QTreeWidgetItem({ShownText(variable.Name), ShownText(variable.TypeName)}));
  }
  inc_var_frame_->setVisible(panel.ShowIncludedVariables);
  lib_field_->setText(DisplayText(panel.RequiredLibraries));
  lib_frame_->setVisible(panel.ShowRequiredLibraries);

  txt_btn_->setEnabled(panel.CompanionText.has_value());
  scr_btn_->setEnabled(panel.CompanionPicture.has_value());
  bool shown = false;
  if (panel.CompanionText) {
    text_model_.Load(ReadTextLines(*panel.CompanionText), "Viewing " + Lower(panel.CompanionText->string()));
    shown = true;
  }
  if (panel.CompanionPicture) {
    const QImage image(QString::fromStdString(panel.CompanionPicture->string()));
    // A picture that cannot be read or decoded gives a null image. The old picture model is then
    // left alone, though the button enabled above stays enabled.
    if (!image.isNull()) {
      picture_model_.Load(FromQImage(image), "Viewing " + Lower(panel.CompanionPicture->string()));
      shown = true;
    }
  }
  if (shown) {
    ShowViewers();
    // Showing viewer windows may take the focus, so it goes back to the list and the arrow keys
    // keep moving through the files.
    file_list_->setFocus();
  }
}

void TForm1::ResetInfoPanel() {
  tot_size_->setText(QStringLiteral("(unknown)"));
  file_info_line_->setText(QStringLiteral("No file selected"));
  file_type_line_->setText(QStringLiteral("-"));
  comment_memo_->clear();
  inc_var_list_->clear();
  lib_field_->clear();
  lib_frame_->setVisible(false);
}

void TForm1::LayoutInfoPanel() {
  // The namespace has to be spelled out: inside the class the plain name finds this method, which
  // hides the free function that computes the widths.
  const InfoPanelLayout layout = vantora::LayoutInfoPanel(width());
  info_panel_->setFixedWidth(layout.PanelWidth);
  for (QGroupBox* frame : {comment_frame_, inc_var_frame_, lib_frame_}) frame->setFixedWidth(layout.FrameWidth);
  // The frames' own borders take their share first, so the fields get at most the computed width.
  for (QWidget* field : std::initializer_list<QWidget*>{comment_memo_, inc_var_list_, lib_field_}) {
    // Drops any minimum width set on a field, so that it can shrink as far as its frame requires.
    field->setMinimumWidth(0);
  }
  comment_memo_->setMaximumWidth(layout.CommentWidth);
  inc_var_list_->setMaximumWidth(layout.IncVarListWidth);
  inc_var_list_->setColumnWidth(0, layout.NameColumnWidth);
  inc_var_list_->setColumnWidth(1, layout.TypeColumnWidth);
  lib_field_->setMaximumWidth(layout.LibrariesWidth);
}

// Lower case is for display only. The wizard keeps the names as they were given, and on a
// case-sensitive file system the shown text may not name the file.
void TForm1::SetConvertFields(const std::string& convert_file, const std::string& convert_to) {
  convert_file_->setText(QString::fromStdString(convert_file).toLower());
  convert_to_->setText(QString::fromStdString(convert_to).toLower());
}

void TForm1::SetConvertStatus(const std::string& text) { convert_stat_->setText(ShownText(text)); }

void TForm1::ShowScreenImage(ScreenImage which, const ScreenPicture& picture) {
  (which == ScreenImage::Grab ? scr_shot_ : scr_shot2_)->setPixmap(QPixmap::fromImage(ToQImage(picture)));
}

// Both models are hidden before ShowViewers runs, so that one call acts on their final state.
void TForm1::HideViewers() {
  text_model_.Hide();
  picture_model_.Hide();
  ShowViewers();
}

// The message quotes the address after BrowserAddress has completed it, so what the user copies is
// what the browser was offered.
void TForm1::OpenUrl(const std::string& address) {
  const std::string target = BrowserAddress(address);
  if (QDesktopServices::openUrl(QUrl(QString::fromStdString(target)))) return;
  host_.MessageBox(PageNotOpenedMessage(target), MsgIcon::Warning, MsgButtons::Ok);
}

void TForm1::RequestProgramEnd() {
  // Set at once, while the closing itself waits for the event loop. With this window as the
  // timer's context, the call is dropped if the window is destroyed first.
  end_requested_ = true;
  // The program ends once control is back in the event loop; the exit path has saved already.
  QTimer::singleShot(0, this, [this] {
    // Must be set before close(), which delivers the close event before it returns.
    skip_close_query_ = true;
    close();
    if (quit_on_end_) QCoreApplication::quit();
  });
}

void TForm1::ShowCreditsList() {
  static const char* const kNames[] = {"Mira Solberg", "Tomas Quell", "Ines Varga", "Oskar Lind", "Yuki Harada",
                                       "the testers of the link cable"};
  move(520, 10);
  credits_ = new QFrame(centralWidget());
  // The style sheet below selects the frame by this name; renaming one without the other loses the
  // gradient.
  credits_->setObjectName(QStringLiteral("CreditsList"));
  auto* frame = static_cast<QFrame*>(credits_);
  frame->setFrameShape(QFrame::Panel);
  frame->setFrameShadow(QFrame::Raised);
  frame->setAutoFillBackground(true);
  frame->setStyleSheet(QStringLiteral("QFrame#CreditsList { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                      "stop:0 #203060, stop:1 #6080c0); } QLabel { color: white; }"));
  auto* layout = new QVBoxLayout(frame);
  auto* title = new QLabel(QStringLiteral("Vantora"));
  QFont font = title->font();
  font.setPointSize(font.pointSize() + 10);
  font.setBold(true);
  title->setFont(font);
  layout->addWidget(title, 0, Qt::AlignHCenter);
  layout->addWidget(new QLabel(QStringLiteral("Credits list:")), 0, Qt::AlignHCenter);
  // No layout places the frame, so it is sized by hand: a central widget of 600 by 400 gives a
  // frame of 520 by 360 at (40, 20).
  frame->setGeometry(centralWidget()->rect().adjusted(40, 20, -40, -20));
  frame->show();
  frame->raise();
  for (const char* name : kNames) {
    layout->addWidget(new QLabel(QLatin1String(name)), 0, Qt::AlignHCenter);
    QElapsedTimer wait;
    wait.start();
    // Each name is followed by half a second of waiting, about three seconds for the six. Events
    // are handled meanwhile so the window keeps painting, which also means other handlers can run
    // in the middle of this method.
    while (wait.elapsed() < 500) {
      host_.ProcessMessages();
      host_.Sleep(10);
    }
  }
  host_.MessageBox("Thank you guys!", MsgIcon::Information, MsgButtons::Ok);
  // Deleting the frame deletes its layout and labels with it; the pointer is cleared so that it
  // does not dangle.
  delete credits_;
  credits_ = nullptr;
}

void TForm1::ShowCalculatorModel(const std::string& text) {
  calc_model_label_->setText(DisplayText(text));
  calc_model_label_->setVisible(!text.empty());
}

void TForm1::AskToStop(const std::string& question) {
  // The call returns before there is an answer, so a running transfer goes on behind the question.
  // The answer reaches the wizard later through the lambda.
  host_.AskWithoutWaiting(question, [this](bool stop) { TheWizard().StopQuestionAnswered(stop); });
}

void TForm1::DropStopQuestion() { host_.DropQuestion(); }

void TForm1::SetTransferMode(bool on) {
  // Qt stacks override cursors, so each one set needs one restore. Comparing with busy_ keeps the
  // pair balanced when the same mode is set twice in a row.
  if (on && !busy_) QApplication::setOverrideCursor(Qt::WaitCursor);
  if (!on && busy_) QApplication::restoreOverrideCursor();
  busy_ = on;
  SetTransferControlsEnabled(!on);
  // The extra progress display appears only for a transfer that starts while the finish page is
  // up.
  finish_progress_->setVisible(on && pages_->currentIndex() == static_cast<int>(WizardPage::Finished));
  // Comes after the controls are enabled again, since a disabled control cannot take the focus.
  if (!on) FocusAfterTransfer();
}

void TForm1::SetStatusText(const std::string& text) {
  status_label_->setText(ShownText(text));
  status_label_->setToolTip(ShownText(text));
}


// The maximum is stored before the position is reset, because SetProgressPosition scales by the
// stored value.
void TForm1::SetProgressMax(ProgressBar bar, std::int64_t maximum) {
  bar_maxima_[static_cast<std::size_t>(bar)] = maximum;
  SetProgressPosition(bar, 0);
}

void TForm1::SetProgressPosition(ProgressBar bar, std::int64_t position) {
  QProgressBar* shown = nullptr;
  switch (bar) {
    case ProgressBar::Variable: shown = var_bar_; break;
    case ProgressBar::Total: shown = tot_bar_; break;
    case ProgressBar::Save: shown = save_bar_; break;
    case ProgressBar::SaveBackup: shown = save_backup_bar_; break;
  }
  const std::int64_t maximum = bar_maxima_[static_cast<std::size_t>(bar)];
  // std::clamp needs its lower bound not to exceed the upper one, hence the inner max for a
  // negative maximum.
  const std::int64_t clamped = std::clamp<std::int64_t>(position, 0, std::max<std::int64_t>(maximum, 0));
  // With a maximum of 40000, position 10000 gives 250 and position 50000 is clamped to give 1000.
  // A maximum of 0 shows an empty bar instead of dividing by zero. The product fits 64 bits for
  // maxima up to about 9.2e15.
  const int value = maximum > 0 ? static_cast<int>(clamped * kBarSteps / maximum) : 0;
  shown->setRange(0, kBarSteps);
  shown->setValue(value);
  // The finish page has its own copy of the total bar, kept in step here.
  if (bar == ProgressBar::Total) {
    finish_bar_->setRange(0, kBarSteps);
    finish_bar_->setValue(value);
  }
}

void TForm1::SetLabel(TransferLabel label, const std::string& caption) {
  switch (label) {
    case TransferLabel::JobTitle: label18_->setText(ShownText(caption)); break;
    // Shown twice, on the transfer page and on the finish page, where a transfer can also run.
    case TransferLabel::TransferState:
      tr_label_->setText(ShownText(caption));
      finish_state_->setText(ShownText(caption));
      break;
    case TransferLabel::SaveStatus: save_status_->setText(ShownText(caption)); break;
    case TransferLabel::SaveBackupStatus: label33_->setText(ShownText(caption)); break;
  }
}

void TForm1::ClearDirectoryList() { list_view1_->clear(); }

void TForm1::AddDirectoryRow(const VariableRow& row) { list_view1_->addTopLevelItem(RowItem(row)); }

void TForm1::ClearReceivedList() { list_view2_->clear(); }

void TForm1::AddReceivedRow(const VariableRow& row) { list_view2_->addTopLevelItem(RowItem(row)); }

void TForm1::ClearJobList() { var_list_->clear(); }

void TForm1::AddJobLine(const std::string& line) { var_list_->addItem(ShownText(line)); }

void TForm1::SelectJobLine(std::size_t index) { var_list_->setCurrentRow(static_cast<int>(index)); }

std::string TForm1::AskComment(const std::string& headline, const std::string& initial_text) {
  // Without a comment form the answer is an empty comment, not the initial text.
  return comment_form_ ? comment_form_->Ask(headline, initial_text) : std::string();
}

// Returns nothing when the dialog is cancelled or ends without a file, so callers must treat an
// empty result as "do not save".
std::optional<std::filesystem::path> TForm1::AskSaveFileName(const SaveDialogSetup& setup) {
  QFileDialog dialog(this, DisplayText(setup.title));
  dialog.setObjectName(QStringLiteral("SaveDialog1"));
  UseDesktopFileDialog(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(DisplayText(setup.default_extension));
  dialog.setNameFilters(NameFilters(setup.filter));
  if (!setup.initial_folder.empty()) dialog.setDirectory(QString::fromStdString(setup.initial_folder));
  // A pattern as the proposed name only stands for "any name".
  if (setup.file_name.find('*') == std::string::npos) dialog.selectFile(QString::fromStdString(setup.file_name));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return std::filesystem::path(dialog.selectedFiles().constFirst().toStdString());
}

// Without the dialog the answer is always 2.
int TForm1::AskFargoLibraries(const std::string& caption) { return fargo_info_ ? fargo_info_->Ask(caption) : 2; }

void TForm1::SetConvertMax(std::int64_t maximum) {
  convert_max_ = maximum;
  SetConvertPosition(0);
}

// Scales like SetProgressPosition, but against convert_max_: 30 of 120 sets the bar to 250, and a
// maximum of 0 or less leaves it empty.
void TForm1::SetConvertPosition(std::int64_t position) {
  convert_bar_->setRange(0, kBarSteps);
  const std::int64_t clamped = std::clamp<std::int64_t>(position, 0, std::max<std::int64_t>(convert_max_, 0));
  convert_bar_->setValue(convert_max_ > 0 ? static_cast<int>(clamped * kBarSteps / convert_max_) : 0);
}

// Through the host, so tests answer it like every other message box.
bool TForm1::ReplaceUnknownCharacters(const std::string& source_name, const std::vector<UnknownCharacter>& unknown) {
  // Any answer but Yes counts as a refusal.
  return host_.MessageBox(UnknownCharactersQuestion(source_name, unknown), MsgIcon::Question, MsgButtons::YesNo) ==
         MsgAnswer::Yes;
}

}  // namespace vantora
