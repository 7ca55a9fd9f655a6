#include "wizard/ui/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <filesystem>

#include "windows/about_form.h"
#include "windows/comment_form.h"
#include "desktop/desktop_file_dialog.h"
#include "windows/fargo_info.h"
#include "windows/path_form.h"
#include "windows/picture_form.h"
#include "windows/picture_image.h"
#include "files/ti_charset.h"
#include "windows/calc_details_form.h"
#include "windows/remote_form.h"
#include "windows/settings_form.h"
#include "windows/show_form.h"
#include "windows/text_form.h"
#include "wizard/tips.h"
#include "wizard/ui/ready_lamp.h"
#include "wizard/web_address.h"

namespace vantora {

namespace fs = std::filesystem;

namespace {

constexpr const char* kHelpQuestion = "You will be led to the online help-pages. Do you want to continue?";
constexpr const char* kStepListHint =
    "This is a taskoverview!\rWhen you have completed these steps, the task is finished!\rThe current step is "
    "selected";
constexpr const char* kScreenshotNote =
    "Note!\rIf you save the screenshot as the same name as a variable the screenshot will be associated with the "
    "variable and show up everytime you click that variable!";

// The about box counts down only as the splash; without one, "&About" must not find the
// countdown running or its notice shown.
void EndSplashCountdown(TAboutForm& about) {
  if (auto* timer = about.findChild<QTimer*>(QStringLiteral("Timer1"))) timer->stop();
  if (auto* notice = about.findChild<QWidget*>(QStringLiteral("CloseNotice"))) notice->hide();
}

}  // namespace

TForm1::TForm1(StartupEnvironment environment, StartupSplash splash, QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Vantora"));
  host_.SetParent(this);
  host_.SetTextReader([](const std::string& text) { return MixedTextToUtf8(text); });

  auto* central = new QWidget;
  auto* outer = new QVBoxLayout(central);
  outer->setContentsMargins(4, 4, 4, 4);
  auto* middle = new QHBoxLayout;
  left_panel_ = BuildLeftPanel();
  middle->addWidget(left_panel_);
  auto* right = new QVBoxLayout;
  top_panel_ = BuildTopPanel();
  right->addWidget(top_panel_);
  pages_ = new QStackedWidget;
  pages_->setObjectName(QStringLiteral("PageControl1"));
  pages_->addWidget(BuildMenuPage());
  pages_->addWidget(BuildScreenShotPage());
  pages_->addWidget(BuildScreenshotEditPage());
  pages_->addWidget(BuildReceivePage());
  pages_->addWidget(BuildFileSelectPage());
  pages_->addWidget(BuildReceiveProgressPage());
  pages_->addWidget(BuildReceiveLocalPage());
  pages_->addWidget(BuildSaveBackupPage());
  pages_->addWidget(BuildConvertPage());
  pages_->addWidget(BuildFinishedPage());
  pages_->addWidget(BuildFargoVerPage());
  right->addWidget(pages_, 1);
  middle->addLayout(right, 1);
  outer->addLayout(middle, 1);
  outer->addWidget(BuildBottomPanel());
  setCentralWidget(central);
  BuildPopupMenu();
  PrepareKeyboard();

  core_ = std::make_unique<MainWindowCore>(host_, *this, std::move(environment));
  core_->collect_window_settings = [this](WindowSettings& settings) { CollectWindowSettings(settings); };
  core_->SetReadyLamp(ready_lamp_);
  ApplyStoredWindowSettings();

  // The windows that live for the run, in their start-up order. The start-up waits for the
  // splash.
  about_form_ = new TAboutForm(
      SharedDataFolder(core_->Environment().program_path) / kTipsFileName,
      [this](const std::string& page) { OpenUrl(TheWizard().Options().website + page); }, ClockSeededTipRandom(), this);
  if (splash == StartupSplash::Show) {
    about_form_->exec();
  } else {
    EndSplashCountdown(*about_form_);
  }
  show_form_ = new TShowForm(TheWizard().Options().file_list, this);
  fargo_info_ = new TFargoInfo(this);
  // Ahead of its place in the order: the settings dialog browses with it.
  path_form_ = new TPathform(this);
  settings_form_ = new TSettingsForm(core_->Settings(), host_, path_form_, core_->Environment().own_folder.string(),
                                     "/dev", this);
  text_form_ = new TTextForm(core_->Window().TextForm, this);
  picture_form_ = new TPictureForm(core_->Window().PictureForm, this);
  // A viewer the person closed stays closed until something is shown in it again.
  connect(text_form_, &TViewerForm::Closed, this, [this] { text_model_.Hide(); });
  connect(picture_form_, &TViewerForm::Closed, this, [this] { picture_model_.Hide(); });
  comment_form_ = new TCommentForm(this);
  remote_ = new TRemote(core_->Link(), host_, this);
  calc_details_ = new TCalcDetailsForm(core_->Link(), host_, this);

  // F1 reaches the window before its controls.
  qApp->installEventFilter(this);
}

TForm1::~TForm1() {
  qApp->removeEventFilter(this);
  if (core_) core_->SetReadyLamp(nullptr);
}

void TForm1::ApplyStoredWindowSettings() {
  const WindowSettings& stored = core_->Window();
  // A stored size smaller than the layout needs (an older default, a smaller font) is grown.
  const QSize need = minimumSizeHint();
  setGeometry(stored.MainForm.Left, stored.MainForm.Top, std::max(stored.MainForm.Width, need.width()),
              std::max(stored.MainForm.Height, need.height()));
  if (stored.MainFormState == kWindowStateMaximized) setWindowState(Qt::WindowMaximized);
  if (stored.MainFormState == kWindowStateMinimized) setWindowState(Qt::WindowMinimized);
  for (int column = 0; column < 4; ++column) {
    file_list_->setColumnWidth(column, stored.ColumnWidths[static_cast<std::size_t>(column)]);
  }
  top_menu_->setChecked(stored.ShowTopPanel);
  left_menu_->setChecked(stored.ShowLeftPanel);
  top_panel_->setVisible(stored.ShowTopPanel);
  left_panel_->setVisible(stored.ShowLeftPanel);
  auto_next_->setChecked(stored.AutoNext);
}

void TForm1::CollectWindowSettings(WindowSettings& settings) const {
  settings.ShowTopPanel = top_menu_->isChecked();
  settings.ShowLeftPanel = left_menu_->isChecked();
  settings.AutoNext = auto_next_->isChecked();
  const QRect place = (isMaximized() || isMinimized()) ? normalGeometry() : geometry();
  settings.MainForm = WindowGeometry{place.height(), place.width(), place.top(), place.left()};
  settings.MainFormState = isMaximized()   ? kWindowStateMaximized
                           : isMinimized() ? kWindowStateMinimized
                                           : kWindowStateNormal;
  for (int column = 0; column < 4; ++column) {
    settings.ColumnWidths[static_cast<std::size_t>(column)] = file_list_->columnWidth(column);
  }
  // A viewer never shown is stored beside the window as it is at exit.
  OfferViewerPlaces();
  if (text_form_) settings.TextForm = text_form_->CurrentSettings();
  if (picture_form_) settings.PictureForm = picture_form_->CurrentSettings();
}

void TForm1::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    host_.MessageBox(error.what(), MsgIcon::Error, MsgButtons::Ok);
  }
}

