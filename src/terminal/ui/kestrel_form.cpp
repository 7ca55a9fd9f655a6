/*
 * Builds the terminal window and passes events between its controls and terminal_, which does the
 * work on the cable. Keys, buttons and check boxes go in through slots and lambdas; text to show
 * and status come back through AppendText and SetStatusText. Construction has a fixed order: the
 * controls are built and given their first states, then connected, and only then does the session
 * start. The first paint queues Monitor on the event loop, and a later paint queues it again if it
 * has stopped and the session is not closed. Handlers that send, open a file or run the speed test
 * catch exceptions and show them in a box.
 */
#include "terminal/ui/kestrel_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "link/exceptions.h"
#include "settings/ini_store.h"
#include "settings/user_paths.h"
#include "terminal/ui/terminal_edit.h"
#include "desktop/desktop_file_dialog.h"

namespace vantora::kestrel {

namespace {

// Callers that pass no parent rely on the layout or status bar the widget is added to later, which
// takes ownership. A widget made this way and never added would leak.
template <class Widget, class... Args>
Widget* Named(const char* name, Args&&... args) {
  auto* widget = new Widget(std::forward<Args>(args)...);
  widget->setObjectName(QLatin1String(name));
  return widget;
}

QFrame* Bar(const char* name) {
  auto* bar = Named<QFrame>(name);
  bar->setFrameShape(QFrame::StyledPanel);
  return bar;
}

}  // namespace

// terminal_ receives *this while every control pointer is still null. BuildControls must therefore
// come before FormCreate: AppendText and SetStatusText use the controls without a null check.
TForm1::TForm1(std::optional<TerminalSettings> settings, QWidget* parent)
    : QMainWindow(parent), terminal_(host_, *this) {
  host_.SetParent(this);
  BuildControls();
  FormCreate(settings ? *settings : ReadTerminalSettings(IniStore(SettingsFilePath())));
}

// A window destroyed without closing lets go of the port through the terminal's destructor.
TForm1::~TForm1() = default;

void TForm1::BuildControls() {
  setWindowTitle(QStringLiteral("Kestrel"));
  setObjectName(QStringLiteral("Form1"));
  resize(680, 420);
  BuildSendBar();
  BuildOutputBar();
  Terminal = Named<TerminalEdit>("Terminal");
  QFont fixed(QStringLiteral("Courier New"));
  fixed.setStyleHint(QFont::TypeWriter);
  fixed.setFixedPitch(true);
  Terminal->setFont(fixed);
  Terminal->setAccessibleName(QStringLiteral("Terminal"));
  Terminal->setAccessibleDescription(
      QStringLiteral("What the calculator sends; keys typed here go to the calculator. Tab leaves"));

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(Panel1);
  column->addWidget(Panel2);
  column->addWidget(Terminal, 1);
  setCentralWidget(central);

  BuildStatusBar();
  SaveDialog1 = Named<QFileDialog>("SaveDialog1", this, QStringLiteral("Save output as..."));
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog1->setFileMode(QFileDialog::AnyFile);
  SaveDialog1->setNameFilter(QStringLiteral("All files (*)"));
  UseDesktopFileDialog(*SaveDialog1);

  // The first check states were set before any connection exists, so they call no handler.
  // Connected earlier, WindowRadio->setChecked(true) would already run WindowRadioClick during
  // building.
  ConnectControls();
  // Hidden before the focus is asked for; TerminalEnter shows it when the focus really arrives.
  Label2->setVisible(false);
  Terminal->setFocus();
}

// Echo, line ends, the string to send and how bytes are shown.
void TForm1::BuildSendBar() {
  Panel1 = Bar("Panel1");
  TXCheck = Named<QCheckBox>("TXCheck", QStringLiteral("Local echo "));
  RXCheck = Named<QCheckBox>("RXCheck", QStringLiteral("Write incoming"));
  // The doubled ampersand is shown as one, "CR&LF"; a single one would turn the L into a shortcut
  // key.
  LFCheck = Named<QCheckBox>("LFCheck", QStringLiteral("CR&&LF"));
  LFCheck->setToolTip(QStringLiteral("Return and Linefeed on CR"));
  Edit1 = Named<QLineEdit>("Edit1");
  Edit1->setAccessibleName(QStringLiteral("String to send"));
  Edit1->setAccessibleDescription(QStringLiteral("Sent as it is by Sendstring or Enter, without a line end"));
  Button1 = Named<QPushButton>("Button1", QStringLiteral("&Sendstring"));
  AsciiRadio = Named<QRadioButton>("AsciiRadio", QStringLiteral("Ascii"));
  HexRadio = Named<QRadioButton>("HexRadio", QStringLiteral("Hex"));
  for (QCheckBox* check : {TXCheck, RXCheck, LFCheck}) check->setChecked(true);
  AsciiRadio->setChecked(true);
  auto* modes = new QButtonGroup(this);
  modes->addButton(AsciiRadio);
  modes->addButton(HexRadio);
  auto* top = new QHBoxLayout(Panel1);
  top->addWidget(TXCheck);
  top->addWidget(RXCheck);
  top->addWidget(LFCheck);
  top->addWidget(Edit1, 1);
  top->addWidget(Button1);
  top->addWidget(AsciiRadio);
  top->addWidget(HexRadio);
}

// Where the output goes, the window's buttons and the typing hint.
void TForm1::BuildOutputBar() {
  Panel2 = Bar("Panel2");
  auto* icon = Named<QLabel>("Image1");
  icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(24, 24));
  icon->setAccessibleName(QStringLiteral("Kestrel"));
  auto* name = Named<QLabel>("Label1", QStringLiteral("Kestrel"));
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  auto* output_to = Named<QLabel>("Label3", QStringLiteral("Output to:"));
  WindowRadio = Named<QRadioButton>("WindowRadio", QStringLiteral("Window"));
  FileRadio = Named<QRadioButton>("FileRadio", QStringLiteral("File:"));
  WindowRadio->setChecked(true);
  auto* targets = new QButtonGroup(this);
  targets->addButton(WindowRadio);
  targets->addButton(FileRadio);
  FileEdit = Named<QLineEdit>("FileEdit");
  FileEdit->setAccessibleName(QStringLiteral("Output file"));
  // Goes with WindowRadio being ticked at the start; FileRadioClick enables the field.
  FileEdit->setEnabled(false);
  Button2 = Named<QPushButton>("Button2", QStringLiteral("&Clear window"));
  Button4 = Named<QPushButton>("Button4", QStringLiteral("&Speed"));
  Label2 = Named<QLabel>("Label2", QStringLiteral("Press a key to send!"));
  Label2->setStyleSheet(QStringLiteral("color: #800000;"));  // maroon
  // Shown only while the terminal has the focus; its place stays, so the buttons never move.
  QSizePolicy keep_place = Label2->sizePolicy();
  keep_place.setRetainSizeWhenHidden(true);
  Label2->setSizePolicy(keep_place);
  auto* second = new QHBoxLayout(Panel2);
  second->addWidget(icon);
  second->addWidget(name);
  second->addWidget(output_to);
  second->addWidget(WindowRadio);
  second->addWidget(FileRadio);
  second->addWidget(FileEdit, 1);
  second->addWidget(Button2);
  second->addWidget(Button4);
  second->addWidget(Label2);
}

