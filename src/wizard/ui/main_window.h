#pragma once

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/variable_view.h"
#include "wizard/main_window_core.h"
#include "desktop/qt_host.h"
#include "wizard/wizard_view.h"

class QAbstractButton;
class QToolButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class QWidget;

namespace vantora {

class TAboutForm;
class TCalcDetailsForm;
class TCommentForm;
class TFargoInfo;
class TPathform;
class TPictureForm;
class TReadyLamp;
class TRemote;
class TSettingsForm;
class TShowForm;
class TTextForm;

// Whether start-up shows the about box as a splash; tests and the page shots go without.
enum class StartupSplash { Skip, Show };

// Vantora's main window: renders what the wizard says and forwards the person's clicks.
class TForm1 : public QMainWindow, public WizardView {
  Q_OBJECT

 public:
  // FormCreate: the controls, then the settings, command line and link through the core;
  // then the about box (the splash, modal, when asked for) and the other windows that live
  // for the run.
  explicit TForm1(StartupEnvironment environment, StartupSplash splash = StartupSplash::Skip,
                  QWidget* parent = nullptr);
  ~TForm1() override;

  MainWindowCore& Core() { return *core_; }
  Wizard& TheWizard() { return core_->TheWizard(); }
  QtHost& Host() { return host_; }
  // The program ends (QCoreApplication::quit) when the wizard asks for it; off in tests.
  void SetQuitOnEnd(bool on) { quit_on_end_ = on; }
  bool EndRequested() const { return end_requested_; }
  // Runs the first paint's work now if it has not run (the demo's page shots).
  void RunFirstPaint();
  // The page area, for the page shots.
  QStackedWidget* Pages() const { return pages_; }

  // WizardView
  void ShowPage(WizardPage page) override;
  void SetStepList(const std::vector<std::string>& titles) override;
  void SelectStep(int index) override;
  void SetHelpLine(const std::string& text) override;
  void SetTaskCaption(const std::string& text) override;
  void SetTaskButtonDown(std::optional<TaskButton> button) override;
  void SetButtons(const WizardButtons& buttons) override;
  void ClearReport() override;
  void SetReceiveRadios(bool backup_checked) override;
  std::vector<std::size_t> SelectedDirectoryRows() override;
  void ShowFolderHistory(const FolderHistory& history) override;
  void ShowFileList(const std::vector<FileListRow>& rows) override;
  std::vector<std::size_t> SelectedFileRows() override;
  void ShowInfoPanel(const InfoPanelData& data) override;
  void ResetInfoPanel() override;
  void LayoutInfoPanel() override;
  void SetConvertFields(const std::string& convert_file, const std::string& convert_to) override;
  void SetConvertStatus(const std::string& text) override;
  void ShowScreenImage(ScreenImage which, const ScreenPicture& picture) override;
  void HideViewers() override;
  void OpenUrl(const std::string& address) override;
  void RequestProgramEnd() override;
  void ShowCreditsList() override;
  void ShowCalculatorModel(const std::string& text) override;
  void AskToStop(const std::string& question) override;
  void DropStopQuestion() override;
  // TransferView
  void SetTransferMode(bool on) override;
  void SetStatusText(const std::string& text) override;
  void AddReportLine(const std::string& line) override;
  void SetProgressMax(ProgressBar bar, std::int64_t maximum) override;
  void SetProgressPosition(ProgressBar bar, std::int64_t position) override;
  void SetLabel(TransferLabel label, const std::string& caption) override;
  void ClearDirectoryList() override;
  void AddDirectoryRow(const VariableRow& row) override;
  void ClearReceivedList() override;
  void AddReceivedRow(const VariableRow& row) override;
  void ClearJobList() override;
  void AddJobLine(const std::string& line) override;
  void SelectJobLine(std::size_t index) override;
  std::string AskComment(const std::string& headline, const std::string& initial_text) override;
  // SaveFileQuestion, LibraryQuestion, ConvertProgress
  std::optional<std::filesystem::path> AskSaveFileName(const SaveDialogSetup& setup) override;
  int AskFargoLibraries(const std::string& caption) override;
  void SetConvertMax(std::int64_t maximum) override;
  void SetConvertPosition(std::int64_t position) override;
  bool ReplaceUnknownCharacters(const std::string& source_name,
                                const std::vector<UnknownCharacter>& unknown) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Building the window.
  QWidget* BuildLeftPanel();
  QWidget* BuildTopPanel();
  QWidget* BuildBottomPanel();
  void BuildPopupMenu();
  QWidget* BuildMenuPage();
  QWidget* BuildScreenShotPage();
  QWidget* BuildScreenshotEditPage();
  QWidget* BuildReceivePage();
  QWidget* BuildFileSelectPage();
  QLayout* BuildFileListColumn();
  QWidget* BuildInfoPanel();
  QWidget* BuildReceiveProgressPage();
  QWidget* BuildReceiveLocalPage();
  QWidget* BuildSaveBackupPage();
  QWidget* BuildConvertPage();
  QWidget* BuildFinishedPage();
  QWidget* BuildFargoVerPage();
  // The control that takes the focus when the page shows.
  QWidget* PageControl(WizardPage page) const;
  void FocusPageControl(WizardPage page);
  // After a transfer: the focus back on the page, "&Next" where the task goes on.
  void FocusAfterTransfer();
  // Tab goes through the page, the buttons under it, then the side panels; a focused button
  // takes Enter.
  void PrepareKeyboard();
  void ApplyStoredWindowSettings();
  void CollectWindowSettings(WindowSettings& settings) const;

