// vantora-cli send: its arguments, the terminal question and one job against the virtual TI-92.
#include "cli/send_command.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include "cli/receive_commands.h"
#include "files/classify_fixtures.h"
#include "settings/ini_store.h"
#include "settings/user_paths.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;

// Covers the send command from argument checking, through the library question read from a stream,
// to whole RunSend jobs over a simulated serial cable. The job tests write files into a scratch
// folder, run the command, then inspect the calculator's state and the text in err_. The fixture
// points the config and data folders into that scratch folder before a test touches the settings.
// Calculator state and err_ carry over between runs within one test, so they are reset wherever an
// earlier run could affect a later check.
TEST(SendArgs, RefuseWhatCannotBeSent) {
  // An option with its value does not replace a file name, so "--libs yes" alone is refused. So
  // are a missing or unknown --libs value, an unknown option and an empty file name.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"--libs", "yes"}, {"a.92p", "--libs"}, {"a.92p", "--libs", "maybe"}, {"a.92p", "--forced"}, {""}}) {
    EXPECT_THROW(CheckSendArgs(args), CommandUsageError) << testing::PrintToString(args);
  }
  // Options may come before or after the files, and a name without an extension passes. The test
  // creates none of these files, so this check does not depend on their existence.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"a.92p"}, {"a.92p", "b.txt", "--libs", "ask"}, {"--libs", "no", "a.92b"}, {"a", "--libs", "yes"}, {"a.92b", "--force"}}) {
    EXPECT_NO_THROW(CheckSendArgs(args)) << testing::PrintToString(args);
  }
  EXPECT_NE(std::string(SendCommandUsage()).find("send FILE... [--libs ask|yes|no] [--force]"), std::string::npos);
}

TEST(SendArgs, TerminalQuestionGivesTheDialogsCodes) {
  // The first question uses up two lines, "maybe" and "y", and the next three take one each. The
  // fifth call therefore meets the end of the input.
  std::istringstream in("maybe\ny\nn\na\nv\n");
  std::ostringstream prompt;
  TerminalLibraryQuestion question(in, prompt);
  EXPECT_EQ(question.AskFargoLibraries("Send 2 Fargo libraries?"), 1);  // "maybe" is asked again
  EXPECT_EQ(question.AskFargoLibraries("q"), 2);
  EXPECT_EQ(question.AskFargoLibraries("q"), 11);
  EXPECT_EQ(question.AskFargoLibraries("q"), 22);
  // Nothing more to read: no, as the dialog's close box.
  EXPECT_EQ(question.AskFargoLibraries("q"), 2);
  EXPECT_EQ(prompt.str().rfind("Send 2 Fargo libraries? [y]es, [n]o, [a]lways yes, ne[v]er: ", 0), 0u);
}

