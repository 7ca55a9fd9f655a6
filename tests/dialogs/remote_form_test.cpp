// The remote keypad window against the virtual TI-92: real Qt key events in, remote-key
// packets out, the status label, Ctrl+Z, and a calculator that does not answer.
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/modal_dialogs.h"
#include "link/link_messages.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"
#include "windows/remote_form.h"

namespace vantora {
namespace {

using testing::Child;
using Bytes = std::vector<std::uint8_t>;

// Tests the remote keypad window from key event to packet. Qt key events and button clicks go into
// the window, which sends packets over a simulated cable; the virtual calculator records them, and
// the tests compare its record with what they expect. Start() builds host, cable and window in
// that order, and init() calls it for a serial cable before each test. The host also takes part:
// its messages show errors, and its on_pump hook lets a test look or type while a key is being
// sent.
struct KeyStroke {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  QString text;  // what the platform types with it
};

// Sends a press and a release with the given text. The text is passed in because some keys carry
// one that a test must control, such as Delete with "\x7f".
void Strike(QWidget* window, const KeyStroke& stroke) {
  QTest::sendKeyEvent(QTest::Click, window, stroke.key, stroke.text, stroke.modifiers);
}

}  // namespace
}  // namespace vantora

// Lets a QVariant hold the enum, which addColumn and QFETCH need. The macro has to stand outside
// all namespaces, hence the break in vantora here.
Q_DECLARE_METATYPE(vantora::test::Cable)

namespace vantora {

class RemoteFormTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void window_look();
  void each_key_sends_its_packet_data();
  void each_key_sends_its_packet();
  void modifier_keys_alone_send_nothing();
  void clicked_keys_send_their_codes_and_the_window_keeps_the_keys();
  void a_held_key_goes_once();
  void status_goes_from_sending_to_idle();
  void keys_released_while_sending_follow_in_order();
  void ctrl_z_hides_and_sends_nothing();
  void a_silent_calculator_shows_the_timeout_and_keys_wait_for_the_next_showing();

 private:
  void Start(test::Cable cable);
  // Copies the raw bytes of each packet out of the calculator's record, in the order received, so
  // that they can be compared with plain byte lists.
  std::vector<Bytes> Packets() const {
    std::vector<Bytes> packets;
    for (const auto& packet : cable_->calculator().ReceivedPackets()) packets.push_back(packet.bytes);
    return packets;
  }
  std::vector<std::uint16_t> Keys() const { return cable_->calculator().ReceivedKeys(); }
  QString Status() const { return Child<QLabel>(remote_.get(), "statuslabel")->text(); }

  std::unique_ptr<test::ScriptedHost> host_;
  std::unique_ptr<test::SimCable> cable_;
  std::unique_ptr<TRemote> remote_;
};

void RemoteFormTest::init() { Start(test::Cable::Serial); }

void RemoteFormTest::Start(test::Cable cable) {
  // A test may call Start() again after init(). The old window and cable go first, because both
  // were built on the host that is replaced next.
  remote_.reset();
  cable_.reset();
  host_ = std::make_unique<test::ScriptedHost>();
  host_->real_sleep = false;
  cable_ = std::make_unique<test::SimCable>(cable, *host_);
  // No model is chosen here, so the window starts with the TI-92's keys.
  remote_ = std::make_unique<TRemote>(cable_->link(), *host_);
  remote_->show();
  remote_->activateWindow();
  QVERIFY(QTest::qWaitForWindowExposed(remote_.get()));
}

void RemoteFormTest::cleanup() {
  remote_.reset();
  cable_.reset();
  host_.reset();
}

