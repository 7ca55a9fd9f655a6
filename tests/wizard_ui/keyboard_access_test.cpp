// Vantora with the keyboard alone and through a screen reader's eyes: every page and dialog
// walked through Qt's accessibility interface, Escape and Enter in the dialogs, the Tab order
// and the task buttons' mnemonics, and a whole task driven by key presses only against the
// virtual TI-92.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "files/classify_fixtures.h"
#include "settings/ini_store.h"
#include "sim/demo_content.h"
#include "sim/pty_link.h"
#include "sim/virtual_ti92.h"
#include "windows/about_form.h"
#include "windows/calc_details_form.h"
#include "windows/comment_form.h"
#include "windows/fargo_info.h"
#include "windows/path_form.h"
#include "windows/picture_form.h"
#include "windows/remote_form.h"
#include "windows/settings_form.h"
#include "windows/show_form.h"
#include "windows/text_form.h"
#include "wizard/ui/main_window.h"
#include "wizard_ui/accessibility_walk.h"
#include "wizard/wizard_pages.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;
using testing::Reaches;
using testing::UnnamedControls;

// Works the wizard window by key presses and asks Qt's accessibility tree what a screen reader
// would find. A test that needs the window builds a Harness, which writes settings into a scratch
// home, puts a simulated calculator on a pseudo-terminal and opens TForm1 over both.
// Harness::Press sends keys to the focused widget, and Harness::Page and Harness::Focus tell where
// they led. A modal dialog blocks its caller, so a ModalVisit is constructed before the opening
// call and does its walk and key press from a timer inside it. The folder returned here lives for
// the whole run, because initTestCase hands its path to QSettings.
QTemporaryDir& RunSettingsFolder() {
  static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/vantora-access-settings-XXXXXX"));
  return folder;
}

// A scratch home, the demo content on a virtual TI-92 and the window over them, shown and active.
class Harness {
 public:
  // Prepares what the window reads at startup, so all of it has to be on disk before Open builds
  // the window. The history item ends in a slash and names the folder that the file page lists
  // first; a test puts its files there before it calls Open.
  Harness() {
    const fs::path root = scratch_.path().toStdString();
    config_ = root / "config";
    data_ = root / "data";
    files_ = root / "files";
    fs::create_directories(files_);
    fs::create_directories(data_ / "vantora");
    // These variables belong to the whole process: each new Harness points them at its own scratch
    // home, replacing the values set by the one before.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_.string()));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data_.string()));
    IniStore store(config_ / "vantora" / "vantora.ini");
    store.WriteBool("Settings", "Check Registry", false);
    store.WriteString("Last", "Last directory history item #1", files_.string() + "/");
    store.Save();
    sim::LoadDemoContent(calculator);
    calculator.SetPacketTimeout(std::chrono::milliseconds(500));
    server_ = std::make_unique<sim::SimCalculator>(pty_, calculator);
  }

  const fs::path& Files() const { return files_; }

  // Waits in a fixed order: the window is exposed, its first-paint work is done, then it is
  // active. Activation matters because Press reads QApplication::focusWidget(), which is null
  // while no window of the program is active. A failing QVERIFY ends Open itself, not the test
  // that called it.
  void Open() {
    StartupEnvironment environment;
    environment.settings_file = config_ / "vantora" / "vantora.ini";
    environment.own_folder = (data_ / "vantora").string() + "/";
    environment.associations = {data_, config_};
    environment.program_path = "/usr/bin/vantora";
    environment.default_website = "http://vantora.test";
    // The slave end of the pseudo-terminal takes the place of a serial port, so the window reaches
    // the simulated calculator through an ordinary device path.
    environment.serial_device_for_run = pty_.SlavePath();
    // Empty although the scratch home lies under QDir::tempPath(), so that no folder used here
    // counts as a temporary one.
    environment.temporary_folders = {};
    // Every message box is answered at once: a question left open would hold the keys.
    QtHost::SetStartAnswerer([](const std::string&, MsgIcon, MsgButtons buttons) {
      return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::No;
    });
    form = std::make_unique<TForm1>(environment);
    // The answerer is set globally only while the window is being constructed, so it does not
    // reach beyond this harness's window.
    QtHost::SetStartAnswerer(nullptr);
    // The tests share one application object; a wizard that ends must not quit it under the tests
    // that follow.
    form->SetQuitOnEnd(false);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTRY_VERIFY(!form->Core().FirstPaintPending());
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
  }

