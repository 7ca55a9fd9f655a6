// The main window's creation, first paint and ways out, with the virtual TI-92 on a pty.
#include "wizard/main_window_core.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "files/classify_fixtures.h"
#include "settings/ini_store.h"
#include "sim/pty_link.h"
#include "sim/virtual_ti92.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/recording_wizard_view.h"
#include "support/scripted_host.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

class MainWindowCoreTest : public ::testing::Test {
 protected:
  MainWindowCoreTest() {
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
    environment.associations = {fs::path(scratch.path()) / "data", fs::path(scratch.path()) / "config"};
    environment.program_path = "/opt/vantora/bin/vantora";
    environment.default_website = "file:///site";
    environment.serial_device_for_run = pty.SlavePath();
    environment.temporary_folders = {};  // the scratch folder lies under /tmp
    return environment;
  }

  // A store that does not ask about associations, for the tests about other things.
  void QuietStore() {
    IniStore store(settings_file);
    store.WriteBool("Settings", "Check Registry", false);
    store.Save();
  }

  fs::path ProgramFile(const std::string& name) {
    test::WriteBytes(files / name, test::Ti92File({{name.substr(0, name.find('.')), 0x12}}, {0, 2, 7, 7}));
    return files / name;
  }

  test::ScriptedHost host;
  test::RecordingWizardView view;
  test::ScratchDir scratch;
  fs::path own = fs::path(scratch.path()) / "own";
  fs::path files = fs::path(scratch.path()) / "files";
  fs::path settings_file = fs::path(scratch.path()) / "config" / "vantora" / "vantora.ini";
  sim::VirtualTi92 calculator;
  sim::PtyLink pty;
  sim::SimCalculator server{pty, calculator};
};

TEST_F(MainWindowCoreTest, PlainStartShowsTheMenuAndOpensThePort) {
  QuietStore();
  MainWindowCore core(host, view, Environment());
  EXPECT_EQ(core.TheWizard().VisiblePage(), WizardPage::Menu);
  EXPECT_EQ(core.Link().Cabletype, 2);
  EXPECT_EQ(core.Link().TimeOut, 2000);
  EXPECT_TRUE(core.SerialPort().IsOpen());
  EXPECT_TRUE(host.messages.empty());
  EXPECT_TRUE(core.Link().CheckReady()) << "the link reaches the calculator";
  core.FormPaint();
  EXPECT_EQ(view.layouts, 1);
  core.FormPaint();
  EXPECT_EQ(view.layouts, 1) << "the first paint's work runs once";
}

TEST_F(MainWindowCoreTest, TheBlackCableOpensTheModemLinesOfTheSerialDeviceAtStartUp) {
  IniStore store(settings_file);
  store.WriteBool("Settings", "Check Registry", false);
  store.WriteInteger("Settings", "Cabletype", 2);
  store.WriteString("Settings", "Serial device", pty.SlavePath());
  store.Save();
  StartupEnvironment environment = Environment();
  environment.serial_device_for_run.reset();
  MainWindowCore core(host, view, environment);
  EXPECT_EQ(core.Link().Cabletype, kCableBlack);
  // A pseudo-terminal has no modem lines: said at start-up, with what to do.
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text.rfind("An error occured while opening the comport!\r" + pty.SlavePath() +
                                            "\rThis device has no modem control lines",
                                        0),
            0u)
      << host.messages[0].text;
  EXPECT_FALSE(core.Link().CableOpen());
}

TEST_F(MainWindowCoreTest, MissingFileOnTheCommandLineIsReported) {
  QuietStore();
  MainWindowCore core(host, view, Environment({(files / "foo").string()}));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "No valid file entered as parameter!");
  EXPECT_FALSE(core.TheWizard().CommandLineMode());
}

TEST_F(MainWindowCoreTest, CommandLineSendWithExitSendsAndEnds) {
  QuietStore();
  const fs::path file = ProgramFile("game.92p");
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
  MainWindowCore core(host, view, Environment({file.string()}));
  core.FormPaint();
  EXPECT_TRUE(calculator.WaitForVariable("main", "tool", test::kHangGuard));
  EXPECT_EQ(core.TheWizard().VisiblePage(), WizardPage::Finished);
  EXPECT_EQ(view.end_requests, 0);
}

TEST_F(MainWindowCoreTest, CommandLineConvertAsksForTheTarget) {
  QuietStore();
  std::ofstream(files / "notes.txt") << "one\ntwo\n";
  view.save_answers.push_back(files / "notes.92t");
  view.comment_answers.push_back("c");
  MainWindowCore core(host, view, Environment({"CONVERT", (files / "notes.txt").string()}));
  core.FormPaint();
  EXPECT_EQ(view.save_setups.size(), 1u);
  EXPECT_TRUE(fs::exists(files / "notes.92t"));
  EXPECT_EQ(core.TheWizard().VisiblePage(), WizardPage::Finished);
}