void TForm1::BuildStatusBar() {
  StatusBar1 = Named<QStatusBar>("StatusBar1");
  setStatusBar(StatusBar1);
  // SetStatusText finds its label by the same panel constants, so each slot must be filled before
  // the session starts.
  StatusPanels[kProgressPanel] = Named<QLabel>("StatusPanel0");
  StatusPanels[kProgressPanel]->setMinimumWidth(200);
  StatusPanels[kCablePanel] = Named<QLabel>("StatusPanel1");
  StatusPanels[kCablePanel]->setMinimumWidth(50);
  StatusPanels[kCablePanel]->setAlignment(Qt::AlignCenter);
  StatusPanels[kModelPanel] = Named<QLabel>("StatusPanel2");
  StatusPanels[kModelPanel]->setAlignment(Qt::AlignCenter);
  StatusPanels[kModelPanel]->setToolTip(
      QStringLiteral("Vantora's Model setting; Kestrel sends nothing of its own to ask the calculator"));
  // The cable text (a device path can be long) keeps its whole width; the progress takes the rest.
  StatusBar1->addWidget(StatusPanels[kProgressPanel], 1);
  StatusBar1->addPermanentWidget(StatusPanels[kCablePanel]);
  StatusBar1->addPermanentWidget(StatusPanels[kModelPanel]);
}

