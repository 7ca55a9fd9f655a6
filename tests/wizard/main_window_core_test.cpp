// The main window's creation, first paint and ways out, with the virtual TI-92 on a pty.
#include "wizard/main_window_core.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "files/classify_fixtures.h"
#include "link/exceptions.h"
#include "link/link_messages.h"
#include "link/port_io.h"
#include "settings/ini_store.h"
#include "sim/pty_link.h"
#include "sim/virtual_ti92.h"
#include "support/child_process.h"
#include "support/env_override.h"
#include "support/eventually.h"
#include "support/recording_wizard_view.h"
#include "support/scripted_host.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// How many of this process's descriptors are open on `path`.
int OpenCount(const std::string& path) {
  int count = 0;
  // If the folder cannot be opened, the error code keeps the iterator from throwing, the loop does
  // not run and the count is 0.
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd", error)) {
    std::error_code gone;  // the iterator's own descriptor is closed by the time it is read
    // Each entry is a link to what the descriptor has open. A link that cannot be read gives an
    // empty path, which matches no device. A device opened twice counts as two.
    if (fs::read_symlink(entry.path(), gone) == path) ++count;
  }
  return count;
}

// The printer port's registers, recorded.
class LineRecorder : public PortIO {
 public:
  // Keeps the writes in order, so the last element shows what was put on the lines last.
  void PortOut(std::uint16_t address, std::uint8_t value) override { writes.emplace_back(address, value); }
  std::uint8_t PortIn(std::uint16_t) override { return 0xFF; }
  std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
};

// Puts a scripted host, a recording view and a virtual calculator on a pseudo-terminal around the
// core. Each test builds the core itself, because the constructor already reads the stored
// settings and opens the cable, so the store has to be written before it.
class MainWindowCoreTest : public ::testing::Test {
 protected:
  MainWindowCoreTest() {
    // The host does not really sleep, so the program's own waits cost the tests no time.
    host.real_sleep = false;
    host.tick_step = 5;
    calculator.SetPacketTimeout(milliseconds(400));
    fs::create_directories(own);
    fs::create_directories(files);
  }

  StartupEnvironment Environment(std::vector<std::string> arguments = {}) {
    StartupEnvironment environment;
    environment.arguments = std::move(arguments);
    environment.settings_file = settings_file;
    environment.own_folder = own.string() + "/";
    // Both association folders lie in the scratch folder, so answering Yes writes nothing into the
    // real account.
    environment.associations = {fs::path(scratch.path()) / "data", fs::path(scratch.path()) / "config"};
    environment.program_path = "/opt/vantora/bin/vantora";
    environment.default_website = "file:///site";
    // This override is what makes a run a demo: it uses this device whatever is stored, does not
    // ask about associations and saves nothing. Tests about stored settings reset it.
    environment.serial_device_for_run = pty.SlavePath();
    environment.temporary_folders = {};  // the scratch folder lies under /tmp
    return environment;
  }

  // A run that is no demo: the calculator's device stored as the person's serial device.
  StartupEnvironment PlainEnvironment() {
    // The device goes into the store, and resetting the override below makes the core take it from
    // there. The file is saved before the function returns and so before the core is built from
    // the result.
    IniStore store(settings_file);
    store.WriteString("Settings", "Serial device", pty.SlavePath());
    store.Save();
    StartupEnvironment environment = Environment();
    environment.serial_device_for_run.reset();
    return environment;
  }

  // A store that does not ask about associations, for the tests about other things.
  void QuietStore() {
    IniStore store(settings_file);
    store.WriteBool("Settings", "Check Registry", false);
    store.Save();
  }

  fs::path ProgramFile(const std::string& name) {
    // The variable is named after the file up to the first dot, so game.92p arrives on the
    // calculator as game, the name the tests wait for.
    test::WriteBytes(files / name, test::Ti92File({{name.substr(0, name.find('.')), 0x12}}, {0, 2, 7, 7}));
    return files / name;
  }

