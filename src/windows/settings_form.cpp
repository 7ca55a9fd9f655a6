/*
 * A modal dialog that edits a settings record owned by the caller. Each opening loads a set of
 * fields into the controls and runs the dialog; only when it is accepted are the controls read
 * back and applied, so cancelling leaves the record alone. The cable choice drives the other link
 * controls: a change refills the port list and enables the fields that cable uses, and picking a
 * port fills in its serial device.
 */
#include "windows/settings_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "desktop/qt_host.h"
#include "link/host_services.h"
#include "windows/path_form.h"

namespace vantora {
namespace {

QString Text(const char* text) { return QString::fromLatin1(text); }

// Paths are file names of the system: UTF-8 on Linux.
QString PathText(const std::string& path) { return QString::fromStdString(path); }

QPushButton* Button(const char* text, const char* name, QWidget* parent) {
  auto* button = new QPushButton(Text(text), parent);
  button->setObjectName(Text(name));
  // A QDialog makes its push buttons auto-default, and Enter would then press whichever one has
  // the focus. With this off, Enter goes to the button set as default.
  button->setAutoDefault(false);
  return button;
}

QLabel* Label(const char* text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(Text(text), parent);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

// The record is kept by reference and written on OK, so it must outlive the dialog, as must the
// host and a chooser that is not null. The port and device lists stay empty until Load runs.
TSettingsForm::TSettingsForm(SettingsRecord& settings, HostServices& host, TPathform* chooser,
                             std::string default_library_folder, std::filesystem::path dev_folder,
                             QWidget* parent)
    : QDialog(parent), settings_(settings), host_(host), chooser_(chooser),
      default_library_folder_(std::move(default_library_folder)), dev_folder_(std::move(dev_folder)) {
  setObjectName(QStringLiteral("SettingsForm"));
  setWindowTitle(Text(kSettingsCaption));

  auto* heading = new QLabel(Text(kSettingsCaption), this);
  heading->setObjectName(QStringLiteral("Heading"));
  QFont big = heading->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.5);
  heading->setFont(big);

  first_start_note_ = new QLabel(this);
  first_start_note_->setObjectName(QStringLiteral("FirstStartNote"));
  first_start_note_->setWordWrap(true);
  first_start_note_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  first_start_note_->hide();

  cable_ = new QComboBox(this);
  cable_->setObjectName(QStringLiteral("ComboBox1"));
  for (const char* item : kCableItems) cable_->addItem(Text(item));
  port_ = new QComboBox(this);
  port_->setObjectName(QStringLiteral("ComboBox2"));
  device_ = new QComboBox(this);
  device_->setObjectName(QStringLiteral("SerialDevice"));
  // Must come before lineEdit() is used, which returns null for a box that is not editable.
  // NoInsert keeps a typed path out of the list; it is still read as the current text.
  device_->setEditable(true);
  device_->setInsertPolicy(QComboBox::NoInsert);
  // The field inside the list is what the keyboard edits; a screen reader names it too.
  device_->lineEdit()->setAccessibleName(QStringLiteral("Serial device"));
  device_->setMinimumContentsLength(16);
  device_->setToolTip(QStringLiteral("The device of the serial cable; any other path, such as /dev/ttyUSB0, "
                                     "is used in place of the port's own"));
  usb_cable_ = new QLineEdit(this);
  usb_cable_->setObjectName(QStringLiteral("UsbCable"));
  usb_cable_->setPlaceholderText(QStringLiteral("the first one found"));
  usb_cable_->setToolTip(QStringLiteral("Which USB cable, when several are plugged in: bus:device as lsusb "
                                        "shows them (like 1:5), or the cable's serial number"));
  model_ = new QComboBox(this);
  model_->setObjectName(QStringLiteral("ModelBox"));
  for (const std::string& item : ModelItems()) model_->addItem(QString::fromStdString(item));
  model_->setToolTip(QStringLiteral("The calculator on the cable; Automatic finds it at the first ready check"));
  // Connected only after the cable list is filled: adding the first item moves the index from -1
  // to 0, and the slot would then reach for the USB field before it is built.
  connect(cable_, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
  // activated comes only from a choice by the user, unlike currentIndexChanged, so refilling the
  // port list in code does not overwrite a device path that was loaded or typed.
  connect(port_, &QComboBox::activated, this, &TSettingsForm::ComboBox2Select);

  lib1_ = new QLineEdit(this);
  lib1_->setObjectName(QStringLiteral("Lib1"));
  lib1_->setMinimumWidth(260);
  lib2_ = new QLineEdit(this);
  lib2_->setObjectName(QStringLiteral("Lib2"));
  QPushButton* browse1 = Button("&Browse..", "Browse1", this);
  QPushButton* browse2 = Button("&Browse..", "Browse2", this);
  browse1->setAccessibleDescription(QStringLiteral("Choose the folder of the Fargo v1.x libraries"));
  browse2->setAccessibleDescription(QStringLiteral("Choose the folder of the Fargo v2.x libraries"));
  connect(browse1, &QPushButton::clicked, this, [this] { Browse(lib1_); });
  connect(browse2, &QPushButton::clicked, this, [this] { Browse(lib2_); });

  autocollect_ = new QCheckBox(QStringLiteral("Autocollect Fargo Libraries"), this);
  autocollect_->setObjectName(QStringLiteral("Autocollect"));
  autocollect_->setToolTip(QStringLiteral("Autmaticly copy Fargo libraries to correct folder"));
  store_folders_ = new QCheckBox(QStringLiteral("Store folders"), this);
  store_folders_->setObjectName(QStringLiteral("Storefolders"));
  store_folders_->setToolTip(QStringLiteral("Store folders in saved groupfiles"));

  QPushButton* ok = Button("OK", "OKBtn", this);
  ok->setDefault(true);
  QPushButton* cancel = Button("Cancel", "CancelBtn", this);
  connect(ok, &QPushButton::clicked, this, &TSettingsForm::OKBtnClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* cable_row = new QHBoxLayout;
  cable_row->addWidget(Label("Type of linkcable:", cable_, this));
  cable_row->addWidget(cable_);
  cable_row->addWidget(Label("on", port_, this));
  cable_row->addWidget(port_);
  cable_row->addStretch(1);
  auto* device_row = new QHBoxLayout;
  device_row->addWidget(Label("Serial device:", device_, this));
  device_row->addWidget(device_, 1);
  auto* usb_row = new QHBoxLayout;
  usb_row->addWidget(Label("USB cable:", usb_cable_, this));
  usb_row->addWidget(usb_cable_, 1);
  auto* model_row = new QHBoxLayout;
  model_row->addWidget(Label("&Model:", model_, this));
  model_row->addWidget(model_);
  model_row->addStretch(1);

  auto* folders = new QGridLayout;
  folders->addWidget(Label("Fargo v1.x libraries:", lib1_, this), 0, 0, 1, 2);
  folders->addWidget(lib1_, 1, 0);
  folders->addWidget(browse1, 1, 1);
  folders->addWidget(Label("Fargo v2.x libraries:", lib2_, this), 2, 0, 1, 2);
  folders->addWidget(lib2_, 3, 0);
  folders->addWidget(browse2, 3, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(first_start_note_);
  layout->addLayout(cable_row);
  layout->addLayout(device_row);
  layout->addLayout(usb_row);
  layout->addLayout(model_row);
  layout->addLayout(folders);
  layout->addWidget(autocollect_);
  layout->addWidget(store_folders_);
  layout->addLayout(buttons);
  // Ties the window to its size hint, so it grows when the first-start note is shown and shrinks
  // when the note is hidden.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TSettingsForm::Execute() {
  Load(FieldsFromSettings(settings_));
  first_start_note_->hide();
  return Run();
}

bool TSettingsForm::ExecuteFirstStart(const std::vector<UsbLinkFound>& found) {
  Load(FirstStartFields(settings_, found));
  first_start_note_->setText(MessageText(FirstStartNote(found)));
  first_start_note_->show();
  const bool accepted = Run();
  first_start_note_->hide();
  return accepted;
}

bool TSettingsForm::Run() {
  if (exec() != QDialog::Accepted) return false;
  ApplySettingsDialog(settings_, Fields());
  return true;
}

SettingsDialogFields TSettingsForm::Fields() const {
  SettingsDialogFields fields;
  // The list holds the cables in the stored setting's order.
  fields.Cable = CableFromSetting(cable_->currentIndex());
  fields.PortIndex = port_->currentIndex();
  fields.Lib1 = lib1_->text().toStdString();
  fields.Lib2 = lib2_->text().toStdString();
  fields.Autocollect = autocollect_->isChecked();
  fields.Storefolders = store_folders_->isChecked();
  // Blanks around the device and the USB cable are dropped, so " 1:5 " is read as "1:5"; the
  // folder fields are taken as they stand. Disabled fields are read too, so their values survive a
  // change of cable.
  fields.SerialDevice = device_->currentText().trimmed().toStdString();
  fields.UsbCable = usb_cable_->text().trimmed().toStdString();
  // The position in the list stands for the model, so ModelItems, ModelIndex and ModelSettingAt
  // must agree on the order.
  fields.Model = ModelSettingAt(model_->currentIndex());
  return fields;
}

void TSettingsForm::Load(const SettingsDialogFields& fields) {
  lib1_->setText(PathText(fields.Lib1));
  lib2_->setText(PathText(fields.Lib2));
  {
    // The port list is refilled below, with the settings' index.
    const QSignalBlocker quiet(cable_);
    cable_->setCurrentIndex(CableSetting(fields.Cable));
  }
  // Called directly and not left to the cable's signal: setting an index that is already current
  // emits nothing, yet the ports and the enabled fields still have to be brought in line.
  RefillPorts(fields.PortIndex);
  device_->clear();
  for (const std::string& device : ListSerialDevices(dev_folder_)) device_->addItem(PathText(device));
  // Set last, because the first item added to an empty box becomes current. An editable box takes
  // the text even when no listed device matches, so the path of an unplugged device is kept.
  device_->setCurrentText(PathText(fields.SerialDevice));
  usb_cable_->setText(QString::fromStdString(fields.UsbCable));
  model_->setCurrentIndex(ModelIndex(fields.Model));
  autocollect_->setChecked(fields.Autocollect);
  store_folders_->setChecked(fields.Storefolders);
}

void TSettingsForm::ComboBox1Change() { RefillPorts(port_->currentIndex()); }

// Hands the items now shown and the wanted index to PortListForCable and puts its answer back. At
// the first load the list is still empty; later it holds what the previous cable left.
void TSettingsForm::RefillPorts(int port_index) {
  PortList list;
  for (int i = 0; i < port_->count(); ++i) list.items.push_back(port_->itemText(i).toStdString());
  list.index = port_index;
  const CableType cable = CableFromSetting(cable_->currentIndex());
  const PortList refilled = PortListForCable(list, cable);
  // clear() and the first addItem move the selection to -1 and then to 0, so the index is set
  // after the rebuild; it is also set when the items stay the same.
  if (refilled.items != list.items) {
    port_->clear();
    for (const std::string& item : refilled.items) port_->addItem(QString::fromStdString(item));
  }
  port_->setCurrentIndex(refilled.index);
  // Serial and black cables use both device and port, USB uses only its own field, and any other
  // type just the port. Disabling a field leaves its text in place.
  device_->setEnabled(cable == CableType::Serial || cable == CableType::Black);
  port_->setEnabled(cable != CableType::Usb);
  usb_cable_->setEnabled(cable == CableType::Usb);
}

void TSettingsForm::ComboBox2Select(int index) {
  // Choosing a port chooses its device; another path can be typed afterwards.
  device_->setCurrentText(PathText(MappedSerialDevice(index)));
}

// A folder that BrowseFolderError objects to is reported and does not reach the chooser. Without a
// chooser, or when it returns nothing, the field stays as it was.
void TSettingsForm::Browse(QLineEdit* field) {
  const std::string folder = field->text().toStdString();
  const std::string error = BrowseFolderError(folder);
  if (!error.empty()) {
    host_.MessageBox(error, MsgIcon::Error, MsgButtons::Ok);
    return;
  }
  if (chooser_ == nullptr) return;
  if (const auto chosen = chooser_->ChooseFolder(folder)) field->setText(PathText(*chosen));
}

void TSettingsForm::OKBtnClick() {
  // Run reads the fields after accept() has ended exec(), so the finished folder texts must be in
  // the controls before that call.
  lib2_->setText(PathText(FinishFolderField(lib2_->text().toStdString(), default_library_folder_)));
  lib1_->setText(PathText(FinishFolderField(lib1_->text().toStdString(), default_library_folder_)));
  accept();
}

}  // namespace vantora