void RemoteFormTest::window_look() {
  QCOMPARE(remote_->windowTitle(), QStringLiteral("Remote control"));
  QVERIFY(remote_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // Room for the instructions and the keys: at least the old window's size.
  QVERIFY(remote_->width() >= 163 && remote_->height() >= 146);
  QCOMPARE(Status(), QStringLiteral("(idle)"));
  auto* memo = Child<QPlainTextEdit>(remote_.get(), "Memo1");
  QVERIFY(memo->isReadOnly());
  const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
  QCOMPARE(lines.size(), 15);
  QCOMPARE(lines.first(), QStringLiteral("Any key you press will be "));
  QCOMPARE(lines.at(3), QStringLiteral("CTRL + Z"));
  QCOMPARE(lines.at(6), QStringLiteral("TI92\t- PC"));
  QCOMPARE(lines.last(), QStringLiteral("CLEAR\tPage Down"));
  // The keys are the window's, not the text's.
  QCOMPARE(memo->focusPolicy(), Qt::NoFocus);
  // The focus widget is only meaningful once the window is active, so this wait comes before the
  // check below.
  QVERIFY(QTest::qWaitForWindowActive(remote_.get()));
  QCOMPARE(QApplication::focusWidget(), remote_.get());
  // Through the focus, as a person types: Tab goes to the calculator, not to the next control.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(Keys(), (std::vector<std::uint16_t>{0x09}));
}

void RemoteFormTest::each_key_sends_its_packet_data() {
  QTest::addColumn<test::Cable>("cable");
  for (const test::Cable cable : {test::Cable::Serial, test::Cable::Parallel}) {
    QTest::newRow(test::CableName(cable).c_str()) << cable;
  }
}

void RemoteFormTest::each_key_sends_its_packet() {
  QFETCH(test::Cable, cable);
  // Replaces the serial setup from init() with the cable of this row, and with it the record of
  // packets, which starts empty.
  Start(cable);
  const QString none;
  // Each packet here is 0x09, 0x87 and then the key code with its low byte first: F1 is 0x010C and
  // goes out as 0x0C, 0x01. Characters go as their own code, so "a" is 0x61, 0x00. Home and Tab
  // differ only in the last byte, 0x0109 against 0x0009.
  const std::vector<std::pair<KeyStroke, Bytes>> table{
      {{Qt::Key_A, Qt::NoModifier, "a"}, {0x09, 0x87, 0x61, 0x00}},
      {{Qt::Key_A, Qt::ShiftModifier, "A"}, {0x09, 0x87, 0x41, 0x00}},
      {{Qt::Key_F1, Qt::NoModifier, none}, {0x09, 0x87, 0x0C, 0x01}},
      // X11 gives Delete the text DEL; it still sends the Delete code.
      {{Qt::Key_Delete, Qt::NoModifier, "\x7f"}, {0x09, 0x87, 0x01, 0x21}},
      {{Qt::Key_Escape, Qt::NoModifier, "\x1b"}, {0x09, 0x87, 0x08, 0x01}},
      {{Qt::Key_Backspace, Qt::NoModifier, "\b"}, {0x09, 0x87, 0x01, 0x01}},
      {{Qt::Key_Return, Qt::NoModifier, "\r"}, {0x09, 0x87, 0x0D, 0x00}},
      {{Qt::Key_Home, Qt::NoModifier, none}, {0x09, 0x87, 0x09, 0x01}},
      {{Qt::Key_End, Qt::NoModifier, none}, {0x09, 0x87, 0x02, 0x01}},
      {{Qt::Key_PageUp, Qt::NoModifier, none}, {0x09, 0x87, 0x0A, 0x01}},
      {{Qt::Key_PageDown, Qt::NoModifier, none}, {0x09, 0x87, 0x07, 0x01}},
      {{Qt::Key_Left, Qt::NoModifier, none}, {0x09, 0x87, 0x51, 0x01}},
      {{Qt::Key_Insert, Qt::NoModifier, none}, {0x09, 0x87, 0x01, 0x11}},
      {{Qt::Key_7, Qt::NoModifier, "7"}, {0x09, 0x87, 0x37, 0x00}},
      {{Qt::Key_Plus, Qt::NoModifier, "+"}, {0x09, 0x87, 0x2B, 0x00}},
      {{Qt::Key_Space, Qt::NoModifier, " "}, {0x09, 0x87, 0x20, 0x00}},
      {{Qt::Key_Tab, Qt::NoModifier, "\t"}, {0x09, 0x87, 0x09, 0x00}},
      // Ctrl with a letter types its control character, as a keyboard does.
      {{Qt::Key_C, Qt::ControlModifier, "\x03"}, {0x09, 0x87, 0x03, 0x00}},
      {{Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xE9))}, {0x09, 0x87, 0xE9, 0x00}},
  };
  std::vector<Bytes> expected;
  for (const auto& [stroke, packet] : table) {
    Strike(remote_.get(), stroke);
    expected.push_back(packet);
    // Each stroke must add exactly one packet by the time the event has been handled. A key that
    // sent none or two stops the test at its own row.
    QCOMPARE(Packets().size(), expected.size());
  }
  QCOMPARE(Packets(), expected);
  QVERIFY(host_->messages.empty());
  QCOMPARE(Status(), QStringLiteral("(idle)"));
}

