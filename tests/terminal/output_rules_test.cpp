/*
 * Checks how received bytes become window text or file content, and how the speed, cable and
 * settings texts are built. The output tests push bytes one at a time through a TerminalOutput
 * joined to a recording view and an OutputFile; its options choose the mode, the CR rule and the
 * target, and results are read back from the view or from disk. OutputFile is also driven alone to
 * see which paths Create accepts. The settings tests write an ini file, read it through IniStore
 * and compare the resulting fields and problem texts.
 */
#include "terminal/output_rules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "settings/ini_store.h"
#include "support/child_process.h"
#include "support/read_file.h"
#include "support/unprivileged.h"
#include "terminal/recording_terminal_view.h"
#include "terminal/speed_report.h"
#include "terminal/terminal_settings.h"

namespace vantora {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct WindowCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  DisplayMode mode;
  bool cr_lf;
  Bytes bytes;
  std::string shown;
};

class WindowOutputTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowOutputTest, ShowsBytesAsTheModeSays) {
  const WindowCase& c = GetParam();
  test::RecordingTerminalView view;
  // Stays unopened: output to the window must work without a file.
  OutputFile file;
  TerminalOutput output(view, file);
  output.options.mode = c.mode;
  output.options.cr_lf = c.cr_lf;
  // One output object takes the whole sequence, since an LF is judged by whether a CR came just
  // before it.
  for (const std::uint8_t byte : c.bytes) output.OutputByte(byte);
  EXPECT_EQ(view.text, c.shown);
  EXPECT_TRUE(view.statuses.empty());
}

// In AsciiCrLfPairIsOneBreak the CR after A breaks the line and the LF right behind it adds
// nothing; the two LFs after B follow no CR, so each breaks, giving "A\nB\n\n".
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowOutputTest,
    ::testing::Values(
        WindowCase{"HexCrLf", DisplayMode::Hex, true, {0x41, 0x0D, 0x42}, "41 \n42 "},
        WindowCase{"HexNoCrLf", DisplayMode::Hex, false, {0x41, 0x0D, 0x42}, "41 42 "},
        // Only CR is special in Hex: LF and zero show their digits.
        WindowCase{"HexLfAndZero", DisplayMode::Hex, true, {0x0A, 0x00, 0xFF, 0x0D}, "0A 00 FF \n"},
        WindowCase{"AsciiCrLf", DisplayMode::Ascii, true, {'A', 13, 'B'}, "A\nB"},
        WindowCase{"AsciiNoCrLf", DisplayMode::Ascii, false, {'A', 13, 'B'}, "AB"},
        WindowCase{"AsciiLfAlwaysBreaks", DisplayMode::Ascii, false, {'A', 10, 'B'}, "A\nB"},
        WindowCase{"AsciiCrLfPairIsOneBreak", DisplayMode::Ascii, true, {'A', 13, 10, 'B', 10, 10}, "A\nB\n\n"},
        WindowCase{"AsciiZeroShowsNothing", DisplayMode::Ascii, true, {'A', 0, 'B', 0xE9}, "AB\xE9"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Member order matters: path is built from scratch, and output from view and file, so each must be
// declared after what it uses. Destruction runs the other way, so file goes before its folder
// does.
class FileOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    output.options.target = OutputTarget::File;
    file.Create(path);
  }

  test::ScratchDir scratch;
  std::filesystem::path path = std::filesystem::path(scratch.path()) / "out.txt";
  test::RecordingTerminalView view;
  OutputFile file;
  TerminalOutput output{view, file};
};

// The status is due when the file position reaches a multiple of 1024: 1023 bytes give none, the
// next one gives "1 kbytes".
TEST_F(FileOutputTest, AsciiShowsProgressAtEachKilobyte) {
  for (int i = 0; i < 1023; ++i) output.OutputByte('a');
  EXPECT_TRUE(view.statuses[kProgressPanel].empty());
  output.OutputByte('b');
  EXPECT_EQ(view.statuses[kProgressPanel], std::vector<std::string>{"1 kbytes written to file."});
  // The file is still open here, so written bytes must be readable on disk without waiting for
  // Close.
  EXPECT_EQ(test::ReadText(path), std::string(1023, 'a') + "b");
  EXPECT_TRUE(view.text.empty());
}

TEST_F(FileOutputTest, HexWritesDigitsAndSpaceButCrAsItself) {
  output.options.mode = DisplayMode::Hex;
  for (const std::uint8_t byte : Bytes{0x5A, 0x0D, 0x01, 0x0A, 0x00}) output.OutputByte(byte);
  // CR takes one byte and the other four take three each, 13 in all. No position on the way is a
  // multiple of 1024, so no progress shows.
  EXPECT_EQ(test::ReadText(path), "5A \r01 0A 00 ");
  EXPECT_TRUE(view.statuses[kProgressPanel].empty());
}

