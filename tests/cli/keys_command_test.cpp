// vantora-cli keys: reading the KEY arguments and sending them to the virtual TI-92.
#include "cli/keys_command.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "cli/receive_commands.h"
#include "protocol/calc_model.h"
#include "protocol/remote_keypad.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"

namespace vantora {
namespace {

// Checks the keys command in two layers. The KeysArgs tests call the parser, the checker and the
// name listing directly, with no calculator involved, while the KeysCommand fixture runs RunKeys
// over a simulated serial cable. Parsing turns each argument into one 16-bit code, and the run
// tests compare the codes the calculator received with the exit status and both output streams.
// Faults and raw replies have to be set before RunKeys is called, because they decide how the
// first key is answered.
TEST(KeysArgs, ReadCodesCharactersAndNames) {
  struct Case {
    const char* arg;
    std::uint16_t code;
  };
  // A lone digit is a character, so "5" gives '5' (53), while "13" is read as the number 13. A
  // control byte stands for its key: 0x1B gives 0x108, the same code as "esc".
  const std::vector<Case> cases{
      {"268", 268},     {"0x10C", 0x10C}, {"0X2101", 0x2101}, {"65535", 0xFFFF}, {"0xffff", 0xFFFF},
      {"13", 13},       {"a", 'a'},       {"Z", 'Z'},         {"5", '5'},        {"+", '+'},
      {" ", ' '},       {"\x1b", 0x108},  {"\b", 0x101},      {"f1", 0x10C},     {"F8", 0x113},
      {"left", 0x151},  {"up", 0x152},    {"right", 0x154},   {"down", 0x158},   {"apps", 0x109},
      {"sto", 0x102},   {"mode", 0x10A},  {"clear", 0x107},   {"esc", 0x108},    {"backspace", 0x101},
      {"insert", 0x1101}, {"Delete", 0x2101},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseKeys({c.arg}, kTi92Model), std::vector<std::uint16_t>{c.code}) << c.arg;
  }
  EXPECT_EQ(ParseKeys({"a", "0x41", "13"}, kTi92Model),
            (std::vector<std::uint16_t>{'a', 0x41, 13}));
}

TEST(KeysArgs, RefuseWhatIsNoKey) {
  // Zero is refused in both notations, and 65536 is one past the largest 16-bit code. The last
  // entry is one accented letter in UTF-8, but two bytes long.
  for (const char* arg : {"", "00", "0x0", "65536", "0x10000", "-1", "0x", "12ab", "0xG1", "f9", "entr", "lef",
                          "1.5", "\xc3\xa9"}) {
    try {
      CheckKeysArgs({"a", arg});
      ADD_FAILURE() << "took \"" << arg << "\"";
    } catch (const CommandUsageError& error) {
      // Searching backwards from position 0 can match only at the start, so this checks the
      // beginning of the message and leaves its ending free.
      EXPECT_EQ(error.message.rfind(std::string("Cannot read the key \"") + arg + "\"", 0), 0u) << error.message;
    }
  }
  EXPECT_THROW(CheckKeysArgs({}), CommandUsageError);
  EXPECT_NE(std::string(KeysCommandUsage()).find("keys KEY..."), std::string::npos);
}

// What shell completion offers for keys: every name some model takes, and no name twice.
TEST(KeysArgs, TheListedNamesAreTheKeysTaken) {
  std::ostringstream listed;
  PrintKeyNames(listed);
  std::istringstream lines(listed.str());
  std::set<std::string> names;
  for (std::string name; std::getline(lines, name);) {
    EXPECT_TRUE(names.insert(name).second) << name << " listed twice";
    EXPECT_NO_THROW(CheckKeysArgs({name})) << name;
  }
  for (const char* name : {"f1", "f8", "home", "enter", "catlg"}) EXPECT_EQ(names.count(name), 1u) << name;
  // A key name added or removed changes this count. The eight function keys, four arrows and
  // eleven other names used in these tests make 23.
  EXPECT_EQ(names.size(), 23u);
}

class KeysCommand : public ::testing::Test {
 protected:
  KeysCommand() {
    host_.real_sleep = false;
    cable_.calculator().SetPacketTimeout(std::chrono::milliseconds(400));
  }

  // Members are built in declaration order: the cable needs the host, and the session needs the
  // cable's link, the host and both streams, so it stays last.
  test::ScriptedHost host_;
  test::SimCable cable_{test::Cable::Serial, host_};
  std::ostringstream out_;
  std::ostringstream err_;
  CliSession session_{cable_.link(), host_, out_, err_, false};
};

TEST_F(KeysCommand, SendsEveryKeyInOrder) {
  EXPECT_EQ(RunKeys(session_, {"a", "0x10C", "13", "esc", "down", "A"}), 0) << err_.str();
  EXPECT_EQ(cable_.calculator().ReceivedKeys(), (std::vector<std::uint16_t>{'a', 0x10C, 13, 0x108, 0x158, 'A'}));
  EXPECT_EQ(out_.str(), "6 key(s) sent.\n");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(KeysCommand, StopsAtTheFirstKeyTheCalculatorDoesNotAnswer) {
  sim::Faults silent;
  silent.silent = true;
  cable_.calculator().SetFaults(silent);
  cable_.link().TimeOut = 300;
  EXPECT_EQ(RunKeys(session_, {"f1", "f2"}), 1);
  EXPECT_EQ(err_.str(), "Timeout occured when receiving byte.\n0 of 2 key(s) sent.\n");
  EXPECT_EQ(out_.str(), "");
  // The silent calculator still records what reaches it. Code 0x10C alone shows that f1 went out
  // once and f2 was not tried, and f1 is not counted as sent without its answer.
  EXPECT_EQ(cable_.calculator().ReceivedKeys(), (std::vector<std::uint16_t>{0x10C}));
}

// ERR after ERR in place of the acknowledgement: the command ends and says so, it does not wait on.
TEST_F(KeysCommand, StopsWhenTheCalculatorKeepsAnsweringWithoutAcknowledging) {
  sim::Bytes errors;
  for (int i = 0; i < 6; ++i) errors.insert(errors.end(), {0x89, 0x5A, 0x00, 0x00});
  cable_.calculator().QueueRawReply(errors);
  EXPECT_EQ(RunKeys(session_, {"f1", "f2"}), 1);
  EXPECT_EQ(err_.str(), std::string(kKeyNotAcknowledged) + "\n0 of 2 key(s) sent.\n");
  EXPECT_EQ(cable_.calculator().ReceivedKeys(), (std::vector<std::uint16_t>{0x10C}));
}

}  // namespace
}  // namespace vantora