  template <class T>
  T* Find(const char* name) const {
    // Gives null after the warning, so a wrong name is in the log before the caller uses the
    // pointer.
    T* widget = form->findChild<T*>(QLatin1String(name));
    if (!widget) qWarning("no control %s", name);
    return widget;
  }
  QString Page() const { return form->Pages()->currentWidget()->objectName(); }
  QString Focus() const {
    QWidget* focus = QApplication::focusWidget();
    // A lost focus becomes a readable "(none)", which a failing comparison can print.
    return focus ? focus->objectName() : QStringLiteral("(none)");
  }
  // A key as the person presses it: to whatever has the focus.
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    // With nothing focused the key goes to the window itself, where shortcuts can still pick it
    // up.
    QTest::keyClick(target ? target : form.get(), static_cast<Qt::Key>(key), modifiers);
  }

  sim::VirtualTi92 calculator;
  std::unique_ptr<TForm1> form;

 private:
  QTemporaryDir scratch_{QDir::tempPath() + QStringLiteral("/vantora-access-XXXXXX")};
  fs::path config_, data_, files_;
  sim::PtyLink pty_;
  // Declared last and so destroyed first, before the pseudo-terminal and the calculator it serves.
  std::unique_ptr<sim::SimCalculator> server_;
};

// Once `dialog` is the open modal window: walks it, notes what it found, then presses `key` in it.
class ModalVisit {
 public:
  // Has to exist before the call that opens the dialog: that call returns only when the dialog
  // closes, and meanwhile just the timer, run by the dialog's own event loop, gets a turn.
  // `before_key` runs after the walk and before the closing key.
  ModalVisit(QWidget* dialog, int key, std::function<void(QWidget*)> before_key = {})
      : dialog_(dialog), key_(key), before_key_(std::move(before_key)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }

  // Stays false if the dialog did not come up; the other two results mean something only once this
  // is true.
  bool visited = false;
  QStringList unnamed;
  bool reached = false;

 private:
  void Poll() {
    // Another modal window, or the expected one before it is visible, leaves the visit for the
    // next tick 10 ms later.
    if (visited || QApplication::activeModalWidget() != dialog_ || !dialog_->isVisible()) return;
    // Set before the work, since the typing and clicking below may run events and let the timer
    // fire again; the walk and the key must happen once.
    visited = true;
    unnamed = UnnamedControls(dialog_);
    // One button, the first that findChild meets, is looked for from the dialog's accessible root,
    // to show that the tree leads down to the controls.
    reached = Reaches(QAccessible::queryAccessibleInterface(dialog_), dialog_->findChild<QAbstractButton*>());
    if (before_key_) before_key_(dialog_);
    // The key goes where the dialog keeps its focus, also before the window manager activated it.
    QWidget* target = dialog_->focusWidget();
    QTest::keyClick(target ? target : dialog_.data(), static_cast<Qt::Key>(key_));
  }

  QPointer<QWidget> dialog_;
  int key_;
  std::function<void(QWidget*)> before_key_;
  QTimer timer_;
};

QString Joined(const QStringList& list) { return list.join(QStringLiteral("; ")); }

}  // namespace

