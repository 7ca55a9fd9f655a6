// Vantora's main window driven with clicks and keys through every task against the virtual
// TI-92 on a pseudo-terminal. Transfers run inside the click, as in the program; dialogs that
// they open are answered by a driver that watches for the active modal window.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "files/classify_fixtures.h"
#include "settings/ini_store.h"
#include "sim/demo_content.h"
#include "sim/pty_link.h"
#include "sim/virtual_ti92.h"
#include "windows/picture_form.h"
#include "windows/text_form.h"
#include "wizard/ui/main_window.h"
#include "wizard/ui/ready_lamp.h"
#include "wizard/web_address.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;

// Clicks the wizard through whole tasks and checks the outcome in three places: the window's
// controls, the files and settings it writes, and the simulated calculator behind a
// pseudo-terminal. A test prepares files and settings in a Harness, calls Harness::Open and then
// clicks controls by object name. Message boxes are answered from Harness::answers and kept in
// Harness::messages; other modal windows are answered by a DialogDriver, whose expectations must
// be queued before the click that opens them, as that click returns only after they close. The
// last two slots run the built program as a separate process.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Answers modal dialogs in the order they are expected, each once it is the active modal window.
class DialogDriver {
 public:
  using Action = std::function<void(QWidget*)>;

  // The timer is served by the modal dialog's own event loop, so answers arrive while the test
  // itself is still held inside the click that opened the dialog.
  DialogDriver() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }

  // The name must equal the modal window's objectName exactly. An action may run again if its
  // dialog stays open, so it has to bear being repeated.
  void Expect(const QString& object_name, Action action) { queue_.push_back({object_name, std::move(action)}); }
  // True once the expected dialogs have come up in order and closed on their answers; a test
  // checks it to prove that they appeared at all.
  bool Done() const { return queue_.empty(); }

  // The main window's save dialogs: the file is chosen and confirmed.
  static Action SaveAs(const fs::path& file) {
    // The path is captured by value, since the action runs long after the argument of this call is
    // gone.
    return [file](QWidget* widget) {
      auto* dialog = qobject_cast<QFileDialog*>(widget);
      QVERIFY(dialog);
      // The whole path typed into the name field, as a user may: what the dialog accepts then
      // depends neither on its folder listing, which may still be loading, nor on where the
      // focus is (selectFile may leave a focused name field as it is). Its Save button waits
      // for the listing; accept does not.
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      QVERIFY(name);
      name->setText(QString::fromStdString(file.string()));
      // Called by name because QFileDialog declares accept as protected; the direct connection
      // runs it here and now, before the driver looks whether the dialog closed.
      QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    };
  }
  static Action Cancel() {
    return [](QWidget* widget) { QTest::keyClick(widget, Qt::Key_Escape); };
  }
  static Action Comment(const QString& text) {
    return [text](QWidget* widget) {
      auto* edit = widget->findChild<QLineEdit*>(QStringLiteral("CommentEdit"));
      // Selecting first makes the typed text replace any comment the dialog suggests, rather than
      // join it.
      edit->selectAll();
      QTest::keyClicks(edit, text);
      QTest::mouseClick(widget->findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
    };
  }

 private:
  // Acts on the front of the queue alone. A different modal window is left unanswered, and the
  // entry leaves the queue only after its dialog has closed, so the order of expectations is the
  // order of dialogs.
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (queue_.empty() || !modal || !modal->isVisible()) return;
    if (modal->objectName() != queue_.front().first) {
      // Said once per window, so that a test stuck behind an unexpected question shows which.
      if (modal != reported_) {
        reported_ = modal;
        qWarning("DialogDriver: waiting for %s, but the open modal window is %s \"%s\"", qPrintable(queue_.front().first),
                 modal->metaObject()->className(), qPrintable(modal->objectName()));
      }
      return;
    }
    // Qt's file dialog may let an accept pass while it is still loading its folder; a dialog
    // still open afterwards gets the same answer again at the next poll.
    const QPointer<QWidget> dialog(modal);
    // Copied out of the queue, so the running action does not depend on its entry staying in place
    // while the dialog handles events.
    const Action action = queue_.front().second;
    action(modal);
    // A closed dialog may be hidden or already deleted; the QPointer turns null in the second
    // case, and both count as answered.
    if (!dialog || !dialog->isVisible()) queue_.pop_front();
  }

  QTimer timer_;
  std::deque<std::pair<QString, Action>> queue_;
  // A QPointer, so that a later window allocated at the address of a deleted one is still
  // reported.
  QPointer<QWidget> reported_;
};

// Qt keeps the first settings folder it is given for the whole run, and its file dialogs write
// their state there (QtProject.conf) whenever one closes. The run gets its own folder for that,
// under the temporary folder and removed after the application is gone.
QTemporaryDir& RunSettingsFolder() {
  static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/vantora-window-settings-XXXXXX"));
  return folder;
}

// The environment of a vantora process: its settings and data in `home`, no screen needed.
QProcessEnvironment ProgramEnvironment(const QTemporaryDir& home) {
  // Starts from the test's own environment, so that search paths and the like stay valid for the
  // child process, and then overrides just the entries that decide where it stores things and
  // where it draws.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return environment;
}

// Catches the addresses the window opens in the browser.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  // In the order opened, so a test can compare the whole list and notice an address too many.
  std::vector<QString> urls;

 public slots:
  // QDesktopServices calls this by the name given to setUrlHandler, so it has to remain a slot
  // with that name and a single QUrl parameter.
  void open(const QUrl& url) { urls.push_back(url.toString()); }
};

// A message box as the window asked for it. The text is stored whole, and Harness::Said searches
// it for a part.
struct Message {
  std::string text;
  MsgIcon icon;
};

// How the window is started: with the calculator's device in the settings as a person sets
// it, as the demo (the device for this run only), or at a first start with no cable stored.
enum class Run { Plain, Demo, NoCable };

// A scratch home, the demo content on a virtual calculator (a TI-92 unless another model is
// named) and the window over them.
class Harness {
 public:
  // Writes the settings common to the three ways of starting; what differs between them is left to
  // Open, because a test sets `run` after construction. The demo content is loaded before the
  // calculator is put on the line.
  explicit Harness(sim::CalcModel model = sim::CalcModel::Ti92) : calculator(model) {
    const fs::path root = scratch_.path().toStdString();
    config_ = root / "config";
    data_ = root / "data";
    files_ = root / "files";
    fs::create_directories(files_);
    fs::create_directories(data_ / "vantora");
    // Process-wide, so each Harness overrides what the previous one set; the window must be built
    // after this.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_.string()));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data_.string()));
    IniStore store(SettingsFile());
    store.WriteBool("Settings", "Check Registry", false);
    // With the trailing slash, the form in which the folder box shows its entries. It is the
    // folder the file page lists first.
    store.WriteString("Last", "Last directory history item #1", files_.string() + "/");
    store.Save();
    sim::LoadDemoContent(calculator);
    calculator.SetPacketTimeout(std::chrono::milliseconds(500));
    server_ = std::make_unique<sim::SimCalculator>(pty_, calculator);
  }

  fs::path SettingsFile() const { return config_ / "vantora" / "vantora.ini"; }
  // Where the window looks for the files that come with the program, such as the preinstalled
  // backup; tests put their own there before Open.
  fs::path OwnFolder() const { return data_ / "vantora"; }
  const fs::path& Files() const { return files_; }

  // Creates and shows the window; the first paint's work has run when it returns.
  void Open(std::vector<std::string> arguments = {}, StartupSplash splash = StartupSplash::Skip) {
    // Plain stores cable type 1, the serial one, and the device, as the settings dialog would.
    // Demo passes the device through the environment below and leaves the file alone, and NoCable
    // writes neither, which brings up the first-start dialog.
    if (run == Run::Plain) {
      // Loaded afresh from the file, so keys that a test stored before Open survive this save.
      IniStore store(SettingsFile());
      store.WriteInteger("Settings", "Cabletype", 1);
      store.WriteString("Settings", "Serial device", pty_.SlavePath());
      store.Save();
    }
    StartupEnvironment environment;
    environment.arguments = std::move(arguments);
    environment.settings_file = SettingsFile();
    environment.own_folder = (data_ / "vantora").string() + "/";
    environment.associations = {data_, config_};
    environment.program_path = "/usr/bin/vantora";
    environment.default_website = "http://vantora.test";
    if (run == Run::Demo) environment.serial_device_for_run = pty_.SlavePath();
    // Reads the member when the window asks, not when Open runs, so the list may still be filled
    // in after this line.
    environment.find_usb_links = [this] { return usb_links; };
    // The build tree may lie under /tmp; the question about temporary folders has its own tests.
    environment.temporary_folders = {};
    // Answered from the start: a command-line file in a temporary folder is asked about while
    // the window is being built (and the build tree itself may lie under /tmp).
    QtHost::SetStartAnswerer([this](const std::string& text, MsgIcon icon, MsgButtons buttons) {
      // Recorded before it is answered, so that a question shows up in `messages` whatever the
      // reply is.
      messages.push_back({text, icon});
      if (buttons == MsgButtons::Ok) return MsgAnswer::Ok;
      // Questions that the test did not prepare for are declined; only queued answers can say
      // anything else.
      if (answers.empty()) return MsgAnswer::No;
      const MsgAnswer answer = answers.front();
      answers.pop_front();
      return answer;
    });
    form = std::make_unique<TForm1>(environment, splash);
    // The window goes on using the answerer it was built with, as messages shown after Open are
    // still recorded; clearing the global one keeps it from reaching another window.
    QtHost::SetStartAnswerer(nullptr);
    // The tests share one application, so the end of a wizard must hide its window without
    // quitting the program.
    form->SetQuitOnEnd(false);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTRY_VERIFY(!form->Core().FirstPaintPending());
  }