  test::ScriptedHost host;
  test::RecordingWizardView view;
  test::ScratchDir scratch;
  fs::path own = fs::path(scratch.path()) / "own";
  fs::path files = fs::path(scratch.path()) / "files";
  // The constructor does not create this file's folder, which lets TheDemoWritesNothing check that
  // a demo leaves it absent.
  fs::path settings_file = fs::path(scratch.path()) / "config" / "vantora" / "vantora.ini";
  sim::VirtualTi92 calculator;
  sim::PtyLink pty;
  // Built from the pty and the calculator, so it stays below them: it is then made after them and
  // destroyed before them.
  sim::SimCalculator server{pty, calculator};
};

TEST_F(MainWindowCoreTest, PlainStartShowsTheMenuAndOpensThePort) {
  QuietStore();
  MainWindowCore core(host, view, Environment());
  EXPECT_EQ(core.TheWizard().VisiblePage(), WizardPage::Menu);
  EXPECT_EQ(core.Link().Cabletype, CableType::Serial);
  EXPECT_EQ(core.Link().TimeOut, 2000);
  EXPECT_TRUE(core.SerialPort().IsOpen());
  EXPECT_TRUE(host.messages.empty());
  EXPECT_TRUE(core.Link().CheckReady()) << "the link reaches the calculator";
  core.FormPaint();
  EXPECT_EQ(view.layouts, 1);
  // A window is painted many times, so the work meant for the first paint must not run again on
  // the next one.
  core.FormPaint();
  EXPECT_EQ(view.layouts, 1) << "the first paint's work runs once";
}

TEST_F(MainWindowCoreTest, TheBlackCableOpensTheModemLinesOfTheSerialDeviceAtStartUp) {
  IniStore store(settings_file);
  store.WriteBool("Settings", "Check Registry", false);
  // The cable is stored as a number: 2 gives the black cable here, and other tests find 1 for
  // serial and 0 for parallel.
  store.WriteInteger("Settings", "Cabletype", 2);
  store.WriteString("Settings", "Serial device", pty.SlavePath());
  store.Save();
  StartupEnvironment environment = Environment();
  // With the override the run would use the serial cable on the demo's device instead of the
  // stored black one.
  environment.serial_device_for_run.reset();
  MainWindowCore core(host, view, environment);
  EXPECT_EQ(core.Link().Cabletype, CableType::Black);
  // A pseudo-terminal has no modem lines: said at start-up, with what to do.
  ASSERT_EQ(host.messages.size(), 1u);
  // Searching backwards from position 0 can only match at the start, so this checks the beginning
  // of the text and leaves the rest open.
  EXPECT_EQ(host.messages[0].text.rfind("An error occured while opening the comport!\r" + pty.SlavePath() +
                                            "\rThis device has no modem control lines",
                                        0),
            0u)
      << host.messages[0].text;
  EXPECT_FALSE(core.Link().CableOpen());
}

TEST_F(MainWindowCoreTest, UnusableStoredValuesAreNamedInTheStatusLine) {
  IniStore store(settings_file);
  store.WriteBool("Settings", "Check Registry", false);
  // The number is out of range and the word below is not a number. Each falls back to 0, and the
  // start goes on.
  store.WriteString("Settings", "Port", "99999");
  store.WriteString("Settings", "Autoclick Next", "on");
  store.Save();
  MainWindowCore core(host, view, Environment());
  EXPECT_EQ(core.Settings().PortIndex, 0);
  ASSERT_FALSE(view.statuses.empty());
  // Both complaints share one status text, separated by a space, each naming the key, the file,
  // the value found and the value used instead.
  EXPECT_EQ(view.statuses.back(), "\"Port\" in " + settings_file.string() +
                                      " is \"99999\"; using 0 (the first port). \"Autoclick Next\" in " +
                                      settings_file.string() + " is \"on\"; using 0.");
  EXPECT_TRUE(host.messages.empty()) << "no box to click away";
}