// Qt Test calls initTestCase once and then the slots in the order declared. Each builds what it
// needs as locals, so none relies on a slot before it.
class KeyboardAccessTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void TheWalkReportsAnUnnamedControl();
  void EveryPageNamesItsControls();
  void DialogsNameTheirControlsAndEscapeCancelsThem();
  void EnterConfirmsTheCommentDialog();
  void ViewersAndKeypadNameTheirControls();
  void TaskButtonMnemonicsAreTheirOwn();
  void TabGoesThroughThePageThenTheButtonsThenThePanels();
  void ReceiveTaskWithTheKeyboardAlone();
  void ReadyLampTakesSpace();
};

// Redirects both formats before any window is made, because QSettings::setPath has no effect on
// QSettings objects that exist already.
void KeyboardAccessTest::initTestCase() {
  QVERIFY(RunSettingsFolder().isValid());
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope, RunSettingsFolder().path());
  }
}

// Tries the walk on a known case, since a walk that reported nothing at all would let the other
// naming checks pass. Of the nameless field, the hidden field and the captioned button just the
// first may be reported, and giving it an accessible name must empty the list.
void KeyboardAccessTest::TheWalkReportsAnUnnamedControl() {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* field = new QLineEdit;
  field->setObjectName(QStringLiteral("Nameless"));
  auto* hidden = new QLineEdit;
  layout->addWidget(field);
  layout->addWidget(hidden);
  layout->addWidget(new QPushButton(QStringLiteral("&Ok")));
  // Hidden explicitly before the window is shown, so that window.show() does not bring it up with
  // the other children.
  hidden->hide();
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  const QStringList unnamed = UnnamedControls(&window);
  // Checked before the next line takes element 0.
  QCOMPARE(unnamed.size(), 1);
  QVERIFY2(unnamed[0].contains(QStringLiteral("Nameless")), qPrintable(unnamed[0]));
  field->setAccessibleName(QStringLiteral("Field"));
  QCOMPARE(UnnamedControls(&window), QStringList());
}

void KeyboardAccessTest::EveryPageNamesItsControls() {
  Harness h;
  test::WriteBytes(h.Files() / "note.92t",
                   test::Ti92File({{"note", 0x0B}}, {0x00, 0x01, 0x20, 'H', 'I', 0x00, 0xE0}, "a note", "texts"));
  h.Open();
  // The file page with a file chosen, so that its information panel shows whole.
  h.Press(Qt::Key_E, Qt::AltModifier);
  QTRY_VERIFY(h.Find<QPushButton>("SpeedButton4")->isChecked());
  h.Press(Qt::Key_Return);
  QTRY_COMPARE(h.Page(), QStringLiteral("FileSelect"));
  QCOMPARE(h.Focus(), QStringLiteral("FileList"));
  // The list has the focus on arrival, so a single Down reaches the one file written above and
  // fills the information panel.
  h.Press(Qt::Key_Down);
  QTRY_COMPARE(h.Find<QWidget>("IncVarList")->isVisible(), true);
  QStringList unnamed = UnnamedControls(h.form.get());
  QVERIFY2(unnamed.isEmpty(), qPrintable(Joined(unnamed)));
  QVERIFY(Reaches(QAccessible::queryAccessibleInterface(h.form.get()), h.Find<QWidget>("IncVarList")));
  // The viewers are windows of their own; both are put away before the page walk, whether or not
  // choosing the file opened them.
  h.form->findChild<TPictureForm*>()->hide();
  h.form->findChild<TTextForm*>()->hide();

  // Each page in turn, with every panel of the window around it.
  auto* pages = h.form->Pages();
  // Switches the stacked widget directly, past the wizard's own steps, so that pages belonging to
  // different tasks are walked in one window.
  for (int i = 0; i < kWizardPageCount; ++i) {
    pages->setCurrentIndex(i);
    QWidget* page = pages->currentWidget();
    // The progress group stays hidden unless a transfer runs on the finish page, so it is shown by
    // hand to have its controls walked. On a page without one the list is empty.
    for (QWidget* hidden : page->findChildren<QWidget*>(QStringLiteral("FinishProgress"))) hidden->show();
    QVERIFY(Reaches(QAccessible::queryAccessibleInterface(h.form.get()), page));
    unnamed = UnnamedControls(h.form.get());
    QVERIFY2(unnamed.isEmpty(), qPrintable(page->objectName() + QStringLiteral(": ") + Joined(unnamed)));
  }
}

