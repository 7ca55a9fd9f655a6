// The remote keypad window on a TI-89: its instructions and keys, what its buttons and the PC
// keys send to a virtual TI-89, and the keys following the model when the window is shown again.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cstdint>
#include <memory>
#include <vector>

#include "protocol/calc_model.h"
#include "support/modal_dialogs.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"
#include "windows/remote_form.h"

namespace vantora {

// Tests the remote keypad window where the calculator model decides its keys. Clicks on the
// window's buttons and key events sent to it travel over a simulated cable to a virtual TI-89,
// whose list of received keys is compared with the expected codes. init() makes only the host and
// the cable; each test makes the window itself, because choosing the model before or after that is
// the point of the difference between them.
class RemoteFormFamilyTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void a_ti89_gets_its_keys_and_codes();
  void the_keys_follow_the_model_on_showing();

 private:
  // Buttons are found by object name, which is "TiKey " followed by the label. A null result is a
  // valid answer here: the tests use it to show that a model lacks a key.
  QPushButton* Key(const char* label) const {
    return remote_->findChild<QPushButton*>(QStringLiteral("TiKey ") + QString::fromUtf8(label));
  }
  QStringList Instructions() const {
    return testing::Child<QPlainTextEdit>(remote_.get(), "Memo1")->toPlainText().split(QLatin1Char('\n'));
  }
  // Holds all keys received since init(), so expected lists grow through a test instead of
  // starting again.
  std::vector<std::uint16_t> Keys() const { return cable_->calculator().ReceivedKeys(); }

  std::unique_ptr<test::ScriptedHost> host_;
  std::unique_ptr<test::SimCable> cable_;
  std::unique_ptr<TRemote> remote_;
};

void RemoteFormFamilyTest::init() {
  host_ = std::make_unique<test::ScriptedHost>();
  host_->real_sleep = false;
  cable_ = std::make_unique<test::SimCable>(test::Cable::Serial, *host_, sim::CalcModel::Ti89);
  cable_->calculator().SetPacketTimeout(std::chrono::milliseconds(400));
}

void RemoteFormFamilyTest::cleanup() {
  // Reverse order of creation: the window was built on the cable's link and the host, and the
  // cable on the host.
  remote_.reset();
  cable_.reset();
  host_.reset();
}

void RemoteFormFamilyTest::a_ti89_gets_its_keys_and_codes() {
  UseModel(cable_->link(), kTi89Model);
  remote_ = std::make_unique<TRemote>(cable_->link(), *host_);
  remote_->show();
  QVERIFY(QTest::qWaitForWindowExposed(remote_.get()));

  const QStringList lines = Instructions();
  QCOMPARE(lines.size(), 15);
  QCOMPARE(lines.at(6), QStringLiteral("TI89\t- PC"));
  QCOMPARE(lines.at(11), QStringLiteral("HOME\tHOME"));
  QVERIFY(Key("Q") == nullptr);
  const QList<QPushButton*> buttons = remote_->findChildren<QPushButton*>();
  QVERIFY(buttons.size() >= 45);
  for (const QPushButton* button : buttons) {
    // A button's own position is relative to its parent, so it is mapped to the window before the
    // comparison.
    const QRect place(button->mapTo(remote_.get(), QPoint(0, 0)), button->size());
    QVERIFY2(remote_->rect().contains(place), qPrintable(button->text()));
  }

  struct Click {
    std::vector<const char*> labels;  // modifiers first
    std::uint16_t code;
  };
  const std::vector<Click> clicks{
      {{"HOME"}, 277},           {{"CATALOG"}, 278},          {{"APPS"}, 265},       {{"alpha", "="}, 'a'},
      {{"alpha", "\u21E7", "7"}, 'G'},                        {{"2nd", "F1"}, 273},  {{"\u25C6", "\u2190 BS"}, 8449},
      {{"X"}, 'x'},              {{"(\u2212)"}, 173},         {{"ON"}, 267},
  };
  std::vector<std::uint16_t> expected;
  for (const Click& click : clicks) {
    for (const char* label : click.labels) {
      QPushButton* button = Key(label);
      QVERIFY2(button != nullptr, label);
      QTest::mouseClick(button, Qt::LeftButton);
    }
    expected.push_back(click.code);
    // Checked after each row against the whole list, so a modifier that sent a code by itself
    // would show up at once.
    QCOMPARE(Keys(), expected);
  }
  // The modifiers held for one key only; the PC's Home is the TI-89's HOME.
  QTest::mouseClick(Key("="), Qt::LeftButton);
  QTest::keyClick(remote_.get(), Qt::Key_Home);
  QTest::keyClick(remote_.get(), Qt::Key_F8);
  expected.insert(expected.end(), {'=', 277, 275});
  QCOMPARE(Keys(), expected);
  const auto packets = cable_->calculator().ReceivedPackets();
  // The last key was F8, code 275 or 0x0113, sent low byte first as 0x13, 0x01.
  QCOMPARE(packets.back().bytes, (sim::Bytes{0x08, 0x87, 0x13, 0x01}));
  QVERIFY(host_->messages.empty());
}

void RemoteFormFamilyTest::the_keys_follow_the_model_on_showing() {
  // Made before the model is known, as the main window makes it: the TI-92's keys.
  remote_ = std::make_unique<TRemote>(cable_->link(), *host_);
  remote_->show();
  QVERIFY(QTest::qWaitForWindowExposed(remote_.get()));
  QVERIFY(Key("Q") != nullptr);
  QVERIFY(Key("CATALOG") == nullptr);
  QCOMPARE(Instructions().at(6), QStringLiteral("TI92\t- PC"));

  // A ready check found a TI-89 meanwhile.
  remote_->hide();
  UseModel(cable_->link(), kTi89Model);
  remote_->show();
  // findChild finds hidden buttons too, so the old keys must be gone from the window, not just out
  // of sight, when show() returns.
  QVERIFY(Key("Q") == nullptr);
  QVERIFY(Key("CATALOG") != nullptr);
  QCOMPARE(Instructions().at(6), QStringLiteral("TI89\t- PC"));
  QTest::keyClick(remote_.get(), Qt::Key_Home);
  QTest::mouseClick(Key("CATALOG"), Qt::LeftButton);
  // Home now gives 277, the TI-89's HOME, and no longer 265 as with the TI-92's keys.
  QCOMPARE(Keys(), (std::vector<std::uint16_t>{277, 278}));

  // And back: the TI-92 family's keyboard, with Home for APPS.
  remote_->hide();
  UseModel(cable_->link(), kVoyage200Model);
  remote_->show();
  QVERIFY(Key("Q") != nullptr);
  QVERIFY(Key("CATALOG") == nullptr);
  QCOMPARE(Instructions().at(11), QStringLiteral("APPS\tHOME"));
  // The map is indexed by the virtual key's number; 265 is 0x109, the code of APPS.
  QVERIFY(remote_->Keypad().VirtualKeyMap()[static_cast<std::size_t>(VirtualKey::Home)] == 265);
}

}  // namespace vantora

QTEST_MAIN(vantora::RemoteFormFamilyTest)
#include "remote_form_family_test.moc"