// Progress counts bytes written, not received. Each 0x41 becomes "41 ", so the position moves in
// steps of three and passes over 1024 and 2048; the first multiple of 1024 it lands on is 3072,
// hence a single status that says 3.
TEST_F(FileOutputTest, HexProgressAfter1024ReceivedBytesIs3072Written) {
  output.options.mode = DisplayMode::Hex;
  for (int i = 0; i < 1024; ++i) output.OutputByte(0x41);
  EXPECT_EQ(test::ReadText(path).size(), 3072u);
  EXPECT_EQ(view.statuses[kProgressPanel], std::vector<std::string>{"3 kbytes written to file."});
}

TEST_F(FileOutputTest, CrWithoutCrLfWritesNothingButStillChecksProgress) {
  output.options.cr_lf = false;
  output.OutputByte(13);
  // Position 0 is a multiple of 1024.
  EXPECT_EQ(view.statuses[kProgressPanel], std::vector<std::string>{"0 kbytes written to file."});
  EXPECT_EQ(test::ReadText(path), "");
  // Options may change between bytes: the same output object must apply the new value to the next
  // CR.
  output.options.cr_lf = true;
  output.OutputByte(13);
  EXPECT_EQ(test::ReadText(path), "\r");
}

TEST(FileOutput, WithoutAnOpenFileTheByteIsRefused) {
  test::RecordingTerminalView view;
  OutputFile file;
  TerminalOutput output(view, file);
  output.options.target = OutputTarget::File;
  // The target is File but Create was never called. An ordinary byte and a CR are both tried,
  // because CR has rules of its own.
  EXPECT_THROW(output.OutputByte('a'), EOutputFileError);
  EXPECT_THROW(output.OutputByte(13), EOutputFileError);
}

TEST(FileOutput, CreateFailureNamesTheFile) {
  OutputFile file;
  try {
    file.Create("/nonexistent-folder/out.txt");
    // Reached only if Create did not throw; FAIL records the failure and leaves the test.
    FAIL() << "created";
  } catch (const EOutputFileError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot create file \"/nonexistent-folder/out.txt\": No such file or directory");
  }
  // A failed Create must leave the object closed, not half open.
  EXPECT_FALSE(file.IsOpen());
}

TEST(FileOutput, CreateTruncatesAnExistingFile) {
  test::ScratchDir scratch;
  const auto path = std::filesystem::path(scratch.path()) / "old.txt";
  // The temporary stream is destroyed at the end of this statement, so the old text is on disk
  // before Create runs. It is longer than "x", so a file that was not truncated would show its
  // tail.
  std::ofstream(path) << "previous content";
  OutputFile file;
  file.Create(path);
  file.Write("x");
  file.Close();
  EXPECT_EQ(test::ReadText(path), "x");
}

// "written", or the error of Create.
std::string CreateAndWrite(const std::filesystem::path& path) {
  try {
    OutputFile file;
    file.Create(path);
    file.Write("new");
    return "written";
  } catch (const EOutputFileError& error) {
    // The text is copied into the returned string while the exception still exists.
    return error.what();
  }
}

struct OutputTargetCase {
  const char* what;
  // Builds the target inside the given folder and returns the path to hand to Create.
  std::function<std::filesystem::path(const std::filesystem::path& dir)> make;
  std::string refusal;  // empty: the file is written
};