TEST_F(MainWindowCoreTest, AssociationQuestionUntilAnsweredYes) {
  {
    MainWindowCore core(host, view, Environment());
    host.answers = {MsgAnswer::No};
    core.FormPaint();
  }
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "Vantora is not associated with correct file-types!\rDo you want to correct this?");
  EXPECT_EQ(host.messages[0].icon, MsgIcon::Question);
  {
    MainWindowCore core(host, view, Environment());
    host.answers = {MsgAnswer::Yes};
    core.FormPaint();
  }
  EXPECT_EQ(host.messages.size(), 2u) << "asked again after No";
  {
    MainWindowCore core(host, view, Environment());
    core.FormPaint();
  }
  EXPECT_EQ(host.messages.size(), 2u) << "in place after Yes";
}

TEST_F(MainWindowCoreTest, ClosingDeletesTheTemporaryFilesAndSaves) {
  QuietStore();
  MainWindowCore core(host, view, Environment());
  std::ofstream(own / "~data.~92") << "x";
  std::ofstream(own / "~indx.~92") << "x";
  core.TheWizard().SetAutoNext(true);
  core.collect_window_settings = [](WindowSettings& window) { window.MainForm.Width = 700; };
  core.FormCloseQuery();
  EXPECT_FALSE(fs::exists(own / "~data.~92"));
  EXPECT_FALSE(fs::exists(own / "~indx.~92"));
  EXPECT_FALSE(core.SerialPort().IsOpen());
  const IniStore store(settings_file);
  EXPECT_TRUE(store.ReadBool("Settings", "Autoclick Next", false));
  EXPECT_EQ(store.ReadInteger("Last", "MainForm Width", 0), 700);
  EXPECT_TRUE(store.ValueExists("Last", "Last directory history item #5"));
  EXPECT_FALSE(store.ValueExists("Settings", "Serial device")) << "the demo's device is not stored";
}

TEST_F(MainWindowCoreTest, KestrelStartsOnAVirtualCalculatorInADemoRunOnly) {
  QuietStore();
  {
    MainWindowCore demo(host, view, Environment());
    EXPECT_EQ(demo.KestrelArguments(), std::vector<std::string>{"--demo"});
  }
  StartupEnvironment environment = Environment();
  environment.serial_device_for_run.reset();
  MainWindowCore plain(host, view, environment);
  EXPECT_TRUE(plain.KestrelArguments().empty());
}

TEST_F(MainWindowCoreTest, DialogSettingsReachTheWizardWhileTheLinkStaysAsStarted) {
  // The store's own serial device, not the demo's override: the link is set up from the store.
  {
    IniStore store(settings_file);
    store.WriteBool("Settings", "Check Registry", false);
    store.WriteString("Settings", "Serial device", pty.SlavePath());
    store.Save();
  }
  StartupEnvironment environment = Environment();
  environment.serial_device_for_run.reset();
  MainWindowCore core(host, view, environment);
  ASSERT_TRUE(core.SerialPort().IsOpen());

  // What the settings dialog leaves in the record on OK: another cable, port and device.
  SettingsRecord& record = core.Settings();
  record.CableIndex = 0;
  record.PortIndex = 2;
  record.SerialDevice = "/dev/ttyUSB7";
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
  // The cable settings count from the next start; this run keeps its port open and working.
  EXPECT_EQ(core.Link().Cabletype, 2);
  EXPECT_EQ(core.Link().PortAdress, 0x378);
  EXPECT_EQ(core.SerialPort().CommPort(), TCommPort::cpCOM1);
  EXPECT_EQ(core.SerialPort().Device(), pty.SlavePath());
  EXPECT_TRUE(core.SerialPort().IsOpen());
  EXPECT_TRUE(core.Link().CheckReady());

  core.FormCloseQuery();
  EXPECT_FALSE(core.SerialPort().IsOpen()) << "the serial port opened at start is closed at the end";
  const IniStore store(settings_file);
  EXPECT_EQ(store.ReadInteger("Settings", "Cabletype", -1), 0);
  EXPECT_EQ(store.ReadInteger("Settings", "Port", -1), 2);
  EXPECT_EQ(store.ReadString("Settings", "Serial device", ""), "/dev/ttyUSB7");
  EXPECT_EQ(store.ReadString("Settings", "Fargo2 Librarydir", ""), "/libs/two/");
}

TEST_F(MainWindowCoreTest, ExitButtonSavesAndKeepsTheTemporaryFiles) {
  QuietStore();
  MainWindowCore core(host, view, Environment());
  std::ofstream(own / "~data.~92") << "x";
  core.TheWizard().CancelBtnClick();
  EXPECT_EQ(view.end_requests, 1);
  EXPECT_TRUE(fs::exists(own / "~data.~92"));
  EXPECT_FALSE(core.SerialPort().IsOpen());
  EXPECT_TRUE(IniStore(settings_file).ValueExists("Last", "MainForm Height"));
}

}  // namespace
}  // namespace vantora