  template <class T>
  T* Find(const char* name) const {
    // Searches below the central widget and not the whole form, because the dialogs are children
    // of the form and reuse names: the settings dialog has its own ComboBox1 and CancelBtn.
    T* widget = form->centralWidget()->findChild<T*>(QLatin1String(name));
    if (!widget) qWarning("no control %s", name);
    return widget;
  }
  // Reads the raw caption of a label or button, so the ampersand of a mnemonic is part of the
  // text: "E&xit!", not "Exit!".
  QString Text(const char* name) const {
    QWidget* widget = form->centralWidget()->findChild<QWidget*>(QLatin1String(name));
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    qWarning("no text control %s", name);
    return {};
  }
  QString Page() const { return Find<QStackedWidget>("PageControl1")->currentWidget()->objectName(); }
  QString Report() const { return Find<QPlainTextEdit>("StatusMemo")->toPlainText(); }
  // Looks through everything recorded since the list was last cleared, in whatever order it was
  // said. A test that repeats a step clears `messages` first.
  bool Said(const std::string& part) const {
    for (const Message& message : messages) {
      if (message.text.find(part) != std::string::npos) return true;
    }
    return false;
  }

  // Insists on an enabled button, since a click on a disabled one is dropped without a sign and
  // the test would fail later at an unrelated place. A transfer started by the click is over when
  // this returns.
  void Click(const char* name) {
    auto* button = Find<QAbstractButton>(name);
    QVERIFY2(button && button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Ctrl-clicks the rows of a list whose first column reads as given.
  void SelectRows(const char* list_name, const QStringList& rows) {
    auto* list = Find<QTreeWidget>(list_name);
    QVERIFY(list);
    for (const QString& row : rows) {
      const auto items = list->findItems(row, Qt::MatchExactly, 0);
      // Exactly one match is asked for: none means that the row is not listed, and two would leave
      // open which of them is clicked.
      QVERIFY2(items.size() == 1, qPrintable(row));
      // The click goes to a position, so the row must be scrolled into the viewport before its
      // rectangle is taken.
      list->scrollToItem(items.front());
      // Control adds the row to the selection, so repeated calls accumulate. A row that is
      // selected already would be deselected.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                        list->visualItemRect(items.front()).center());
    }
  }

  const std::string& DevicePath() const { return pty_.SlavePath(); }

  sim::VirtualTi92 calculator;
  // Read by Open, so a test has to set it before that call.
  Run run = Run::Plain;
  // What the window finds plugged in by USB.
  std::vector<UsbLinkFound> usb_links;
  // Null until Open has constructed the window. A test may reset it and call Open again to restart
  // the program over the same home.
  std::unique_ptr<TForm1> form;
  std::vector<Message> messages;
  // Used up from the front, one for each question; boxes with just an Ok button take none.
  std::deque<MsgAnswer> answers;

 private:
  // The window is told of no temporary folders; the name must not say "temp" either, or a
  // command-line file here starts a question before the window can be answered for.
  QTemporaryDir scratch_{QDir::tempPath() + QStringLiteral("/vantora-window-XXXXXX")};
  fs::path config_, data_, files_;
  sim::PtyLink pty_;
  // Declared last and so destroyed first, before the pseudo-terminal and the calculator it works
  // on.
  std::unique_ptr<sim::SimCalculator> server_;
};

}  // namespace

// Qt Test runs the slots in the order declared. A slot whose name ends in _data is no test of its
// own but fills the table for the slot of the same name.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void StartsOnTheMenuWithIdleControls();
  void ReceivesVariablesSavesAndViewsThem();
  void ReceivesAndSavesABackup();
  void SendsTheSelectedFiles();
  void FilePageShowsInformationCompanionsAndViews();
  void FolderHistoryPickListsThatFolder();
  void GrabsCopiesAndSavesAScreenshot();
  void GrabsTheScreenOfEveryModel_data();
  void GrabsTheScreenOfEveryModel();
  void ClosingDuringATransferAsksFirst();
  void FirstStartAsksForTheCableBeforeOpeningAnything();
  void FirstStartCancelledLeavesTheCableUnchosen();
  void TheDemoKeepsItsSettingsChangesToItsRun();
  void AbortStopsARunningTransferAndNothingElseStarts();
  void ReadyLampShowsTheCheck();
  void HelpQuestionOnF1AndTheHelpFlag();
  void PopupItemsAndGeometryPersistAcrossARestart();
  void AStoredSizeTooSmallForTheLayoutIsGrownAndTheStatusShowsWhole();
  void AWiderWindowWidensTheListsNotTheTaskButtons();
  void ViewersOpenBesideTheWindowAsItIsUnlessPlacedBefore();
  void CommandLineSendRunsAtTheFirstPaintAndExits();
  void CommandLineConvertAsksForTheTarget();
  void FargoTaskSendsTheBackupAndTheContentBack();
  void StandardPackSentFromTheFinishPageShowsItsProgressThere();
  void CreditsListWhenTheStoreAsksForIt();
  void SplashComesBeforeTheOtherWindows();
  void AboutShowsTheAboutBoxWithoutCountdown();
  void SettingsDialogChangesTheLibraryFoldersOfTheSend();
  void ShowFilesDialogChangesWhatTheFilePageLists();
  void RemoteKeypadSendsTypedKeysToTheCalculator();
  void ClosedViewerStaysClosed();
  void DemoWalksEveryPageForTheScreenshotScript();
  void UnknownOptionIsAUsageErrorWithoutAWindow();
};

// Runs before any window exists, as QSettings::setPath does not reach objects created earlier.
// Both formats are redirected, so the file dialogs' state goes to the run's folder and not to the
// user's.
void MainWindowTest::initTestCase() {
  QVERIFY(RunSettingsFolder().isValid());
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope, RunSettingsFolder().path());
  }
}

void MainWindowTest::StartsOnTheMenuWithIdleControls() {
  Harness h;
  h.Open();
  QCOMPARE(h.Page(), QStringLiteral("Menu"));
  QCOMPARE(h.Text("CancelBtn"), QStringLiteral("E&xit!"));
  QCOMPARE(h.Text("Statuslbl"), QStringLiteral("(none)"));
  QCOMPARE(h.Text("hlpLine"), QStringLiteral("Welcome to Vantora! Please select what you want to do!"));
  // Without a task there is nowhere to go, so both directions are off until a task button is
  // pressed.
  QVERIFY(!h.Find<QPushButton>("NextBtn")->isEnabled());
  QVERIFY(!h.Find<QPushButton>("PreviousBtn")->isEnabled());
  auto* steps = h.Find<QListWidget>("TaskListbox");
  // Before a task is chosen the overview holds one step; pressing the send button below makes it
  // four.
  QCOMPARE(steps->count(), 1);
  QCOMPARE(steps->item(0)->text(), QStringLiteral("Choose what to do"));
  QVERIFY(steps->toolTip().startsWith(QStringLiteral("This is a taskoverview!\n")));
  QCOMPARE(h.Find<TReadyLamp>("ReadyLamp")->Color(), QColor(Qt::gray));

  // A task button arms its task; a second click raises it again and disarms it.
  h.Click("SpeedButton4");
  QCOMPARE(steps->count(), 4);
  QCOMPARE(h.Text("TaskCaption"), QStringLiteral("Wizard is helping you sending a file:"));
  QVERIFY(h.Find<QPushButton>("NextBtn")->isEnabled());
  h.Click("SpeedButton4");
  // The second click has to release the button as well as disarm the task, so that the button
  // shows what Next would do.
  QVERIFY(!h.Find<QPushButton>("SpeedButton4")->isChecked());
  QVERIFY(!h.Find<QPushButton>("NextBtn")->isEnabled());

  // With "&Autoclick on Next when possible." the chosen task goes to its first step by itself.
  h.Click("AutoNext");
  QVERIFY(h.Find<QCheckBox>("AutoNext")->isChecked());
  h.Click("SpeedButton1");
  QCOMPARE(h.Page(), QStringLiteral("ScreenShot"));
  // Row 0 is the choice of the task itself, so the first real step is row 1.
  QCOMPARE(h.Find<QListWidget>("TaskListbox")->currentRow(), 1);
}

void MainWindowTest::ReceivesVariablesSavesAndViewsThem() {
  Harness h;
  h.Open();
  // Created before the clicks that open dialogs, since those clicks do not return until someone
  // has answered.
  DialogDriver dialogs;
  h.Click("SpeedButton3");
  h.Click("NextBtn");
  QCOMPARE(h.Page(), QStringLiteral("Receive"));
  QCOMPARE(h.Find<QTreeWidget>("ListView1")->topLevelItemCount(), 7);
  h.SelectRows("ListView1", {QStringLiteral("main\\hello"), QStringLiteral("main\\smiley")});
  h.Click("NextBtn");
  QCOMPARE(h.Page(), QStringLiteral("ReceiveProgress"));
  // Just the two chosen rows out of the seven listed come over.
  QCOMPARE(h.Find<QListWidget>("varList")->count(), 2);
  QCOMPARE(h.Text("trLabel"), QStringLiteral("Transfer completed.. (#2)"));
  QVERIFY(h.Report().contains(QStringLiteral("2 of 2 item(s) were received.")));
  QCOMPARE(h.Text("CancelBtn"), QStringLiteral("E&xit!"));

  h.Click("NextBtn");
  QCOMPARE(h.Page(), QStringLiteral("Receivelocal"));
  QCOMPARE(h.Text("NextBtn"), QStringLiteral("&Finish!"));
  QCOMPARE(h.Find<QTreeWidget>("ListView2")->topLevelItemCount(), 2);

  const fs::path saved = h.Files() / "two.92g";
  dialogs.Expect(QStringLiteral("SaveDialog1"), DialogDriver::SaveAs(saved));
  // Queued after the file dialog because the window asks for the comment once the file name is
  // known; the other order would leave the driver waiting.
  dialogs.Expect(QStringLiteral("CommentForm"), DialogDriver::Comment(QStringLiteral("from the test")));
  h.Click("BitBtn2");
  // Can be checked straight away, as the click returned only after both dialogs had closed.
  QVERIFY(dialogs.Done());
  const std::string bytes = ReadFile(saved);
  // rfind with position 0 looks at the start of the string alone, which makes this a test for the
  // prefix.
  QVERIFY(bytes.rfind("**TI92**", 0) == 0);
  QVERIFY(bytes.find("from the test") != std::string::npos);
  QVERIFY(bytes.find("hello") != std::string::npos && bytes.find("smiley") != std::string::npos);
  QVERIFY(h.Report().contains(QStringLiteral("The received variable(s) was saved into \"two.92g\".")));

  // "&View" on the received text, then on the received picture.
  h.SelectRows("ListView2", {QStringLiteral("main\\hello")});
  h.Click("BitBtn3");
  auto* text = h.form->findChild<TTextForm*>();
  QVERIFY(text && text->isVisible());
  QVERIFY(text->findChild<QPlainTextEdit*>()->toPlainText().contains(QStringLiteral(" Hello from the demo TI-92!")));
  h.SelectRows("ListView2", {QStringLiteral("main\\smiley")});
  h.Click("BitBtn3");
  auto* picture = h.form->findChild<TPictureForm*>();
  QVERIFY(picture && picture->isVisible());
  bool status_seen = false;
  // The viewer's status label is found by its text, so the test does not depend on that label's
  // object name.
  for (QLabel* label : picture->findChildren<QLabel*>()) {
    status_seen = status_seen || label->text().startsWith(QStringLiteral("Viewing main\\smiley"));
  }
  QVERIFY(status_seen);

  h.Click("NextBtn");
  QCOMPARE(h.Page(), QStringLiteral("Finished"));
  // Leaving the page of received variables puts the viewers away.
  QVERIFY(!text->isVisible());
  QCOMPARE(h.Text("NextBtn"), QStringLiteral("&Restart"));
  h.Click("NextBtn");
  QCOMPARE(h.Page(), QStringLiteral("Menu"));
  QVERIFY(!h.Find<QPushButton>("SpeedButton3")->isChecked());
}

