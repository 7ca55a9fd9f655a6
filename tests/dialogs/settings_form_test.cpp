// The settings dialog driven through its controls: what an opening shows, the port list
// following the cable, the folder fields and "&Browse..", the serial device field, which
// changes OK leaves for the link to take up, OK and Cancel.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <string>

#include "support/modal_dialogs.h"
#include "support/scripted_host.h"
#include "windows/path_form.h"
#include "windows/settings_form.h"

namespace vantora {
namespace {

using testing::Child;
using testing::Click;
using testing::ModalGuard;
using testing::WhenShown;

// Handed to the dialog as its fallback folder. An emptied folder field ends up as exactly this
// string after OK, so it already carries the closing separator.
const std::string kDefaultFolder = "/home/ann/.local/share/vantora/";

QStringList Items(QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items.append(combo->itemText(i));
  return items;
}

// Goes through key events because QLineEdit::setText would not emit textEdited the way typing
// does. Backspace removes the whole selection, and keyClicks sends nothing for an empty text, so
// Retype(field, QString()) leaves the field empty.
void Retype(QLineEdit* field, const QString& text) {
  field->setFocus();
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClicks(field, text);
}

// Steps one entry per key press, so the dialog sees the entries in between as well: cable 0 to 3
// passes through 1 and 2. The index must exist in the list, because Down on the last entry changes
// nothing and the loop would not end.
void PickWithKeys(QComboBox* combo, int index) {
  combo->setFocus();
  while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
  while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
}

// One value per data row of ok_changes_the_link; the switch there turns it into input on the
// controls.
enum class Change { kNothing, kFoldersAndOptions, kPortOnly, kCableAndPort, kCableOnly, kDeviceTyped, kPortAndBack };

}  // namespace
}  // namespace vantora

// The macro must stand at global scope and ahead of the addColumn<Change> and QFETCH that need the
// type, which is why the namespace is closed here and opened again.
Q_DECLARE_METATYPE(vantora::Change)

namespace vantora {

// Qt Test calls init before and cleanup after each test slot, and again for each row of a slot
// with a _data partner. One object serves the whole run, so whatever a test changes in the members
// has to be reset in init.
class SettingsFormTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void opening_shows_the_settings();
  void cable_change_keeps_the_port();
  void ok_changes_the_link_data();
  void ok_changes_the_link();
  void ok_ends_folder_fields_with_a_separator();
  void browse_ok_takes_the_chosen_folder();
  void browse_cancel_keeps_the_field();
  void browse_missing_folder_shows_the_error_and_no_chooser();
  void browse_with_an_empty_field_opens_the_chooser();
  void cancel_after_changes_keeps_every_setting_data();
  void cancel_after_changes_keeps_every_setting();
  void serial_device_field();
  void model_choice_by_keyboard();

 private:
  // Opens the dialog, lets `act` work on it, and returns what Execute returned.
  bool Run(const std::function<void(TSettingsForm*)>& act);
  // Returns the path without a closing separator unless the name has one. Folder("f1") is what a
  // user would type, and Folder("f1") + "/" is the form kept in the settings.
  QString Folder(const char* name) const { return scratch_->filePath(QString::fromLatin1(name)); }

  QTemporaryDir* scratch_ = nullptr;
  // The dialog works on this very record: changes made here after construction show at the next
  // opening, and OK writes back into it. Tests that compare before and after therefore take a copy
  // first.
  SettingsRecord record_;
  // Collects the message boxes the dialog asks for, so tests can check their text or that there
  // were none.
  test::ScriptedHost host_;
  // Owned by the test and merely lent to the form, so cleanup deletes it itself.
  TPathform* chooser_ = nullptr;
  TSettingsForm* form_ = nullptr;
};