TEST_F(MainWindowCoreTest, MissingFileOnTheCommandLineIsReported) {
  QuietStore();
  // The file is not created. The message is there as soon as the core has been built, before any
  // paint, and the window then goes on as in an ordinary start.
  MainWindowCore core(host, view, Environment({(files / "foo").string()}));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "No valid file entered as parameter!");
  EXPECT_FALSE(core.TheWizard().CommandLineMode());
}

TEST_F(MainWindowCoreTest, CommandLineSendWithExitSendsAndEnds) {
  QuietStore();
  const fs::path file = ProgramFile("game.92p");
  // The words are verb, file and EXIT. With EXIT the program asks for its own end once the send is
  // done.
  MainWindowCore core(host, view, Environment({"SEND", file.string(), "EXIT"}));
  core.FormPaint();
  EXPECT_TRUE(calculator.WaitForVariable("main", "game", test::kHangGuard));
  EXPECT_EQ(view.end_requests, 1) << "EXIT ends the program after the send";
  // The shortened sequence has no finish page: the task ended on the menu.
  EXPECT_EQ(core.TheWizard().VisiblePage(), WizardPage::Menu);
  EXPECT_EQ(view.task_button, std::nullopt);
}

TEST_F(MainWindowCoreTest, CommandLineSendShowsTheFinishPage) {
  QuietStore();
  const fs::path file = ProgramFile("tool.92p");
  // A file alone, without a verb, is sent as well. Without EXIT the window stays open on the
  // finish page.
  MainWindowCore core(host, view, Environment({file.string()}));
  core.FormPaint();
  EXPECT_TRUE(calculator.WaitForVariable("main", "tool", test::kHangGuard));
  EXPECT_EQ(core.TheWizard().VisiblePage(), WizardPage::Finished);
  EXPECT_EQ(view.end_requests, 0);
}

TEST_F(MainWindowCoreTest, CommandLineConvertAsksForTheTarget) {
  QuietStore();
  std::ofstream(files / "notes.txt") << "one\ntwo\n";
  // With no target on the command line the save dialog is asked once. Both answers have to be
  // queued before the paint that runs the task.
  view.save_answers.push_back(files / "notes.92t");
  view.comment_answers.push_back("c");
  MainWindowCore core(host, view, Environment({"CONVERT", (files / "notes.txt").string()}));
  core.FormPaint();
  EXPECT_EQ(view.save_setups.size(), 1u);
  EXPECT_TRUE(fs::exists(files / "notes.92t"));
  EXPECT_EQ(core.TheWizard().VisiblePage(), WizardPage::Finished);
}

TEST_F(MainWindowCoreTest, CommandLineConvertWritesATargetThatDoesNotExistYet) {
  QuietStore();
  std::ofstream(files / "notes.txt") << "one\ntwo\n";
  view.comment_answers.push_back("c");
  // The third word is the target, which takes the place of the save dialog. It does not exist yet,
  // and that must not make the command line invalid.
  MainWindowCore core(host, view, Environment({"CONVERT", (files / "notes.txt").string(), (files / "new.92t").string()}));
  core.FormPaint();
  EXPECT_TRUE(view.save_setups.empty()) << "no save dialog";
  EXPECT_GT(fs::file_size(files / "new.92t"), 0u);
  EXPECT_EQ(core.TheWizard().VisiblePage(), WizardPage::Finished);
}