class SendCommand : public ::testing::Test {
 protected:
  SendCommand() {
    host_.real_sleep = false;
    cable_.calculator().SetPacketTimeout(std::chrono::milliseconds(400));
    ::setenv("XDG_CONFIG_HOME", (fs::path(dir_.path()) / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (fs::path(dir_.path()) / "data").c_str(), 1);
  }
  // Environment variables belong to the whole process, so leaving them set would make later tests
  // look for their settings in this test's folder.
  ~SendCommand() override {
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
  }

  // The scratch folder exists before the constructor body uses its path, and the session comes
  // last because it is built from the members above it.
  test::ScratchDir dir_;
  test::ScriptedHost host_;
  test::SimCable cable_{test::Cable::Serial, host_};
  std::ostringstream out_;
  std::ostringstream err_;
  CliSession session_{cable_.link(), host_, out_, err_, false};
};

TEST_F(SendCommand, SendsAProgramWithItsLibraryFromTheSettingsFolder) {
  const fs::path libs = fs::path(dir_.path()) / "libs";
  fs::create_directories(libs);
  // The settings path is asked for only after the fixture has set XDG_CONFIG_HOME, and the store
  // is saved before RunSend so that the run can find the library folder.
  IniStore store(SettingsFilePath());
  store.WriteString("Settings", "Fargo1 Librarydir", libs.string());  // without the separator
  store.Save();
  test::WriteBytes(libs / "flib.92p", test::Ti92File({{"flib", 0x12}}, {0, 'L', 0, 0, 0, 0, 0, 0}));
  const fs::path prog = fs::path(dir_.path()) / "prog.92p";
  // The program names flib as a library it needs. The command line below does not mention
  // flib.92p, so it can arrive only through the folder in the settings.
  test::WriteBytes(prog, test::Ti92File({{"prog", 0x12}}, test::Fargo1Program({"flib"}, "demo").bytes));
  const fs::path text = fs::path(dir_.path()) / "memo.txt";
  test::WriteText(text, "a line");

  EXPECT_EQ(RunSend(session_, {prog.string(), text.string(), "--libs", "yes"}), 0) << err_.str();
  for (const char* name : {"prog", "flib", "memo"}) {
    EXPECT_TRUE(cable_.calculator().WaitForVariable("main", name, test::kHangGuard)) << name;
  }
  // Libraries are counted apart from the selected files: prog and memo make 2 of 2, and flib is
  // the 1 added.
  EXPECT_NE(err_.str().find("Totally 2 of 2 selected file(s) + 1 libraries were sent."), std::string::npos)
      << err_.str();

  // A file name with a typo is named and skipped; the others still go, and the status says not all did.
  cable_.calculator().ClearVariables();
  err_.str("");
  EXPECT_EQ(RunSend(session_, {(fs::path(dir_.path()) / "none.92p").string(), text.string()}), 1);
  // The variables were cleared before this run, so finding memo here proves it was sent again,
  // after the missing file listed ahead of it.
  EXPECT_TRUE(cable_.calculator().WaitForVariable("main", "memo", test::kHangGuard));
  for (const char* line : {"Cannot send \"none.92p\": there is no such file. Nothing was sent.",
                           "Totally 1 of 2 selected file(s) were sent."}) {
    EXPECT_NE(err_.str().find(line), std::string::npos) << err_.str();
  }
}

// A memory image belongs to its ROM version: one of another goes only with --force.
TEST_F(SendCommand, ABackupOfAnotherRomVersionGoesOnlyWithForce) {
  const fs::path backup = fs::path(dir_.path()) / "old.92b";
  const test::FileBytes image(1500, 0x42);
  test::WriteBytes(backup, test::BackupFile(image));  // made on ROM 2.01
  cable_.calculator().SetRomVersion("1.11");
  cable_.calculator().ClearHistory();

  EXPECT_EQ(RunSend(session_, {backup.string()}), 1);
  for (const char* line : {"old.92b is a backup of ROM version 2.01, the calculator has ROM version 1.11. Give "
                           "--force to send it anyway.",
                           "Cannot send \"old.92b\": it is a backup of ROM version 2.01 and the calculator has ROM "
                           "version 1.11. Nothing was sent."}) {
    EXPECT_NE(err_.str().find(line), std::string::npos) << err_.str();
  }
  // Asked for its version, and nothing else: no header of the backup went out.
  for (const auto& packet : cable_.calculator().ReceivedPackets()) {
    // The byte at index 1 of a packet is its command. The history was cleared before the run, so
    // only this run's packets are examined.
    EXPECT_NE(packet.bytes.at(1), 0x06) << "a VAR packet went out";
  }
  EXPECT_FALSE(cable_.calculator().LastRestoredBackup().has_value());

  EXPECT_EQ(RunSend(session_, {backup.string(), "--force"}), 0) << err_.str();
  // The calculator may finish storing the image after RunSend returns, so the comparison is
  // repeated until it holds or the wait runs out. An empty result compares unequal to the image
  // and just leads to another try.
  EXPECT_TRUE(test::Eventually([&] {
    return cable_.calculator().LastRestoredBackup() == std::optional<sim::Bytes>(sim::Bytes(image.begin(), image.end()));
  }));

  // The same version goes without a word.
  cable_.calculator().SetRomVersion("2.01");
  // The refused first run left its --force hint in this stream, which would make the search below
  // fail.
  err_.str("");
  EXPECT_EQ(RunSend(session_, {backup.string()}), 0) << err_.str();
  EXPECT_EQ(err_.str().find("--force"), std::string::npos) << err_.str();
}

TEST_F(SendCommand, AVariableTheCalculatorRefusesIsNamedAndFailsTheCommand) {
  cable_.calculator().LockVariable("main", "a");
  const fs::path a = fs::path(dir_.path()) / "a.92t";
  const fs::path b = fs::path(dir_.path()) / "b.92t";
  test::WriteBytes(a, test::Ti92File({{"a", 0x0B}}, {1, 0}));
  test::WriteBytes(b, test::Ti92File({{"b", 0x0B}}, {2, 0}));

  // The locked variable goes first, so b arriving shows that a refusal does not end the job. The
  // status is still 1, because only one of the two files was stored.
  EXPECT_EQ(RunSend(session_, {a.string(), b.string()}), 1);
  EXPECT_TRUE(cable_.calculator().WaitForVariable("main", "b", test::kHangGuard));
  for (const char* line : {"The calculator refused the variable main\\a (memory full, or the variable is locked or "
                           "archived).",
                           "Totally 1 of 2 selected file(s) were sent."}) {
    EXPECT_NE(err_.str().find(line), std::string::npos) << err_.str();
  }
}

}  // namespace
}  // namespace vantora