void TForm1::RunFirstPaint() {
  if (!core_->FirstPaintPending()) return;
  // Nothing is opened until the person names the cable; a task the command line starts
  // comes after that.
  if (!core_->CableChosen()) Guarded([this] { SettingsBtnClick(); });
  Guarded([this] { core_->FormPaint(); });
  // The window starts with the focus on its page, not wherever Qt's first choice falls.
  FocusPageControl(static_cast<WizardPage>(pages_->currentIndex()));
  task_list_->setToolTip(MessageText(kStepListHint));
}

void TForm1::paintEvent(QPaintEvent* event) {
  QMainWindow::paintEvent(event);
  // The first paint's work may run whole transfers, so it runs after the paint, not inside it.
  if (core_ && core_->FirstPaintPending() && !first_paint_scheduled_) {
    first_paint_scheduled_ = true;
    QTimer::singleShot(0, this, [this] { RunFirstPaint(); });
  }
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Work with the calculator under way is not broken off unasked: the question decides, and
  // its Yes ends the program once the work has stopped.
  if (!skip_close_query_ && TheWizard().WorkRunning()) {
    event->ignore();
    Guarded([this] { TheWizard().QuitClick(); });
    return;
  }
  // A transfer still running stops at its next byte instead of writing into deleted files.
  if (busy_) core_->Link().AbortRequested = true;
  if (!skip_close_query_) Guarded([this] { core_->FormCloseQuery(); });
  HideViewers();
  event->accept();
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (core_) LayoutInfoPanel();
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) { popup_->popup(event->globalPos()); }

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget->window() == this) {
      AskForHelp(MsgIcon::Question);
      return true;
    }
  }
  if (watched == backup_radio_ && event->type() == QEvent::MouseButtonDblClick) {
    Guarded([this] { TheWizard().ListDoubleClick(); });
  }
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::TopMenuClick() { top_panel_->setVisible(top_menu_->isChecked()); }

void TForm1::LeftMenuClick() { left_panel_->setVisible(left_menu_->isChecked()); }