void MainWindowTest::ReceivesAndSavesABackup() {
  Harness h;
  h.Open();
  DialogDriver dialogs;
  h.Click("SpeedButton3");
  h.Click("NextBtn");
  h.Click("BackupRadio");
  // A backup takes the whole memory, so choosing single variables makes no sense while it is
  // selected.
  QVERIFY(!h.Find<QTreeWidget>("ListView1")->isEnabled());
  QCOMPARE(h.Find<QListWidget>("TaskListbox")->item(2)->text(), QStringLiteral("Receive backup"));
  h.Click("NextBtn");
  QCOMPARE(h.Page(), QStringLiteral("ReceiveProgress"));
  QVERIFY2(h.Text("trLabel").startsWith(QStringLiteral("Backup is successfully received.")),
           qPrintable(h.Text("trLabel")));

  const fs::path saved = h.Files() / "calc.92b";
  dialogs.Expect(QStringLiteral("SaveDialog1"), DialogDriver::SaveAs(saved));
  dialogs.Expect(QStringLiteral("CommentForm"), DialogDriver::Comment(QStringLiteral("backup")));
  // Next from the progress page opens the save dialog by itself, without a save button in between,
  // which is why both expectations are queued before this click.
  h.Click("NextBtn");
  QCOMPARE(h.Page(), QStringLiteral("SaveBackup"));
  QVERIFY(dialogs.Done());
  const std::string bytes = ReadFile(saved);
  QVERIFY(bytes.rfind("**TI92**", 0) == 0);
  const sim::Bytes image = sim::DemoMemoryImage();
  // The first 64 bytes of the simulated memory must turn up somewhere in the file, which shows
  // that the real content was saved and not just a header.
  QVERIFY(bytes.find(std::string(image.begin(), image.begin() + 64)) != std::string::npos);
  QVERIFY(h.Report().contains(QStringLiteral("saved into \"calc.92b\"")));
  // The save's busy state passed the focus on to Exit!; Enter must go on, not quit.
  QVERIFY(h.form->focusWidget() != h.Find<QWidget>("CancelBtn"));
  QCOMPARE(h.form->focusWidget(), h.Find<QWidget>("NextBtn"));
  // Sent to whatever has the focus, as a person's Enter would be; on Exit! it would have ended the
  // program.
  QTest::keyClick(h.form->focusWidget(), Qt::Key_Return);
  QCOMPARE(h.Page(), QStringLiteral("Finished"));
  QVERIFY(!h.form->EndRequested());
}

void MainWindowTest::SendsTheSelectedFiles() {
  Harness h;
  test::WriteBytes(h.Files() / "note.92t",
                   test::Ti92File({{"note", 0x0B}}, {0x00, 0x01, 0x20, 'H', 'I', 0x00, 0xE0}, "a note", "texts"));
  // The second file differs from the first in type and size, which gives the sort by size
  // something to order.
  test::WriteBytes(h.Files() / "seven.92e", test::Ti92File({{"seven", 0x00}}, {0x07, 0x01, 0x1F}, "", "main"));
  h.Open();
  h.Click("SpeedButton4");
  h.Click("NextBtn");
  QCOMPARE(h.Page(), QStringLiteral("FileSelect"));
  QCOMPARE(h.Find<QTreeWidget>("FileList")->topLevelItemCount(), 2);
  // A click on the "Size" header sorts by size: the three-byte expression comes first.
  auto* header = h.Find<QTreeWidget>("FileList")->header();
  // Section 3 is the fourth column. Five pixels inside its left edge stays clear of the edge
  // itself, where a drag would resize the column instead of sorting.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(3) + 5, header->height() / 2));
  QCOMPARE(h.Find<QTreeWidget>("FileList")->topLevelItem(0)->text(0), QStringLiteral("seven.92e"));
  h.SelectRows("FileList", {QStringLiteral("note.92t")});
  QCOMPARE(h.Find<QLabel>("FileInfoLbl")->text(), QStringLiteral("File info of note.92t"));
  QCOMPARE(h.Find<QLabel>("FileTypeLbl")->text(), QStringLiteral("Single (text)"));
  h.SelectRows("FileList", {QStringLiteral("seven.92e")});
  // Both rows were added with Control, so the count covers the two of them; the size in front of
  // it is left out of the comparison.
  QCOMPARE(h.Text("TotSize").right(4), QStringLiteral("(#2)"));

  h.Click("NextBtn");
  QCOMPARE(h.Page(), QStringLiteral("ReceiveProgress"));
  QStringList names;
  // Asks the simulated calculator itself, so the success line in the window is not taken on its
  // word.
  for (const sim::SimVariable& variable : h.calculator.Variables()) names << QString::fromStdString(variable.name);
  QVERIFY2(names.contains(QStringLiteral("note")) && names.contains(QStringLiteral("seven")),
           qPrintable(names.join(QLatin1Char(' '))));
  QCOMPARE(h.Text("trLabel"), QStringLiteral("2 files were sent successfully!"));
}

void MainWindowTest::FilePageShowsInformationCompanionsAndViews() {
  Harness h;
  test::WriteBytes(h.Files() / "note.92t",
                   test::Ti92File({{"note", 0x0B}}, {0x00, 0x01, 0x20, 'H', 'I', 0x00, 0xE0}, "a note", "texts"));
  test::WriteBytes(h.Files() / "pair.92g",
                   test::Ti92File({{"one", 0x0B}, {"two", 0x0B}}, {0x00, 0x01, 0x20, 'X', 0x00, 0xE0}, "two"));
  // Saved below as note.bmp, the same base name as note.92t; that shared name is what ties a
  // picture to a calculator file.
  QImage companion(16, 8, QImage::Format_RGB32);
  companion.fill(Qt::white);
  companion.setPixel(3, 2, qRgb(0, 0, 0));
  QVERIFY(companion.save(QString::fromStdString((h.Files() / "note.bmp").string()), "BMP"));
  h.Open();
  h.Click("SpeedButton4");
  h.Click("NextBtn");
  // The folder holds three files, but the bitmap is not listed by itself.
  QCOMPARE(h.Find<QTreeWidget>("FileList")->topLevelItemCount(), 2);

  h.SelectRows("FileList", {QStringLiteral("note.92t")});
  QCOMPARE(h.Find<QLabel>("FileInfoLbl")->text(), QStringLiteral("File info of note.92t"));
  QCOMPARE(h.Find<QPlainTextEdit>("CommentMemo")->toPlainText(), QStringLiteral("a note"));
  auto* variables = h.Find<QTreeWidget>("IncVarList");
  QCOMPARE(variables->topLevelItemCount(), 1);
  QCOMPARE(variables->topLevelItem(0)->text(0), QStringLiteral("texts\\note"));
  // Just the button for the picture is enabled, as note.bmp is the one other file with the base
  // name "note".
  QVERIFY(h.Find<QPushButton>("ScrBtn")->isEnabled());
  QVERIFY(!h.Find<QPushButton>("TxtBtn")->isEnabled());
  auto* picture = h.form->findChild<TPictureForm*>();
  // Selecting the file is enough to bring up its picture; the text viewer waits for a click on
  // "&View".
  QVERIFY(picture->isVisible());
  QVERIFY(h.form->findChild<TTextForm*>()->isHidden());

  h.Click("ViewBtn");
  auto* text = h.form->findChild<TTextForm*>();
  QVERIFY(text->isVisible());
  QCOMPARE(text->findChild<QPlainTextEdit*>()->toPlainText(), QStringLiteral(" HI"));

  // A group file is refused; another selection hides the viewers.
  QTest::mouseClick(h.Find<QTreeWidget>("FileList")->viewport(), Qt::LeftButton, {},
                    h.Find<QTreeWidget>("FileList")->visualItemRect(
                        h.Find<QTreeWidget>("FileList")->findItems(QStringLiteral("pair.92g"), Qt::MatchExactly)[0])
                        .center());
  QVERIFY(!text->isVisible() && !picture->isVisible());
  QCOMPARE(h.Find<QLabel>("FileTypeLbl")->text(), QStringLiteral("Groupfile"));
  QCOMPARE(variables->topLevelItemCount(), 2);
  // The refusal comes as a message box, not as a disabled button, so the click itself must go
  // through.
  h.Click("ViewBtn");
  QVERIFY(h.Said("You can only view single-text- or single-imagefiles!"));
  QVERIFY(!text->isVisible());
}

