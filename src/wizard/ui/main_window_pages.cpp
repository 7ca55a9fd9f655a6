// The main window's panels and its eleven pages.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "wizard/ui/main_window.h"
#include "wizard/ui/ready_lamp.h"
#include "wizard/wizard.h"
#include "wizard/wizard_pages.h"

namespace vantora {

namespace {

// Hands back the same pointer with its own type, so a widget can be created, named and stored in a
// member in one expression. The object names are looked up later: PrepareKeyboard finds
// "AboutBtn", "RemoteBtn", "CalcDetailsBtn" and "KestrelBtn" by name under the left panel, and a
// button whose name no longer matches is left out of the Tab order there without any error.
template <class T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

// The size is taken from the label's own font, so the heading grows with the desktop's setting: a
// 9 point font gives a bold 13 point heading. The page's hint is the tooltip here and, in NewPage,
// the accessible name of the page itself.
QLabel* Heading(WizardPage page) {
  auto* label = new QLabel(Latin1(PageHeading(page)));
  QFont font = label->font();
  font.setPointSize(font.pointSize() + 4);
  font.setBold(true);
  label->setFont(font);
  label->setToolTip(Latin1(PageHint(page)));
  return label;
}

// A page with its heading on top; the caller fills the returned layout.
QWidget* NewPage(WizardPage page, QVBoxLayout*& layout) {
  // Indexed by the numeric value of the page, so the names must stand in the order of WizardPage.
  // One name too many does not compile, but one too few leaves a null pointer at the end, and two
  // swapped names go unnoticed.
  static const char* const kNames[kWizardPageCount] = {
      "Menu",           "ScreenShot", "Screenshotedit", "Receive", "FileSelect", "ReceiveProgress",
      "Receivelocal",   "SaveBackup", "ConvertTxt",     "Finished", "FargoVer"};
  auto* widget = new QWidget;
  widget->setObjectName(QLatin1String(kNames[static_cast<int>(page)]));
  widget->setAccessibleName(Latin1(PageHint(page)));
  // The layout belongs to the page widget and goes back through the reference, so callers pass in
  // a null pointer and add their controls afterwards, below the heading. The page itself has no
  // parent yet; whoever takes the returned widget must give it one.
  layout = new QVBoxLayout(widget);
  layout->addWidget(Heading(page));
  return widget;
}

// A flat table on top of a tree widget: no room is kept for expand arrows, and a click anywhere in
// a row selects the whole row. Several rows can be selected by default; a list that must have one
// selected row at most sets SingleSelection after this call, as "IncVarList" and "ListView2" do.
QTreeWidget* ReportList(const char* name, const QStringList& columns) {
  auto* list = Named(new QTreeWidget, name);
  list->setHeaderLabels(columns);
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Lets the view measure one row and use that height for the rest, which keeps long lists quick.
  // It holds as long as no row is made taller than the others.
  list->setUniformRowHeights(true);
  return list;
}

// The fixed size keeps the page's layout still when a picture is set or replaced, and the white
// background makes the label look like an empty screen until then.
QLabel* Image240x128(const char* name) {
  auto* label = Named(new QLabel, name);
  label->setFixedSize(240, 128);
  label->setFrameShape(QFrame::Box);
  label->setStyleSheet(QStringLiteral("background: white"));
  return label;
}

}  // namespace

// Builds the panel without a parent and leaves placing it to the caller. The buttons held in local
// variables belong to the panel once its layout takes them, so they outlive this method.
QWidget* TForm1::BuildLeftPanel() {
  auto* panel = Named(new QFrame, "Panel1");
  panel->setFrameShape(QFrame::StyledPanel);
  // The width does not follow the contents, which is why the task caption below wraps its text: a
  // longer caption makes the label taller and takes height from the step list.
  panel->setFixedWidth(150);
  auto* layout = new QVBoxLayout(panel);
  auto* logo = Named(new QLabel(QStringLiteral("Vantora")), "Logo");
  QFont font = logo->font();
  font.setPointSize(font.pointSize() + 8);
  font.setBold(true);
  font.setItalic(true);
  logo->setFont(font);
  logo->setAlignment(Qt::AlignCenter);
  layout->addWidget(logo);
  auto* about = Named(new QPushButton(QStringLiteral("&About")), "AboutBtn");
  auto* remote = Named(new QPushButton(QStringLiteral("&Remote control")), "RemoteBtn");
  auto* kestrel = Named(new QPushButton(QStringLiteral("Kestrel")), "KestrelBtn");
  calc_details_btn_ = Named(new QPushButton(QStringLiteral("Calculator &info")), "CalcDetailsBtn");
  calc_details_btn_->setToolTip(QStringLiteral("What the calculator tells of itself; set its clock"));
  layout->addWidget(about);
  layout->addWidget(remote);
  layout->addWidget(calc_details_btn_);
  layout->addWidget(kestrel);
  // The window is the connection's context object, so Qt drops the connection when the window is
  // destroyed and the captured pointer is not used after that. The same form is used for the other
  // buttons of the window.
  connect(about, &QPushButton::clicked, this, [this] { Guarded([this] { AboutClick(); }); });
  connect(remote, &QPushButton::clicked, this, [this] { Guarded([this] { RemoteClick(); }); });
  connect(calc_details_btn_, &QPushButton::clicked, this, [this] { Guarded([this] { CalcDetailsClick(); }); });
  connect(kestrel, &QPushButton::clicked, this, [this] { StartKestrel(); });
  task_caption_ = Named(new QLabel(QStringLiteral("Vantora will help you do something!")), "TaskCaption");
  task_caption_->setWordWrap(true);
  layout->addWidget(task_caption_);
  layout->addWidget(new QLabel(QStringLiteral("Steps:")));
  task_list_ = Named(new QListWidget, "TaskListbox");
  task_list_->setAccessibleName(QStringLiteral("Steps"));
  // The description tells a screen reader what the selection means here: it marks the current step
  // and is not a choice offered to the person.
  task_list_->setAccessibleDescription(QStringLiteral("The steps of the task; the current step is selected"));
  // The one item with a stretch factor, so spare height goes to the steps and the buttons above
  // stay together at the top.
  layout->addWidget(task_list_, 1);
  return panel;
}

// Puts the help button and the help line side by side. The line gets the stretch, so a wider
// window gives the text more room while the button keeps its size.
QWidget* TForm1::BuildTopPanel() {
  auto* panel = Named(new QFrame, "Panel16");
  panel->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QHBoxLayout(panel);
  help_flag_ = Named(new QToolButton, "hlpImage");
  // The desktop's own help icon where its theme has one, with a word beside it: a help control
  // people recognise, not a bare question mark.
  help_flag_->setIcon(
      QIcon::fromTheme(QStringLiteral("help-contents"), style()->standardIcon(QStyle::SP_DialogHelpButton)));
  help_flag_->setText(QStringLiteral("Help"));
  help_flag_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  help_flag_->setAutoRaise(true);
  help_flag_->setToolTip(QStringLiteral("Click here to get help!"));
  connect(help_flag_, &QToolButton::clicked, this, [this] { AskForHelp(MsgIcon::Information); });
  help_flag_->setAccessibleDescription(QStringLiteral("Opens the help page of this step (F1)"));
  help_line_ = Named(new QLabel, "hlpLine");
  help_line_->setWordWrap(true);
  // Room is reserved even while the line is empty or short, so the parts below do not jump each
  // time the text changes. A text that wraps to more than 34 pixels can still make the panel grow.
  help_line_->setMinimumHeight(34);
  // Aligned to the top, so the button stays beside the first line of text when the help line
  // wraps.
  layout->addWidget(help_flag_, 0, Qt::AlignTop);
  layout->addWidget(help_line_, 1);
  return panel;
}

// Holds the buttons that stay the same on all pages, with the lamp and the status between them.
// FocusAfterTransfer and keyPressEvent depend on the enabled and visible state of "&Next" created
// here.
QWidget* TForm1::BuildBottomPanel() {
  auto* panel = Named(new QFrame, "Panel3");
  auto* layout = new QHBoxLayout(panel);
  settings_btn_ = Named(new QPushButton(QStringLiteral("&Settings")), "SettingsBtn");
  connect(settings_btn_, &QPushButton::clicked, this, [this] { Guarded([this] { SettingsBtnClick(); }); });
  layout->addWidget(settings_btn_);
  ready_lamp_ = Named(new TReadyLamp, "ReadyLamp");
  ready_lamp_->setToolTip(QStringLiteral(
      "Green light - calculator is ready, red light - calculator did not respond on request. Click to update!"));
  // The lamp is also a control: a click on it goes to the wizard's ReadyLampMouseUp, and
  // PrepareKeyboard puts it in the Tab order after "&Settings".
  connect(ready_lamp_, &TReadyLamp::clicked, this, [this] { Guarded([this] { TheWizard().ReadyLampMouseUp(); }); });
  layout->addWidget(ready_lamp_);
  calc_model_label_ = Named(new QLabel, "CalcModel");
  calc_model_label_->setToolTip(QStringLiteral("The calculator on the link cable"));
  // A hidden widget takes no room in the layout, so the status text stands directly beside the
  // lamp until the label is shown.
  calc_model_label_->hide();
  layout->addWidget(calc_model_label_);
  layout->addWidget(new QLabel(QStringLiteral("Current status:")));
  status_label_ = Named(new QLabel(QStringLiteral("(none)")), "Statuslbl");
  // Room for the longest status the wizard shows, whole.
  status_label_->setMinimumWidth(
      status_label_->fontMetrics().horizontalAdvance(QString::fromLatin1(kAutoNextStatus)) + 2);
  layout->addWidget(status_label_, 1);
  previous_btn_ = Named(new QPushButton(QStringLiteral("&Previous")), "PreviousBtn");
  next_btn_ = Named(new QPushButton(QStringLiteral("&Next")), "NextBtn");
  cancel_btn_ = Named(new QPushButton(QStringLiteral("E&xit!")), "CancelBtn");
  // In a main window this affects how the button is drawn, not what Enter does. The key itself is
  // handled in keyPressEvent, which calls click() and so comes through the same connection as the
  // mouse.
  next_btn_->setDefault(true);
  layout->addWidget(previous_btn_);
  layout->addWidget(next_btn_);
  layout->addWidget(cancel_btn_);
  // Going back and going on share one wizard method, told apart by the StepSender value. A change
  // to NextBtnClick therefore concerns both directions.
  connect(previous_btn_, &QPushButton::clicked, this,
          [this] { Guarded([this] { TheWizard().NextBtnClick(StepSender::PreviousButton); }); });
  connect(next_btn_, &QPushButton::clicked, this,
          [this] { Guarded([this] { TheWizard().NextBtnClick(StepSender::NextButton); }); });
  connect(cancel_btn_, &QPushButton::clicked, this, [this] { Guarded([this] { TheWizard().CancelBtnClick(); }); });
  return panel;
}

// The menu is owned by the window and the two actions by the menu, so none of them needs deleting
// by hand. Both start checked, which must agree with the panels being shown at the start.
void TForm1::BuildPopupMenu() {
  popup_ = Named(new QMenu(this), "PopupMenu1");
  top_menu_ = Named(popup_->addAction(QStringLiteral("Show top-helpline")), "TopMenu");
  left_menu_ = Named(popup_->addAction(QStringLiteral("Show left-information")), "LeftMenu");
  top_menu_->setCheckable(true);
  left_menu_->setCheckable(true);
  top_menu_->setChecked(true);
  left_menu_->setChecked(true);
  // The items invert their own check; the panels follow it.
  connect(top_menu_, &QAction::triggered, this, [this] { TopMenuClick(); });
  // The signal triggered comes from the person's choice and not from setChecked(), so code that
  // merely sets the check mark to match a panel does not run the click handler.
  connect(left_menu_, &QAction::triggered, this, [this] { LeftMenuClick(); });
}

// Lays out one row per task and fills task_buttons_, which PageControl and PrepareKeyboard read
// later. PageControl returns the checked button, or the one for TaskButton::Get if none is
// checked, so each slot it may use has to be filled here.
QWidget* TForm1::BuildMenuPage() {
  QVBoxLayout* layout = nullptr;
  QWidget* page = NewPage(WizardPage::Menu, layout);
  struct Task {
    TaskButton button;
    const char* caption;
    const char* text;
    const char* name;
  };
  // The order of this table is the order of the rows on the page, and nothing more. The slot in
  // task_buttons_ comes from the enum value, so rows can be moved without changing which task a
  // button starts. The object names follow no order: the first row is "SpeedButton3".
  const Task tasks[] = {
      {TaskButton::Get, "&Get!", "Receive variable(s) or memorybackup from the calculator", "SpeedButton3"},
      {TaskButton::Send, "S&end!", "Send file(s) to the calculator", "SpeedButton4"},
      {TaskButton::Screenshot, "S&creenshot!", "Receive a screenshot from the calculator", "SpeedButton1"},
      {TaskButton::Fargo, "&Fargo!", "Insert Fargo to the calculator", "SpeedButton5"},
      {TaskButton::OsUpgrade, "&OS upgrade!", "Upgrade the operating system of a TI-89, TI-92 Plus or Voyage 200",
       "OsUpgradeBtn"},
  };
  auto* grid = new QGridLayout;
  int row = 0;
  for (const Task& task : tasks) {
    auto* button = Named(new QPushButton(QLatin1String(task.caption)), task.name);
    // A checkable button flips its own state before it sends clicked. Without the
    // SetTaskButtonDown call in the handler, a second click on the chosen task would leave it
    // unchecked.
    button->setCheckable(true);
    button->setMinimumWidth(110);
    button->setAccessibleDescription(QLatin1String(task.text));
    // Enter goes on to the chosen task's first step; Space chooses.
    button->setAutoDefault(false);
    grid->addWidget(button, row, 0);
    grid->addWidget(new QLabel(QLatin1String(task.text)), row, 1);
    task_buttons_[static_cast<std::size_t>(task.button)] = button;
    // The table is gone when this method returns, while the handler runs much later. It therefore
    // keeps its own copy of the enum value and not a reference to the row.
    const TaskButton which = task.button;
    connect(button, &QPushButton::clicked, this, [this, which] {
      // The wizard decides first; its answer is read after Guarded returns and put on the buttons.
      // Swapping the two calls would show the state from before the click.
      Guarded([this, which] { TheWizard().TaskButtonClick(which); });
      // The group's state is the wizard's, also when the click was refused.
      SetTaskButtonDown(TheWizard().TaskButtonDown());
    });
    ++row;
  }
  // The descriptions take a wider window's room; the buttons keep their size.
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);
  auto_next_ = Named(new QCheckBox(QStringLiteral("&Autoclick on Next when possible.")), "AutoNext");
  // The signal toggled is also sent when code changes the box, which can happen before the wizard
  // exists. The test of core_ skips the call in that case, so such an early change does not reach
  // the wizard.
  connect(auto_next_, &QCheckBox::toggled, this, [this](bool on) {
    if (core_) TheWizard().SetAutoNext(on);
  });
  layout->addWidget(auto_next_, 0, Qt::AlignLeft);
  layout->addWidget(new QLabel(QStringLiteral("Press F1 or click on the helpflag to get help!")));
  // The stretch at the end takes the spare height, so the controls stay under the heading in a
  // tall window.
  layout->addStretch(1);
  return page;
}