TEST_F(MainWindowCoreTest, AssociationQuestionUntilAnsweredYes) {
  IniStore store(settings_file);
  store.WriteString("Settings", "Serial device", pty.SlavePath());
  store.Save();
  StartupEnvironment plain = Environment();
  // A demo run would not ask at all, so the device comes from the store instead.
  plain.serial_device_for_run.reset();
  {
    // Each block stands for one start of the program. The core is destroyed at its end, before the
    // next one opens the same device.
    MainWindowCore core(host, view, plain);
    // The answer is set after the core is built and still counts, because the question comes with
    // the first paint.
    host.answers = {MsgAnswer::No};
    core.FormPaint();
  }
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "Vantora is not associated with correct file-types!\rDo you want to correct this?");
  EXPECT_EQ(host.messages[0].icon, MsgIcon::Question);
  {
    MainWindowCore core(host, view, plain);
    host.answers = {MsgAnswer::Yes};
    core.FormPaint();
  }
  // The host is shared by all three starts, so its messages add up: one after No, two after Yes,
  // and still two after the third start.
  EXPECT_EQ(host.messages.size(), 2u) << "asked again after No";
  {
    MainWindowCore core(host, view, plain);
    core.FormPaint();
  }
  EXPECT_EQ(host.messages.size(), 2u) << "in place after Yes";
}

TEST_F(MainWindowCoreTest, TheDemoStartsOnTheMenuWithoutTheAssociationQuestion) {
  // Nothing associated and nothing answered: a plain start would ask.
  MainWindowCore core(host, view, Environment());
  core.FormPaint();
  // The text after the check is evaluated only when the check fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(host.messages.empty()) << host.messages.front().text;
  EXPECT_EQ(core.TheWizard().VisiblePage(), WizardPage::Menu);
  EXPECT_FALSE(fs::exists(fs::path(scratch.path()) / "config" / "mimeapps.list"));
  EXPECT_FALSE(fs::exists(fs::path(scratch.path()) / "data" / "applications" / "vantora.desktop"));
}

TEST_F(MainWindowCoreTest, ClosingDeletesTheTemporaryFilesAndSaves) {
  QuietStore();
  // A demo would save nothing at exit, so the settings read back below need a run with a stored
  // device.
  MainWindowCore core(host, view, PlainEnvironment());
  ASSERT_TRUE(core.SerialPort().IsOpen());
  std::ofstream(own / "~data.~92") << "x";
  std::ofstream(own / "~indx.~92") << "x";
  core.TheWizard().SetAutoNext(true);
  // At closing the core hands out this record to be filled with the window's measures, and the
  // width of 700 set here is found again in the store.
  core.collect_window_settings = [](WindowSettings& window) { window.MainForm.Width = 700; };
  // One call does the whole ending: it deletes both temporary files, closes the port and saves the
  // settings.
  core.FormCloseQuery();
  EXPECT_FALSE(fs::exists(own / "~data.~92"));
  EXPECT_FALSE(fs::exists(own / "~indx.~92"));
  EXPECT_FALSE(core.SerialPort().IsOpen());
  const IniStore store(settings_file);
  EXPECT_TRUE(store.ReadBool("Settings", "Autoclick Next", false));
  EXPECT_EQ(store.ReadInteger("Last", "MainForm Width", 0), 700);
  EXPECT_TRUE(store.ValueExists("Last", "Last directory history item #5"));
  EXPECT_EQ(store.ReadString("Settings", "Serial device", ""), pty.SlavePath());
}

// Reads the bytes unchanged, for an exact comparison. A file that cannot be opened gives the same
// empty text as an empty one.
std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A demo run changes nothing stored, whatever its settings dialog and its exit do: neither on a
// fresh account nor over settings of the person's own.
TEST_F(MainWindowCoreTest, TheDemoWritesNothing) {
  // The model last found is kept beside the settings file of the user's folders.
  const test::EnvOverride config_home("XDG_CONFIG_HOME", (fs::path(scratch.path()) / "config").string());
  // Goes through the places where an ordinary run would save: the OK of the settings dialog, the
  // exit button and the closing of the window. Changes made in the dialog still hold for the run
  // itself.
  const auto run_demo = [this] {
    MainWindowCore core(host, view, Environment());
    core.FormPaint();
    core.Settings().PortIndex = 3;
    core.Settings().Fargo2LibraryDir = "/elsewhere/";
    core.ApplyDialogSettings();
    EXPECT_EQ(core.TheWizard().Options().fargo2_library_dir, "/elsewhere/") << "the run takes the change";
    // The port index was changed above, but the link still reaches the calculator on the
    // override's device.
    EXPECT_TRUE(core.Link().CheckReady()) << "the demo's calculator stays on its device";
    core.TheWizard().CancelBtnClick();  // Exit!
    core.FormCloseQuery();
  };
  run_demo();
  EXPECT_FALSE(fs::exists(settings_file));
  EXPECT_FALSE(fs::exists(settings_file.parent_path())) << "nothing beside it either (the last model found)";

  QuietStore();
  // Taken before the second run and compared as a whole afterwards, so even a rewrite with the
  // same values in another order would show.
  const std::string before = FileText(settings_file);
  run_demo();
  EXPECT_EQ(FileText(settings_file), before);
  EXPECT_TRUE(host.messages.empty());
}

