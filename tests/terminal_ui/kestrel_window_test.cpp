// Kestrel's window against the virtual calculator on a pseudo-terminal. The window and
// its monitor run on the main thread as in the program; each test's script runs on a
// thread of its own and reaches the window only through queued calls.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "sim/pty_link.h"
#include "sim/terminal_calculator.h"
#include "terminal/speed_report.h"
#include "terminal/ui/kestrel_demo.h"
#include "terminal/ui/kestrel_form.h"
#include "wizard_ui/accessibility_walk.h"

namespace vantora::kestrel {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// Guards against a hang only. It is shorter than the link's 10-second byte budget, so a
// monitor that waited that budget out after closing would show up as a failure.
constexpr auto kHangGuard = std::chrono::seconds(5);

// Runs f on the window's thread and returns its result.
template <class F>
auto OnGui(QObject* context, F f) {
  using Result = std::invoke_result_t<F>;
  if constexpr (std::is_void_v<Result>) {
    QMetaObject::invokeMethod(context, f, Qt::BlockingQueuedConnection);
  } else {
    Result result{};
    QMetaObject::invokeMethod(context, f, Qt::BlockingQueuedConnection, &result);
    return result;
  }
}

// Posts f to the window's thread without waiting: for clicks that open a modal dialog.
template <class F>
void PostToGui(QObject* context, F f) {
  QMetaObject::invokeMethod(context, f, Qt::QueuedConnection);
}

// Polls `done` on the window's thread until it holds; false after the hang guard.
bool WaitOnGui(QObject* context, const std::function<bool()>& done) {
  const auto deadline = Clock::now() + kHangGuard;
  while (Clock::now() < deadline) {
    if (OnGui(context, done)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Closes any dialog still open, so that a failed script does not leave the window's
// thread inside a modal loop.
void CloseDialogs(TForm1& form) {
  for (int i = 0; i < 10; ++i) {
    const bool closed_one = OnGui(&form, [] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return false;
      dialog->done(QDialog::Rejected);
      return true;
    });
    if (!closed_one) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Shows the window and pumps its events (the monitor starts inside this pump) until the
// script is done. The script must close the window, which ends the monitor.
void RunWithWindow(TForm1& form, const std::function<void()>& script) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    script();
    // Whatever the script did, the window closes so the monitor ends.
    CloseDialogs(form);
    OnGui(&form, [&] { form.close(); });
    done = true;
  });
  form.show();
  while (!done) QTest::qWait(10);
  worker.join();
}

template <class Widget>
Widget* Control(TForm1& form, const char* name) {
  return form.findChild<Widget*>(QLatin1String(name));
}

QString TerminalText(TForm1& form) { return Control<QPlainTextEdit>(form, "Terminal")->toPlainText(); }
QString Status(TForm1& form, int panel) {
  static const char* const kPanels[] = {"StatusPanel0", "StatusPanel1", "StatusPanel2"};
  return Control<QLabel>(form, kPanels[panel])->text();
}

// The message box on top: its text and icon, then it is confirmed with OK.
struct SeenMessage {
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

bool ConfirmMessage(TForm1& form, SeenMessage& seen) {
  QPointer<QMessageBox> box;
  if (!WaitOnGui(&form, [&] {
        box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return !box.isNull();
      })) {
    return false;
  }
  OnGui(&form, [&] {
    seen.text = box->text();
    seen.icon = box->icon();
    box->button(QMessageBox::Ok)->click();
  });
  // Wait until that box is gone (the next one may take its address), so the next wait
  // finds the next one.
  return WaitOnGui(&form, [&] { return box.isNull(); });
}


std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

class KestrelWindowTest : public QObject {
  Q_OBJECT

 private:
  std::filesystem::path scratch_;

  // The settings file that the window reads at start-up: the serial cable on `device`.
  void WriteSettings(const std::string& device) {
    const auto folder = scratch_ / "config" / "vantora";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "vantora.ini") << "[Settings]\nCabletype=1\nPort=0\nSerial device=" << device << "\n";
  }

 private slots:
  void initTestCase() {
    char pattern[] = "/tmp/kestrel-window-XXXXXX";
    QVERIFY(mkdtemp(pattern) != nullptr);
    scratch_ = pattern;
    setenv("XDG_CONFIG_HOME", (scratch_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (scratch_ / "data").c_str(), 1);
  }

  void cleanupTestCase() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
  }

  void startsWithEveryControlInItsInitialState() {
    sim::PtyLink pty;
    WriteSettings(pty.SlavePath());
    TForm1 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Kestrel"));
    const auto* tx = Control<QCheckBox>(form, "TXCheck");
    const auto* rx = Control<QCheckBox>(form, "RXCheck");
    const auto* lf = Control<QCheckBox>(form, "LFCheck");
    QCOMPARE(tx->text(), QStringLiteral("Local echo "));
    QCOMPARE(rx->text(), QStringLiteral("Write incoming"));
    QCOMPARE(lf->text(), QStringLiteral("CR&&LF"));  // shown as CR&LF
    QCOMPARE(lf->toolTip(), QStringLiteral("Return and Linefeed on CR"));
    QVERIFY(tx->isChecked() && rx->isChecked() && lf->isChecked());
    QCOMPARE(Control<QLineEdit>(form, "Edit1")->text(), QString());
    QCOMPARE(Control<QPushButton>(form, "Button1")->text(), QStringLiteral("&Sendstring"));
    QCOMPARE(Control<QRadioButton>(form, "AsciiRadio")->text(), QStringLiteral("Ascii"));
    QCOMPARE(Control<QRadioButton>(form, "HexRadio")->text(), QStringLiteral("Hex"));
    QVERIFY(Control<QRadioButton>(form, "AsciiRadio")->isChecked());
    QCOMPARE(Control<QLabel>(form, "Label1")->text(), QStringLiteral("Kestrel"));
    QCOMPARE(Control<QLabel>(form, "Label3")->text(), QStringLiteral("Output to:"));
    QCOMPARE(Control<QRadioButton>(form, "WindowRadio")->text(), QStringLiteral("Window"));
    QCOMPARE(Control<QRadioButton>(form, "FileRadio")->text(), QStringLiteral("File:"));
    QVERIFY(Control<QRadioButton>(form, "WindowRadio")->isChecked());
    QCOMPARE(Control<QLineEdit>(form, "FileEdit")->text(), QString());
    QVERIFY(!Control<QLineEdit>(form, "FileEdit")->isEnabled());
    QCOMPARE(Control<QPushButton>(form, "Button2")->text(), QStringLiteral("&Clear window"));
    QCOMPARE(Control<QPushButton>(form, "Button4")->text(), QStringLiteral("&Speed"));
    QCOMPARE(Control<QLabel>(form, "Label2")->text(), QStringLiteral("Press a key to send!"));
    const auto* terminal = Control<QPlainTextEdit>(form, "Terminal");
    QVERIFY(terminal->isReadOnly());
    QCOMPARE(terminal->toPlainText(), QString());
    QCOMPARE(terminal->document()->blockCount(), 1);
    QVERIFY(terminal->font().fixedPitch());
    QCOMPARE(Status(form, 0), QString());
    QCOMPARE(Status(form, 1), QString::fromStdString("TI-Graphlink - " + pty.SlavePath() + " - 9600bps"));
    QCOMPARE(Status(form, 2), QStringLiteral("Model: automatic"));
    const auto* dialog = Control<QFileDialog>(form, "SaveDialog1");
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Save output as..."));
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("All files (*)")});
    QVERIFY(form.Session().SerialPort1().IsOpen());
    QCOMPARE(int{form.Session().Link().TimeOut}, 10000);
  }