// Shows the grabbed screen above the button that grabs it. PageControl names this button as the
// page's main control, so it has the focus when the page appears and Space grabs at once.
QWidget* TForm1::BuildScreenShotPage() {
  QVBoxLayout* layout = nullptr;
  QWidget* page = NewPage(WizardPage::ScreenShot, layout);
  scr_shot_ = Image240x128("ScrShot");
  scr_shot_->setAccessibleName(QStringLiteral("Screenshot"));
  scr_shot_->setAccessibleDescription(QStringLiteral("The calculator's screen as last grabbed"));
  layout->addWidget(scr_shot_, 0, Qt::AlignHCenter);
  grab_btn_ = Named(new QPushButton(QStringLiteral("&Grab!")), "GrabBtn");
  connect(grab_btn_, &QPushButton::clicked, this, [this] { Guarded([this] { TheWizard().GrabClick(); }); });
  layout->addWidget(grab_btn_, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  return page;
}

// Has a picture label of its own, separate from the one on the grab page: a widget can sit in one
// page at a time, so a new picture has to be set on each label that should show it.
QWidget* TForm1::BuildScreenshotEditPage() {
  QVBoxLayout* layout = nullptr;
  QWidget* page = NewPage(WizardPage::Screenshotedit, layout);
  scr_shot2_ = Image240x128("ScrShot2");
  scr_shot2_->setAccessibleName(QStringLiteral("Screenshot"));
  scr_shot2_->setAccessibleDescription(QStringLiteral("The screenshot to copy or save"));
  layout->addWidget(scr_shot2_, 0, Qt::AlignHCenter);
  auto* row = new QHBoxLayout;
  copy_img_btn_ = Named(new QPushButton(QStringLiteral("&Copy image")), "CopyImgBtn");
  save_img_btn_ = Named(new QPushButton(QStringLiteral("&Save image")), "SaveImgBtn");
  connect(copy_img_btn_, &QPushButton::clicked, this, [this] { Guarded([this] { CopyImgBtnClick(); }); });
  connect(save_img_btn_, &QPushButton::clicked, this, [this] { Guarded([this] { SaveImgBtnClick(); }); });
  // Equal stretches on both sides keep the two buttons in the middle whatever the window's width.
  row->addStretch(1);
  row->addWidget(copy_img_btn_);
  row->addWidget(save_img_btn_);
  row->addStretch(1);
  layout->addLayout(row);
  layout->addStretch(1);
  return page;
}

// Offers single variables or a full backup, with the calculator's directory below. PageControl
// gives the focus to the list while it is enabled and to the backup choice otherwise, so disabling
// the list also changes where the keyboard starts.
QWidget* TForm1::BuildReceivePage() {
  QVBoxLayout* layout = nullptr;
  QWidget* page = NewPage(WizardPage::Receive, layout);
  auto* radios = new QHBoxLayout;
  var_radio_ = Named(new QRadioButton(QStringLiteral("The selected variable(s)")), "VarRadio");
  backup_radio_ = Named(new QRadioButton(QStringLiteral("A complete memory-backup")), "BackupRadio");
  // Set before the signals are connected, and setChecked() does not send clicked in any case. The
  // wizard hears of a choice here when a person makes one, so its own starting state must agree
  // with this one.
  var_radio_->setChecked(true);
  // The window's eventFilter gets each event of this radio button before the button does, and can
  // hold it back.
  backup_radio_->installEventFilter(this);
  connect(var_radio_, &QRadioButton::clicked, this,
          [this] { Guarded([this] { TheWizard().BackupRadioClick(false); }); });
  connect(backup_radio_, &QRadioButton::clicked, this,
          [this] { Guarded([this] { TheWizard().BackupRadioClick(true); }); });
  radios->addWidget(var_radio_);
  radios->addWidget(backup_radio_);
  radios->addStretch(1);
  layout->addLayout(radios);
  layout->addWidget(new QLabel(QStringLiteral("This is the content of the calculator:")));
  list_view1_ = ReportList("ListView1", {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Size")});
  list_view1_->setAccessibleName(QStringLiteral("Content of the calculator"));
  list_view1_->setAccessibleDescription(QStringLiteral("Select the variables to receive"));
  list_view1_->setColumnWidth(0, 110);
  list_view1_->setColumnWidth(1, 80);
  // Double clicks here and in the file list end in the same wizard method, which is given neither
  // the list nor the row.
  connect(list_view1_, &QTreeWidget::itemDoubleClicked, this,
          [this] { Guarded([this] { TheWizard().ListDoubleClick(); }); });
  layout->addWidget(list_view1_, 1);
  update_btn_ = Named(new QPushButton(QStringLiteral("&Update")), "UpdateBtn");
  connect(update_btn_, &QPushButton::clicked, this,
          [this] { Guarded([this] { TheWizard().UpdateDirectoryClick(); }); });
  layout->addWidget(update_btn_, 0, Qt::AlignRight);
  return page;
}

// Joins the two halves built by the next two methods. The file column has the stretch, so widening
// the window widens the file list while the information panel stays near its preferred width.
QWidget* TForm1::BuildFileSelectPage() {
  QVBoxLayout* layout = nullptr;
  QWidget* page = NewPage(WizardPage::FileSelect, layout);
  auto* body = new QHBoxLayout;
  body->addLayout(BuildFileListColumn(), 1);
  body->addWidget(BuildInfoPanel());
  layout->addLayout(body, 1);
  return page;
}

// The folder, the file list and the buttons under it.
QLayout* TForm1::BuildFileListColumn() {
  // A layout without a parent widget: what is added here has no parent until BuildFileSelectPage
  // nests this layout in the page's own. The column must therefore be added to a page, or its
  // widgets belong to nobody.
  auto* left = new QVBoxLayout;
  auto* folder = new QHBoxLayout;
  auto* folder_label = new QLabel(QStringLiteral("Folder:"));
  folder->addWidget(folder_label);
  combo_box1_ = Named(new QComboBox, "ComboBox1");
  folder_label->setBuddy(combo_box1_);
  combo_box1_->setAccessibleName(QStringLiteral("Folder"));
  combo_box1_->setAccessibleDescription(QStringLiteral("The folder listed, with the last ones used"));
  combo_box1_->setEditable(false);
  // The preferred width comes from the 12 characters set on the next line and not from the longest
  // entry, so a deep folder path does not push the window wider.
  combo_box1_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo_box1_->setMinimumContentsLength(12);
  // The signal activated is sent for a person's pick, even of the entry already shown, and not for
  // setCurrentIndex(). The list can thus be refilled by code without being taken for a choice, and
  // the index is a real entry, so the cast to an unsigned type loses nothing.
  connect(combo_box1_, &QComboBox::activated, this, [this](int index) {
    Guarded([this, index] { TheWizard().FolderHistoryPicked(static_cast<std::size_t>(index)); });
  });
  folder->addWidget(combo_box1_, 1);
  browse_btn_ = Named(new QPushButton(QStringLiteral("&Browse..")), "Button2");
  connect(browse_btn_, &QPushButton::clicked, this, [this] { Guarded([this] { BrowseClick(); }); });
  folder->addWidget(browse_btn_);
  left->addLayout(folder);
  file_list_ = ReportList("FileList", {QStringLiteral("Filename"), QStringLiteral("Comment"), QStringLiteral("Type"),
                                       QStringLiteral("Size")});
  file_list_->setAccessibleName(QStringLiteral("Files"));
  file_list_->setAccessibleDescription(QStringLiteral("Select the files to send"));
  // The header sends sectionClicked only while its sections are clickable, which a tree view does
  // not turn on by itself. Without this line the column handler below would not run.
  file_list_->header()->setSectionsClickable(true);
  connect(file_list_->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { Guarded([this, column] { TheWizard().FileListColumnClick(column); }); });
  // Sent for any change of the selection: mouse, arrow keys, or code that clears or refills the
  // list. The handler must therefore cope with an empty selection and with being called while the
  // list is being changed.
  connect(file_list_, &QTreeWidget::itemSelectionChanged, this,
          [this] { Guarded([this] { TheWizard().FileListClick(); }); });
  connect(file_list_, &QTreeWidget::itemDoubleClicked, this,
          [this] { Guarded([this] { TheWizard().ListDoubleClick(); }); });
  left->addWidget(file_list_, 1);
  auto* buttons = new QHBoxLayout;
  show_files_btn_ = Named(new QPushButton(QStringLiteral("Show &files..")), "Button3");
  connect(show_files_btn_, &QPushButton::clicked, this, [this] { Guarded([this] { Button3Click(); }); });
  list_update_btn_ = Named(new QPushButton(QStringLiteral("Update!")), "Button4");
  connect(list_update_btn_, &QPushButton::clicked, this, [this] { Guarded([this] { TheWizard().ListFilesClick(); }); });
  buttons->addWidget(show_files_btn_);
  buttons->addWidget(list_update_btn_);
  buttons->addStretch(1);
  buttons->addWidget(new QLabel(QStringLiteral("Size:")));
  tot_size_ = Named(new QLabel(QStringLiteral("(unknown)")), "TotSize");
  buttons->addWidget(tot_size_);
  left->addLayout(buttons);
  return left;
}

// The selected file's information and its variables, beside the file list.
QWidget* TForm1::BuildInfoPanel() {
  info_panel_ = Named(new QWidget, "InfoPanel");
  auto* info = new QVBoxLayout(info_panel_);
  // The outer page layout already has margins; without this the panel would be set in further than
  // the file list beside it.
  info->setContentsMargins(0, 0, 0, 0);
  file_info_line_ = Named(new QLabel(QStringLiteral("No file selected")), "FileInfoLbl");
  QFont bold = file_info_line_->font();
  bold.setBold(true);
  file_info_line_->setFont(bold);
  info->addWidget(file_info_line_);
  auto* type_row = new QHBoxLayout;
  type_row->addWidget(new QLabel(QStringLiteral("Type of file:")));
  file_type_line_ = Named(new QLabel(QStringLiteral("-")), "FileTypeLbl");
  type_row->addWidget(file_type_line_, 1);
  info->addLayout(type_row);
  comment_frame_ = Named(new QGroupBox(QStringLiteral("Full comment:")), "CommentFrame");
  auto* comment_layout = new QVBoxLayout(comment_frame_);
  comment_layout->setContentsMargins(1, 1, 1, 1);
  comment_memo_ = Named(new QPlainTextEdit, "CommentMemo");
  comment_memo_->setAccessibleName(QStringLiteral("Full comment"));
  // Holds the comment to a few lines so that the height left over goes to the included variables,
  // whose frame has the stretch factor. A longer comment scrolls.
  comment_memo_->setMaximumHeight(48);
  comment_layout->addWidget(comment_memo_);
  info->addWidget(comment_frame_);
  inc_var_frame_ = Named(new QGroupBox(QStringLiteral("Included variables:")), "IncVarFrame");
  auto* inc_layout = new QVBoxLayout(inc_var_frame_);
  inc_layout->setContentsMargins(1, 1, 1, 1);
  inc_var_list_ = ReportList("IncVarList", {QStringLiteral("Name"), QStringLiteral("Type")});
  // Replaces the multiple selection set by ReportList, so that there is one selected variable at
  // most beside the "&View" button.
  inc_var_list_->setSelectionMode(QAbstractItemView::SingleSelection);
  inc_var_list_->setAccessibleName(QStringLiteral("Included variables"));
  inc_layout->addWidget(inc_var_list_);
  view_btn_ = Named(new QPushButton(QStringLiteral("&View")), "ViewBtn");
  connect(view_btn_, &QPushButton::clicked, this, [this] { Guarded([this] { ViewBtnClick(); }); });
  inc_layout->addWidget(view_btn_);
  info->addWidget(inc_var_frame_, 1);
  lib_frame_ = Named(new QGroupBox(QStringLiteral("Required libraries (fargo):")), "LibFrame");
  auto* lib_layout = new QVBoxLayout(lib_frame_);
  lib_layout->setContentsMargins(1, 1, 1, 1);
  lib_field_ = Named(new QLineEdit, "LibEdit");
  // Read-only and not disabled: the text can still be focused, selected and copied, and a long
  // list of libraries can be scrolled with the arrows.
  lib_field_->setReadOnly(true);
  lib_field_->setAccessibleName(QStringLiteral("Required libraries"));
  lib_layout->addWidget(lib_field_);
  info->addWidget(lib_frame_);
  auto* companions = new QHBoxLayout;
  txt_btn_ = Named(new QPushButton(QStringLiteral("T")), "TxtBtn");
  txt_btn_->setToolTip(QStringLiteral("Show textwindow"));
  txt_btn_->setAccessibleName(QStringLiteral("Show textwindow"));
  scr_btn_ = Named(new QPushButton(QStringLiteral("S")), "ScrBtn");
  scr_btn_->setToolTip(QStringLiteral("Show screenshotwindow"));
  scr_btn_->setAccessibleName(QStringLiteral("Show screenshotwindow"));
  // At 24 pixels there is room for one letter, so the meaning is carried by the tooltip and by the
  // accessible name. Both start disabled, and code elsewhere has to enable them before a click
  // does anything.
  for (QPushButton* button : {txt_btn_, scr_btn_}) {
    button->setFixedWidth(24);
    button->setEnabled(false);
    companions->addWidget(button);
  }
  // The model is told to show first and ShowViewers runs after it. The picture button below keeps
  // the same order with its own model.
  connect(txt_btn_, &QPushButton::clicked, this, [this] {
    text_model_.Show();
    ShowViewers();
  });
  connect(scr_btn_, &QPushButton::clicked, this, [this] {
    picture_model_.Show();
    ShowViewers();
  });
  companions->addStretch(1);
  info->addLayout(companions);
  return info_panel_;
}

// Lists what is to be transferred, with one bar for the current variable and one for the whole.
// The list is the page's main control in PageControl, so a screen reader starts there.
QWidget* TForm1::BuildReceiveProgressPage() {
  QVBoxLayout* layout = nullptr;
  QWidget* page = NewPage(WizardPage::ReceiveProgress, layout);
  label18_ = Named(new QLabel(QStringLiteral("Variables to get:")), "Label18");
  layout->addWidget(label18_);
  var_list_ = Named(new QListWidget, "varList");
  var_list_->setAccessibleName(QStringLiteral("Variables to get"));
  layout->addWidget(var_list_, 1);
  tr_label_ = Named(new QLabel(QStringLiteral("Transfer has not started yet..")), "trLabel");
  layout->addWidget(tr_label_);
  var_bar_ = Named(new QProgressBar, "varBar");
  tot_bar_ = Named(new QProgressBar, "totBar");
  // A new progress bar has no value yet and shows no percentage. Setting 0 makes both start at 0%
  // of the default range of 0 to 100.
  for (QProgressBar* bar : {var_bar_, tot_bar_}) bar->setValue(0);
  var_bar_->setAccessibleName(QStringLiteral("Progress of this variable"));
  tot_bar_->setAccessibleName(QStringLiteral("Total progress"));
  layout->addWidget(var_bar_);
  layout->addWidget(tot_bar_);
  return page;
}

// Shows the received variables with the buttons to save or view them, and the saving progress at
// the bottom. The list takes the focus when the page appears.
QWidget* TForm1::BuildReceiveLocalPage() {
  QVBoxLayout* layout = nullptr;
  QWidget* page = NewPage(WizardPage::Receivelocal, layout);
  list_view2_ = ReportList("ListView2", {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Size")});
  // Overrides the multiple selection from ReportList; at most one received variable is selected at
  // a time.
  list_view2_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_view2_->setAccessibleName(QStringLiteral("Received variables"));
  list_view2_->setColumnWidth(0, 110);
  list_view2_->setColumnWidth(1, 80);
  layout->addWidget(list_view2_, 1);
  auto* row = new QHBoxLayout;
  save_received_btn_ = Named(new QPushButton(QStringLiteral("&Save to file")), "BitBtn2");
  received_view_btn_ = Named(new QPushButton(QStringLiteral("&View")), "BitBtn3");
  received_view_btn_->setToolTip(QStringLiteral("View text- or picturevariable"));
  connect(save_received_btn_, &QPushButton::clicked, this,
          [this] { Guarded([this] { TheWizard().SaveReceivedClick(); }); });
  connect(received_view_btn_, &QPushButton::clicked, this, [this] { Guarded([this] { ReceivedViewClick(); }); });
  row->addWidget(save_received_btn_);
  row->addWidget(received_view_btn_);
  row->addStretch(1);
  layout->addLayout(row);
  save_status_ = Named(new QLabel(QStringLiteral("(idle)")), "SaveStatus");
  save_bar_ = Named(new QProgressBar, "SaveBar");
  save_bar_->setValue(0);
  save_bar_->setAccessibleName(QStringLiteral("Saving progress"));
  layout->addWidget(save_status_);
  layout->addWidget(save_bar_);
  return page;
}

// This page has nothing to operate, only text and progress, so PageControl returns "&Next" for it.
// A control added here would need its own case there to get the focus first.
QWidget* TForm1::BuildSaveBackupPage() {
  QVBoxLayout* layout = nullptr;
  QWidget* page = NewPage(WizardPage::SaveBackup, layout);
  auto* text = new QLabel(QStringLiteral(
      "The memory-backup was successfully received! Vantora will now save the backup to a local file."));
  text->setWordWrap(true);
  layout->addWidget(text);
  label33_ = Named(new QLabel(QStringLiteral("(idle)")), "Label33");
  save_backup_bar_ = Named(new QProgressBar, "SaveBackupBar");
  save_backup_bar_->setValue(0);
  save_backup_bar_->setAccessibleName(QStringLiteral("Saving progress"));
  layout->addWidget(label33_);
  layout->addWidget(save_backup_bar_);
  layout->addStretch(1);
  return page;
}

// Asks for a source and a target file. PageControl puts the focus in the second field, so typing
// starts with the name of the file to write.
QWidget* TForm1::BuildConvertPage() {
  QVBoxLayout* layout = nullptr;
  QWidget* page = NewPage(WizardPage::ConvertTxt, layout);
  auto* grid = new QGridLayout;
  convert_file_ = Named(new QLineEdit, "ConvertFile");
  convert_to_ = Named(new QLineEdit, "ConvertTo");
  auto* file_label = new QLabel(QStringLiteral("Convert file:"));
  auto* to_label = new QLabel(QStringLiteral("To:"));
  file_label->setBuddy(convert_file_);
  to_label->setBuddy(convert_to_);
  convert_file_->setAccessibleName(QStringLiteral("Convert file"));
  convert_to_->setAccessibleName(QStringLiteral("To"));
  convert_to_->setAccessibleDescription(QStringLiteral("The calculator file to write"));
  grid->addWidget(file_label, 0, 0);
  grid->addWidget(convert_file_, 0, 1);
  grid->addWidget(to_label, 1, 0);
  grid->addWidget(convert_to_, 1, 1);
  // The signal textEdited is sent for typing and not for setText(), so the handler does not call
  // itself when it replaces the text. Names that code puts in a field are not lowered here for the
  // same reason.
  for (QLineEdit* field : {convert_file_, convert_to_}) {
    // Both fields show what is typed in lower case.
    connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
      // Typing "A" gives "a" at once. The comparison skips the replacement when the text is
      // already in lower case, because setText() moves the cursor to the end and clears the undo
      // history.
      if (text != text.toLower()) field->setText(text.toLower());
    });
  }
  layout->addLayout(grid);
  convert_bar_ = Named(new QProgressBar, "ConvertBar");
  convert_bar_->setValue(0);
  convert_bar_->setAccessibleName(QStringLiteral("Conversion progress"));
  convert_stat_ = Named(new QLabel(QStringLiteral("(idle)")), "ConvertStat");
  layout->addWidget(convert_bar_);
  layout->addWidget(convert_stat_);
  layout->addStretch(1);
  return page;
}

// The report fills the page and takes the focus when the page shows. Being read-only, it can still
// be scrolled and copied from with the keyboard.
QWidget* TForm1::BuildFinishedPage() {
  QVBoxLayout* layout = nullptr;
  QWidget* page = NewPage(WizardPage::Finished, layout);
  status_memo_ = Named(new QPlainTextEdit, "StatusMemo");
  status_memo_->setReadOnly(true);
  status_memo_->setAccessibleName(QStringLiteral("Finish report"));
  layout->addWidget(status_memo_, 1);
  // A transfer started from this page (the Fargo standard pack) shows its progress here.
  finish_progress_ = Named(new QWidget, "FinishProgress");
  // The state line and its bar share one container, so a single show() or hide() switches both,
  // and the report gets the whole height while the container is hidden.
  auto* progress = new QVBoxLayout(finish_progress_);
  progress->setContentsMargins(0, 0, 0, 0);
  finish_state_ = Named(new QLabel, "FinishState");
  finish_bar_ = Named(new QProgressBar, "FinishBar");
  finish_bar_->setValue(0);
  finish_bar_->setAccessibleName(QStringLiteral("Progress"));
  progress->addWidget(finish_state_);
  progress->addWidget(finish_bar_);
  finish_progress_->hide();
  layout->addWidget(finish_progress_);
  return page;
}

QWidget* TForm1::BuildFargoVerPage() {
  QVBoxLayout* layout = nullptr;
  QWidget* page = NewPage(WizardPage::FargoVer, layout);
  // Adds one framed choice to the page, in the order of the calls. The layout pointer is copied
  // into the lambda; the radio button comes from the caller so that it can be kept in a member,
  // and it belongs to the frame once added.
  auto add_choice = [layout](QRadioButton* radio, const QString& title, const QString& note, const QString& text) {
    auto* box = new QGroupBox;
    auto* inner = new QGridLayout(box);
    auto* heading = new QLabel(title);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    // The radio button spans both rows at the left, with the title and note in the first row and
    // the wrapped text under them across two columns.
    inner->addWidget(radio, 0, 0, 2, 1);
    inner->addWidget(heading, 0, 1);
    if (!note.isEmpty()) inner->addWidget(new QLabel(note), 0, 2);
    // The radio button has no text of its own, because the title is a separate bold label, so a
    // screen reader needs the name given here: "Fargo v2.x (recommended)" for the first choice and
    // "Fargo v1.x", without a trailing space, for the second.
    radio->setAccessibleName(note.isEmpty() ? title : title + QLatin1Char(' ') + note);
    radio->setAccessibleDescription(text);
    auto* body = new QLabel(text);
    body->setWordWrap(true);
    inner->addWidget(body, 1, 1, 1, 2);
    inner->setColumnStretch(2, 1);
    layout->addWidget(box);
  };
  new_fargo_ = Named(new QRadioButton, "NewFargo");
  old_fargo_ = Named(new QRadioButton, "OldFargo");
  // Done before toggled is connected below, so this starting choice is not reported to the wizard,
  // whose own default has to match it.
  new_fargo_->setChecked(true);
  add_choice(new_fargo_, QStringLiteral("Fargo v2.x"), QStringLiteral("(recommended)"),
             QStringLiteral("The \"new\" Fargo is faster and takes more advantage of the new processor. All new "
                            "assembly programs are made for Fargo 2."));
  add_choice(old_fargo_, QStringLiteral("Fargo v1.x"), QString(),
             QStringLiteral("The \"old\" Fargo does not use the processor as good as the new Fargo, but there are "
                            "more programs and games for the old version."));
  connect(new_fargo_, &QRadioButton::toggled, this, [this](bool on) {
    if (core_) TheWizard().SetFargoGeneration(on);
  });
  what_is_fargo_btn_ = Named(new QPushButton(QStringLiteral("&What is Fargo?")), "WhatIsFargoBtn");
  connect(what_is_fargo_btn_, &QPushButton::clicked, this,
          [this] { Guarded([this] { TheWizard().WhatIsFargoClick(); }); });
  layout->addWidget(what_is_fargo_btn_, 0, Qt::AlignLeft);
  layout->addStretch(1);
  return page;
}

}  // namespace vantora