// In each block the ModalVisit comes first and the blocking call second; when the call returns,
// the visit's results are final. What Escape yields differs by dialog: false from the settings, no
// folder from the chooser, an empty string from the comment, 2 from the Fargo question.
void KeyboardAccessTest::DialogsNameTheirControlsAndEscapeCancelsThem() {
  Harness h;
  h.Open();
  TForm1& form = *h.form;

  {
    auto* settings = form.findChild<TSettingsForm*>();
    ModalVisit visit(settings, Qt::Key_Escape);
    QVERIFY(!settings->Execute());
    QVERIFY(visit.visited && visit.reached);
    QVERIFY2(visit.unnamed.isEmpty(), qPrintable(Joined(visit.unnamed)));
  }
  {
    auto* chooser = form.findChild<TPathform*>();
    ModalVisit visit(chooser, Qt::Key_Escape);
    // Cancelling gives no value at all, which keeps it apart from confirming the folder the
    // chooser started in.
    QCOMPARE(chooser->ChooseFolder(h.Files().string()), std::nullopt);
    QVERIFY(visit.visited && visit.reached);
    QVERIFY2(visit.unnamed.isEmpty(), qPrintable(Joined(visit.unnamed)));
  }
  {
    auto* comment = form.findChild<TCommentForm*>();
    ModalVisit visit(comment, Qt::Key_Escape, [](QWidget* dialog) {
      QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("CommentEdit")), QStringLiteral("typed"));
    });
    // Text was typed before Escape, so the empty answer shows that both the typing and the
    // suggested "first" are dropped.
    QCOMPARE(comment->Ask("saving \"two.92g\"", "first"), std::string());
    QVERIFY(visit.visited && visit.reached);
    QVERIFY2(visit.unnamed.isEmpty(), qPrintable(Joined(visit.unnamed)));
  }
  {
    // Escape is "&No"; the advanced choices are walked too.
    auto* fargo = form.findChild<TFargoInfo*>();
    ModalVisit visit(fargo, Qt::Key_Escape, [](QWidget* dialog) {
      dialog->findChild<QPushButton*>(QStringLiteral("AdvancedBtn"))->click();
      const QStringList more = UnnamedControls(dialog);
      if (!more.isEmpty()) qWarning("%s", qPrintable(Joined(more)));
      // A failure here leaves just this lambda; Poll still presses Escape afterwards, so the
      // dialog closes and the test does not hang.
      QVERIFY(more.isEmpty());
    });
    QCOMPARE(fargo->Ask("Send 2 Fargo libraries?"), 2);
    QVERIFY(visit.visited && visit.reached);
    QVERIFY2(visit.unnamed.isEmpty(), qPrintable(Joined(visit.unnamed)));
  }
  {
    // Whatever way it closes, the show-files dialog gives its values; Escape closes it.
    auto* show = form.findChild<TShowForm*>();
    // visit.unnamed covers the dialog as it opened; the walk in this lambda covers it again with
    // the advanced part unfolded.
    ModalVisit visit(show, Qt::Key_Escape, [](QWidget* dialog) {
      dialog->findChild<QPushButton*>(QStringLiteral("AdvancedBtn"))->click();
      const QStringList more = UnnamedControls(dialog);
      if (!more.isEmpty()) qWarning("%s", qPrintable(Joined(more)));
      QVERIFY(more.isEmpty());
    });
    show->Execute();
    QVERIFY(visit.visited && visit.reached);
    QVERIFY(!show->isVisible());
    QVERIFY2(visit.unnamed.isEmpty(), qPrintable(Joined(visit.unnamed)));
  }
  {
    auto* about = form.findChild<TAboutForm*>();
    ModalVisit visit(about, Qt::Key_Escape);
    QCOMPARE(about->exec(), int{QDialog::Rejected});
    QVERIFY(visit.visited && visit.reached);
    QVERIFY2(visit.unnamed.isEmpty(), qPrintable(Joined(visit.unnamed)));
  }
  {
    // The details are asked once the dialog shows; the walk sees the list and its buttons.
    auto* details = form.findChild<TCalcDetailsForm*>();
    ModalVisit visit(details, Qt::Key_Escape);
    QCOMPARE(details->exec(), int{QDialog::Rejected});
    QVERIFY(visit.visited && visit.reached);
    QVERIFY2(visit.unnamed.isEmpty(), qPrintable(Joined(visit.unnamed)));
  }
}