  // No cable in the settings (a first start): the window opens no port and says so, with where
  // to choose one, before it shows.
  void withoutAChosenCableNothingIsOpenedAndItSaysSo() {
    std::filesystem::remove(scratch_ / "config" / "vantora" / "vantora.ini");
    SeenMessage seen;
    std::atomic<bool> answered{false};
    // The message comes while the window is built; the main thread pumps until it is answered.
    std::thread worker([&] {
      QPointer<QMessageBox> box;
      if (WaitOnGui(qApp, [&] {
            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return !box.isNull();
          })) {
        OnGui(qApp, [&] {
          seen.text = box->text();
          seen.icon = box->icon();
          box->button(QMessageBox::Ok)->click();
        });
      }
      answered = true;
    });
    std::unique_ptr<TForm1> form;
    QTimer::singleShot(0, [&] { form = std::make_unique<TForm1>(); });
    while (!answered || !form) QTest::qWait(10);
    worker.join();
    QVERIFY2(seen.text.startsWith(QStringLiteral("No cable is chosen, so no port is opened.")), qPrintable(seen.text));
    QVERIFY(seen.text.contains(QString::fromStdString((scratch_ / "config" / "vantora" / "vantora.ini").string())));
    QCOMPARE(seen.icon, QMessageBox::Information);
    QCOMPARE(form->Session().Link().Cabletype, CableType::None);
    QVERIFY(!form->Session().SerialPort1().IsOpen());
    QCOMPARE(Status(*form, 1), QString());
  }

