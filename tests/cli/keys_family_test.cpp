// vantora-cli keys on every model of the family: a key name sends the code of the model's own
// key, a name the model has no key for is refused, and a TI-89 found on the link gets its codes.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/keys_command.h"
#include "cli/receive_commands.h"
#include "link/tti92.h"
#include "protocol/calc_model.h"
#include "protocol/model_detection.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"

namespace vantora {
namespace {

TEST(KeysOnTheFamily, NamesSendTheModelsOwnCodes) {
  struct Case {
    const CalcModel& model;
    const char* name;
    std::optional<std::uint16_t> code;  // none: refused
  };
  const std::vector<Case> cases{
      {kTi92Model, "home", 8273},          {kTi92PlusModel, "home", 8273},    {kVoyage200Model, "Home", 8273},
      {kTi89Model, "home", 277},           {kTi89TitaniumModel, "HOME", 277}, {kTi89Model, "catlg", 278},
      {kTi89TitaniumModel, "catlg", 278},  {kTi92Model, "catlg", {}},         {kTi92PlusModel, "catlg", {}},
      {kVoyage200Model, "catlg", {}},      {kTi89Model, "apps", 265},         {kVoyage200Model, "apps", 265},
      {kTi89Model, "f6", 273},             {kTi89Model, "esc", 264},          {kTi89Model, "enter", 13},
      {kTi92Model, "enter", 13},           {kTi89Model, "insert", 4353},      {kTi89Model, "delete", 8449},
      {kTi89Model, "down", 344},           {kTi89Model, "backspace", 257},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.model.name) + " " + c.name;
    if (c.code) {
      EXPECT_EQ(ParseKeys({c.name}, c.model), std::vector<std::uint16_t>{*c.code}) << what;
      continue;
    }
    try {
      ParseKeys({"f1", c.name}, c.model);
      ADD_FAILURE() << "took " << what;
    } catch (const CommandUsageError& error) {
      EXPECT_EQ(error.message.rfind("The " + std::string(c.model.name) + " has no key named \"" + c.name + "\"", 0),
                0u)
          << error.message;
      // The names it does have are listed.
      EXPECT_NE(error.message.find("home"), std::string::npos) << error.message;
    }
  }
  // Codes and characters are the same on every model.
  EXPECT_EQ(ParseKeys({"0x2051", "x", "5"}, kTi89Model), (std::vector<std::uint16_t>{0x2051, 'x', '5'}));

  // Before the model is known, a name of either keyboard is taken and anything else refused.
  EXPECT_NO_THROW(CheckKeysArgs({"catlg", "home", "enter"}));
  EXPECT_THROW(CheckKeysArgs({"catalog"}), CommandUsageError);
  EXPECT_THROW(CheckKeysArgs({"home", ""}), CommandUsageError);
}

// As the command line runs it with the model on automatic: the keys command finds the model
// first, then sends the names as that model's keys.
class KeysFoundModel : public ::testing::Test {
 protected:
  void Start(sim::CalcModel model) {
    host_.real_sleep = false;
    cable_ = std::make_unique<test::SimCable>(test::Cable::Serial, host_, model);
    cable_->calculator().SetPacketTimeout(std::chrono::milliseconds(400));
    TTI92& link = cable_->link();
    // A TI-92's ready check goes unanswered by the others before theirs is tried.
    link.TimeOut = 300;
    link.FirstReadyCheck = [this, &link] {
      found_ = FindModel(link, kTi92Model);
      return found_.has_value();
    };
    session_.emplace(CliSession{link, host_, out_, err_, false, &found_});
  }
  std::vector<std::uint16_t> Keys() const { return cable_->calculator().ReceivedKeys(); }

  test::ScriptedHost host_;
  std::unique_ptr<test::SimCable> cable_;
  std::optional<FoundModel> found_;
  std::ostringstream out_;
  std::ostringstream err_;
  std::optional<CliSession> session_;
};

TEST_F(KeysFoundModel, ATi89GetsItsOwnCodes) {
  Start(sim::CalcModel::Ti89);
  EXPECT_EQ(RunKeys(*session_, {"home", "catlg", "a", "f6", "0x113"}), 0) << err_.str();
  ASSERT_TRUE(found_.has_value());
  EXPECT_EQ(found_->model->kind, ModelKind::Ti89);
  EXPECT_EQ(Keys(), (std::vector<std::uint16_t>{277, 278, 'a', 273, 0x113}));
  // The key packets went out as the TI-89's PC sends them.
  const auto packets = cable_->calculator().ReceivedPackets();
  ASSERT_FALSE(packets.empty());
  EXPECT_EQ(packets.back().bytes, (sim::Bytes{0x08, 0x87, 0x13, 0x01}));
  EXPECT_EQ(out_.str(), "5 key(s) sent.\n");
}

TEST_F(KeysFoundModel, ANameTheModelLacksSendsNothingAndSaysWhichModel) {
  Start(sim::CalcModel::Ti92Plus);
  // A usage error, which the command line reports as every other.
  try {
    RunKeys(*session_, {"home", "catlg"});
    ADD_FAILURE() << "no usage error";
  } catch (const CommandUsageError& usage) {
    EXPECT_EQ(usage.message.rfind("The TI-92 Plus has no key named \"catlg\"", 0), 0u) << usage.message;
  }
  EXPECT_TRUE(Keys().empty());
  EXPECT_EQ(out_.str(), "");

  // The same names on the TI-92 family, without the one it lacks: its HOME is diamond with Q.
  err_.str("");
  EXPECT_EQ(RunKeys(*session_, {"home", "apps"}), 0) << err_.str();
  EXPECT_EQ(Keys(), (std::vector<std::uint16_t>{8273, 265}));
}

}  // namespace
}  // namespace vantora