// Create must refuse what is not a regular file, with the reason in its message, and leave it as
// it was. A link is judged by what it leads to, so one to a regular file is written through.
TEST(FileOutput, OnlyRegularFilesAreWrittenAndNothingElseIsTouched) {
  namespace fs = std::filesystem;
  const std::vector<OutputTargetCase> cases{
      {"named pipe",
       [](const fs::path& dir) {
         // A plain blocking open of a pipe for writing waits until a reader appears, so Create has
         // to find out the type without getting stuck there.
         EXPECT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
         return dir / "pipe";
       },
       "it is a named pipe (FIFO), not a regular file"},
      {"character device", [](const fs::path&) { return fs::path("/dev/null"); },
       "it is a character device, not a regular file"},
      {"directory",
       [](const fs::path& dir) {
         fs::create_directory(dir / "out");
         return dir / "out";
       },
       "it is a directory, not a regular file"},
      {"dangling link",
       [](const fs::path& dir) {
         // A relative link target is resolved from the link's own folder, so this one points to
         // "nowhere" inside dir.
         fs::create_symlink("nowhere", dir / "out.txt");
         return dir / "out.txt";
       },
       "it is a symbolic link to \"nowhere\", which does not exist"},
      {"link to a regular file",
       [](const fs::path& dir) {
         std::ofstream(dir / "real.txt") << "previous content";
         fs::create_symlink("real.txt", dir / "out.txt");
         return dir / "out.txt";
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, since two of them use the name out.txt.
    test::ScratchDir scratch;
    const fs::path target = c.make(scratch.path());
    // symlink_status looks at the link itself and status at what it leads to. For the dangling
    // link the first gives a symlink and the second not found.
    const fs::file_type own_type = fs::symlink_status(target).type();
    const fs::file_type end_type = fs::status(target).type();
    const std::string outcome = CreateAndWrite(target);
    // Holds for the written case too: the link must remain a link, not be replaced by a new file.
    EXPECT_EQ(fs::symlink_status(target).type(), own_type);
    if (c.refusal.empty()) {
      EXPECT_EQ(outcome, "written");
      EXPECT_EQ(test::ReadText(target), "new");
    } else {
      EXPECT_EQ(outcome, "Cannot create file \"" + target.string() + "\": " + c.refusal);
      EXPECT_EQ(fs::status(target).type(), end_type);
      // Opening the dangling link with creation allowed would have made this file.
      EXPECT_FALSE(fs::exists(fs::path(scratch.path()) / "nowhere"));
    }
  }
}

TEST(FileOutput, AFolderTheUserCannotWriteIsReported) {
  test::ScratchDir scratch;
  const std::filesystem::path locked = std::filesystem::path(scratch.path()) / "locked";
  test::OpenForOthers(scratch.path());
  std::filesystem::create_directory(locked);
  // Mode 0555 lets everyone list and enter the folder but nobody write. It is set by chmod because
  // the mode of a new folder depends on the umask.
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  // Root is not held back by permission bits, so the attempt has to run without privileges to fail
  // at all; its result comes back as text.
  const test::ChildOutcome outcome = test::RunUnprivileged([&] { return CreateAndWrite(locked / "out.txt"); });
  // Without this, a child that never ran would be judged by its text.
  ASSERT_TRUE(outcome.ran);
  EXPECT_EQ(outcome.text, "Cannot create file \"" + (locked / "out.txt").string() + "\": Permission denied");
  EXPECT_FALSE(std::filesystem::exists(locked / "out.txt"));
}

TEST(SpeedReport, NinetySixHundredBytesInTenSecondsAndOneMillisecond) {
  // 9600 bytes in 10.001 s are 959.904 per second, shown as 959.9; times 8 bits that is 7679.232,
  // shown as 7679.2. The time is cut to whole seconds.
  EXPECT_EQ(SpeedReport(9600, 10001),
            "Speed report:\r\rTest time : 10s\rReceived : 9600b\rSpeed : 959.9 b/s (cps) ~ 7679.2bps");
}

TEST(SpeedReport, PatternRoundsToOneDecimalWithoutPadding) {
  // A zero decimal is dropped along with its point, so 959.96 rounds to "960", and a zero before
  // the point is dropped too, so 0.5 is ".5". Zero itself keeps one digit: 0.04 gives "0".
  const std::vector<std::pair<double, std::string>> cases{
      {959.904, "959.9"}, {7679.232, "7679.2"}, {960.0, "960"},  {959.96, "960"},
      {0.5, ".5"},        {12345.67, "12345.7"}, {0.04, "0"},    {99.95001, "100"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(FormatOneDecimal(value), text) << value;
}

struct CableCase {
  // The cases fill this by position: cable, port, serial device, USB cable. Reordering those
  // fields would silently change what the cases mean.
  TerminalSettings settings;
  std::string text;
};

TEST(CableStatus, NamesCablePortAndDevice) {
  // A serial device replaces the COM name for the Serial and Black cables; Parallel ignores it,
  // and Usb shows only its own cable value.
  const std::vector<CableCase> cases{
      {{CableType::Parallel, 0, "", ""}, "$5 - LPT 1 - 0378"},
      {{CableType::Parallel, 1, "", ""}, "$5 - LPT 2 - 0278"},
      {{CableType::Parallel, 2, "", ""}, "$5 - LPT 3 - 03BC"},
      {{CableType::Parallel, 3, "/dev/ttyUSB0", ""}, "$5 - LPT 4 - 02BC"},  // the device is for the serial cable only
      {{CableType::Serial, 0, "", ""}, "TI-Graphlink - COM 1 - 9600bps"},
      {{CableType::Serial, 3, "", ""}, "TI-Graphlink - COM 4 - 9600bps"},
      {{CableType::Serial, 0, "/dev/ttyUSB0", ""}, "TI-Graphlink - /dev/ttyUSB0 - 9600bps"},
      {{CableType::Serial, 7, "", ""}, "TI-Graphlink - COM 1 - 9600bps"},  // out of range: port 0
      {{CableType::Black, 1, "", ""}, "Black Graphlink - COM 2"},
      {{CableType::Black, 0, "/dev/ttyUSB0", ""}, "Black Graphlink - /dev/ttyUSB0"},
      {{CableType::Usb, 2, "/dev/ttyUSB0", ""}, "TI-Graphlink USB"},  // no port, no serial device
      {{CableType::Usb, 0, "", "2:7"}, "TI-Graphlink USB - 2:7"},
      {{CableType::None, 0, "", ""}, ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(CableStatusText(c.settings), c.text) << CableSetting(c.settings.cable) << " " << c.settings.port;
  }
}

TEST(TerminalSettingsTest, ReadsTheSharedStoreWithItsDefaults) {
  test::ScratchDir scratch;
  const auto ini = std::filesystem::path(scratch.path()) / "vantora.ini";
  {
    // No file names no cable: none is opened rather than the first serial port.
    const TerminalSettings defaults = ReadTerminalSettings(IniStore(ini));
    // Compare the loop further down: a file that holds some cable value but no Cabletype gives the
    // serial cable instead.
    EXPECT_EQ(defaults.cable, CableType::None);
    EXPECT_FALSE(defaults.cable_chosen);
    EXPECT_EQ(defaults.settings_file, ini.string());
    EXPECT_EQ(defaults.port, 0);
    EXPECT_EQ(defaults.serial_device, "");
  }
  // Section and key names are matched without regard to case, and 0x0 is read as a hexadecimal
  // number. Its result, Parallel, is neither of the defaults, so it can only come from the file.
  std::ofstream(ini) << "[settings]\ncabletype=0x0\nPORT=2\nSerial device=/dev/ttyUSB1\n";
  const TerminalSettings read = ReadTerminalSettings(IniStore(ini));
  EXPECT_TRUE(read.cable_chosen);
  EXPECT_EQ(read.cable, CableType::Parallel);
  EXPECT_EQ(read.port, 2);
  EXPECT_EQ(read.serial_device, "/dev/ttyUSB1");
  // Any one of the cable's values is a choice: the others take their defaults.
  for (const char* stored : {"Port=1", "Serial device=/dev/ttyUSB0", "USB cable=1:5"}) {
    std::ofstream(ini) << "[Settings]\n" << stored << "\n";
    const TerminalSettings one = ReadTerminalSettings(IniStore(ini));
    EXPECT_TRUE(one.cable_chosen) << stored;
    EXPECT_EQ(one.cable, CableType::Serial) << stored;
  }
  // Kestrel runs without a cable when the stored one is none it knows.
  for (const char* stored : {"4", "-1", "256"}) {
    // 4 and -1 lie just outside the known types 0 to 3; 256 would turn into 0, the parallel cable,
    // if it were cut to one byte.
    std::ofstream(ini) << "[Settings]\nCabletype=" << stored << "\n";
    EXPECT_EQ(ReadTerminalSettings(IniStore(ini)).cable, CableType::None) << stored;
  }
}

TEST(TerminalSettingsTest, UnusableValuesAreNamedWithWhatKestrelUses) {
  test::ScratchDir scratch;
  const auto ini = std::filesystem::path(scratch.path()) / "vantora.ini";
  // Starts with the quote that closes the key's name: "\"Port" + in gives "Port" in quotes, then
  // the file's path and "is".
  const std::string in = "\" in " + ini.string() + " is ";
  // A number that is no known cable means no cable, but text that is no number means the serial
  // cable. The first case is accepted whole: port 3 is the highest, and spaces around the device
  // are no problem.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"Cabletype=0\nPort=3\nSerial device= /dev/ttyUSB1 \n", {}},
      {"Cabletype=4\n", {"\"Cabletype" + in + "\"4\"; using no cable."}},
      {"Cabletype=serial\n", {"\"Cabletype" + in + "\"serial\"; using 1 (the serial cable)."}},
      {"Port=99999\n", {"\"Port" + in + "\"99999\"; using 0 (the first port)."}},
  };
  for (const auto& [text, problems] : cases) {
    std::ofstream(ini) << "[Settings]\n" << text;
    const TerminalSettings read = ReadTerminalSettings(IniStore(ini));
    EXPECT_EQ(read.problems, problems) << text;
    // Whatever the file says, the port must end up within 0 to 3.
    EXPECT_GE(read.port, 0);
    EXPECT_LE(read.port, 3);
  }
  // The spaces around the path are dropped, not just tolerated.
  std::ofstream(ini) << "[Settings]\nSerial device= /dev/ttyUSB1 \n";
  EXPECT_EQ(ReadTerminalSettings(IniStore(ini)).serial_device, "/dev/ttyUSB1");
}

}  // namespace
}  // namespace vantora