  void typedKeysReachTheCalculator() {
    sim::PtyLink pty;
    sim::TerminalCalculator calculator(pty);
    calculator.SetEcho(false);
    WriteSettings(pty.SlavePath());
    TForm1 form;
    QString echoed;
    QString not_echoed;
    QString after_clear = QStringLiteral("not cleared");
    bool label_shown = false;
    QRect speed_before;
    QRect speed_with_label;
    RunWithWindow(form, [&] {
      WaitOnGui(&form, [&] { return form.Session().MonitorRunning(); });
      auto* terminal = Control<QPlainTextEdit>(form, "Terminal");
      OnGui(&form, [&] {
        speed_before = Control<QPushButton>(form, "Button4")->geometry();
        terminal->setFocus();
        QTest::keyClicks(terminal, QStringLiteral("ab"));
        QTest::keyClick(terminal, Qt::Key_Return);
        label_shown = !Control<QLabel>(form, "Label2")->isHidden();
      });
      calculator.WaitForReceived(3, kHangGuard);
      echoed = OnGui(&form, [&] { return TerminalText(form); });
      OnGui(&form, [&] {
        speed_with_label = Control<QPushButton>(form, "Button4")->geometry();
        Control<QCheckBox>(form, "TXCheck")->click();
        QTest::keyClicks(terminal, QStringLiteral("c"));
      });
      calculator.WaitForReceived(4, kHangGuard);
      not_echoed = OnGui(&form, [&] { return TerminalText(form); });
      OnGui(&form, [&] {
        Control<QLineEdit>(form, "Edit1")->setText(QStringLiteral("Sx 1"));
        Control<QPushButton>(form, "Button1")->click();
      });
      calculator.WaitForReceived(8, kHangGuard);
      after_clear = OnGui(&form, [&] {
        Control<QPushButton>(form, "Button2")->click();
        return TerminalText(form);
      });
    });
    QCOMPARE(calculator.Received(), (Bytes{'a', 'b', 13, 'c', 'S', 'x', ' ', '1'}));
    QVERIFY(label_shown);
    // The label's place is kept while it is hidden, so a click meant for Speed never lands on
    // another button.
    QCOMPARE(speed_with_label, speed_before);
    QCOMPARE(echoed, QStringLiteral("ab\n"));
    QCOMPARE(not_echoed, QStringLiteral("ab\n"));
    QCOMPARE(after_clear, QString());
    QVERIFY(form.Session().Closed());
  }