// No cable in the settings (a first start): nothing is opened, and a save keeps it unchosen,
// so that the next start does not open a default port either. The first OK of the settings
// dialog opens the cable it shows and writes it at once.
TEST_F(MainWindowCoreTest, WithoutAChosenCableNothingIsOpenedUntilTheDialogChoosesOne) {
  // Only the association check is stored, so the file exists but names no cable.
  QuietStore();
  StartupEnvironment environment = Environment();
  environment.serial_device_for_run.reset();
  // Stands in for the printer port, so that writes to its registers end up in a list and not on
  // the machine's hardware.
  auto printer_port = std::make_shared<LineRecorder>();
  environment.port_io = printer_port;
  std::vector<UsbLinkFound> plugged_in{{UsbLinkFound::Kind::Cable, "TI-GRAPH LINK USB cable", 1, 5}};
  // The list is captured by reference, so it has to live as long as the core may call this.
  environment.find_usb_links = [&] { return plugged_in; };
  MainWindowCore core(host, view, environment);
  EXPECT_FALSE(core.CableChosen());
  EXPECT_EQ(core.Link().Cabletype, CableType::None);
  EXPECT_FALSE(core.SerialPort().IsOpen());
  EXPECT_EQ(OpenCount("/dev/ttyS0"), 0);
  EXPECT_TRUE(host.messages.empty());
  // A USB cable that is plugged in is reported but not taken up on its own; the link stays without
  // a cable.
  EXPECT_EQ(core.FindUsbLinks(), plugged_in);
  EXPECT_THROW(core.Link().CheckReady(), ELinkError) << "a task finds no cable rather than a default one";

  core.FormCloseQuery();
  {
    const IniStore store(settings_file);
    EXPECT_TRUE(store.ValueExists("Last", "MainForm Width")) << "the rest is saved";
    // These four keys together describe the cable. If a default were written for one of them, the
    // next start would take it for a choice.
    for (const char* name : {"Cabletype", "Port", "Serial device", "USB cable"}) {
      EXPECT_FALSE(store.ValueExists("Settings", name)) << name;
    }
  }

  // The dialog's OK with the device the calculator is on.
  core.Settings().Cable = CableType::Serial;
  core.Settings().SerialDevice = pty.SlavePath();
  // The same core is used on after the closing query, which shows that a cable can still be chosen
  // and opened then.
  core.ApplyDialogSettings();
  EXPECT_TRUE(core.CableChosen());
  EXPECT_TRUE(core.SerialPort().IsOpen());
  EXPECT_TRUE(core.Link().CheckReady());
  const IniStore store(settings_file);
  // The default of -1 tells a missing key from a stored 0, which would mean the parallel cable. A
  // new store object is made here to see what was written since the last one was read.
  EXPECT_EQ(store.ReadInteger("Settings", "Cabletype", -1), 1);
  EXPECT_EQ(store.ReadString("Settings", "Serial device", ""), pty.SlavePath());
}