void TForm1::ConnectControls() {
  connect(TXCheck, &QCheckBox::toggled, this, [this](bool on) { terminal_.local_echo = on; });
  connect(RXCheck, &QCheckBox::toggled, this, [this](bool on) { terminal_.write_incoming = on; });
  connect(LFCheck, &QCheckBox::toggled, this, [this](bool on) { terminal_.Options().cr_lf = on; });
  // One connection serves both radio buttons: ticking Ascii unticks Hex, which arrives here as
  // false.
  connect(HexRadio, &QRadioButton::toggled, this,
          [this](bool on) { terminal_.Options().mode = on ? DisplayMode::Hex : DisplayMode::Ascii; });
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  // Enter in the string's field sends it, as the button does.
  connect(Edit1, &QLineEdit::returnPressed, Button1, &QPushButton::click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  // One click makes both buttons of the group emit toggled, one with true and one with false.
  // Testing for true runs only the handler of the button that was chosen.
  connect(FileRadio, &QRadioButton::toggled, this, [this](bool on) {
    if (on) FileRadioClick();
  });
  connect(WindowRadio, &QRadioButton::toggled, this, [this](bool on) {
    if (on) WindowRadioClick();
  });
  connect(Terminal, &TerminalEdit::KeyTyped, this, &TForm1::TerminalKeyPress);
  connect(Terminal, &TerminalEdit::Entered, this, &TForm1::TerminalEnter);
  connect(Terminal, &TerminalEdit::Exited, this, &TForm1::TerminalExit);
}

void TForm1::FormCreate(const TerminalSettings& settings) {
  terminal_.Start(settings);
  // The box was ticked while building. If local_echo is false after Start, unticking it emits
  // toggled, which writes the same false back.
  TXCheck->setChecked(terminal_.local_echo);
  // The terminal area starts as one empty line.
  Terminal->clear();
}

void TForm1::paintEvent(QPaintEvent* event) {
  QMainWindow::paintEvent(event);
  // The monitor runs from the first paint on; it is started from the event loop, not
  // inside the paint, and a paint while it runs changes nothing.
  if (!monitor_queued_ && !terminal_.MonitorRunning() && !terminal_.Closed()) {
    // Stays set until Monitor begins, so three paints before the event loop gets there still queue
    // one call.
    monitor_queued_ = true;
    // With the window as context object, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, &TForm1::Monitor);
  }
}

void TForm1::Monitor() {
  // Cleared before the monitor starts; otherwise no paint could queue it again after it stops.
  monitor_queued_ = false;
  // The slot is public, so the monitor may already be running when the queued call arrives; a
  // second one must not start inside the first.
  if (terminal_.MonitorRunning()) return;
  terminal_.Monitor();
}

// Closes the session before the window goes, then accepts without a condition: nothing here asks
// the user or refuses.
void TForm1::closeEvent(QCloseEvent* event) {
  terminal_.Close();
  event->accept();
}

// The cursor goes to the end first because a click or a selection may have moved it, and
// insertPlainText writes at the cursor and replaces a selection. Unlike appendPlainText it starts
// no new line, so text arriving in pieces stays joined: "AB" and then "C" show as "ABC". Each byte
// becomes the character of the same number, U+0000 to U+00FF.
void TForm1::AppendText(std::string_view text) {
  Terminal->moveCursor(QTextCursor::End);
  Terminal->insertPlainText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
  Terminal->ensureCursorVisible();
}

void TForm1::SetStatusText(int panel, const std::string& text) {
  // An unknown index falls back to the progress panel: 7 writes to slot 0 instead of reaching past
  // the three labels.
  QLabel* label = StatusPanels[panel == kCablePanel || panel == kModelPanel ? panel : kProgressPanel];
  label->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
  // Shown now: the speed test does not pump while it counts.
  label->repaint();
}

// Handlers end their errors here because Qt does not support exceptions that travel out through
// its signal delivery.
void TForm1::ShowError(const std::exception& error) {
  host_.MessageBox(error.what(), MsgIcon::Error, MsgButtons::Ok);
}

// Sends typed text one byte at a time: "é" is U+00E9 and goes out as 0xE9, while "€" is U+20AC and
// is skipped. One event can carry several characters; the first error ends the loop, so the rest
// is dropped and one box appears instead of one for each character.
void TForm1::TerminalKeyPress(const QString& text) {
  for (const QChar c : text) {
    // Single-byte characters only; the calculator knows no others.
    if (c.unicode() > 0xFF) continue;
    try {
      terminal_.KeyPress(static_cast<std::uint8_t>(c.unicode()));
    } catch (const std::exception& error) {
      ShowError(error);
      return;
    }
  }
}

void TForm1::TerminalEnter() { Label2->setVisible(true); }

void TForm1::TerminalExit() { Label2->setVisible(false); }

void TForm1::Button1Click() {
  // The array must outlive the call, since the view only points into it. Characters beyond U+00FF
  // may become question marks here, whereas typed ones are skipped. The field keeps its text, so
  // the same string can be sent again.
  const QByteArray bytes = Edit1->text().toLatin1();
  try {
    terminal_.SendString(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  } catch (const std::exception& error) {
    ShowError(error);
  }
}

void TForm1::Button2Click() {
  Terminal->clear();
  terminal_.WindowCleared();
}

// Disabling the text area takes the keyboard focus from it, so typed keys no longer arrive through
// KeyTyped. The dialog runs an event loop of its own, so other handlers can run while it is open.
// The field's text is replaced and a file opened only after a name was accepted.
void TForm1::FileRadioClick() {
  Terminal->setEnabled(false);
  FileEdit->setEnabled(true);
  terminal_.SelectFileOutput();
  // Starts in the folder of the name in the field: "/tmp/run/out.txt" opens "/tmp/run". With an
  // empty field the dialog keeps its own folder.
  if (!FileEdit->text().isEmpty()) SaveDialog1->setDirectory(QFileInfo(FileEdit->text()).absolutePath());
  if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty()) return;
  const QString chosen = SaveDialog1->selectedFiles().constFirst();
  FileEdit->setText(chosen);
  try {
    // encodeName gives the bytes the file system expects; the Latin-1 used for terminal text would
    // lose other characters in a file name.
    terminal_.OpenOutputFile(QFile::encodeName(chosen).toStdString());
  } catch (const std::exception& error) {
    ShowError(error);
  }
}

void TForm1::WindowRadioClick() {
  Terminal->setEnabled(true);
  FileEdit->setEnabled(false);
  terminal_.SelectWindowOutput();
}

// On an error, update() only requests a repaint; it is paintEvent that finds the monitor stopped
// and queues it again.
void TForm1::Button4Click() {
  try {
    terminal_.SpeedTest();
  } catch (const std::exception& error) {
    ShowError(error);
    // The monitor stopped for the test comes back with the next paint.
    update();
  }
}

}  // namespace vantora::kestrel