void RemoteFormTest::modifier_keys_alone_send_nothing() {
  // F9 is no modifier, but it too has no code to send here.
  for (const Qt::Key key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_F9, Qt::Key_CapsLock}) {
    QTest::keyClick(remote_.get(), key);
  }
  // Alt with a letter is a menu key, not a character.
  QTest::sendKeyEvent(QTest::Click, remote_.get(), Qt::Key_X, QStringLiteral("x"), Qt::AltModifier);
  // The next key still sends only itself.
  QTest::keyClick(remote_.get(), Qt::Key_F2);
  // F2 is 0x010D. Because this is the whole record, it also proves that none of the keys before it
  // sent a packet.
  QCOMPARE(Packets(), (std::vector<Bytes>{{0x09, 0x87, 0x0D, 0x01}}));
}

void RemoteFormTest::clicked_keys_send_their_codes_and_the_window_keeps_the_keys() {
  const auto key = [&](const char* label) {
    return remote_->findChild<QPushButton*>(QStringLiteral("TiKey ") + QString::fromUtf8(label));
  };
  // Every key lies whole inside the window.
  const QList<QPushButton*> buttons = remote_->findChildren<QPushButton*>();
  QVERIFY(buttons.size() >= 50);
  for (const QPushButton* button : buttons) {
    const QRect place(button->mapTo(remote_.get(), QPoint(0, 0)), button->size());
    QVERIFY2(remote_->rect().contains(place), qPrintable(button->text()));
    // The label must fit within the button's width, or the text would be cut off.
    QVERIFY(button->width() >= button->fontMetrics().horizontalAdvance(button->text()));
  }
  struct Click {
    std::vector<const char*> labels;  // modifiers first
    std::uint16_t code;
  };
  const std::vector<Click> clicks{
      {{"F1"}, 0x10C},         {{"F8"}, 0x113},           {{"ENTER"}, 13},         {{"ESC"}, 0x108},
      {{"APPS"}, 0x109},       {{"MODE"}, 0x10A},         {{"CLEAR"}, 0x107},      {{"A"}, 'a'},
      {{"7"}, '7'},            {{"\u2190"}, 0x151},       {{"\u2193"}, 0x158},     {{"\u21E7", "A"}, 'A'},
      {{"2nd", "\u2190 BS"}, 0x1101},                     {{"\u25C6", "\u2190 BS"}, 0x2101},
      {{"\u21E7", "\u2192"}, 0x4154},                     {{"2nd", "ESC"}, 0x1108},
  };
  std::vector<std::uint16_t> expected;
  for (const Click& click : clicks) {
    for (const char* label : click.labels) {
      QPushButton* button = key(label);
      QVERIFY2(button != nullptr, label);
      // A modifier is clicked and released before the next key, so the window has to remember it
      // between two clicks.
      QTest::mouseClick(button, Qt::LeftButton);
    }
    expected.push_back(click.code);
    QCOMPARE(Keys(), expected);
  }
  // A modifier holds for one key only, and the typed keys still reach the calculator.
  QTest::mouseClick(key("F2"), Qt::LeftButton);
  QVERIFY(QTest::qWaitForWindowActive(remote_.get()));
  // Clicking a button must not move the focus to it, or typed keys would go to the button instead
  // of the window.
  QCOMPARE(QApplication::focusWidget(), remote_.get());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
  expected.push_back(0x10D);
  expected.push_back(0x10E);
  QCOMPARE(Keys(), expected);
  QVERIFY(host_->messages.empty());
}

void RemoteFormTest::a_held_key_goes_once() {
  for (int i = 0; i < 3; ++i) {
    // Only the first press is a real one; those with i of 1 and 2 are marked as repeats, as when a
    // key is held down.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"), i > 0);
    QApplication::sendEvent(remote_.get(), &press);
    if (i < 2) {
      // X11 repeats the release too, marked as a repeat.
      QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"), true);
      QApplication::sendEvent(remote_.get(), &repeat);
    }
  }
  // Nothing has gone out yet: a key is sent when it is really released, and releases marked as
  // repeats do not count.
  QVERIFY(Packets().empty());
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  QApplication::sendEvent(remote_.get(), &release);
  // Three presses and three releases, of which two were repeats, come to a single 'x', 0x78.
  QCOMPARE(Keys(), (std::vector<std::uint16_t>{0x78}));
}