void KeyboardAccessTest::EnterConfirmsTheCommentDialog() {
  Harness h;
  h.Open();
  auto* comment = h.form->findChild<TCommentForm*>();
  // The field has the focus with its text selected: typing replaces it, Enter is "&OK".
  ModalVisit visit(comment, Qt::Key_Return, [](QWidget* dialog) {
    // Types into whatever the dialog has focused instead of looking the field up by name, so the
    // starting focus is tested too.
    QTest::keyClicks(dialog->focusWidget(), QStringLiteral("by keys"));
  });
  // Had "first" not been selected, the answer would hold both texts.
  QCOMPARE(comment->Ask("saving \"two.92g\"", "first"), std::string("by keys"));
  QVERIFY(visit.visited);
}

void KeyboardAccessTest::ViewersAndKeypadNameTheirControls() {
  Harness h;
  h.Open();
  for (TViewerForm* viewer : std::initializer_list<TViewerForm*>{h.form->findChild<TTextForm*>(),
                                                                   h.form->findChild<TPictureForm*>()}) {
    viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    const QStringList unnamed = UnnamedControls(viewer);
    QVERIFY2(unnamed.isEmpty(), qPrintable(viewer->objectName() + QStringLiteral(": ") + Joined(unnamed)));
    // The viewer's content must be reachable from its accessible root, not just free of nameless
    // controls.
    QVERIFY(Reaches(QAccessible::queryAccessibleInterface(viewer), viewer->centralWidget()));
    // Escape closes a viewer, as it closes a dialog.
    viewer->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(viewer));
    QTest::keyClick(viewer, Qt::Key_Escape);
    QTRY_VERIFY(!viewer->isVisible());
  }

  auto* remote = h.form->findChild<TRemote*>();
  // The keypad is not modal: show returns at once and the walk needs no ModalVisit.
  remote->show();
  QVERIFY(QTest::qWaitForWindowExposed(remote));
  const QStringList unnamed = UnnamedControls(remote);
  QVERIFY2(unnamed.isEmpty(), qPrintable(Joined(unnamed)));
  // Keys labelled with a symbol are spoken as words.
  const QRegularExpression words(QStringLiteral("^[A-Za-z0-9 ]+$"));
  const auto keys = remote->findChild<QWidget*>(QStringLiteral("Keyboard"))->findChildren<QPushButton*>();
  // Without any keys the loop below would pass without having checked one.
  QVERIFY(!keys.isEmpty());
  for (const QPushButton* key : keys) {
    QVERIFY2(words.match(key->accessibleName()).hasMatch(), qPrintable(key->text() + QStringLiteral(" -> ") +
                                                                       key->accessibleName()));
  }
  remote->hide();
}