TEST_F(MainWindowCoreTest, KestrelStartsOnAVirtualCalculatorInADemoRunOnly) {
  QuietStore();
  {
    MainWindowCore demo(host, view, Environment());
    // The demo passes its state on through the arguments, while a run on the stored settings
    // passes none.
    EXPECT_EQ(demo.KestrelArguments(), std::vector<std::string>{"--demo"});
  }
  StartupEnvironment environment = Environment();
  environment.serial_device_for_run.reset();
  MainWindowCore plain(host, view, environment);
  EXPECT_TRUE(plain.KestrelArguments().empty());
}

TEST_F(MainWindowCoreTest, DialogSettingsReachTheWizardAndAnotherDeviceIsOpenedAtOnce) {
  // The store's own serial device, not the demo's override: the link is set up from the store.
  {
    IniStore store(settings_file);
    store.WriteBool("Settings", "Check Registry", false);
    store.WriteString("Settings", "Serial device", pty.SlavePath());
    store.Save();
  }
  StartupEnvironment environment = Environment();
  environment.serial_device_for_run.reset();
  auto printer_port = std::make_shared<LineRecorder>();
  environment.port_io = printer_port;
  MainWindowCore core(host, view, environment);
  ASSERT_TRUE(core.SerialPort().IsOpen());
  sim::VirtualTi92 second_calculator;
  sim::PtyLink second_pty;
  sim::SimCalculator second_server{second_pty, second_calculator};
  // Counts are taken beforehand and only differences checked, since the simulated side may hold
  // the same path open itself.
  const int first_before = OpenCount(pty.SlavePath());
  const int second_before = OpenCount(second_pty.SlavePath());

  // What the settings dialog leaves in the record on OK: another port and device.
  SettingsRecord& record = core.Settings();
  record.PortIndex = 2;
  record.SerialDevice = second_pty.SlavePath();
  record.Fargo1LibraryDir = "/libs/one/";
  record.Fargo2LibraryDir = "/libs/two/";
  record.AutocollectLibraries = false;
  record.StoreFolders = false;
  core.ApplyDialogSettings();

  const WizardOptions& options = core.TheWizard().Options();
  EXPECT_EQ(options.fargo1_library_dir, "/libs/one/");
  EXPECT_EQ(options.fargo2_library_dir, "/libs/two/");
  EXPECT_FALSE(options.autocollect_libraries);
  EXPECT_FALSE(options.store_folders);
  // The old device is let go and the new one opened, without a restart message.
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(core.Link().Cabletype, CableType::Serial);
  // The index counts from 0, so 2 means the third port, COM3. The device path is a separate
  // setting and decides what is opened.
  EXPECT_EQ(core.SerialPort().CommPort(), TCommPort::cpCOM3);
  EXPECT_EQ(core.SerialPort().Device(), second_pty.SlavePath());
  EXPECT_TRUE(core.SerialPort().IsOpen());
  EXPECT_EQ(OpenCount(pty.SlavePath()), first_before - 1) << "the old device is closed";
  EXPECT_EQ(OpenCount(second_pty.SlavePath()), second_before + 1);
  EXPECT_TRUE(core.Link().CheckReady()) << "the link reaches the calculator on the new device";

  {
    // Written on OK, not only at exit.
    const IniStore store(settings_file);
    EXPECT_EQ(store.ReadInteger("Settings", "Port", -1), 2);
    EXPECT_EQ(store.ReadString("Settings", "Serial device", ""), second_pty.SlavePath());
    EXPECT_EQ(store.ReadString("Settings", "Fargo1 Librarydir", ""), "/libs/one/");
  }

  // Options alone leave the open cable as it is.
  record.AutocollectLibraries = true;
  // Only an option has changed, so the number of open descriptors must neither fall nor grow.
  core.ApplyDialogSettings();
  EXPECT_EQ(OpenCount(second_pty.SlavePath()), second_before + 1);

  // The parallel cable: the serial device closed, the printer port's lines released.
  const std::size_t writes_before = printer_port->writes.size();
  record.Cable = CableType::Parallel;
  core.ApplyDialogSettings();
  EXPECT_EQ(core.Link().Cabletype, CableType::Parallel);
  // The port index is still 2 from above; for the parallel cable the same index selects this
  // address.
  EXPECT_EQ(core.Link().PortAdress, 0x3BC);
  EXPECT_FALSE(core.SerialPort().IsOpen());
  EXPECT_EQ(OpenCount(second_pty.SlavePath()), second_before);
  ASSERT_GT(printer_port->writes.size(), writes_before);
  EXPECT_EQ(printer_port->writes.back().second, 255);
  EXPECT_TRUE(host.messages.empty());

  core.FormCloseQuery();
  const IniStore store(settings_file);
  EXPECT_EQ(store.ReadInteger("Settings", "Cabletype", -1), 0);
  EXPECT_EQ(store.ReadInteger("Settings", "Port", -1), 2);
  // The serial device stays stored although the parallel cable is in use, so going back to serial
  // finds it again.
  EXPECT_EQ(store.ReadString("Settings", "Serial device", ""), second_pty.SlavePath());
  EXPECT_EQ(store.ReadString("Settings", "Fargo2 Librarydir", ""), "/libs/two/");
}