// Builds the state that the tests start from: scratch folders, made-up devices, a parallel cable
// on the third port, and a fresh dialog over them.
void SettingsFormTest::init() {
  scratch_ = new QTemporaryDir;
  QVERIFY(scratch_->isValid());
  for (const char* folder : {"dev", "f1", "f2", "f2/sub"}) QVERIFY(QDir(scratch_->path()).mkpath(QString::fromLatin1(folder)));
  // Plain files take the place of device nodes, so the list does not depend on the machine running
  // the test. The dialog is expected to offer five of the six: tty0 is there to be left out.
  for (const char* device : {"ttyS0", "ttyS1", "ttyS2", "ttyS3", "ttyUSB0", "tty0"}) {
    QFile file(Folder("dev/") + QString::fromLatin1(device));
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  record_ = SettingsRecord{};
  record_.Cable = CableType::Parallel;
  // Counted from zero, so 2 appears as "LPT Port 3" or "COM Port 3" and belongs to /dev/ttyS2.
  record_.PortIndex = 2;
  record_.Fargo1LibraryDir = Folder("f1").toStdString() + "/";
  record_.Fargo2LibraryDir = Folder("f2").toStdString() + "/";
  record_.AutocollectLibraries = false;
  record_.StoreFolders = true;
  host_ = test::ScriptedHost{};
  chooser_ = new TPathform;
  // The last argument points the device list at the scratch folder. The device derived from a port
  // still reads /dev/ttySn, so the two kinds of path can be told apart in the checks.
  form_ = new TSettingsForm(record_, host_, chooser_, kDefaultFolder, Folder("dev").toStdString());
}

// The form goes first, since it was given the chooser's pointer.
void SettingsFormTest::cleanup() {
  delete form_;
  delete chooser_;
  delete scratch_;
}

// Execute blocks until the dialog closes, so the action has to be arranged beforehand. A failing
// QCOMPARE inside `act` returns from the lambda alone, before its closing click; the guard then
// closes the dialog that is still open, and the run does not hang.
bool SettingsFormTest::Run(const std::function<void(TSettingsForm*)>& act) {
  ModalGuard guard;
  WhenShown<TSettingsForm>(act);
  return form_->Execute();
}

void SettingsFormTest::opening_shows_the_settings() {
  record_.Cable = CableType::Serial;
  record_.PortIndex = 2;
  const bool ok = Run([&](TSettingsForm* form) {
    QCOMPARE(form->windowTitle(), QStringLiteral("Settings"));
    auto* cable = Child<QComboBox>(form, "ComboBox1");
    auto* port = Child<QComboBox>(form, "ComboBox2");
    QCOMPARE(Items(cable),
             (QStringList{"$5 - cable", "TI - graphlink", "TI - graphlink (black)", "TI - graphlink USB"}));
    QCOMPARE(cable->currentIndex(), 1);
    QCOMPARE(Items(port), (QStringList{"COM Port 1", "COM Port 2", "COM Port 3", "COM Port 4"}));
    QCOMPARE(port->currentText(), QStringLiteral("COM Port 3"));
    QCOMPARE(Child<QLineEdit>(form, "Lib1")->text(), Folder("f1") + "/");
    QCOMPARE(Child<QLineEdit>(form, "Lib2")->text(), Folder("f2") + "/");
    auto* autocollect = Child<QCheckBox>(form, "Autocollect");
    auto* store = Child<QCheckBox>(form, "Storefolders");
    QCOMPARE(autocollect->text(), QStringLiteral("Autocollect Fargo Libraries"));
    QCOMPARE(autocollect->toolTip(), QStringLiteral("Autmaticly copy Fargo libraries to correct folder"));
    QCOMPARE(store->text(), QStringLiteral("Store folders"));
    QCOMPARE(store->toolTip(), QStringLiteral("Store folders in saved groupfiles"));
    QVERIFY(!autocollect->isChecked());
    QVERIFY(store->isChecked());
    QCOMPARE(Child<QAbstractButton>(form, "Browse1")->text(), QStringLiteral("&Browse.."));
    QCOMPARE(Child<QAbstractButton>(form, "Browse2")->text(), QStringLiteral("&Browse.."));
    // init sets no SerialDevice, so the field shows the device of the port: index 2 gives
    // /dev/ttyS2. That text is not among the entries below, so the field must accept a device
    // outside its list.
    auto* device = Child<QComboBox>(form, "SerialDevice");
    QVERIFY(device->isEnabled());
    QCOMPARE(device->currentText(), QStringLiteral("/dev/ttyS2"));
    const QString dev = Folder("dev/");
    QCOMPARE(Items(device), (QStringList{dev + "ttyS0", dev + "ttyS1", dev + "ttyS2", dev + "ttyS3", dev + "ttyUSB0"}));
    Click(form, "CancelBtn");
  });
  QVERIFY(!ok);

  // Every opening reloads from the settings.
  record_.Cable = CableType::Parallel;
  record_.PortIndex = 0;
  // A stored device wins over the one derived from the port, which would be /dev/ttyS0 here, and
  // is shown although the list does not contain it.
  record_.SerialDevice = "/dev/ttyUSB3";
  record_.AutocollectLibraries = true;
  Run([&](TSettingsForm* form) {
    QCOMPARE(Child<QComboBox>(form, "ComboBox2")->currentText(), QStringLiteral("LPT Port 1"));
    QVERIFY(Child<QCheckBox>(form, "Autocollect")->isChecked());
    auto* device = Child<QComboBox>(form, "SerialDevice");
    QCOMPARE(device->currentText(), QStringLiteral("/dev/ttyUSB3"));
    // It only matters for the serial cable.
    QVERIFY(!device->isEnabled());
    Click(form, "CancelBtn");
  });
}

// The port list is rebuilt when the cable changes, and what carries over is the index rather than
// the text: 2 turns from "LPT Port 3" into "COM Port 3".
void SettingsFormTest::cable_change_keeps_the_port() {
  Run([&](TSettingsForm* form) {
    auto* cable = Child<QComboBox>(form, "ComboBox1");
    auto* port = Child<QComboBox>(form, "ComboBox2");
    QCOMPARE(port->currentText(), QStringLiteral("LPT Port 3"));
    PickWithKeys(cable, 1);
    QCOMPARE(port->currentText(), QStringLiteral("COM Port 3"));
    QCOMPARE(port->count(), 4);
    QVERIFY(Child<QComboBox>(form, "SerialDevice")->isEnabled());
    // Moves the port while the COM list is showing, so the return to LPT must bring index 3 and
    // not the index the dialog opened with.
    PickWithKeys(port, 3);
    PickWithKeys(cable, 0);
    QCOMPARE(port->currentText(), QStringLiteral("LPT Port 4"));
    QVERIFY(!Child<QComboBox>(form, "SerialDevice")->isEnabled());
    Click(form, "OKBtn");
  });
  QCOMPARE(record_.Cable, CableType::Parallel);
  QCOMPARE(record_.PortIndex, 3);
  // The black cable sits on a serial port's modem lines: COM ports and the device field.
  Run([&](TSettingsForm* form) {
    auto* cable = Child<QComboBox>(form, "ComboBox1");
    auto* port = Child<QComboBox>(form, "ComboBox2");
    PickWithKeys(cable, 2);
    QCOMPARE(port->currentText(), QStringLiteral("COM Port 4"));
    QVERIFY(Child<QComboBox>(form, "SerialDevice")->isEnabled());
    Click(form, "OKBtn");
  });
  QCOMPARE(record_.Cable, CableType::Black);
  QCOMPARE(record_.PortIndex, 3);
  // The USB cable has no port and no serial device, only a choice among several cables.
  host_.messages.clear();
  Run([&](TSettingsForm* form) {
    auto* cable = Child<QComboBox>(form, "ComboBox1");
    auto* usb = Child<QLineEdit>(form, "UsbCable");
    QVERIFY(!usb->isEnabled());
    PickWithKeys(cable, 3);
    QVERIFY(!Child<QComboBox>(form, "ComboBox2")->isEnabled());
    QVERIFY(!Child<QComboBox>(form, "SerialDevice")->isEnabled());
    QVERIFY(usb->isEnabled());
    QVERIFY(!usb->placeholderText().isEmpty());
    // The blanks on both sides are deliberate: OK must store "2:7" without them.
    Retype(usb, QStringLiteral(" 2:7 "));
    Click(form, "OKBtn");
  });
  QCOMPARE(record_.Cable, CableType::Usb);
  // The disabled port box does not wipe its setting; the index from the earlier runs is there
  // again for a cable that has ports.
  QCOMPARE(record_.PortIndex, 3);
  QCOMPARE(record_.UsbCable, std::string("2:7"));
  QVERIFY(host_.messages.empty());  // no restart message: the link takes the change at once
  Run([&](TSettingsForm* form) {
    QCOMPARE(Child<QLineEdit>(form, "UsbCable")->text(), QStringLiteral("2:7"));
    PickWithKeys(Child<QComboBox>(form, "ComboBox1"), 1);
    QVERIFY(Child<QComboBox>(form, "ComboBox2")->isEnabled());
    QVERIFY(!Child<QLineEdit>(form, "UsbCable")->isEnabled());
    Click(form, "CancelBtn");
  });
}

// The second column is the answer expected from LinkSettingsChanged for the record before and
// after OK. "port and back" expects false because the final values count, not the fact that a
// control was touched.
void SettingsFormTest::ok_changes_the_link_data() {
  QTest::addColumn<Change>("change");
  QTest::addColumn<bool>("changed");
  QTest::newRow("nothing") << Change::kNothing << false;
  QTest::newRow("folders and options") << Change::kFoldersAndOptions << false;
  QTest::newRow("port only") << Change::kPortOnly << true;
  QTest::newRow("cable only") << Change::kCableOnly << true;
  QTest::newRow("cable and port") << Change::kCableAndPort << true;
  QTest::newRow("serial device") << Change::kDeviceTyped << true;
  QTest::newRow("port and back") << Change::kPortAndBack << false;
}

void SettingsFormTest::ok_changes_the_link() {
  QFETCH(Change, change);
  QFETCH(bool, changed);
  record_.Cable = CableType::Serial;
  // A copy, because OK overwrites record_. It is taken after the cable is set, so that this
  // preparation does not count as a change.
  const SettingsRecord before = record_;
  const bool ok = Run([&](TSettingsForm* form) {
    auto* cable = Child<QComboBox>(form, "ComboBox1");
    auto* port = Child<QComboBox>(form, "ComboBox2");
    switch (change) {
      case Change::kNothing:
        break;
      case Change::kFoldersAndOptions:
        Retype(Child<QLineEdit>(form, "Lib1"), Folder("f2"));
        Retype(Child<QLineEdit>(form, "Lib2"), Folder("f1"));
        // The point lies near the left edge, on the check mark. Without it the click would go to
        // the centre of the widget, which can lie beyond the text, where a check box does not
        // react.
        QTest::mouseClick(Child<QCheckBox>(form, "Autocollect"), Qt::LeftButton, {}, QPoint(8, 8));
        QTest::mouseClick(Child<QCheckBox>(form, "Storefolders"), Qt::LeftButton, {}, QPoint(8, 8));
        break;
      case Change::kPortOnly:
        PickWithKeys(port, 0);
        break;
      // Leaves the port index at 2, so the cable alone makes the difference.
      case Change::kCableOnly:
        PickWithKeys(cable, 0);
        break;
      case Change::kCableAndPort:
        PickWithKeys(cable, 0);
        PickWithKeys(port, 1);
        break;
      case Change::kDeviceTyped:
        // The keys go to the line edit inside the combo box, which is where its text is edited.
        Retype(Child<QComboBox>(form, "SerialDevice")->lineEdit(), QStringLiteral("/dev/ttyUSB0"));
        break;
      case Change::kPortAndBack:
        // The port goes from 2 to 1 and back to 2. The device field follows both steps and ends at
        // the port's own device, so no override is left behind to count as a change.
        PickWithKeys(port, 1);
        PickWithKeys(port, 2);
        break;
    }
    Click(form, "OKBtn");
  });
  QVERIFY(ok);
  QCOMPARE(LinkSettingsChanged(before, record_), changed);
  // The main window sets the link up anew; the dialog no longer asks for a restart.
  QVERIFY(host_.messages.empty());
  // The folders were typed without a closing separator and are expected with one; both check boxes
  // are the reverse of what init set.
  if (change == Change::kFoldersAndOptions) {
    QCOMPARE(record_.Fargo1LibraryDir, Folder("f2").toStdString() + "/");
    QCOMPARE(record_.Fargo2LibraryDir, Folder("f1").toStdString() + "/");
    QVERIFY(record_.AutocollectLibraries);
    QVERIFY(!record_.StoreFolders);
  }
  if (change == Change::kCableAndPort) {
    QCOMPARE(record_.Cable, CableType::Parallel);
    QCOMPARE(record_.PortIndex, 1);
  }
}

void SettingsFormTest::ok_ends_folder_fields_with_a_separator() {
  Run([&](TSettingsForm* form) {
    // Linux folder names are case-sensitive: the text stays as typed.
    Retype(Child<QLineEdit>(form, "Lib1"), QStringLiteral("/home/Ann/Fargo/Libs"));
    // An empty field is not stored as empty: OK replaces it with the default folder.
    Retype(Child<QLineEdit>(form, "Lib2"), QString());
    Click(form, "OKBtn");
    // Can still be read after the click because the form outlives its closing. The field itself
    // gets the separator, not just the record.
    QCOMPARE(Child<QLineEdit>(form, "Lib1")->text(), QStringLiteral("/home/Ann/Fargo/Libs/"));
  });
  QCOMPARE(record_.Fargo1LibraryDir, std::string("/home/Ann/Fargo/Libs/"));
  QCOMPARE(record_.Fargo2LibraryDir, kDefaultFolder);

  // A text that already ends with the separator must come through a second OK without another one
  // added.
  Run([&](TSettingsForm* form) {
    QCOMPARE(Child<QLineEdit>(form, "Lib1")->text(), QStringLiteral("/home/Ann/Fargo/Libs/"));
    Click(form, "OKBtn");
  });
  QCOMPARE(record_.Fargo1LibraryDir, std::string("/home/Ann/Fargo/Libs/"));
}

void SettingsFormTest::browse_ok_takes_the_chosen_folder() {
  Run([&](TSettingsForm* form) {
    // Arranged before the click on Browse2, because that click returns only after the chooser has
    // closed.
    WhenShown<TPathform>([&](TPathform* chooser) {
      // Opened at the field's folder.
      QCOMPARE(chooser->Folder(), Folder("f2"));
      chooser->SetFolder(Folder("f2/sub"));
      Click(chooser, "OKBtn");
    });
    Click(form, "Browse2");
    QCOMPARE(Child<QLineEdit>(form, "Lib2")->text(), Folder("f2/sub") + "/");
    // The other field must stay as it was, which shows that the second button serves the second
    // field alone.
    QCOMPARE(Child<QLineEdit>(form, "Lib1")->text(), Folder("f1") + "/");
    Click(form, "OKBtn");
  });
  QCOMPARE(record_.Fargo2LibraryDir, Folder("f2/sub").toStdString() + "/");
  QVERIFY(host_.messages.empty());
}

void SettingsFormTest::browse_cancel_keeps_the_field() {
  Run([&](TSettingsForm* form) {
    Retype(Child<QLineEdit>(form, "Lib1"), Folder("f2"));
    WhenShown<TPathform>([&](TPathform* chooser) {
      chooser->SetFolder(Folder("f2/sub"));
      Click(chooser, "CancelBtn");
    });
    Click(form, "Browse1");
    // After a cancelled chooser the typed text stays even without its separator; the record still
    // holds f1 because the settings dialog is cancelled as well.
    QCOMPARE(Child<QLineEdit>(form, "Lib1")->text(), Folder("f2"));
    Click(form, "CancelBtn");
  });
  QCOMPARE(record_.Fargo1LibraryDir, Folder("f1").toStdString() + "/");
}

void SettingsFormTest::browse_missing_folder_shows_the_error_and_no_chooser() {
  const QString missing = Folder("gone");
  Run([&](TSettingsForm* form) {
    Retype(Child<QLineEdit>(form, "Lib1"), missing);
    // Were the chooser opened, the click would not return until the guard closed it.
    Click(form, "Browse1");
    // The error goes to the scripted host and opens no window of its own, so the settings dialog
    // must still be the active modal one.
    QCOMPARE(QApplication::activeModalWidget(), form);
    QVERIFY(!chooser_->isVisible());
    QCOMPARE(Child<QLineEdit>(form, "Lib1")->text(), missing);
    Click(form, "CancelBtn");
  });
  QCOMPARE(host_.messages.size(), std::size_t{1});
  QCOMPARE(host_.messages[0].text, "The folder \"" + missing.toStdString() + "\" does not exist.");
  QCOMPARE(host_.messages[0].icon, MsgIcon::Error);
}

void SettingsFormTest::browse_with_an_empty_field_opens_the_chooser() {
  Run([&](TSettingsForm* form) {
    Retype(Child<QLineEdit>(form, "Lib2"), QString());
    // If the chooser did not open, the lambda and its checks would be skipped without a failure;
    // the flag makes that visible.
    bool shown = false;
    WhenShown<TPathform>([&](TPathform* chooser) {
      shown = true;
      chooser->SetFolder(Folder("f1"));
      Click(chooser, "OKBtn");
    });
    Click(form, "Browse2");
    QVERIFY(shown);
    QCOMPARE(Child<QLineEdit>(form, "Lib2")->text(), Folder("f1") + "/");
    Click(form, "CancelBtn");
  });
  QVERIFY(host_.messages.empty());
}

void SettingsFormTest::cancel_after_changes_keeps_every_setting_data() {
  QTest::addColumn<bool>("escape");
  QTest::newRow("Cancel") << false;
  QTest::newRow("Escape") << true;
}

void SettingsFormTest::cancel_after_changes_keeps_every_setting() {
  QFETCH(bool, escape);
  // Holds the complete record, so the comparison at the end also covers settings this test does
  // not touch.
  const SettingsRecord before = record_;
  const bool ok = Run([&](TSettingsForm* form) {
    // The order matters: the device field is disabled with the parallel cable, and choosing a port
    // rewrites its text, so cable and port come before the typing.
    PickWithKeys(Child<QComboBox>(form, "ComboBox1"), 1);
    PickWithKeys(Child<QComboBox>(form, "ComboBox2"), 0);
    Retype(Child<QComboBox>(form, "SerialDevice")->lineEdit(), QStringLiteral("/dev/ttyACM0"));
    Retype(Child<QLineEdit>(form, "Lib1"), QStringLiteral("/elsewhere"));
    QTest::mouseClick(Child<QCheckBox>(form, "Autocollect"), Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mouseClick(Child<QCheckBox>(form, "Storefolders"), Qt::LeftButton, {}, QPoint(8, 8));
    if (escape) {
      QTest::keyClick(form, Qt::Key_Escape);
    } else {
      Click(form, "CancelBtn");
    }
  });
  QVERIFY(!ok);
  QVERIFY(record_ == before);
  QVERIFY(host_.messages.empty());
}

void SettingsFormTest::serial_device_field() {
  record_.Cable = CableType::Serial;
  record_.PortIndex = 0;
  Run([&](TSettingsForm* form) {
    auto* device = Child<QComboBox>(form, "SerialDevice");
    QCOMPARE(device->currentText(), QStringLiteral("/dev/ttyS0"));
    // Choosing a port shows its device.
    PickWithKeys(Child<QComboBox>(form, "ComboBox2"), 3);
    QCOMPARE(device->currentText(), QStringLiteral("/dev/ttyS3"));
    // A device of the list.
    device->setFocus();
    // findText gives -1 for an entry that is missing, which would clear the choice and fail the
    // check of SerialDevice below.
    device->setCurrentIndex(device->findText(Folder("dev/ttyUSB0")));
    Click(form, "OKBtn");
  });
  // Choosing a device from the list leaves the port at 3; the two settings are stored side by
  // side.
  QCOMPARE(record_.PortIndex, 3);
  QCOMPARE(record_.SerialDevice, Folder("dev/ttyUSB0").toStdString());

  // The port's own device again: no override is stored.
  Run([&](TSettingsForm* form) {
    auto* device = Child<QComboBox>(form, "SerialDevice");
    QCOMPARE(device->currentText(), Folder("dev/ttyUSB0"));
    Retype(device->lineEdit(), QStringLiteral("/dev/ttyS3"));
    Click(form, "OKBtn");
  });
  // The typed text equals the device of port index 3, so the field is stored empty and the device
  // follows the port again.
  QCOMPARE(record_.SerialDevice, std::string());
}

// Checks both directions between the names on show and the stored keys: "ti89" opens as "TI-89",
// and one step down is stored as "ti89t".
void SettingsFormTest::model_choice_by_keyboard() {
  record_.Model = "ti89";
  Run([&](TSettingsForm* form) {
    auto* model = Child<QComboBox>(form, "ModelBox");
    QCOMPARE(Items(model), (QStringList{"Automatic", "TI-92", "TI-92 Plus", "Voyage 200", "TI-89", "TI-89 Titanium"}));
    QCOMPARE(model->currentText(), QStringLiteral("TI-89"));
    // Its label's mnemonic reaches it.
    QApplication::setActiveWindow(form);
    // Qt delivers mnemonics within the active window, so the Alt+M below needs the activation to
    // have happened.
    QVERIFY(QTest::qWaitForWindowActive(form));
    auto* lib1 = Child<QLineEdit>(form, "Lib1");
    lib1->setFocus();
    QTest::keyClick(lib1, Qt::Key_M, Qt::AltModifier);
    // Polls, since the focus may arrive after some further events have been handled.
    QTRY_VERIFY(model->hasFocus());
    QTest::keyClick(model, Qt::Key_Down);
    QCOMPARE(model->currentText(), QStringLiteral("TI-89 Titanium"));
    Click(form, "OKBtn");
  });
  QCOMPARE(record_.Model, std::string("ti89t"));

  // The same choice is made twice, first with Cancel and then with OK, so that "auto" can be
  // traced to OK and not to the mere selection.
  Run([&](TSettingsForm* form) {
    PickWithKeys(Child<QComboBox>(form, "ModelBox"), 0);
    Click(form, "CancelBtn");
  });
  QCOMPARE(record_.Model, std::string("ti89t"));
  Run([&](TSettingsForm* form) {
    PickWithKeys(Child<QComboBox>(form, "ModelBox"), 0);
    Click(form, "OKBtn");
  });
  QCOMPARE(record_.Model, std::string("auto"));
}

}  // namespace vantora

// Supplies main with a QApplication, which the widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(vantora::SettingsFormTest)
#include "settings_form_test.moc"