// Collects the mnemonics in use on the menu page, then demands that each visible task button's
// letter occurs once among them. Two of the letters are then pressed to see that they really
// choose the task.
void KeyboardAccessTest::TaskButtonMnemonicsAreTheirOwn() {
  Harness h;
  h.Open();
  // Every mnemonic that a key press could reach while the menu page shows.
  QMultiMap<QString, QString> mnemonics;
  for (const QAbstractButton* button : h.form->findChildren<QAbstractButton*>()) {
    if (!button->isVisible()) continue;
    const QKeySequence key = QKeySequence::mnemonic(button->text());
    // A QMultiMap keeps both buttons when two share a letter, so the count below exceeds 1 and the
    // message can name them.
    if (!key.isEmpty()) mnemonics.insert(key.toString(), button->objectName());
  }
  for (const char* name : {"SpeedButton3", "SpeedButton4", "SpeedButton1", "SpeedButton5", "OsUpgradeBtn"}) {
    auto* button = h.Find<QPushButton>(name);
    const QString caption = button->text();
    // The words stay as they were; only the mnemonic is added.
    QVERIFY2(QString(caption).remove(QLatin1Char('&')).endsWith(QLatin1Char('!')), qPrintable(caption));
    const QString key = QKeySequence::mnemonic(caption).toString();
    QVERIFY2(!key.isEmpty(), name);
    // A hidden task button was not collected above, so its count says nothing and it is let
    // through.
    QVERIFY2(mnemonics.count(key) == 1 || !button->isVisible(),
             qPrintable(key + QStringLiteral(" is also ") + QStringList(mnemonics.values(key)).join(u',')));
  }
  // Each task is chosen with its mnemonic.
  h.Press(Qt::Key_C, Qt::AltModifier);
  QTRY_VERIFY(h.Find<QPushButton>("SpeedButton1")->isChecked());
  h.Press(Qt::Key_F, Qt::AltModifier);
  QTRY_VERIFY(h.Find<QPushButton>("SpeedButton5")->isChecked());
  // Choosing one task releases the one chosen before.
  QVERIFY(!h.Find<QPushButton>("SpeedButton1")->isChecked());
}

void KeyboardAccessTest::TabGoesThroughThePageThenTheButtonsThenThePanels() {
  Harness h;
  h.Open();
  // The menu page opens with the first task button focused; Previous and Next are off there.
  QCOMPARE(h.Focus(), QStringLiteral("SpeedButton3"));
  QStringList expected;
  for (const char* name : {"SpeedButton3", "SpeedButton4", "SpeedButton1", "SpeedButton5", "OsUpgradeBtn"}) {
    // Tab passes over hidden widgets, so a task button that is not shown must not be expected
    // either.
    if (h.Find<QWidget>(name)->isVisible()) expected << QLatin1String(name);
  }
  expected << QStringLiteral("AutoNext") << QStringLiteral("CancelBtn") << QStringLiteral("SettingsBtn")
           << QStringLiteral("ReadyLamp") << QStringLiteral("hlpImage") << QStringLiteral("AboutBtn")
           << QStringLiteral("RemoteBtn") << QStringLiteral("CalcDetailsBtn") << QStringLiteral("KestrelBtn")
           << QStringLiteral("TaskListbox") << QStringLiteral("SpeedButton3");
  QStringList visited{h.Focus()};
  // Starts at 1 because `visited` already holds the starting focus. With five visible task buttons
  // `expected` has 16 entries, so 15 Tabs are pressed and the last one closes the ring on
  // SpeedButton3.
  for (qsizetype i = 1; i < expected.size(); ++i) {
    h.Press(Qt::Key_Tab);
    visited << h.Focus();
  }
  QCOMPARE(visited, expected);
  h.Press(Qt::Key_Backtab, Qt::ShiftModifier);
  // One step back from the first task button lands on the last stop of the ring.
  QCOMPARE(h.Focus(), QStringLiteral("TaskListbox"));
}