TEST_F(MainWindowCoreTest, TheDemoKeepsItsCalculatorUntilAnotherCableIsChosen) {
  QuietStore();
  MainWindowCore core(host, view, Environment());
  ASSERT_TRUE(core.SerialPort().IsOpen());
  const int demo_before = OpenCount(pty.SlavePath());

  // Another port or device for the serial cable is stored; the demo's calculator stays.
  SettingsRecord& record = core.Settings();
  const fs::path missing = fs::path(scratch.path()) / "no-such-tty";
  record.PortIndex = 3;
  // The path does not exist. If the demo tried to open it, an error message would appear, and the
  // checks below find none.
  record.SerialDevice = missing.string();
  core.ApplyDialogSettings();
  EXPECT_EQ(core.SerialPort().Device(), pty.SlavePath());
  EXPECT_EQ(OpenCount(pty.SlavePath()), demo_before);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_TRUE(core.Link().CheckReady());

  // Another cable leaves the demo for the settings; its failure to open is shown as at start-up.
  record.Cable = CableType::Black;
  // Leaving the serial cable ends the hold of the override, so the device stored above is now
  // opened. As it does not exist, the message names it.
  core.ApplyDialogSettings();
  EXPECT_EQ(core.Link().Cabletype, CableType::Black);
  EXPECT_EQ(OpenCount(pty.SlavePath()), demo_before - 1) << "the demo's device is closed";
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text.rfind(std::string(kComportErrorMessage) + "\r" + missing.string(), 0), 0u)
      << host.messages[0].text;
  EXPECT_EQ(host.messages[0].icon, MsgIcon::Error);
  // After the failed attempt neither the demo's device nor the new cable is open.
  EXPECT_FALSE(core.Link().CableOpen());
  // The run's Kestrel stays a demo one: the stored cable is this window's now.
  EXPECT_EQ(core.KestrelArguments(), std::vector<std::string>{"--demo"});
}

TEST_F(MainWindowCoreTest, ExitButtonSavesAndKeepsTheTemporaryFiles) {
  QuietStore();
  MainWindowCore core(host, view, PlainEnvironment());
  std::ofstream(own / "~data.~92") << "x";
  // Only the exit button is used, without the closing query. It saves, closes the port and asks
  // for the end, but leaves the temporary file, which FormCloseQuery would delete.
  core.TheWizard().CancelBtnClick();
  EXPECT_EQ(view.end_requests, 1);
  EXPECT_TRUE(fs::exists(own / "~data.~92"));
  EXPECT_FALSE(core.SerialPort().IsOpen());
  // Read from a new store object, so the value comes from the file and not from the core's memory.
  EXPECT_TRUE(IniStore(settings_file).ValueExists("Last", "MainForm Height"));
}

}  // namespace
}  // namespace vantora
