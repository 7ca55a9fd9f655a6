// vantora-cli: its options, its cable choice, and the ready check end to end
// against vti92 on a pseudo-terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "cli/cli_app.h"
#include "cli/cli_options.h"
#include "cli/link_setup.h"
#include "settings/ini_store.h"
#include "sim/virtual_ti92.h"
#include "support/sim_silverlink.h"
#include "support/child_process.h"
#include "cli/cli_against_vti92.h"

namespace vantora {
namespace {

// What a run of the command line leaves behind. The fields carry the same names as the result of
// test::RunProgram, so checks read alike whether the code ran inside the test or as a separate
// program.
struct CliRun {
  int status;
  std::string out;
  std::string err;
};

// Calls RunCli directly with string streams in place of the standard ones, so no child process is
// needed. The arguments leave out the program's name: an empty list stands for the bare command.
CliRun RunInProcess(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunCli(args, out, err);
  return {status, out.str(), err.str()};
}

// Each row pairs a faulty command line with a piece of the message it must produce. All rows share
// the rest: status 2, nothing on standard output, and the two-line form.
TEST(CliOptions, AUsageErrorIsOneLineNamingTheWordThenTheWayToTheHelp) {
  // The texts are searched for as fragments, so a row may hold just part of a message: "12x" is
  // checked against the start of the sentence that "0" gets in full. Where a word stands matters
  // too: a strange option before the command is an "unknown option", while "--wide" after dir is
  // an "Unexpected argument".
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{}, "No command given."},
      {{"--port"}, "--port needs a value."},
      {{"--port", "4", "ready"}, "--port wants a whole number from 0 to 3"},
      {{"--timeout", "0", "ready"}, "--timeout wants a whole number from 1 to 65535"},
      {{"--timeout", "12x", "ready"}, "--timeout wants a whole number"},
      {{"--cable", "bluetooth", "ready"}, "--cable is usb, serial, black or parallel, not \"bluetooth\""},
      {{"--cable", "usb", "--device", "/dev/x", "ready"}, "the USB cable has neither (use --usb-cable)"},
      {{"--cable", "usb", "--port", "1", "ready"}, "the USB cable has neither (use --usb-cable)"},
      {{"--usb-cable", "1:5", "--cable", "black", "ready"}, "cannot be used with another --cable"},
      {{"--usb-cable", "", "ready"}, "--usb-cable needs bus:device or a serial number."},
      {{"--device", "/dev/x", "--cable", "parallel", "ready"}, "cannot be used with --cable parallel"},
      {{"--frobnicate", "ready"}, "unknown option \"--frobnicate\""},
      {{"-x", "ready"}, "unknown option \"-x\""},
      {{"launch"}, "unknown command \"launch\""},
      {{"ready", "now"}, "ready takes no arguments."},
      {{"dir", "--wide"}, "Unexpected argument \"--wide\"."},
      {{"get", "main\\x"}, "Name the file to write with -o FILE."},
      {{"get", "-o", "x.92t"}, "Name the variables to get"},
      {{"get", "a", "-o", "x.92t", "--type", "blob"}, "--type takes a type name"},
      {{"backup"}, "Name the file to write with -o FILE."},
      {{"screenshot", "-o"}, "-o needs a value."},
      {{"keys"}, "Name the keys to send"},
      {{"keys", "nokey"}, "Cannot read the key \"nokey\""},
      {{"send"}, "Name the files to send."},
      {{"send", "a.92t", "--libs", "maybe"}, "--libs takes ask, yes or no, not \"maybe\"."},
      {{"ls", "a", "b"}, "ls takes at most one folder."},
      {{"info"}, "info needs at least one file."},
      {{"view"}, "Name the TI-92 file to view."},
      {{"view", "a.92t", "-o"}, "-o needs a value."},
  };
  // regex_match has to cover the whole of standard error, and [^\n]+ cannot cross a line end. A
  // message that wraps, or any extra output before or after the two lines, therefore fails.
  const std::regex one_line("vantora-cli: [^\n]+\nTry 'vantora-cli --help'\\.\n");
  for (const auto& [args, text] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const CliRun run = RunInProcess(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(std::regex_match(run.err, one_line)) << run.err;
    EXPECT_NE(run.err.find(text), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// The four programs spell a usage error alike: one line, then the way to the help.
TEST(CliOptions, EveryProgramSpellsAnUnknownOptionAlike) {
  for (const auto& [program, path] : std::vector<std::pair<std::string, std::string>>{
           {"vantora-cli", VANTORA_CLI_PATH}, {"vti92", VTI92_PATH}, {"vantora", VANTORA_PATH}, {"kestrel", KESTREL_PATH}}) {
    SCOPED_TRACE(program);
    const auto run = test::RunProgram(path, {"--bogus"});
    EXPECT_EQ(run.status, 2);
    // The whole text is compared, with the program's own name in both lines: kestrel must print
    // "kestrel: unknown option" and then "Try 'kestrel --help'.".
    EXPECT_EQ(run.err, program + ": unknown option \"--bogus\"\nTry '" + program + " --help'.\n");
    EXPECT_EQ(run.out, "");
    const auto help = test::RunProgram(path, {"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match nowhere but at the start, so this is a "starts with" test.
    // The space after the name matters: without it, "Usage: vantora-cli" would also pass for
    // vantora.
    EXPECT_EQ(help.out.rfind("Usage: " + program + " ", 0), 0u) << help.out;
  }
}

TEST(CliOptions, HelpPrintsUsageAndSucceeds) {
  const CliRun run = RunInProcess({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("Usage: vantora-cli", 0), 0u);
}

TEST(CliOptions, VersionPrintsNameAndVersionUnlessHelpOrAnErrorComesFirst) {
  const std::regex version_line("vantora-cli [0-9]+\\.[0-9]+\\.[0-9]+\n");
  // The last row shows that --version also wins over a command: ready is not carried out, and the
  // version line is all that is printed.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--version"}, {"--device", "/dev/null", "--version"}, {"--version", "ready"}}) {
    const auto run = test::RunProgram(VANTORA_CLI_PATH, args);
    EXPECT_EQ(run.status, 0) << testing::PrintToString(args);
    EXPECT_TRUE(std::regex_match(run.out, version_line)) << run.out;
    EXPECT_EQ(run.err, "");
  }

  // Help wins even when it comes after --version.
  const auto help = test::RunProgram(VANTORA_CLI_PATH, {"--version", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: vantora-cli", 0), 0u);
  EXPECT_NE(help.out.find("  --version "), std::string::npos);

  // An error later on the line still beats --version: port 9 lies outside 0 to 3, so the status is
  // 2 and no version reaches standard output.
  const auto bad = test::RunProgram(VANTORA_CLI_PATH, {"--version", "--port", "9"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find("--port wants a whole number from 0 to 3"), std::string::npos) << bad.err;
}

// Joins the two steps under test, parsing the options and choosing the cable, over a settings
// store in a scratch directory of its own. Tests put values into store_ first and then call
// Choose, which reads them.
class CableChoiceTest : public ::testing::Test {
 protected:
  // A line without a command is a usage error, so "ready" is added after the options. Nothing is
  // sent to a calculator here; the result is just the choice.
  CableChoice Choose(const std::vector<std::string>& args) {
    std::vector<std::string> with_command = args;
    with_command.push_back("ready");
    return ChooseCable(ParseCliOptions(with_command), store_);
  }
  // Must stay declared before store_, whose initializer uses its path; members are built in the
  // order of their declaration.
  test::ScratchDir dir_;
  IniStore store_{dir_.path() + "/vantora.ini"};
};

TEST_F(CableChoiceTest, EmptySettingsMeanSerialOnTheFirstPort) {
  const CableChoice choice = Choose({});
  EXPECT_EQ(choice.cable, CableType::Serial);
  EXPECT_EQ(choice.port, 0);
  EXPECT_EQ(choice.device, "");
  // The timeout used when no --timeout is given.
  EXPECT_EQ(choice.timeout, 2000u);
}

// Walks one store through several command lines, so the order of the steps counts: the stored
// cable starts as parallel and later becomes serial, while the stored port and device stay.
TEST_F(CableChoiceTest, StoredValuesAreUsedAndOptionsReplaceThem) {
  // The number may be written in hexadecimal; 0 is the parallel cable. The next line uses
  // lower-case names and is still found, so section and key names are matched without regard to
  // case.
  store_.WriteString("Settings", "Cabletype", "0x0");
  store_.WriteString("settings", "port", "2");
  store_.WriteString("Settings", "Serial device", "/dev/ttyUSB0");
  CableChoice choice = Choose({});
  EXPECT_EQ(choice.cable, CableType::Parallel);
  EXPECT_EQ(choice.port, 2);
  // The stored device is left out because the parallel cable has no use for it.
  EXPECT_EQ(choice.device, "");

  // A device on the command line is enough to switch from the stored parallel cable to serial.
  choice = Choose({"--device", "/tmp/ti92", "--timeout", "500"});
  EXPECT_EQ(choice.cable, CableType::Serial);
  EXPECT_EQ(choice.device, "/tmp/ti92");
  EXPECT_EQ(choice.timeout, 500u);

  // 1 is the serial cable. The device stored above, passed over while the cable was parallel, now
  // comes through.
  store_.WriteInteger("Settings", "Cabletype", 1);
  EXPECT_EQ(Choose({}).device, "/dev/ttyUSB0");
  choice = Choose({"--port", "1"});
  EXPECT_EQ(choice.cable, CableType::Serial);
  EXPECT_EQ(choice.port, 1);
  EXPECT_EQ(choice.device, "");  // a port on the command line means that port, not the stored device
  // The stored cable is serial at this point, so parallel can come from nowhere but the option.
  // Port 3 is the highest that --port takes.
  EXPECT_EQ(Choose({"--cable", "parallel", "--port", "3"}).cable, CableType::Parallel);
}

TEST_F(CableChoiceTest, TheBlackCableFromTheSettingsOrTheCommandLineKeepsItsSerialDevice) {
  // 2 is the black cable. Like the grey serial one, and unlike the parallel one, it uses the
  // stored serial device.
  store_.WriteInteger("Settings", "Cabletype", 2);
  store_.WriteString("Settings", "Serial device", "/dev/ttyUSB3");
  CableChoice choice = Choose({});
  EXPECT_EQ(choice.cable, CableType::Black);
  EXPECT_EQ(choice.device, "/dev/ttyUSB3");
  choice = Choose({"--cable", "black", "--device", "/dev/ttyS1"});
  EXPECT_EQ(choice.cable, CableType::Black);
  EXPECT_EQ(choice.device, "/dev/ttyS1");
  // A device alone means the grey serial cable, whatever the store says.
  EXPECT_EQ(Choose({"--device", "/dev/ttyS1"}).cable, CableType::Serial);
  // As with the grey cable, naming a port drops the stored device, here /dev/ttyUSB3.
  choice = Choose({"--cable", "black", "--port", "2"});
  EXPECT_EQ(choice.cable, CableType::Black);
  EXPECT_EQ(choice.port, 2);
  EXPECT_EQ(choice.device, "");
}

TEST_F(CableChoiceTest, TheUsbCableFromTheSettingsOrTheCommandLineKeepsOnlyItsChoice) {
  // 3 is the USB cable. A serial device is stored beside it to show that it does not leak into the
  // choice.
  store_.WriteInteger("Settings", "Cabletype", 3);
  store_.WriteString("Settings", "Serial device", "/dev/ttyUSB3");
  store_.WriteString("Settings", "USB cable", "1:5");
  CableChoice choice = Choose({});
  EXPECT_EQ(choice.cable, CableType::Usb);
  EXPECT_EQ(choice.usb_cable, "1:5");
  EXPECT_EQ(choice.device, "");
  EXPECT_EQ(Choose({"--cable", "usb"}).usb_cable, "");  // the command line's cable, the first one
  // --usb-cable implies the USB cable without --cable. Its value may be bus:device, as in the
  // stored "1:5", or a serial number, as here.
  choice = Choose({"--usb-cable", "ABC123"});
  EXPECT_EQ(choice.cable, CableType::Usb);
  EXPECT_EQ(choice.usb_cable, "ABC123");
  // Another cable on the command line leaves the stored USB choice behind.
  choice = Choose({"--cable", "serial"});
  EXPECT_EQ(choice.cable, CableType::Serial);
  EXPECT_EQ(choice.usb_cable, "");
}

TEST_F(CableChoiceTest, InvalidStoredCableIsRefusedWithTheSettingNamed) {
  // The values 0 to 3 name cables in the tests above; 5 names none, and is refused rather than
  // replaced by a default.
  store_.WriteInteger("Settings", "Cabletype", 5);
  try {
    Choose({});
    // Reached when Choose returns without throwing; FAIL ends the test there.
    FAIL() << "accepted";
  } catch (const std::exception& error) {
    const std::string text = error.what();
    EXPECT_EQ(text.rfind("Invalid cable settings. Check your settings.\r", 0), 0u) << text;
    EXPECT_NE(text.find("\"Cabletype\""), std::string::npos);
  }
  // The bad value is still stored, but a cable on the command line takes its place, so nothing is
  // thrown.
  EXPECT_EQ(Choose({"--cable", "serial"}).cable, CableType::Serial);
}

// ChooseCable yields serial on the first port even from empty settings, so its result cannot tell
// whether anybody asked for a cable. CableChosen answers that question, and this table fixes what
// counts as asking.
TEST_F(CableChoiceTest, ACableIsChosenOnlyByAnOptionOrAStoredCableValue) {
  struct Case {
    std::vector<std::string> args;
    const char* stored;  // a [Settings] line, or nullptr for no settings file
    bool chosen;
  };
  // What counts is that a cable value is present, not what it is: "port=0" equals the default and
  // still counts. A timeout, or a setting that has nothing to do with cables, does not.
  const Case cases[] = {
      {{}, nullptr, false},
      {{"--timeout", "500"}, nullptr, false},
      {{}, "Autocollect Libraries=0", false},  // settings, but no cable in them
      {{"--device", "/dev/x"}, nullptr, true},
      {{"--cable", "parallel"}, nullptr, true},
      {{"--cable", "usb"}, nullptr, true},
      {{"--usb-cable", "1:5"}, nullptr, true},
      {{"--port", "1"}, nullptr, true},
      {{}, "Cabletype=1", true},
      {{}, "port=0", true},
      {{}, "Serial device=/dev/ttyUSB0", true},
      {{}, "USB cable=1:5", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args) + " " + (c.stored ? c.stored : "(no file)"));
    const std::string file = dir_.path() + "/case.ini";
    // Clears what the previous row wrote, so that a nullptr row really runs without a file: the
    // first --device row follows one that stored a line. Removing a file that does not exist is no
    // error.
    std::filesystem::remove(file);
    if (c.stored) {
      // The stream is a temporary, closed at the end of this statement, so the line is in the file
      // before IniStore reads it below.
      std::ofstream(file) << "[Settings]\n" << c.stored << "\n";
    }
    std::vector<std::string> args = c.args;
    args.push_back("ready");
    EXPECT_EQ(CableChosen(ParseCliOptions(args), IniStore(file)), c.chosen);
  }
}

TEST_F(CableChoiceTest, OnlyTheStoredValuesThatAreUsedAreNamed) {
  store_.WriteString("Settings", "Port", "99999");
  // The command line's cable replaces the stored port: nothing to say about it.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--cable", "serial"},
                                               {"--device", "/dev/ttyUSB0"}, {"--port", "2"}, {"--cable", "usb"}}) {
    // A new store for each command line, so a problem noted in one round cannot show up in the
    // next.
    IniStore store(dir_.path() + "/vantora.ini");
    store.WriteString("Settings", "Port", "99999");
    std::vector<std::string> with_command = args;
    with_command.push_back("ready");
    // The choice itself is not looked at; what matters is which problems the reading left in the
    // store.
    ChooseCable(ParseCliOptions(with_command), store);
    EXPECT_TRUE(store.ProblemTexts().empty()) << testing::PrintToString(args);
  }
  // Now the stored port is needed. 99999 is no usable port, so 0 is taken and exactly one text
  // says so, naming the key, the file, the value and the replacement.
  const CableChoice choice = Choose({});
  EXPECT_EQ(choice.port, 0);
  EXPECT_EQ(store_.ProblemTexts(),
            std::vector<std::string>{"\"Port\" in " + dir_.path() + "/vantora.ini is \"99999\"; using 0 (the first port)."});
}

// The installed programs, as a script would run them.
TEST_F(CliAgainstVti92, ReadyCheckSucceeds) {
  StartVti92();
  const auto run = test::RunProgram(VANTORA_CLI_PATH, {"--device", link_path(), "ready"}, Env());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "The calculator is ready.\nModel: TI-92\n");

  // A model that is set is used as it stands: the TI-92 does not answer a TI-89's ready check, and
  // is then named as the model that answered.
  const auto set = test::RunProgram(VANTORA_CLI_PATH, {"--device", link_path(), "--model", "ti92", "ready"}, Env());
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out, "The calculator is ready.\nModel: TI-92 (as set)\n");
  // The check sent for the TI-89 goes unanswered, so the timeout is set short.
  const auto other =
      test::RunProgram(VANTORA_CLI_PATH, {"--device", link_path(), "--timeout", "300", "--model", "ti89", "ready"}, Env());
  EXPECT_EQ(other.status, 1);
  EXPECT_NE(other.err.find("A calculator answered, but as a TI-92, not as the TI-89 that is set."), std::string::npos)
      << other.err;
  const auto bad = test::RunProgram(VANTORA_CLI_PATH, {"--device", link_path(), "--model", "ti-89", "ready"}, Env());
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--model is auto, ti92, ti92p, v200, ti89 or ti89t, not \"ti-89\"."), std::string::npos)
      << bad.err;
}

// Another model of the family is found by the first ready check; what it lists comes with the
// model's own packets.
TEST_F(CliAgainstVti92, AFlashModelIsFoundAndListed) {
  StartVti92({"--model", "ti89t", "--os", "3.10"});
  const auto ready = test::RunProgram(VANTORA_CLI_PATH, {"--device", link_path(), "--timeout", "500", "ready"}, Env());
  EXPECT_EQ(ready.status, 0) << ready.err;
  EXPECT_EQ(ready.out, "The calculator is ready.\nModel: TI-89 Titanium (OS 3.10)\n");
  // The listing with the model set serves as the reference. The run below has to find the model by
  // itself and must then print exactly the same, so no listing is spelled out here.
  const auto set = test::RunProgram(VANTORA_CLI_PATH, {"--device", link_path(), "--model", "ti89t", "dir"}, Env());
  EXPECT_EQ(set.status, 0) << set.err;
  const auto found = test::RunProgram(VANTORA_CLI_PATH, {"--device", link_path(), "--timeout", "500", "dir"}, Env());
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out, set.out);
  // A screenshot starts without a ready check of its own: the model is found first all the same.
  const std::string picture = dir_.path() + "/screen.bmp";
  const auto shot =
      test::RunProgram(VANTORA_CLI_PATH, {"--device", link_path(), "--timeout", "500", "screenshot", "-o", picture}, Env());
  EXPECT_EQ(shot.status, 0) << shot.err;
  std::ifstream in(picture, std::ios::binary);
  // The parentheses around the first iterator keep this from being read as a function declaration.
  // The empty braces make the end-of-stream iterator.
  const std::vector<char> bmp((std::istreambuf_iterator<char>(in)), {});
  // An assertion that stops the test, because the lines below index into the bytes. A BMP file
  // holds its width at offset 18 and its height at offset 22, four bytes each, so both end before
  // offset 26.
  ASSERT_GT(bmp.size(), 26u);
  // Puts together the low two bytes, least significant first: 0xA0 and 0x00 give 160. Without the
  // casts, 0xA0 would be -96 where char is signed, and the sum would go wrong.
  EXPECT_EQ(static_cast<unsigned char>(bmp[18]) | static_cast<unsigned char>(bmp[19]) << 8, 160);
  EXPECT_EQ(static_cast<unsigned char>(bmp[22]) | static_cast<unsigned char>(bmp[23]) << 8, 100);
}

// With no cable option on the command line, both the cable and the device must come from the file.
TEST_F(CliAgainstVti92, DeviceFromTheSettingsFile) {
  StartVti92();
  {
    IniStore settings(dir_.path() + "/config/vantora/vantora.ini");
    settings.WriteInteger("Settings", "Cabletype", 1);
    settings.WriteString("Settings", "Serial device", link_path());
    // The program is another process and sees just what is on disk, so the values have to be saved
    // before it starts.
    settings.Save();
  }
  const auto run = test::RunProgram(VANTORA_CLI_PATH, {"ready"}, Env());
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(CliAgainstVti92, StoredValuesAreTrimmedAndAnUnusableOneIsNamedOnce) {
  StartVti92();
  const std::string file = dir_.path() + "/config/vantora/vantora.ini";
  // Opening an output stream does not create missing directories.
  std::filesystem::create_directories(dir_.path() + "/config/vantora");
  // Spaces stand around the equals signs and after the values; left in, they would spoil both the
  // cable number and the device path. The port is out of range on purpose.
  std::ofstream(file) << "[Settings]\nCabletype = 1 \nPort=99999\nSerial device =  " << link_path() << "  \n";
  const auto run = test::RunProgram(VANTORA_CLI_PATH, {"ready"}, Env());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "The calculator is ready.\nModel: TI-92\n");
  // The whole of standard error is compared, so a second mention of the port would fail. The
  // notice does not change the status, which stays 0.
  EXPECT_EQ(run.err, "vantora-cli: \"Port\" in " + file + " is \"99999\"; using 0 (the first port).\n");
}

TEST_F(CliAgainstVti92, WithoutSettingsOrCableOptionsNoPortIsOpened) {
  // Guards the run below: were a cable chosen, it would be /dev/ttyS0, the console here.
  ASSERT_FALSE(CableChosen(ParseCliOptions({"ready"}), IniStore(dir_.path() + "/config/vantora/vantora.ini")));
  // Gives send and convert a file that exists, so a refusal of send cannot be put down to a
  // missing file.
  std::ofstream(dir_.path() + "/notes.txt") << "hello\n";
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // Commands that need the link end with 2, as a usage error does; a timeout alone does not help.
  // The file commands succeed in the same surroundings.
  const Case cases[] = {
      {{"ready"}, 2},
      {{"--timeout", "100", "dir"}, 2},
      {{"send", dir_.path() + "/notes.txt"}, 2},
      // The commands on files need no cable.
      {{"ls", dir_.path()}, 0},
      {{"convert", dir_.path() + "/notes.txt", dir_.path() + "/notes.92t"}, 0},
  };
  for (const Case& c : cases) {
    const auto run = test::RunProgram(VANTORA_CLI_PATH, c.args, Env());
    EXPECT_EQ(run.status, c.status) << testing::PrintToString(c.args) << run.err;
    // The checks below are about the refusal; the file commands have passed once their status is
    // right.
    if (c.status != 2) continue;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("vantora-cli: No cable is chosen, so no port is opened.", 0), 0U) << run.err;
    for (const char* hint : {"--device PATH", "--cable serial|black|parallel --port N", "--cable usb",
                             "Vantora's settings"}) {
      EXPECT_NE(run.err.find(hint), std::string::npos) << hint;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/config")) << "nothing written";
}

TEST_F(CliAgainstVti92, SilentCalculatorFailsWithTheNotReadyMessage) {
  StartVti92({"--silent"});
  // The timeout is short because no answer will come. The failure is one of the link, hence status
  // 1.
  const auto run = test::RunProgram(VANTORA_CLI_PATH, {"--device", link_path(), "--timeout", "300", "ready"}, Env());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "Calculator is not ready!\n* Check the cable\n* Be sure that you are in homescreen (press <diamond> and "
            "Q)\n");
}

// StartVti92 is not called, so nothing has made the link path and opening it fails.
TEST_F(CliAgainstVti92, MissingDeviceFailsWithThePathAndTheReason) {
  const auto run = test::RunProgram(VANTORA_CLI_PATH, {"--device", link_path(), "ready"}, Env());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("An error occured while opening the comport!\n", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(link_path()), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("No such file or directory"), std::string::npos) << run.err;
}

// vantora-cli as a script runs it, on the USB cable: the cable's device is played in this
// process, and the program (which inherits umockdev's preload and testbed) reaches it.
TEST(CliOnUsbCable, ReadyAndDirectoryGoThroughTheCableAndAMissingOneIsNamed) {
  test::ScratchDir dir;
  // Points the program at an empty settings directory, so the settings of whoever runs the tests
  // play no part.
  const std::vector<std::string> env{"XDG_CONFIG_HOME=" + dir.path() + "/config"};
  test::UsbTestbed testbed;
  // Bus 3, device 9: the "3:9" chosen below, and "USB bus 003 device 009" in the error text.
  test::SimSilverLink cable(testbed, 3, 9);
  sim::VirtualTi92 calculator;
  // Listed below as a text of size 7, two more than the five bytes given here.
  calculator.AddVariable({"main", "abc", 0x0B, {0x00, 0x00, 'h', 'i', 0x00}});
  sim::SimCalculator server(cable, calculator);

  const auto ready = test::RunProgram(VANTORA_CLI_PATH, {"--cable", "usb", "ready"}, env);
  EXPECT_EQ(ready.status, 0) << ready.err;
  EXPECT_EQ(ready.out, "The calculator is ready.\nModel: TI-92\n");
  // Chooses the cable by bus and device, where the run above named none and got the first one.
  const auto dir_listing = test::RunProgram(VANTORA_CLI_PATH, {"--usb-cable", "3:9", "dir"}, env);
  EXPECT_EQ(dir_listing.status, 0) << dir_listing.err;
  EXPECT_EQ(dir_listing.out, "main\\abc\ttext\t7\n");
  EXPECT_FALSE(cable.Claimed());  // let go when the program ended

  // "1:1" is well formed but matches no cable, so this is a failure with status 1, not a usage
  // error. The message also names the cable that is there.
  const auto missing = test::RunProgram(VANTORA_CLI_PATH, {"--usb-cable", "1:1", "ready"}, env);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err.rfind("An error occurred while opening the USB cable!\nNo TI-GRAPH LINK USB cable matches", 0), 0u)
      << missing.err;
  EXPECT_NE(missing.err.find("USB bus 003 device 009"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace vantora