void MainWindowTest::FolderHistoryPickListsThatFolder() {
  Harness h;
  const fs::path other = h.Files() / "other";
  fs::create_directories(other);
  test::WriteBytes(other / "seven.92e", test::Ti92File({{"seven", 0x00}}, {0x07, 0x01, 0x1F}));
  {
    // Stored before Open, because the history is read when the window starts. It puts the second
    // folder at position 2 of the box.
    IniStore store(h.SettingsFile());
    store.WriteString("Last", "Last directory history item #2", other.string() + "/");
    store.Save();
  }
  h.Open();
  h.Click("SpeedButton4");
  h.Click("NextBtn");
  auto* list = h.Find<QTreeWidget>("FileList");
  // The first folder holds just a subfolder, so the list shows a placeholder row in place of
  // files.
  QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("(no files to show)"));
  auto* combo = h.Find<QComboBox>("ComboBox1");
  // Down moves from entry 0 to entry 1, and picking an entry moves it to the front. The order
  // "files, files/other" becomes "files/other, files", so the current index is 0 again.
  QTest::keyClick(combo, Qt::Key_Down);
  QCOMPARE(combo->currentIndex(), 0);
  QCOMPARE(combo->itemText(0), QString::fromStdString(other.string() + "/"));
  QCOMPARE(combo->itemText(1), QString::fromStdString(h.Files().string() + "/"));
  QCOMPARE(combo->toolTip(), combo->itemText(0));
  // Count 1 together with the name below shows that the placeholder row has gone and a real file
  // has taken its place.
  QCOMPARE(list->topLevelItemCount(), 1);
  QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("seven.92e"));
}

void MainWindowTest::GrabsCopiesAndSavesAScreenshot() {
  Harness h;
  h.Open();
  DialogDriver dialogs;
  h.Click("SpeedButton1");
  h.Click("NextBtn");
  QCOMPARE(h.Page(), QStringLiteral("ScreenShot"));
  h.Click("GrabBtn");
  QVERIFY(h.Report().contains(QStringLiteral("A screenshot was grabbed.")));
  const QImage grabbed = h.Find<QLabel>("ScrShot")->pixmap().toImage();
  // The full size of this model's display, one image pixel for each calculator pixel.
  QCOMPARE(grabbed.size(), QSize(240, 128));
  // The transfer turned Grab! off and the focus passed on; it comes back to "&Next", so that
  // Enter goes on rather than onto Exit!.
  QCOMPARE(h.form->focusWidget(), h.Find<QWidget>("NextBtn"));
  const sim::Screen screen = sim::DemoScreen();
  for (int y = 0; y < 128; y += 7) {
    for (int x = 0; x < 240; x += 5) {
      // The screen is packed 30 bytes to a row and 8 pixels to a byte, leftmost pixel in the
      // highest bit. Pixel x=10, y=7 is in byte 7*30+1 = 211 at bit 7-2 = 5. The steps of 7 and 5
      // sample the picture across different bit positions.
      const bool dark = (screen[static_cast<std::size_t>(y * 30 + x / 8)] >> (7 - x % 8)) & 1;
      QCOMPARE(qGray(grabbed.pixel(x, y)) < 128, dark);
    }
  }

  QTest::keyClick(h.form->focusWidget(), Qt::Key_Return);
  QCOMPARE(h.Page(), QStringLiteral("Screenshotedit"));
  QVERIFY(!h.form->EndRequested());
  // Both sides are converted to one format, because QImage comparison should depend on the pixels
  // here and not on how a label happens to store its pixmap.
  QCOMPARE(h.Find<QLabel>("ScrShot2")->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
           grabbed.convertToFormat(QImage::Format_RGB32));
  h.Click("CopyImgBtn");
  QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(240, 128));
  QVERIFY(h.Report().contains(QStringLiteral("The screenshot was successfully copied into the clipboard.")));

  const fs::path saved = h.Files() / "screen.bmp";
  dialogs.Expect(QStringLiteral("SaveDialog2"), DialogDriver::SaveAs(saved));
  h.Click("SaveImgBtn");
  QVERIFY(dialogs.Done());
  QVERIFY(h.Said("Note!\rIf you save the screenshot"));
  // Read back from disk, so the comparison covers the file as written and not the image still held
  // by the window.
  const QImage written(QString::fromStdString(saved.string()));
  QCOMPARE(written.convertToFormat(QImage::Format_RGB32), grabbed.convertToFormat(QImage::Format_RGB32));
  QVERIFY(h.Report().contains(QStringLiteral("The screenshot was successfully saved into ")));
}

void MainWindowTest::GrabsTheScreenOfEveryModel_data() {
  // The model travels as an int and is cast back in the test, so the enum needs no registration
  // with Qt's type system.
  QTest::addColumn<int>("model");
  QTest::addColumn<QSize>("shown");
  QTest::addRow("TI-92") << static_cast<int>(sim::CalcModel::Ti92) << QSize(240, 128);
  QTest::addRow("TI-92 Plus") << static_cast<int>(sim::CalcModel::Ti92Plus) << QSize(240, 128);
  QTest::addRow("Voyage 200") << static_cast<int>(sim::CalcModel::Voyage200) << QSize(240, 128);
  // The smaller display starts here: these two rows expect 160 by 100 pixels, the three above 240
  // by 128.
  QTest::addRow("TI-89") << static_cast<int>(sim::CalcModel::Ti89) << QSize(160, 100);
  QTest::addRow("TI-89 Titanium") << static_cast<int>(sim::CalcModel::Ti89Titanium) << QSize(160, 100);
}

void MainWindowTest::GrabsTheScreenOfEveryModel() {
  QFETCH(int, model);
  QFETCH(QSize, shown);
  Harness h(static_cast<sim::CalcModel>(model));
  h.Open();
  h.Click("SpeedButton1");
  h.Click("NextBtn");
  h.Click("GrabBtn");
  QVERIFY(h.Report().contains(QStringLiteral("A screenshot was grabbed.")));
  // The same size is checked where the picture is grabbed, on the edit page and in the clipboard,
  // so cropping has to be right at each stage.
  QCOMPARE(h.Find<QLabel>("ScrShot")->pixmap().size(), shown);
  h.Click("NextBtn");
  QCOMPARE(h.Find<QLabel>("ScrShot2")->pixmap().size(), shown);
  h.Click("CopyImgBtn");
  QCOMPARE(QGuiApplication::clipboard()->image().size(), shown);
}

// Closes the window from a timer while a backup is running and answers the question both ways. One
// window serves both rounds, so flag, messages and answer are set anew in between.
void MainWindowTest::ClosingDuringATransferAsksFirst() {
  Harness h;
  h.Open();
  h.Click("SpeedButton3");
  h.Click("NextBtn");
  h.Click("BackupRadio");
  h.calculator.SetBaud(9600);  // seconds of backup
  const std::string question = kStopAndQuitQuestion;
  // Lets the watcher close the window once per transfer; the second round resets it.
  bool closed = false;
  QTimer watcher;
  watcher.setInterval(20);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    // Waits for the label of the running backup, so that the close request falls in the middle of
    // the transfer and not before it has begun.
    if (closed || !h.Text("trLabel").startsWith(QStringLiteral("Getting memory-backup"))) return;
    closed = true;
    h.form->close();  // the window's close box
  });

  // No: the transfer goes on to its end and the window stays.
  h.answers = {MsgAnswer::No};
  watcher.start();
  // Does not return until the transfer is over; the watcher fires meanwhile because the transfer
  // lets events through.
  h.Click("NextBtn");
  QVERIFY(closed);
  QVERIFY(h.Said(question));
  QVERIFY2(h.Text("trLabel").startsWith(QStringLiteral("Backup is successfully received.")),
           qPrintable(h.Text("trLabel")));
  QVERIFY(h.form->isVisible());
  QVERIFY(!h.form->EndRequested());

  // Yes: the transfer stops, and the program ends once it has.
  h.Click("PreviousBtn");
  QCOMPARE(h.Page(), QStringLiteral("Receive"));
  // The question of the first round must not satisfy the check in the second.
  h.messages.clear();
  closed = false;
  h.answers = {MsgAnswer::Yes};
  h.Click("NextBtn");
  QVERIFY(closed);
  QVERIFY(h.Said(question));
  QVERIFY(h.Said("Operation aborted."));
  QVERIFY(h.form->EndRequested());
  // The end is requested during the transfer, but the window goes away a little later in the event
  // loop, hence the waiting check.
  QTRY_VERIFY(!h.form->isVisible());
}

void MainWindowTest::AbortStopsARunningTransferAndNothingElseStarts() {
  Harness h;
  h.Open();
  h.Click("SpeedButton3");
  h.Click("NextBtn");
  h.Click("BackupRadio");
  h.calculator.SetBaud(9600);  // six seconds of backup

  // Filled from inside the transfer and examined after it, so that a failure can name the controls
  // that were left on.
  QStringList enabled_during;
  bool aborted = false;
  QTimer watcher;
  watcher.setInterval(20);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    // Both signs are needed: the button already reads "&Abort!" and the backup has started, so the
    // click that follows means abort and not exit.
    if (aborted || h.Text("CancelBtn") != QStringLiteral("&Abort!") ||
        !h.Text("trLabel").startsWith(QStringLiteral("Getting memory-backup"))) {
      return;
    }
    // A sample of the buttons that could start or change something: steps, settings, another
    // transfer, a save. They must be off while one transfer holds the line.
    for (const char* name : {"NextBtn", "PreviousBtn", "SettingsBtn", "UpdateBtn", "GrabBtn", "SpeedButton1",
                             "SpeedButton3", "BitBtn2"}) {
      if (h.Find<QWidget>(name)->isEnabled()) enabled_during << QLatin1String(name);
    }
    // Set before the click, so that a later tick cannot click again, when the button may already
    // mean exit.
    aborted = true;
    QTest::mouseClick(h.Find<QPushButton>("CancelBtn"), Qt::LeftButton);
  });
  watcher.start();
  h.Click("NextBtn");
  watcher.stop();

  QVERIFY(aborted);
  QVERIFY2(enabled_during.isEmpty(), qPrintable(enabled_during.join(QLatin1Char(' '))));
  QVERIFY(h.Said("Operation aborted."));
  // Abort ends the transfer alone; the program stays on the progress page with its controls usable
  // again.
  QVERIFY(!h.form->EndRequested());
  QCOMPARE(h.Text("CancelBtn"), QStringLiteral("E&xit!"));
  QCOMPARE(h.Page(), QStringLiteral("ReceiveProgress"));
  QVERIFY(h.Find<QPushButton>("NextBtn")->isEnabled());
  QVERIFY(h.Find<QPushButton>("UpdateBtn")->isEnabled());
}

