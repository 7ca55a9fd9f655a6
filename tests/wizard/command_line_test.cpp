#include "wizard/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/scripted_host.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;

class CommandLineTest : public ::testing::Test {
 protected:
  // Creates `name` in the scratch folder and returns its path as an argument would give it.
  std::string File(const std::string& name) {
    const fs::path path = fs::path(scratch_.path()) / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
    return path.string();
  }
  std::string Missing(const std::string& name) { return (fs::path(scratch_.path()) / name).string(); }

  test::ScratchDir scratch_;
  test::ScriptedHost host_;
};

TEST_F(CommandLineTest, NoArgumentsMeansSendWithoutTaskOrMessage) {
  const ParamCommandsType params = ReadCommandLine({}, host_);
  EXPECT_EQ(params.commands, (CommandSet{cmdSend}));
  EXPECT_FALSE(params.CommandLineMode);
  EXPECT_TRUE(params.first_file.empty());
  EXPECT_TRUE(host_.messages.empty());
}

TEST_F(CommandLineTest, ArgumentsWithoutAnExistingFile) {
  struct Case {
    std::vector<std::string> args;
    CommandSet commands;
    bool message;
  };
  const std::vector<Case> cases = {
      {{"foo"}, {cmdSend}, true},
      {{"CONVERT", "foo"}, {cmdConvert}, true},
      {{"EXIT"}, {cmdExit}, false},
      {{"view"}, {cmdView}, false},  // upper-cased before the search
      {{"SEND", scratch_.path()}, {cmdSend}, true},  // a folder is no file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    test::ScriptedHost host;
    const ParamCommandsType params = ReadCommandLine(c.args, host);
    EXPECT_EQ(params.commands, c.commands);
    EXPECT_FALSE(params.CommandLineMode);
    if (c.message) {
      ASSERT_EQ(host.messages.size(), 1U);
      EXPECT_EQ(host.messages[0].text, "No valid file entered as parameter!");
      EXPECT_EQ(host.messages[0].icon, MsgIcon::Error);
      EXPECT_EQ(host.messages[0].buttons, MsgButtons::Ok);
    } else {
      EXPECT_TRUE(host.messages.empty());
    }
  }
}

TEST_F(CommandLineTest, FileNameKeepsItsCaseAndFeedsTheKeywordSearch) {
  const std::string file = File("sender.92p");
  const ParamCommandsType params = ReadCommandLine({file}, host_);
  EXPECT_EQ(params.commands, (CommandSet{cmdSend}));
  EXPECT_TRUE(params.CommandLineMode);
  EXPECT_EQ(params.first_file, file);
  EXPECT_TRUE(fs::exists(params.first_file));
  EXPECT_NE(params.command_text.find(scratch_.path() + "/SENDER.92P"), std::string::npos) << params.command_text;
  EXPECT_TRUE(host_.messages.empty());
}

TEST_F(CommandLineTest, MixedCaseNameStaysOpenable) {
  const std::string file = File("MyProg.92p");
  const ParamCommandsType params = ReadCommandLine({"SEND", file}, host_);
  EXPECT_EQ(params.first_file, file);
  EXPECT_TRUE(fs::is_regular_file(params.first_file));
  EXPECT_EQ(params.command_text, "SEND" + scratch_.path() + "/MYPROG.92P");
}

TEST_F(CommandLineTest, KeywordInTheFileNameCounts) {
  const std::string file = File("exitgame.92p");
  // As the file manager starts it: the open command carries SEND.
  const ParamCommandsType sent = ReadCommandLine({"SEND", file}, host_);
  EXPECT_EQ(sent.commands, (CommandSet{cmdSend, cmdExit}));
  EXPECT_TRUE(sent.CommandLineMode);

  // Alone, the EXIT of the name keeps the default SEND from applying.
  const ParamCommandsType alone = ReadCommandLine({file}, host_);
  EXPECT_EQ(alone.commands, (CommandSet{cmdExit}));
  EXPECT_FALSE(alone.CommandLineMode);
}

TEST_F(CommandLineTest, FolderPartIsSearchedAsGiven) {
  // "send" in lower case in the folder does not make a SEND.
  const std::string file = File("sendstuff/notes.txt");
  const ParamCommandsType params = ReadCommandLine({"CONVERT", file}, host_);
  EXPECT_EQ(params.commands, (CommandSet{cmdConvert}));
  EXPECT_TRUE(params.CommandLineMode);
}

TEST_F(CommandLineTest, ConvertTargetIsTheSecondFileOnlyWhenItExists) {
  const std::string text = File("notes.txt");
  const std::string target = Missing("notes.92t");

  const ParamCommandsType missing = ReadCommandLine({"CONVERT", text, target}, host_);
  EXPECT_EQ(missing.commands, (CommandSet{cmdConvert}));
  EXPECT_EQ(missing.first_file, text);
  EXPECT_TRUE(missing.second_file.empty());
  EXPECT_TRUE(missing.CommandLineMode);

  std::ofstream(target) << "old";
  const ParamCommandsType existing = ReadCommandLine({"CONVERT", text, target}, host_);
  EXPECT_EQ(existing.first_file, text);
  EXPECT_EQ(existing.second_file, target);
  EXPECT_TRUE(host_.messages.empty());
}

TEST_F(CommandLineTest, ThirdFileReplacesTheSecond) {
  const std::string a = File("a.92p");
  const std::string b = File("b.92p");
  const std::string c = File("c.92p");
  const ParamCommandsType params = ReadCommandLine({a, b, c}, host_);
  EXPECT_EQ(params.first_file, a);
  EXPECT_EQ(params.second_file, c);
}

TEST_F(CommandLineTest, ProgramOptionsAreTakenOut) {
  const SplitCommandLine split = TakeProgramOptions({"--demo", "SEND", "--x", "f.92p", "-v", "-", "--version"});
  EXPECT_TRUE(split.options.demo);
  EXPECT_TRUE(split.options.version);
  EXPECT_FALSE(split.options.help);
  EXPECT_EQ(split.arguments, (std::vector<std::string>{"SEND", "f.92p", "-"}));
  EXPECT_EQ(split.unknown_options, (std::vector<std::string>{"--x", "-v"}));

  const SplitCommandLine ended = TakeProgramOptions({"--help", "--", "--demo", "-file.92p"});
  EXPECT_TRUE(ended.options.help);
  EXPECT_FALSE(ended.options.demo);
  EXPECT_EQ(ended.arguments, (std::vector<std::string>{"--demo", "-file.92p"}));
  EXPECT_TRUE(ended.unknown_options.empty());

  // With only an option there are no arguments left, so no message.
  const ParamCommandsType params = ReadCommandLine(TakeProgramOptions({"--demo"}).arguments, host_);
  EXPECT_EQ(params.commands, (CommandSet{cmdSend}));
  EXPECT_FALSE(params.CommandLineMode);
  EXPECT_TRUE(host_.messages.empty());
}

}  // namespace
}  // namespace vantora