  // Runs an event handler; what escapes it is shown in an error box, and the program goes on.
  void Guarded(const std::function<void()>& handler);

  // Handlers of the window's own buttons.
  void TopMenuClick();
  void LeftMenuClick();
  void AskForHelp(MsgIcon icon);
  void StartKestrel();
  void AboutClick();
  void RemoteClick();
  void CalcDetailsClick();
  void SettingsBtnClick();
  void Button3Click();
  void BrowseClick();
  void ViewBtnClick();
  void ReceivedViewClick();
  void CopyImgBtnClick();
  void SaveImgBtnClick();
  void ShowViewers();
  void OfferViewerPlaces() const;
  void SetTransferControlsEnabled(bool enabled);

  QtHost host_{QStringLiteral("Vantora")};
  std::unique_ptr<MainWindowCore> core_;
  bool quit_on_end_ = true;
  bool end_requested_ = false;
  bool skip_close_query_ = false;
  bool first_paint_scheduled_ = false;
  bool busy_ = false;
  std::array<std::int64_t, 4> bar_maxima_{};  // in ProgressBar order
  std::int64_t convert_max_ = 0;
  TextViewer text_model_;
  PictureViewer picture_model_;

  // Panels.
  QWidget* left_panel_ = nullptr;
  QWidget* top_panel_ = nullptr;
  QLabel* task_caption_ = nullptr;
  QListWidget* task_list_ = nullptr;
  QLabel* help_line_ = nullptr;
  QToolButton* help_flag_ = nullptr;
  QPushButton* settings_btn_ = nullptr;
  QPushButton* calc_details_btn_ = nullptr;
  TReadyLamp* ready_lamp_ = nullptr;
  QLabel* calc_model_label_ = nullptr;
  QLabel* status_label_ = nullptr;
  QPushButton* previous_btn_ = nullptr;
  QPushButton* next_btn_ = nullptr;
  QPushButton* cancel_btn_ = nullptr;
  QMenu* popup_ = nullptr;
  QAction* top_menu_ = nullptr;
  QAction* left_menu_ = nullptr;
  QStackedWidget* pages_ = nullptr;

  // Pages.
  std::array<QPushButton*, kTaskButtonCount> task_buttons_{};  // in TaskButton order
  QCheckBox* auto_next_ = nullptr;
  QPushButton* grab_btn_ = nullptr;
  QLabel* scr_shot_ = nullptr;
  QLabel* scr_shot2_ = nullptr;
  QPushButton* copy_img_btn_ = nullptr;
  QPushButton* save_img_btn_ = nullptr;
  QRadioButton* var_radio_ = nullptr;
  QRadioButton* backup_radio_ = nullptr;
  QTreeWidget* list_view1_ = nullptr;
  QPushButton* update_btn_ = nullptr;
  QComboBox* combo_box1_ = nullptr;
  QPushButton* browse_btn_ = nullptr;
  QTreeWidget* file_list_ = nullptr;
  QPushButton* show_files_btn_ = nullptr;
  QPushButton* list_update_btn_ = nullptr;
  QLabel* tot_size_ = nullptr;
  QWidget* info_panel_ = nullptr;
  QLabel* file_info_line_ = nullptr;
  QLabel* file_type_line_ = nullptr;
  QGroupBox* comment_frame_ = nullptr;
  QPlainTextEdit* comment_memo_ = nullptr;
  QGroupBox* inc_var_frame_ = nullptr;
  QTreeWidget* inc_var_list_ = nullptr;
  QPushButton* view_btn_ = nullptr;
  QGroupBox* lib_frame_ = nullptr;
  QLineEdit* lib_field_ = nullptr;
  QPushButton* txt_btn_ = nullptr;
  QPushButton* scr_btn_ = nullptr;
  QLabel* label18_ = nullptr;
  QListWidget* var_list_ = nullptr;
  QLabel* tr_label_ = nullptr;
  QProgressBar* var_bar_ = nullptr;
  QProgressBar* tot_bar_ = nullptr;
  QTreeWidget* list_view2_ = nullptr;
  QPushButton* save_received_btn_ = nullptr;
  QPushButton* received_view_btn_ = nullptr;
  QLabel* save_status_ = nullptr;
  QProgressBar* save_bar_ = nullptr;
  QLabel* label33_ = nullptr;
  QProgressBar* save_backup_bar_ = nullptr;
  QLineEdit* convert_file_ = nullptr;
  QLineEdit* convert_to_ = nullptr;
  QProgressBar* convert_bar_ = nullptr;
  QLabel* convert_stat_ = nullptr;
  QPlainTextEdit* status_memo_ = nullptr;
  QWidget* finish_progress_ = nullptr;
  QLabel* finish_state_ = nullptr;
  QProgressBar* finish_bar_ = nullptr;
  QRadioButton* new_fargo_ = nullptr;
  QRadioButton* old_fargo_ = nullptr;
  QPushButton* what_is_fargo_btn_ = nullptr;
  QWidget* credits_ = nullptr;

  // The windows created after the main window.
  TAboutForm* about_form_ = nullptr;
  TShowForm* show_form_ = nullptr;
  TSettingsForm* settings_form_ = nullptr;
  TRemote* remote_ = nullptr;
  TCalcDetailsForm* calc_details_ = nullptr;
  TFargoInfo* fargo_info_ = nullptr;
  TTextForm* text_form_ = nullptr;
  TPictureForm* picture_form_ = nullptr;
  TCommentForm* comment_form_ = nullptr;
  TPathform* path_form_ = nullptr;
};

}  // namespace vantora