void MainWindowTest::ReadyLampShowsTheCheck() {
  Harness h;
  h.Open();
  auto* lamp = h.Find<TReadyLamp>("ReadyLamp");
  auto* model = h.Find<QLabel>("CalcModel");
  QVERIFY(!model->isVisible());  // automatic: nothing to name before a check
  QTest::mouseClick(lamp, Qt::LeftButton);
  QCOMPARE(lamp->Color(), QColor(0, 128, 0));
  QVERIFY(model->isVisible());
  QCOMPARE(model->text(), QStringLiteral("TI-92"));
  sim::Faults faults;
  // The simulated calculator stops answering, so the same click that turned the lamp green now has
  // to end in red and an error message.
  faults.silent = true;
  h.calculator.SetFaults(faults);
  QTest::mouseClick(lamp, Qt::LeftButton);
  QCOMPARE(lamp->Color(), QColor(255, 0, 0));
  QVERIFY(!h.messages.empty());
  QCOMPARE(h.messages.back().icon, MsgIcon::Error);
}

void MainWindowTest::HelpQuestionOnF1AndTheHelpFlag() {
  UrlCatcher catcher;
  // Takes over http addresses for the whole process, so no browser starts. It is unset again
  // below, while the catcher still exists.
  QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
  Harness h;
  h.Open();
  h.Click("SpeedButton3");
  h.Click("NextBtn");
  QCOMPARE(h.Page(), QStringLiteral("Receive"));

  h.answers = {MsgAnswer::Yes};
  // Sent to the list and not to the window, to show that F1 works from the control that has the
  // focus.
  QTest::keyClick(h.Find<QTreeWidget>("ListView1"), Qt::Key_F1);
  QCOMPARE(h.messages.size(), std::size_t{1});
  QCOMPARE(h.messages[0].text, std::string("You will be led to the online help-pages. Do you want to continue?"));
  QCOMPARE(h.messages[0].icon, MsgIcon::Question);
  // The query belongs to the page being shown; the help flag further down has to give the same
  // address from the same page.
  QCOMPARE(catcher.urls, std::vector<QString>{QStringLiteral("http://vantora.test/Vantora/help/helpdirect.html?3")});

  // The flag reads as a help control: an icon and the word, not a bare "?".
  const auto* flag = h.Find<QToolButton>("hlpImage");
  QVERIFY(!flag->icon().isNull());
  QCOMPARE(flag->text(), QStringLiteral("Help"));
  h.answers = {MsgAnswer::No};
  h.Click("hlpImage");
  QCOMPARE(h.messages.size(), std::size_t{2});
  QCOMPARE(h.messages[1].icon, MsgIcon::Information);
  // Still one address: answering No must not open anything.
  QCOMPARE(catcher.urls.size(), std::size_t{1});
  QDesktopServices::unsetUrlHandler(QStringLiteral("http"));

  // Nothing takes the address (no browser on this platform): the person is told where to go.
  h.answers = {MsgAnswer::Yes};
  h.Click("hlpImage");
  // Two more than before: the question, answered with Yes, and then the warning at index 3.
  QCOMPARE(h.messages.size(), std::size_t{4});
  QCOMPARE(h.messages[3].icon, MsgIcon::Warning);
  const QString told = QString::fromStdString(h.messages[3].text);
  // An empty address gives the fixed opening of the message, so its wording need not be repeated
  // here; the address at its end is checked separately.
  QVERIFY2(told.startsWith(QString::fromStdString(PageNotOpenedMessage(""))), qPrintable(told));
  QVERIFY2(told.endsWith(QStringLiteral("http://vantora.test/Vantora/help/helpdirect.html?3")), qPrintable(told));
}

void MainWindowTest::AStoredSizeTooSmallForTheLayoutIsGrownAndTheStatusShowsWhole() {
  Harness h;
  {
    IniStore store(h.SettingsFile());
    // 300 by 200 is smaller than the layout can be drawn in, so restoring it as stored would cut
    // controls off.
    store.WriteInteger("Last", "MainForm Width", 300);
    store.WriteInteger("Last", "MainForm Height", 200);
    store.Save();
  }
  h.Open();
  // Asked from the window itself, since the least size depends on the fonts of the machine running
  // the test.
  const QSize need = h.form->minimumSizeHint();
  QVERIFY2(h.form->width() >= need.width(), qPrintable(QString::number(h.form->width())));
  QVERIFY2(h.form->height() >= need.height(), qPrintable(QString::number(h.form->height())));
  auto* status = h.Find<QLabel>("Statuslbl");
  // Measures the status text in the label's own font and waits for the layout to give it at least
  // that width.
  QTRY_VERIFY(status->width() >= status->fontMetrics().horizontalAdvance(QString::fromLatin1(kAutoNextStatus)));
}

void MainWindowTest::AWiderWindowWidensTheListsNotTheTaskButtons() {
  Harness h;
  h.Open();
  h.Click("SpeedButton4");
  h.Click("NextBtn");
  auto* files = h.Find<QTreeWidget>("FileList");
  auto* pages = h.Find<QStackedWidget>("PageControl1");
  // Kept so that the growth of the list can be compared with that of the page. At least two thirds
  // are asked for: of 600 pixels gained by the page the list must take 400 or more.
  const int list_width = files->width();
  const int page_width = pages->width();
  h.Click("PreviousBtn");
  QCOMPARE(h.Page(), QStringLiteral("Menu"));
  // A hidden page is laid out when shown, so each is measured on show.
  auto* get = h.Find<QPushButton>("SpeedButton3");
  const int button_width = get->width();
  // A large step, so that the gain stands out clearly against margins and rounding.
  h.form->resize(h.form->width() + 640, h.form->height() + 300);
  QTRY_VERIFY(pages->width() > page_width + 300);
  QTRY_COMPARE(h.Find<QWidget>("Menu")->width(), pages->width());
  // The page is now much wider, yet the task button keeps the width it had before.
  QCOMPARE(get->width(), button_width);
  h.Click("NextBtn");
  QCOMPARE(h.Page(), QStringLiteral("FileSelect"));
  // The file list takes most of the room the page gained; the panel beside it only what it
  // lacked at the smaller size.
  QTRY_VERIFY2((files->width() - list_width) * 3 >= (pages->width() - page_width) * 2,
               qPrintable(QStringLiteral("%1 -> %2").arg(list_width).arg(files->width())));
  QVERIFY(files->height() >= 300);
}

void MainWindowTest::ViewersOpenBesideTheWindowAsItIsUnlessPlacedBefore() {
  Harness h;
  test::WriteBytes(h.Files() / "note.92t",
                   test::Ti92File({{"note", 0x0B}}, {0x00, 0x01, 0x20, 'H', 'I', 0x00, 0xE0}, "a note", "texts"));
  QImage companion(16, 8, QImage::Format_RGB32);
  companion.fill(Qt::white);
  // A plain white picture is enough here: its name makes the picture viewer open when the file is
  // selected.
  QVERIFY(companion.save(QString::fromStdString((h.Files() / "note.bmp").string()), "BMP"));
  {
    // A size from an older default, which the window grows; a text viewer the person placed.
    IniStore store(h.SettingsFile());
    store.WriteInteger("Last", "MainForm Width", 300);
    store.WriteInteger("Last", "MainForm Height", 200);
    // Only the text viewer gets a stored position, so one run shows both rules: the picture viewer
    // is placed beside the window, the text viewer where it was left.
    store.WriteInteger("Last", "TextForm Left", 40);
    store.WriteInteger("Last", "TextForm Top", 50);
    store.Save();
  }
  h.Open();
  // The stored width is no longer the real one, so a viewer placed by the stored value would lie
  // over the window.
  QVERIFY(h.form->width() > 300);
  h.Click("SpeedButton4");
  h.Click("NextBtn");
  h.SelectRows("FileList", {QStringLiteral("note.92t")});
  auto* picture = h.form->findChild<TPictureForm*>();
  QVERIFY(picture->isVisible());
  const QRect frame = h.form->frameGeometry();
  // QRect::right() is the last column inside the frame, so one is added: a frame starting at 0 and
  // 800 wide has right() 799, and the viewer starts at 800.
  QCOMPARE(picture->pos(), QPoint(frame.right() + 1, frame.top()));
  h.Click("ViewBtn");
  auto* text = h.form->findChild<TTextForm*>();
  QVERIFY(text->isVisible());
  QCOMPARE(text->pos(), QPoint(40, 50));
}

void MainWindowTest::PopupItemsAndGeometryPersistAcrossARestart() {
  Harness h;
  h.Open();
  // Opens the popup with a real context menu event and clicks the item at its place in the menu,
  // so the menu wiring is tested along with the action behind it.
  auto click_popup_item = [&](const char* item) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(200, 200), h.form->mapToGlobal(QPoint(200, 200)));
    QApplication::sendEvent(h.form.get(), &event);
    auto* menu = h.form->findChild<QMenu*>(QStringLiteral("PopupMenu1"));
    QTRY_VERIFY(menu->isVisible());
    auto* action = menu->findChild<QAction*>(QLatin1String(item));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    QTRY_VERIFY(!menu->isVisible());
  };
  click_popup_item("TopMenu");
  QVERIFY(h.Find<QWidget>("Panel16")->isHidden());
  click_popup_item("LeftMenu");
  QVERIFY(h.Find<QWidget>("Panel1")->isHidden());
  h.form->resize(780, 540);
  // Remembered from the window and not taken from the request, so the restored size is compared
  // with what the window really had.
  const QSize size_at_exit = h.form->size();
  h.Find<QTreeWidget>("FileList")->setColumnWidth(1, 123);
  // Leaving through the button is what writes the settings; the file is read only after the window
  // has gone.
  h.Click("CancelBtn");
  QVERIFY(h.form->EndRequested());
  QTRY_VERIFY(!h.form->isVisible());
  IniStore stored(h.SettingsFile());
  QCOMPARE(stored.ReadString("Settings", "Show topline-information", ""), std::string("0"));
  QCOMPARE(stored.ReadString("Settings", "Show leftside-information", ""), std::string("0"));
  // Destroys the first window before the second is opened over the same home, as two runs of the
  // program would follow each other.
  h.form.reset();

  h.Open();
  QVERIFY(h.Find<QWidget>("Panel16")->isHidden());
  QVERIFY(h.Find<QWidget>("Panel1")->isHidden());
  // The check marks must agree with the restored panels, or the next click would switch the wrong
  // way.
  QVERIFY(!h.form->findChild<QAction*>(QStringLiteral("TopMenu"))->isChecked());
  QVERIFY(!h.form->findChild<QAction*>(QStringLiteral("LeftMenu"))->isChecked());
  QCOMPARE(h.form->size(), size_at_exit);
  QCOMPARE(h.form->width(), 780);
  QCOMPARE(h.Find<QTreeWidget>("FileList")->columnWidth(1), 123);
  click_popup_item("TopMenu");
  // One more click brings the panel back, so the restored state can be switched and is not stuck.
  QVERIFY(!h.Find<QWidget>("Panel16")->isHidden());
}