void KeyboardAccessTest::ReceiveTaskWithTheKeyboardAlone() {
  Harness h;
  h.Open();
  // "&Get!" by its mnemonic; Enter goes to the first step.
  h.Press(Qt::Key_G, Qt::AltModifier);
  QTRY_VERIFY(h.Find<QPushButton>("SpeedButton3")->isChecked());
  h.Press(Qt::Key_Return);
  QTRY_COMPARE(h.Page(), QStringLiteral("Receive"));
  auto* content = h.Find<QTreeWidget>("ListView1");
  QCOMPARE(content->topLevelItemCount(), 7);
  QCOMPARE(h.Focus(), QStringLiteral("ListView1"));

  // The arrows move to the variable; it is the one selected.
  h.Press(Qt::Key_Home);
  // Bounded by the number of rows, so a list without the variable ends the loop and fails the
  // comparison below.
  for (int i = 0; i < content->topLevelItemCount(); ++i) {
    if (content->currentItem() && content->currentItem()->text(0) == QStringLiteral("main\\hello")) break;
    h.Press(Qt::Key_Down);
  }
  QCOMPARE(content->currentItem()->text(0), QStringLiteral("main\\hello"));
  // The arrows move the selection along; rows passed on the way must not stay selected, or they
  // would be received too.
  QCOMPARE(content->selectedItems().size(), 1);

  // Enter in the list is Next: the variable comes over.
  h.Press(Qt::Key_Return);
  QTRY_COMPARE(h.Page(), QStringLiteral("ReceiveProgress"));
  QCOMPARE(h.Find<QListWidget>("varList")->count(), 1);
  QCOMPARE(h.Focus(), QStringLiteral("varList"));
  QVERIFY(h.Find<QPlainTextEdit>("StatusMemo")->toPlainText().contains(QStringLiteral("1 of 1 item(s) were received.")));

  // Alt+N is "&Next" as well.
  h.Press(Qt::Key_N, Qt::AltModifier);
  QTRY_COMPARE(h.Page(), QStringLiteral("Receivelocal"));
  QCOMPARE(h.Focus(), QStringLiteral("ListView2"));
  QCOMPARE(h.Find<QTreeWidget>("ListView2")->topLevelItemCount(), 1);

  // "&Finish!" by its mnemonic, then Enter restarts.
  QCOMPARE(h.Find<QPushButton>("NextBtn")->text(), QStringLiteral("&Finish!"));
  h.Press(Qt::Key_F, Qt::AltModifier);
  QTRY_COMPARE(h.Page(), QStringLiteral("Finished"));
  QCOMPARE(h.Focus(), QStringLiteral("StatusMemo"));
  QCOMPARE(h.Find<QPushButton>("NextBtn")->text(), QStringLiteral("&Restart"));
  h.Press(Qt::Key_Return);
  QTRY_COMPARE(h.Page(), QStringLiteral("Menu"));
  QCOMPARE(h.Focus(), QStringLiteral("SpeedButton3"));
  // Restart also releases the task button, so that no task is armed on the menu.
  QVERIFY(!h.Find<QPushButton>("SpeedButton3")->isChecked());
}

void KeyboardAccessTest::ReadyLampTakesSpace() {
  Harness h;
  h.Open();
  auto* lamp = h.Find<QWidget>("ReadyLamp");
  lamp->setFocus(Qt::TabFocusReason);
  // The lamp is a custom widget, so its role has to tell a screen reader that it can be pressed.
  QCOMPARE(QAccessible::queryAccessibleInterface(lamp)->role(), QAccessible::PushButton);
  QVERIFY(lamp->accessibleDescription().startsWith(QStringLiteral("Grey")));
  h.Press(Qt::Key_Space);
  // The state is checked in words, as a colour alone would tell a screen reader nothing.
  QTRY_VERIFY(lamp->accessibleDescription().startsWith(QStringLiteral("Green: the calculator is ready.")));
  QCOMPARE(h.Page(), QStringLiteral("Menu"));
}

}  // namespace vantora

QTEST_MAIN(vantora::KeyboardAccessTest)
#include "keyboard_access_test.moc"