void TForm1::AskForHelp(MsgIcon icon) {
  if (host_.MessageBox(kHelpQuestion, icon, MsgButtons::YesNo) == MsgAnswer::Yes) OpenUrl(TheWizard().HelpAddress());
}

void TForm1::StartKestrel() {
  // Started directly, never through a shell; a missing program is not reported.
  QStringList arguments;
  for (const std::string& argument : Core().KestrelArguments()) arguments << QString::fromStdString(argument);
  QProcess::startDetached(QCoreApplication::applicationDirPath() + QStringLiteral("/kestrel"), arguments);
}

void TForm1::AboutClick() { about_form_->exec(); }

void TForm1::RemoteClick() {
  remote_->show();
  remote_->raise();
  remote_->activateWindow();
}

void TForm1::CalcDetailsClick() {
  // A job in progress has the link; the button is off then.
  calc_details_->exec();
}

void TForm1::SettingsBtnClick() {
  // The record takes the values on OK; a changed cable is opened at once and the settings
  // are written.
  const bool accepted = core_->CableChosen() ? settings_form_->Execute()
                                             : settings_form_->ExecuteFirstStart(core_->FindUsbLinks());
  if (accepted) core_->ApplyDialogSettings();
}

void TForm1::Button3Click() {
  // However the dialog closes, its values are the filter; the list follows at the next listing.
  TheWizard().Options().file_list = show_form_->Execute();
}

void TForm1::BrowseClick() {
  const std::string start = TheWizard().Options().history[0];
  if (const auto folder = path_form_->ChooseFolder(start)) TheWizard().FolderChosen(*folder);
}

void TForm1::ViewBtnClick() {
  const std::optional<fs::path> file = TheWizard().FileToView(SelectedFileRows());
  if (!file) return;
  if (inc_var_list_->topLevelItemCount() == 1) inc_var_list_->setCurrentItem(inc_var_list_->topLevelItem(0));
  if (ExtractData(*file, host_, text_model_, picture_model_)) ShowViewers();
}

void TForm1::ReceivedViewClick() {
  std::optional<std::size_t> row;
  if (QTreeWidgetItem* item = list_view2_->currentItem(); item && item->isSelected()) {
    row = static_cast<std::size_t>(list_view2_->indexOfTopLevelItem(item));
  }
  if (ViewReceivedItem(TheWizard().Options().temp, row, host_, text_model_, picture_model_)) ShowViewers();
}

void TForm1::ShowViewers() {
  OfferViewerPlaces();
  if (text_form_) text_form_->ShowModel(text_model_);
  if (picture_form_) picture_form_->ShowModel(picture_model_);
}

void TForm1::OfferViewerPlaces() const {
  // Beside the window as it is now: its grown width and its frame, not the stored width.
  const QRect frame = frameGeometry();
  const WindowGeometry main{frame.height(), frame.width(), frame.top(), frame.left()};
  if (text_form_) text_form_->OfferPlace(QPoint(ViewerDefaultLeft(main), TextViewerDefaultTop(main)));
  if (picture_form_) picture_form_->OfferPlace(QPoint(ViewerDefaultLeft(main), PictureViewerDefaultTop(main)));
}

void TForm1::CopyImgBtnClick() {
  CopyToClipboard(TheWizard().EditImage());
  TheWizard().ScreenshotCopied();
}

void TForm1::SaveImgBtnClick() {
  host_.MessageBox(kScreenshotNote, MsgIcon::Information, MsgButtons::Ok);
  QFileDialog dialog(this, QStringLiteral("Save screenshot as.."));
  dialog.setObjectName(QStringLiteral("SaveDialog2"));
  UseDesktopFileDialog(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("bmp"));
  dialog.setNameFilter(QStringLiteral("Bitmaps (*.bmp)"));
  dialog.setDirectory(QString::fromStdString(TheWizard().SaveFolder().string()));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString file = dialog.selectedFiles().constFirst();
  if (SaveBmp(TheWizard().EditImage(), file)) {
    TheWizard().ScreenshotSaved(file.toStdString());
  } else {
    AddReportLine("An error occured (EFCreateError) when saving the screenshot.");
    TheWizard().ClickNextButton();
  }
}

void TForm1::SetTransferControlsEnabled(bool enabled) {
  // Nothing may start a second transfer inside a running one.
  for (QPushButton* button : task_buttons_) button->setEnabled(enabled);
  for (QWidget* widget : std::initializer_list<QWidget*>{grab_btn_, update_btn_, save_received_btn_, ready_lamp_,
                                                                  calc_details_btn_}) {
    widget->setEnabled(enabled);
  }
}

}  // namespace vantora