void MainWindowTest::CommandLineSendRunsAtTheFirstPaintAndExits() {
  Harness h;
  const fs::path file = h.Files() / "seven.92e";
  test::WriteBytes(file, test::Ti92File({{"seven", 0x00}}, {0x07, 0x01, 0x1F}, "", "main"));
  h.Open({"SEND", file.string(), "EXIT"});
  // Already true when Open returns, because Open waits for the first paint and the send and the
  // exit belong to its work.
  QVERIFY(h.form->EndRequested());
  QTRY_VERIFY(!h.form->isVisible());
  bool sent = false;
  for (const sim::SimVariable& variable : h.calculator.Variables()) sent = sent || variable.name == "seven";
  QVERIFY(sent);
  // An unattended send has to finish without a question, as nobody may be there to answer it.
  QVERIFY(h.messages.empty());
}

void MainWindowTest::CommandLineConvertAsksForTheTarget() {
  Harness h;
  const fs::path source = h.Files() / "poem.txt";
  test::WriteText(source, "Roses are red\nthe link is slow\n");
  const fs::path target = h.Files() / "poem.92t";
  // Queued before Open: the conversion starts from the first paint, while Open is still running.
  DialogDriver dialogs;
  dialogs.Expect(QStringLiteral("SaveDialog1"), DialogDriver::SaveAs(target));
  dialogs.Expect(QStringLiteral("CommentForm"), DialogDriver::Comment(QStringLiteral("a poem")));
  h.Open({"CONVERT", source.string()});
  QTRY_VERIFY(dialogs.Done());
  QTRY_COMPARE(h.Page(), QStringLiteral("Finished"));
  // The field shows the path in lower case, so the expected path is lowered too; the file itself
  // is looked up under the path as chosen.
  QCOMPARE(h.Find<QLineEdit>("ConvertTo")->text(), QString::fromStdString(target.string()).toLower());
  const std::string bytes = ReadFile(target);
  QVERIFY(bytes.rfind("**TI92**", 0) == 0);
  QVERIFY(bytes.find("a poem") != std::string::npos);
  QVERIFY(bytes.find("Roses are red") != std::string::npos);
}

// Follows the three transfers in order: the calculator's content is saved, the backup overwrites
// its memory, the content goes back. The first must succeed before the second, since restoring the
// backup wipes the variables.
void MainWindowTest::FargoTaskSendsTheBackupAndTheContentBack() {
  Harness h;
  // 3000 bytes are enough to compare the size that arrives with the size sent.
  const test::FileBytes image(3000, 0x5A);
  test::WriteBytes(h.OwnFolder() / "fargo2-2_01.92b", test::BackupFile(image));
  h.Open();
  h.Click("SpeedButton5");
  h.Click("NextBtn");
  QCOMPARE(h.Page(), QStringLiteral("FargoVer"));
  QVERIFY(h.Find<QRadioButton>("NewFargo")->isChecked());
  h.Click("NextBtn");  // reads the ROM version and saves what the calculator holds
  QCOMPARE(h.Find<QListWidget>("TaskListbox")->currentRow(), 2);
  // The copy of the variables must be on disk at this point, before the next click replaces the
  // memory.
  QVERIFY(fs::exists(h.OwnFolder() / "content.92g"));
  h.Click("NextBtn");  // the preinstalled backup
  QTRY_VERIFY(h.calculator.LastRestoredBackup().has_value());
  QVERIFY(h.calculator.LastRestoredBackup()->size() == image.size());
  // The restored backup has cleared the variables, so finding "hello" after the next step proves
  // that it was sent back.
  QVERIFY(h.calculator.Variables().empty());
  h.Click("NextBtn");  // the content goes back
  bool hello_back = false;
  for (const sim::SimVariable& variable : h.calculator.Variables()) hello_back = hello_back || variable.name == "hello";
  QVERIFY(hello_back);
  QVERIFY(h.Said("You have now got Fargo on your calculator!"));
  // The task is done, but the wizard stays open for the next one.
  QVERIFY(!h.form->EndRequested());
}

void MainWindowTest::StandardPackSentFromTheFinishPageShowsItsProgressThere() {
  Harness h;
  test::WriteBytes(h.OwnFolder() / "fargo2-2_01.92b", test::BackupFile(test::FileBytes(3000, 0x5A)));
  // Large enough to arrive in several pieces, so the progress bar has values between start and end
  // to show.
  test::FileBytes pack_data(4000, 0x4E);
  pack_data[0] = 0x0F;
  pack_data[1] = 0x9E;
  test::WriteBytes(h.OwnFolder() / "fargo2-standardpack.92g", test::Ti92File({{"stdlib", 0x12}}, pack_data));
  {
    IniStore store(h.SettingsFile());
    // With this on, the click on the task button below already leads to the first step, without a
    // click on Next.
    store.WriteBool("Settings", "Autoclick Next", true);
    store.Save();
  }
  h.Open();
  h.Click("SpeedButton5");
  QCOMPARE(h.Page(), QStringLiteral("FargoVer"));
  auto* bar = h.Find<QProgressBar>("FinishBar");
  // Collected through the signal, because the transfers run inside one click and the bar is hidden
  // again by the time the test can look.
  std::vector<std::pair<int, bool>> bar_values;  // value, shown on the finish page
  QObject::connect(bar, &QProgressBar::valueChanged, bar, [&bar_values, bar](int value) {
    // isVisibleTo asks whether the bar is shown within its window, so a bar hidden together with
    // its group counts as not shown.
    bar_values.emplace_back(value, bar->isVisibleTo(bar->window()));
  });
  h.answers = {MsgAnswer::Yes};
  // Auto-advance runs the task to its finish page, which then sends the pack.
  h.Click("NextBtn");
  QVERIFY(h.Said("Do you want to send some necessary files to? (Standardpack)"));
  // Waits up to 20 seconds for the simulated side to store the variable.
  QVERIFY(h.calculator.WaitForVariable("main", "stdlib", std::chrono::seconds(20)));
  QCOMPARE(h.Page(), QStringLiteral("Finished"));
  // A value strictly between 0 and the maximum must have been seen while the bar was visible; 0 or
  // a full bar alone would not show progress.
  const bool part_way_shown = std::any_of(bar_values.begin(), bar_values.end(), [bar](const auto& seen) {
    return seen.second && seen.first > 0 && seen.first < bar->maximum();
  });
  QVERIFY2(part_way_shown, qPrintable(QString::number(bar_values.size())));
  QVERIFY(!bar->isVisibleTo(h.form.get()));
  QCOMPARE(h.Find<QLabel>("FinishState")->text(), h.Text("trLabel"));
  // The report keeps the task's lines and adds the pack's.
  QVERIFY(h.Report().startsWith(QStringLiteral("The wizard has now completed the selected task.")));
  QCOMPARE(h.Report().count(QStringLiteral("Totally ")), 3);  // the backup, the content, the pack
}

void MainWindowTest::CreditsListWhenTheStoreAsksForIt() {
  Harness h;
  IniStore store(h.SettingsFile());
  // The entry has to be in the file before Open, as the window reads it at the start.
  store.WriteString("EasterEgg", "I want an easteregg", "yay!");
  store.Save();
  h.Open();
  QVERIFY(h.Said("Thank you guys!"));
  QCOMPARE(h.form->pos(), QPoint(520, 10));
  // By the time Open returns the list has been shown and removed again, so no child of that name
  // may remain.
  QVERIFY(!h.form->findChild<QWidget*>(QStringLiteral("CreditsList")));
}

void MainWindowTest::SplashComesBeforeTheOtherWindows() {
  Harness h;
  // Looks through the application's top-level windows, because the splash runs while the window is
  // still being constructed and h.form is not assigned yet.
  auto window_named = [](const QString& name) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->objectName() == name) return window;
    }
    // The cast gives both return statements the same type, which the deduced return type of a
    // lambda requires.
    return static_cast<QWidget*>(nullptr);
  };
  bool splash_seen = false;
  bool counting_down = false;
  bool main_window_hidden = false;
  QStringList early;
  DialogDriver dialogs;
  dialogs.Expect(QStringLiteral("AboutForm"), [&](QWidget* about) {
    splash_seen = true;
    counting_down = about->findChild<QWidget*>(QStringLiteral("CloseNotice"))->isVisible() &&
                    about->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive();
    // The main window exists but is not shown; the other windows come after the splash.
    QWidget* main_window = window_named(QStringLiteral("Form1"));
    main_window_hidden = main_window && !main_window->isVisible();
    // Collects windows that exist too soon. Gathering the names, instead of failing inside the
    // action, lets the splash be closed before the test reports them.
    for (const char* later : {"ShowForm", "FargoInfo", "SettingsForm", "TextForm", "Remote", "Pathform"}) {
      if (window_named(QLatin1String(later))) early << QLatin1String(later);
    }
    // Closes the splash by hand, so that the start goes on without waiting for the countdown.
    QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("CloseBtn")), Qt::LeftButton);
  });
  h.Open({}, StartupSplash::Show);
  QVERIFY(splash_seen);
  QVERIFY(counting_down);
  QVERIFY(main_window_hidden);
  QVERIFY2(early.isEmpty(), qPrintable(early.join(QLatin1Char(' '))));
  // The same names once more, with two added: what must not exist during the splash must exist
  // after the start.
  for (const char* window : {"ShowForm", "FargoInfo", "SettingsForm", "TextForm", "PictureForm", "CommentForm",
                             "Remote", "Pathform"}) {
    QVERIFY2(window_named(QLatin1String(window)), window);
  }
}

