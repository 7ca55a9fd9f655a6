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
      {{"view"}, {cmdView}, false},  // any case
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

TEST_F(CommandLineTest, OnlyWholeArgumentsAreCommandWords) {
  struct Case {
    std::vector<std::string> args;  // "@name": an existing file of that name in the scratch folder
    CommandSet commands;
    bool mode;
  };
  const std::vector<Case> cases = {
      // Names that hold a command word are files, nothing more.
      {{"@converter.txt", "@victim.92t"}, {cmdSend}, true},
      {{"@preview.92t"}, {cmdSend}, true},
      {{"@exit.92p"}, {cmdSend}, true},
      {{"@EXITGAME.92P"}, {cmdSend}, true},
      {{"@sendstuff/CONVERT.txt"}, {cmdSend}, true},
      {{"SEND", "@exitgame.92p"}, {cmdSend}, true},
      // Whole words, in any case.
      {{"convert", "@a.txt", "@b.92t"}, {cmdConvert}, true},
      {{"Exit", "SEND", "@a.92p"}, {cmdSend, cmdExit}, true},
      {{"VIEW", "@a.92p"}, {cmdView}, false},
      {{"view", "@a.92p"}, {cmdView}, false},
      // A word that is no file and no command word is ignored, wherever the word stands in it.
      {{"resend", "@a.92p"}, {cmdSend}, true},
      {{"sendx", "exit-now", "@a.92p"}, {cmdSend}, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(arg.front() == '@' ? File(arg.substr(1)) : arg);
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    test::ScriptedHost host;
    const ParamCommandsType params = ReadCommandLine(args, host);
    EXPECT_EQ(params.commands, c.commands);
    EXPECT_EQ(params.CommandLineMode, c.mode);
    EXPECT_TRUE(host.messages.empty());
  }
}

TEST_F(CommandLineTest, FileNamesStayAsGiven) {
  // A file that is itself called like a command word is given with its folder.
  const std::string send = File("send");
  const std::string mixed = File("MyProg.92p");
  const ParamCommandsType params = ReadCommandLine({"send", send, mixed}, host_);
  EXPECT_EQ(params.commands, (CommandSet{cmdSend}));
  EXPECT_EQ(params.first_file, send);
  EXPECT_EQ(params.second_file, mixed);
  EXPECT_TRUE(params.CommandLineMode);
}

TEST_F(CommandLineTest, ConvertTargetIsTheSecondNameWhetherItExistsOrNot) {
  const std::string text = File("notes.txt");
  const std::string target = Missing("notes.92t");

  const ParamCommandsType missing = ReadCommandLine({"CONVERT", text, target}, host_);
  EXPECT_EQ(missing.commands, (CommandSet{cmdConvert}));
  EXPECT_EQ(missing.first_file, text);
  EXPECT_EQ(missing.second_file, target);
  EXPECT_TRUE(missing.CommandLineMode);

  // A folder is no target; a name ahead of the source is no target either.
  EXPECT_TRUE(ReadCommandLine({"CONVERT", text, scratch_.path()}, host_).second_file.empty());
  EXPECT_TRUE(ReadCommandLine({"CONVERT", Missing("early.92t"), text}, host_).second_file.empty());
  // SEND sends existing files only.
  EXPECT_TRUE(ReadCommandLine({"SEND", text, target}, host_).second_file.empty());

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