  // Every control has a name a screen reader can speak; Tab leaves the terminal and comes back;
  // Enter in the string's field sends it.
  void keyboardAndScreenReaderUse() {
    sim::PtyLink pty;
    sim::TerminalCalculator calculator(pty);
    calculator.SetEcho(false);
    WriteSettings(pty.SlavePath());
    TForm1 form;
    QStringList unnamed{QStringLiteral("not walked")};
    bool reached = false;
    QString after_tab;
    QString after_backtab;
    RunWithWindow(form, [&] {
      WaitOnGui(&form, [&] { return form.Session().MonitorRunning(); });
      OnGui(&form, [&] {
        unnamed = vantora::testing::UnnamedControls(&form);
        reached = vantora::testing::Reaches(QAccessible::queryAccessibleInterface(&form),
                                            Control<QLineEdit>(form, "Edit1"));
        auto* terminal = Control<QPlainTextEdit>(form, "Terminal");
        terminal->setFocus();
        QTest::keyClick(terminal, Qt::Key_Tab);
        after_tab = form.focusWidget() ? form.focusWidget()->objectName() : QString();
        QTest::keyClick(form.focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        after_backtab = form.focusWidget() ? form.focusWidget()->objectName() : QString();
        auto* edit = Control<QLineEdit>(form, "Edit1");
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("hi"));
        QTest::keyClick(edit, Qt::Key_Return);
      });
      calculator.WaitForReceived(2, kHangGuard);
    });
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("; "))));
    QVERIFY(reached);
    QVERIFY2(!after_tab.isEmpty() && after_tab != QStringLiteral("Terminal"), qPrintable(after_tab));
    QCOMPARE(after_backtab, QStringLiteral("Terminal"));
    QCOMPARE(calculator.Received(), (Bytes{'h', 'i'}));
  }

  void receivedBytesAppearInBothModes() {
    sim::PtyLink pty;
    sim::TerminalCalculator calculator(pty);
    WriteSettings(pty.SlavePath());
    TForm1 form;
    bool ascii_shown = false;
    bool hex_shown = false;
    bool unchecked_crlf_shown = false;
    bool ignored_when_not_writing = false;
    RunWithWindow(form, [&] {
      WaitOnGui(&form, [&] { return form.Session().MonitorRunning(); });
      calculator.SendBytes({'H', 'i', 13, 10, 'T', 'I'});
      ascii_shown = WaitOnGui(&form, [&] { return TerminalText(form) == QStringLiteral("Hi\nTI"); });
      OnGui(&form, [&] { Control<QRadioButton>(form, "HexRadio")->click(); });
      calculator.SendBytes({0x41, 0x0D, 0x42});
      hex_shown = WaitOnGui(&form, [&] { return TerminalText(form) == QStringLiteral("Hi\nTI41 \n42 "); });
      OnGui(&form, [&] { Control<QCheckBox>(form, "LFCheck")->click(); });
      calculator.SendBytes({0x41, 0x0D, 0x42});
      unchecked_crlf_shown =
          WaitOnGui(&form, [&] { return TerminalText(form) == QStringLiteral("Hi\nTI41 \n42 41 42 "); });
      OnGui(&form, [&] { Control<QCheckBox>(form, "RXCheck")->click(); });
      const std::uint64_t sent_before = calculator.BytesSent();
      calculator.SendBytes({'z', 'z'});
      // Bytes come in order: once the byte after them shows, the two were taken unshown.
      WaitOnGui(&form, [&] {
        return calculator.BytesSent() == sent_before + 2 && form.Session().SerialPort1().WaitingBytes() == 0;
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      OnGui(&form, [&] { Control<QCheckBox>(form, "RXCheck")->click(); });
      calculator.SendBytes({'y'});
      ignored_when_not_writing =
          WaitOnGui(&form, [&] { return TerminalText(form) == QStringLiteral("Hi\nTI41 \n42 41 42 79 "); });
    });
    QVERIFY(ascii_shown);
    QVERIFY(hex_shown);
    QVERIFY(unchecked_crlf_shown);
    QVERIFY(ignored_when_not_writing);
  }

  void fileOutputRecordsWhatArrives() {
    sim::PtyLink pty;
    sim::TerminalCalculator calculator(pty);
    WriteSettings(pty.SlavePath());
    const auto path = scratch_ / "received.bin";
    TForm1 form;
    bool dialog_seen = false;
    QString dialog_title;
    QString file_edit;
    bool terminal_disabled = false;
    bool progress = false;
    Bytes sent;
    for (int i = 0; i < 1024; ++i) sent.push_back(static_cast<std::uint8_t>(i * 7));
    RunWithWindow(form, [&] {
      WaitOnGui(&form, [&] { return form.Session().MonitorRunning(); });
      PostToGui(&form, [&] { Control<QRadioButton>(form, "FileRadio")->click(); });
      QFileDialog* dialog = nullptr;
      dialog_seen = WaitOnGui(&form, [&] {
        dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        return dialog != nullptr;
      });
      if (!dialog_seen) return;
      OnGui(&form, [&] {
        dialog_title = dialog->windowTitle();
        // Typed into the name box, as a person would.
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(path.string()));
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog keeps accept() protected
      });
      WaitOnGui(&form, [&] { return QApplication::activeModalWidget() == nullptr; });
      OnGui(&form, [&] {
        file_edit = Control<QLineEdit>(form, "FileEdit")->text();
        terminal_disabled = !Control<QPlainTextEdit>(form, "Terminal")->isEnabled();
      });
      calculator.SendBytes(sent);
      progress = WaitOnGui(&form, [&] { return Status(form, 0) == QStringLiteral("1 kbytes written to file."); });
      OnGui(&form, [&] { Control<QRadioButton>(form, "WindowRadio")->click(); });
    });
    QVERIFY(dialog_seen);
    QCOMPARE(dialog_title, QStringLiteral("Save output as..."));
    QCOMPARE(file_edit, QString::fromStdString(path.string()));
    QVERIFY(terminal_disabled);
    QVERIFY(progress);
    // 13 comes as itself, since CR&LF is checked.
    QCOMPARE(ReadFile(path), std::string(sent.begin(), sent.end()));
    QCOMPARE(TerminalText(form), QString());
  }

  void speedTestEndToEndInTheDemo() {
    KestrelDemo demo;
    TForm1 form(demo.Settings());
    form.Session().SetSpeedTestObserver(&demo);
    form.Session().SetSpeedTestDuration(1000);
    std::vector<SeenMessage> seen(3);
    bool confirmed = true;
    bool monitor_back = false;
    QString after_test = QStringLiteral("unread");
    QString statuses_during;
    RunWithWindow(form, [&] {
      WaitOnGui(&form, [&] { return form.Session().MonitorRunning(); });
      PostToGui(&form, [&] { Control<QPushButton>(form, "Button4")->click(); });
      confirmed = ConfirmMessage(form, seen[0]) && ConfirmMessage(form, seen[1]) && ConfirmMessage(form, seen[2]);
      monitor_back = WaitOnGui(&form, [&] { return form.Session().MonitorRunning() && Status(form, 0).isEmpty(); });
      after_test = OnGui(&form, [&] { return TerminalText(form); });
      // The line is the monitor's again: the demo echoes a typed key.
      OnGui(&form, [&] { QTest::keyClicks(Control<QPlainTextEdit>(form, "Terminal"), QStringLiteral("k")); });
      WaitOnGui(&form, [&] { return TerminalText(form) == QStringLiteral("k"); });
    });
    QVERIFY(confirmed);
    QCOMPARE(seen[0].text, QStringLiteral("Start \"romdump1\" on your calculator to make a speed test!"));
    QCOMPARE(seen[0].icon, QMessageBox::Information);
    const QRegularExpression report(QStringLiteral(
        "^Speed report:\n\nTest time : 1s\nReceived : ([0-9]+)b\nSpeed : ([0-9.]+) b/s \\(cps\\) ~ ([0-9.]+)bps$"));
    const auto match = report.match(seen[1].text);
    QVERIFY2(match.hasMatch(), qPrintable(seen[1].text));
    QVERIFY(match.captured(1).toInt() > 0);
    QCOMPARE(seen[1].icon, QMessageBox::Information);
    QCOMPARE(seen[2].text,
             QStringLiteral("Please turn off \"romdump1\" by pressing the ESC-key on your calculator."));
    QCOMPARE(seen[2].icon, QMessageBox::Warning);
    QVERIFY(!demo.Calculator().RomdumpRunning());
    QVERIFY(monitor_back);
    // The stream's leftovers were purged, not shown.
    QCOMPARE(after_test, QString());
    QCOMPARE(TerminalText(form), QStringLiteral("k"));
  }

  void theDemoShowsATypedCharacterOnce() {
    KestrelDemo demo;
    TForm1 form(demo.Settings());
    QVERIFY(!Control<QCheckBox>(form, "TXCheck")->isChecked());
    QString shown;
    RunWithWindow(form, [&] {
      WaitOnGui(&form, [&] { return form.Session().MonitorRunning(); });
      OnGui(&form, [&] {
        auto* terminal = Control<QPlainTextEdit>(form, "Terminal");
        terminal->setFocus();
        QTest::keyClicks(terminal, QStringLiteral("hello"));
      });
      // Every echo is on the line before the marker, so the marker shows after all of them.
      demo.Calculator().WaitForReceived(5, kHangGuard);
      WaitOnGui(&form, [&] { return demo.Calculator().BytesSent() >= 5; });
      demo.Calculator().SendBytes({'!'});
      WaitOnGui(&form, [&] { return TerminalText(form).endsWith(QLatin1Char('!')); });
      shown = OnGui(&form, [&] { return TerminalText(form); });
    });
    QCOMPARE(shown, QStringLiteral("hello!"));
  }

  void closingWhileTheMonitorWaits() {
    sim::PtyLink pty;
    sim::TerminalCalculator calculator(pty);
    WriteSettings(pty.SlavePath());
    TForm1 form;
    bool was_waiting = false;
    std::atomic<bool> closed_returned{false};
    RunWithWindow(form, [&] {
      was_waiting = WaitOnGui(&form, [&] { return form.Session().MonitorRunning(); });
      OnGui(&form, [&] { form.close(); });
      closed_returned = true;
    });
    QVERIFY(was_waiting);
    QVERIFY(closed_returned);
    // The script's close returned and the pump above it got control back: the monitor
    // has ended, within the hang guard and so well before the 10-second byte budget.
    QVERIFY(!form.Session().MonitorRunning());
    QVERIFY(form.Session().Closed());
    QVERIFY(!form.Session().SerialPort1().IsOpen());
    QVERIFY(form.isHidden());
  }
};

}  // namespace vantora::kestrel

QTEST_MAIN(vantora::kestrel::KestrelWindowTest)
#include "kestrel_window_test.moc"