void MainWindowTest::AboutShowsTheAboutBoxWithoutCountdown() {
  UrlCatcher catcher;
  // The stored website is a file address, so this scheme is caught and not http.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
  Harness h;
  {
    IniStore store(h.SettingsFile());
    store.WriteString("Settings", "Website", "file:///srv/vantora-site");
    store.Save();
  }
  h.Open();
  bool seen = false;
  bool modal = false;
  // The flags begin at the values that fail, so a box that does not appear cannot pass as a
  // correct one.
  bool counting_down = true;
  DialogDriver dialogs;
  dialogs.Expect(QStringLiteral("AboutForm"), [&](QWidget* about) {
    seen = true;
    modal = about->isModal();
    counting_down = about->findChild<QWidget*>(QStringLiteral("CloseNotice"))->isVisible() ||
                    about->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive();
    // Opening the site leaves the box open, so it still has to be closed by the second click for
    // AboutBtn's own click to return.
    QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("GetThereBtn")), Qt::LeftButton);
    QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("CloseBtn")), Qt::LeftButton);
  });
  h.Click("AboutBtn");
  QVERIFY(seen);
  QVERIFY(modal);
  QVERIFY(!counting_down);
  // A local site's folder goes to the browser as its index page.
  QCOMPARE(catcher.urls, std::vector<QString>{QStringLiteral("file:///srv/vantora-site/Vantora/index.html")});
  // The handler must be withdrawn while the catcher is alive, since Qt keeps just a pointer to it.
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void MainWindowTest::FirstStartAsksForTheCableBeforeOpeningAnything() {
  Harness h;
  h.run = Run::NoCable;
  // A cable on bus 1 as device 5; the note in the dialog writes both with three digits, "bus 001
  // device 005".
  h.usb_links = {{UsbLinkFound::Kind::Cable, "TI-GRAPH LINK USB cable", 1, 5}};
  DialogDriver dialogs;
  QString note;
  int cable_shown = -1;
  // Starts as true, the failing value, so the check counts only if the action really ran.
  bool opened_before = true;
  dialogs.Expect(QStringLiteral("SettingsForm"), [&](QWidget* settings) {
    // h.form can be used here: this dialog comes with the first paint, after the constructor has
    // returned, unlike the splash.
    opened_before = h.form->Core().Link().CableOpen() || h.form->Core().SerialPort().IsOpen();
    auto* shown = settings->findChild<QLabel*>(QStringLiteral("FirstStartNote"));
    // The note is taken only if it is visible, so a text that is set but hidden fails the check on
    // its beginning.
    note = shown->isVisible() ? shown->text() : QString();
    auto* cable = settings->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    cable_shown = cable->currentIndex();
    // The person's cable is the serial one on the calculator's device.
    cable->setCurrentIndex(1);
    auto* device = settings->findChild<QComboBox*>(QStringLiteral("SerialDevice"));
    device->setCurrentText(QString::fromStdString(h.DevicePath()));
    QTest::mouseClick(settings->findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
  });
  h.Open();
  QVERIFY(dialogs.Done());
  QVERIFY(!opened_before);
  QVERIFY2(note.startsWith(QStringLiteral("No cable is chosen yet, so no port is opened.")), qPrintable(note));
  QVERIFY2(note.contains(QStringLiteral("TI-GRAPH LINK USB cable on USB bus 001 device 005")), qPrintable(note));
  QCOMPARE(cable_shown, 3);  // the cable found is offered
  QVERIFY(h.messages.empty());
  // Written at once, and the chosen device is the one opened.
  {
    const IniStore stored(h.SettingsFile());
    // Type 1 is what the person chose, not the type 3 that was offered for the cable found.
    QCOMPARE(stored.ReadInteger("Settings", "Cabletype", -1), 1);
    QCOMPARE(stored.ReadString("Settings", "Serial device", ""), h.DevicePath());
  }
  QTest::mouseClick(h.Find<TReadyLamp>("ReadyLamp"), Qt::LeftButton);
  // Green takes an answer over the line, so it proves that the chosen device was opened and works.
  QCOMPARE(h.Find<TReadyLamp>("ReadyLamp")->Color(), QColor(0, 128, 0));
}

// Cancel leaves the cable unchosen: nothing is opened and nothing of it is stored, so the
// dialog comes again at the next start.
void MainWindowTest::FirstStartCancelledLeavesTheCableUnchosen() {
  Harness h;
  h.run = Run::NoCable;
  DialogDriver dialogs;
  QString note;
  dialogs.Expect(QStringLiteral("SettingsForm"), [&](QWidget* settings) {
    note = settings->findChild<QLabel*>(QStringLiteral("FirstStartNote"))->text();
    QTest::mouseClick(settings->findChild<QPushButton*>(QStringLiteral("CancelBtn")), Qt::LeftButton);
  });
  h.Open();
  QVERIFY(dialogs.Done());
  // usb_links is empty in this test, so the note ends by saying that nothing was found.
  QVERIFY2(note.endsWith(QStringLiteral("No USB link cable or calculator was found.")), qPrintable(note));
  QVERIFY(!h.form->Core().Link().CableOpen());
  QCOMPARE(h.form->Core().Link().Cabletype, CableType::None);
  h.Click("CancelBtn");
  QTRY_VERIFY(!h.form->isVisible());
  const IniStore stored(h.SettingsFile());
  // The window's width is there, so the file was written on exit; the two keys below are therefore
  // absent on purpose and not for want of a save.
  QVERIFY(stored.ValueExists("Last", "MainForm Width"));
  QVERIFY(!stored.ValueExists("Settings", "Cabletype"));
  QVERIFY(!stored.ValueExists("Settings", "Port"));
}

void MainWindowTest::TheDemoKeepsItsSettingsChangesToItsRun() {
  Harness h;
  h.run = Run::Demo;
  // Taken before Open, so that a write during the start would be noticed as well.
  const std::string before = ReadFile(h.SettingsFile());
  h.Open();
  DialogDriver dialogs;
  dialogs.Expect(QStringLiteral("SettingsForm"), [&](QWidget* settings) {
    auto* lib2 = settings->findChild<QLineEdit*>(QStringLiteral("Lib2"));
    lib2->selectAll();
    QTest::keyClicks(lib2, QStringLiteral("/elsewhere"));
    // Another port too: the demo's calculator stays on its device, so this run's link keeps working.
    auto* port = settings->findChild<QComboBox*>(QStringLiteral("ComboBox2"));
    QTest::keyClick(port, Qt::Key_Down);
    // Two steps down really change the port, so the link must be shown to hold its device in spite
    // of the new choice.
    QTest::keyClick(port, Qt::Key_Down);
    QTest::mouseClick(settings->findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
  });
  h.Click("SettingsBtn");
  QVERIFY(dialogs.Done());
  QVERIFY(h.messages.empty());
  // The change is in force for this run: "/elsewhere" was typed, and the folder is kept with a
  // slash added at its end.
  QCOMPARE(h.form->Core().TheWizard().Options().fargo2_library_dir, std::string("/elsewhere/"));
  QTest::mouseClick(h.Find<TReadyLamp>("ReadyLamp"), Qt::LeftButton);
  QCOMPARE(h.Find<TReadyLamp>("ReadyLamp")->Color(), QColor(0, 128, 0));
  QCOMPARE(ReadFile(h.SettingsFile()), before);
  h.Click("CancelBtn");
  QTRY_VERIFY(!h.form->isVisible());
  // Compared again after the exit, the moment at which an ordinary run stores its window size.
  QCOMPARE(ReadFile(h.SettingsFile()), before);
}

void MainWindowTest::SettingsDialogChangesTheLibraryFoldersOfTheSend() {
  Harness h;
  const fs::path libraries = h.Files() / "fargo2libs";
  fs::create_directories(libraries);
  // The library lies in a folder of its own, away from the program that needs it, so it can be
  // found only through the folder set in the dialog.
  test::WriteBytes(libraries / "mylib.92p", test::Ti92File({{"mylib", 0x12}}, {0, 2, 7, 7}));
  test::WriteBytes(h.Files() / "game.92p",
                   test::Ti92File({{"game", 0x12}}, test::Fargo2Program({"mylib"}, "a game").bytes));
  h.Open();

  DialogDriver dialogs;
  dialogs.Expect(QStringLiteral("SettingsForm"), [&](QWidget* settings) {
    auto* lib2 = settings->findChild<QLineEdit*>(QStringLiteral("Lib2"));
    lib2->selectAll();
    QTest::keyClicks(lib2, QString::fromStdString(libraries.string()));
    QTest::mouseClick(settings->findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
  });
  h.Click("SettingsBtn");
  QVERIFY(dialogs.Done());
  QVERIFY(h.messages.empty());  // no restart message
  {
    // Written on OK: a crash or a kill later does not lose the choice.
    const IniStore stored(h.SettingsFile());
    // Read from the file while the window is still open; the slash at the end was added by the
    // program, not typed.
    QCOMPARE(stored.ReadString("Settings", "Fargo2 Librarydir", ""), libraries.string() + "/");
  }

  h.Click("SpeedButton4");
  h.Click("NextBtn");
  h.SelectRows("FileList", {QStringLiteral("game.92p")});
  // Queued now that the settings dialog is done: sending the game raises the question whether its
  // library should go too, and Yes sends both.
  dialogs.Expect(QStringLiteral("FargoInfo"), [](QWidget* question) {
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("YesBtn")), Qt::LeftButton);
  });
  h.Click("NextBtn");
  QVERIFY(dialogs.Done());
  QStringList names;
  for (const sim::SimVariable& variable : h.calculator.Variables()) names << QString::fromStdString(variable.name);
  // Only "game" was selected, so "mylib" on the calculator shows that the new folder was searched.
  QVERIFY2(names.contains(QStringLiteral("game")) && names.contains(QStringLiteral("mylib")),
           qPrintable(names.join(QLatin1Char(' '))));
  QVERIFY(!h.Said("Cannot find the required library"));

  h.Click("CancelBtn");
  QTRY_VERIFY(!h.form->isVisible());
  const IniStore stored(h.SettingsFile());
  QCOMPARE(stored.ReadString("Settings", "Fargo2 Librarydir", ""), libraries.string() + "/");
  // Storing the settings on exit must leave the serial device as it was set before the dialog.
  QCOMPARE(stored.ReadString("Settings", "Serial device", ""), h.DevicePath());
}

void MainWindowTest::ShowFilesDialogChangesWhatTheFilePageLists() {
  Harness h;
  test::WriteBytes(h.Files() / "note.92t",
                   test::Ti92File({{"note", 0x0B}}, {0x00, 0x01, 0x20, 'H', 'I', 0x00, 0xE0}, "a note", "texts"));
  test::WriteText(h.Files() / "readme.txt", "plain text\n");
  h.Open();
  h.Click("SpeedButton4");
  h.Click("NextBtn");
  auto* list = h.Find<QTreeWidget>("FileList");
  // Reads the list anew at each call, so the same check serves before and after the dialog.
  auto listed = [list] {
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i) names << list->topLevelItem(i)->text(0);
    return names;
  };
  // Both kinds by default, as the dialog's check boxes stand.
  const QStringList both{QStringLiteral("note.92t"), QStringLiteral("readme.txt")};
  QCOMPARE(listed(), both);

  DialogDriver dialogs;
  QString extensions;
  dialogs.Expect(QStringLiteral("ShowForm"), [&](QWidget* show) {
    // Without the TI-92 files only the text files remain.
    auto* ti92 = show->findChild<QCheckBox*>(QStringLiteral("ShowTI92"));
    // Clicked near the left edge, where the box is drawn; the middle of a wide check box may lie
    // beyond its caption, where a click does nothing.
    QTest::mouseClick(ti92, Qt::LeftButton, {}, QPoint(8, ti92->height() / 2));
    // Read after the click and before OK, so it shows that the line of extensions follows the
    // check boxes at once.
    extensions = show->findChild<QLineEdit*>(QStringLiteral("ExtText"))->text();
    QTest::mouseClick(show->findChild<QPushButton*>(QStringLiteral("OkBtn")), Qt::LeftButton);
  });
  h.Click("Button3");
  QVERIFY(dialogs.Done());
  QCOMPARE(extensions, QStringLiteral(".TXT;"));
  // The list follows at the next listing.
  QCOMPARE(listed(), both);
  // Lists the folder again, which puts the new choice into effect.
  h.Click("Button4");
  QCOMPARE(listed(), QStringList{QStringLiteral("readme.txt")});

  h.Click("CancelBtn");
  QTRY_VERIFY(!h.form->isVisible());
  const IniStore stored(h.SettingsFile());
  QCOMPARE(stored.ReadString("Settings", "Show Extenstionsstring", ""), std::string(".TXT;"));
  QVERIFY(!stored.ReadBool("Settings", "Show TI92-files", true));
}