void RemoteFormTest::status_goes_from_sending_to_idle() {
  QStringList seen;
  // Called while the window is sending. It notes the status only when it has changed, so seen
  // holds the steps and not each call.
  host_->on_pump = [&] {
    if (seen.isEmpty() || seen.last() != Status()) seen.append(Status());
  };
  QTest::keyClick(remote_.get(), Qt::Key_F3);
  QVERIFY(!seen.isEmpty());
  QCOMPARE(seen.first(), QStringLiteral("Sending key.."));
  QCOMPARE(Status(), QStringLiteral("(idle)"));
  QCOMPARE(Keys(), (std::vector<std::uint16_t>{0x10E}));
}

void RemoteFormTest::keys_released_while_sending_follow_in_order() {
  bool typed = false;
  host_->on_pump = [&] {
    if (typed || Status() != QStringLiteral("Sending key..")) return;
    // Set before typing, because the keys typed below are handled inside this hook and could bring
    // it round again; without this, it could type them twice.
    typed = true;
    QTest::keyClick(remote_.get(), 'b');
    QTest::keyClick(remote_.get(), Qt::Key_Up);
    QTest::keyClick(remote_.get(), 'c');
  };
  QTest::keyClick(remote_.get(), 'a');
  QVERIFY(typed);
  // The key events for b, Up and c arrive while a is still being sent. They must wait their turn,
  // and all four have gone out when the outer keyClick returns.
  QCOMPARE(Keys(), (std::vector<std::uint16_t>{0x61, 0x62, 0x152, 0x63}));
  QCOMPARE(Status(), QStringLiteral("(idle)"));
  QVERIFY(!remote_->Keypad().Sending());
  QVERIFY(host_->messages.empty());
}

void RemoteFormTest::ctrl_z_hides_and_sends_nothing() {
  QTest::keyClick(remote_.get(), Qt::Key_Z, Qt::ControlModifier);
  QVERIFY(!remote_->isVisible());
  // Counts bytes rather than packets, so even part of a packet would be noticed.
  QCOMPARE(cable_->calculator().ReceivedByteCount(), std::uint64_t{0});
  remote_->show();
  QTest::keyClick(remote_.get(), Qt::Key_F2);
  // Only F2 is in the record, so neither Ctrl+Z nor the release that followed it was kept for the
  // next showing.
  QCOMPARE(Packets(), (std::vector<Bytes>{{0x09, 0x87, 0x0D, 0x01}}));
  // Plain z is a key like any other.
  QTest::keyClick(remote_.get(), 'z');
  QVERIFY(remote_->isVisible());
  QCOMPARE(Keys(), (std::vector<std::uint16_t>{0x10D, 0x7A}));
}

void RemoteFormTest::a_silent_calculator_shows_the_timeout_and_keys_wait_for_the_next_showing() {
  sim::Faults silent;
  silent.silent = true;
  // The calculator still records what it receives but gives no answer, so the window has to run
  // into its timeout.
  cable_->calculator().SetFaults(silent);
  cable_->link().TimeOut = 300;
  QTest::keyClick(remote_.get(), Qt::Key_F1);
  QCOMPARE(host_->messages.size(), std::size_t{1});
  QCOMPARE(host_->messages[0].text, std::string(kReceiveTimeoutMessage));
  QCOMPARE(host_->messages[0].icon, MsgIcon::Error);

  QTest::keyClick(remote_.get(), Qt::Key_F2);
  QTest::keyClick(remote_.get(), 'q');
  // After the first failure, further keys are not tried, so the user gets one message and not one
  // for each key.
  QCOMPARE(host_->messages.size(), std::size_t{1});
  // F1 did reach the calculator, though it went unanswered; F2 and q were not sent at all.
  QCOMPARE(Keys(), (std::vector<std::uint16_t>{0x10C}));

  cable_->calculator().SetFaults({});
  // Showing the window again is what lets keys through once more; an answering calculator alone is
  // not what this test relies on.
  remote_->hide();
  remote_->show();
  QTest::keyClick(remote_.get(), Qt::Key_F3);
  // F3 follows F1 directly: the keys typed after the timeout were dropped, not saved up and sent
  // later.
  QCOMPARE(Keys(), (std::vector<std::uint16_t>{0x10C, 0x10E}));
  QCOMPARE(Status(), QStringLiteral("(idle)"));
  QCOMPARE(host_->messages.size(), std::size_t{1});
}

}  // namespace vantora

// Supplies main() with a QApplication, which widgets need, and runs the private slots of the class
// as tests.
QTEST_MAIN(vantora::RemoteFormTest)
#include "remote_form_test.moc"