void MainWindowTest::RemoteKeypadSendsTypedKeysToTheCalculator() {
  Harness h;
  h.Open();
  h.Click("RemoteBtn");
  auto* remote = h.form->findChild<QWidget*>(QStringLiteral("Remote"));
  QVERIFY(remote && remote->isVisible());
  QVERIFY(remote->isWindow());
  QVERIFY(remote->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // No modal window may be active, or the clicks on the main window further down could not get
  // through.
  QVERIFY(!QApplication::activeModalWidget());
  QTest::keyClick(remote, Qt::Key_A);
  QTest::keyClick(remote, Qt::Key_F1);
  // The keys travel over the link, so they are waited for. The comparison covers their order too:
  // the letter first, then F1.
  QTRY_COMPARE(h.calculator.ReceivedKeys(), (std::vector<std::uint16_t>{0x61, 0x10C}));
  QCOMPARE(remote->findChild<QLabel*>(QStringLiteral("statuslabel"))->text(), QStringLiteral("(idle)"));
  // Not modal: the main window goes on working beside it.
  h.Click("SpeedButton4");
  QVERIFY(h.Find<QPushButton>("NextBtn")->isEnabled());
  QTest::keyClick(remote, Qt::Key_Z, Qt::ControlModifier);
  QVERIFY(!remote->isVisible());
  // Still two: Control+Z is taken by the keypad to close itself and is not passed on to the
  // calculator.
  QCOMPARE(h.calculator.ReceivedKeys().size(), std::size_t{2});
}

void MainWindowTest::ClosedViewerStaysClosed() {
  Harness h;
  h.Open();
  h.Click("SpeedButton3");
  h.Click("NextBtn");
  h.SelectRows("ListView1", {QStringLiteral("main\\hello"), QStringLiteral("main\\smiley")});
  h.Click("NextBtn");
  // The second Next leaves the progress page for the list of received variables, where "&View" is
  // offered.
  h.Click("NextBtn");
  QCOMPARE(h.Page(), QStringLiteral("Receivelocal"));
  auto* text = h.form->findChild<TTextForm*>();
  auto* picture = h.form->findChild<TPictureForm*>();
  h.SelectRows("ListView2", {QStringLiteral("main\\hello")});
  h.Click("BitBtn3");
  QVERIFY(text->isVisible());
  text->close();  // the close box
  // Closing has to be noted by the viewer's model as well as by the window, or showing the other
  // viewer would bring this one back.
  QVERIFY(!text->isVisible());

  // Showing the picture shows both viewers as their models say: the closed text stays closed.
  h.SelectRows("ListView2", {QStringLiteral("main\\smiley")});
  h.Click("BitBtn3");
  QVERIFY(picture->isVisible());
  QVERIFY(!text->isVisible());
  // Viewing the text again brings it back.
  h.SelectRows("ListView2", {QStringLiteral("main\\hello")});
  h.Click("BitBtn3");
  QVERIFY(text->isVisible());
}

// Runs the built program as a user's script would and judges it by exit code and files alone. Its
// settings and data go to a scratch home, so the run touches nothing of the person running the
// tests.
void MainWindowTest::DemoWalksEveryPageForTheScreenshotScript() {
  QTemporaryDir home;
  QTemporaryDir shots;
  QProcess demo;
  demo.setProcessEnvironment(ProgramEnvironment(home));
  demo.start(QStringLiteral(VANTORA_PATH), {QStringLiteral("--page-shots"), shots.path()});
  // Up to two minutes, as the child process walks through the pages and dialogs before it ends.
  QVERIFY(demo.waitForFinished(120000));
  QCOMPARE(demo.exitCode(), 0);
  // The page pictures begin with a two-digit number, so sorting by name gives the order of the
  // walk: 00 to 10, eleven files.
  const QStringList pages = QDir(shots.path()).entryList({QStringLiteral("[0-9]*.png")}, QDir::Files, QDir::Name);
  QCOMPARE(pages.size(), 11);
  QCOMPARE(pages.front(), QStringLiteral("00-Menu.png"));
  QCOMPARE(pages.back(), QStringLiteral("10-FargoVer.png"));
  // Every dialog and window, each a picture with something on it.
  const QStringList dialogs = QDir(shots.path()).entryList({QStringLiteral("dialog-*.png")}, QDir::Files, QDir::Name);
  // In the order in which the folder listing sorts the names; a new dialog picture has to be added
  // at its sorted place.
  const QStringList expected = {
      QStringLiteral("dialog-AboutForm-splash.png"), QStringLiteral("dialog-AboutForm.png"),
      QStringLiteral("dialog-CommentForm.png"),      QStringLiteral("dialog-FargoInfo-advanced.png"),
      QStringLiteral("dialog-FargoInfo.png"),        QStringLiteral("dialog-Pathform.png"),
      QStringLiteral("dialog-PictureForm.png"),      QStringLiteral("dialog-Remote.png"),
      QStringLiteral("dialog-SettingsForm.png"),     QStringLiteral("dialog-ShowForm-advanced.png"),
      QStringLiteral("dialog-ShowForm.png"),         QStringLiteral("dialog-TextForm.png")};
  QCOMPARE(dialogs, expected);
  const QImage easy(QDir(shots.path()).filePath(QStringLiteral("dialog-ShowForm.png")));
  const QImage advanced(QDir(shots.path()).filePath(QStringLiteral("dialog-ShowForm-advanced.png")));
  // The advanced part makes the dialog taller, so a higher picture shows that it was really
  // unfolded when taken.
  QVERIFY(!easy.isNull() && advanced.height() > easy.height());
  // The demo is for the run only: nothing of it is stored, on a fresh account not even a file.
  QVERIFY(!QFile::exists(home.filePath(QStringLiteral("config/vantora"))));
}

void MainWindowTest::UnknownOptionIsAUsageErrorWithoutAWindow() {
  QTemporaryDir home;
  QProcess vantora;
  vantora.setProcessEnvironment(ProgramEnvironment(home));
  // A window would wait for the user: the hang guard below would then fail the test.
  vantora.start(QStringLiteral(VANTORA_PATH), {QStringLiteral("SEND"), QStringLiteral("--bogus")});
  QVERIFY(vantora.waitForFinished(120000));
  // Checked before the exit code, which means nothing if the process crashed.
  QCOMPARE(vantora.exitStatus(), QProcess::NormalExit);
  QCOMPARE(vantora.exitCode(), 2);
  const QString error = QString::fromLocal8Bit(vantora.readAllStandardError());
  // Compared whole, so the error must be the only thing written there, with the rejected option
  // quoted as it was given.
  QCOMPARE(error, QStringLiteral("vantora: unknown option \"--bogus\"\nTry 'vantora --help'.\n"));
  QVERIFY(vantora.readAllStandardOutput().isEmpty());
}

}  // namespace vantora

// Provides main: it creates the application object that the windows of all slots share, then runs
// the slots.
QTEST_MAIN(vantora::MainWindowTest)
#include "main_window_test.moc"
