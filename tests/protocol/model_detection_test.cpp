// The family's descriptions, and the ready check that finds which model answers.
#include "protocol/model_detection.h"

#include <gtest/gtest.h>

#include "link/tti92.h"
#include "protocol/packet.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"

namespace vantora {
namespace {

TEST(CalcModels, AreFoundBySettingAndByTheirIds) {
  for (const CalcModel* model : kModels) {
    EXPECT_EQ(ModelBySetting(model->setting), model) << model->setting;
    // The ids and the hardware id name exactly one model.
    EXPECT_EQ(ModelByIds(model->calc_id, model->hardware_id), model) << model->name;
  }
  EXPECT_EQ(ModelBySetting("ti-89"), nullptr);
  EXPECT_EQ(ModelBySetting(""), nullptr);
  struct Case {
    std::uint8_t calc_id;
    std::uint8_t hardware_id;
    const CalcModel* model;
  };
  // Without a hardware id, or with one of another pair, the first model of the pair.
  for (const Case& c : std::vector<Case>{{0x98, 0, &kTi89Model},
                                         {0x88, 0, &kTi92PlusModel},
                                         {0x88, 3, &kTi92PlusModel},
                                         {0x89, 9, &kTi92Model},
                                         {0x77, 0, nullptr}}) {
    EXPECT_EQ(ModelByIds(c.calc_id, c.hardware_id), c.model) << int{c.calc_id} << " " << int{c.hardware_id};
  }
}

TEST(CalcModels, DescribeNamesTheModelOrItsPair) {
  FoundModel titanium{&kTi89TitaniumModel, true, VersionReply{"3.10", "1.00", false, 9}};
  EXPECT_EQ(titanium.Describe(), "TI-89 Titanium (OS 3.10)");
  EXPECT_EQ((FoundModel{&kTi92Model, true, std::nullopt}).Describe(), "TI-92");
  EXPECT_EQ((FoundModel{&kTi89TitaniumModel, false, std::nullopt}).Describe(), "TI-89 or TI-89 Titanium");
  EXPECT_EQ((FoundModel{&kVoyage200Model, false, std::nullopt}).Describe(), "TI-92 Plus or Voyage 200");
}

TEST(CalcModels, TheLinkSpeaksAsTheModelItUses) {
  test::ScriptedHost host;
  TTI92 link(host);
  EXPECT_EQ(&ModelOf(link), &kTi92Model);
  for (const CalcModel* model : kModels) {
    UseModel(link, *model);
    EXPECT_EQ(&ModelOf(link), model);
    EXPECT_EQ(link.HostMachineId, model->pc_id);
  }
}

// A TI-92 is found whichever model is tried first; the link then speaks as a TI-92.
TEST(ModelDetection, FindsTheTi92WhicheverModelIsTriedFirst) {
  test::ScriptedHost host;
  host.real_sleep = false;
  test::SimCable cable(test::Cable::Serial, host);
  cable.link().TimeOut = 300;
  for (const CalcModel* first : kModels) {
    SCOPED_TRACE(first->name);
    const std::optional<FoundModel> found = FindModel(cable.link(), *first);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->model, &kTi92Model);
    EXPECT_TRUE(found->exact);
    EXPECT_FALSE(found->version.has_value());
    EXPECT_EQ(cable.link().HostMachineId, 0x09);
    EXPECT_EQ(cable.link().CalcMachineId, 0x89);
  }

  // Nobody answers: nothing found, and the link speaks as the model tried first.
  sim::Faults silent;
  silent.silent = true;
  cable.calculator().SetFaults(silent);
  EXPECT_FALSE(FindModel(cable.link(), kTi89Model).has_value());
  EXPECT_EQ(&ModelOf(cable.link()), &kTi89Model);
}

// The first try waits briefly: a calculator that answers it late is found while the other ids
// are tried, and those were sent before its answer came.
TEST(ModelDetection, ALateAnswerToTheShortFirstTryCounts) {
  test::ScriptedHost host;
  host.real_sleep = false;
  test::SimCable cable(test::Cable::Serial, host);
  cable.link().TimeOut = 3000;
  sim::Faults slow;
  slow.reply_delay_ms = 2 * kFirstTryWait;
  cable.calculator().SetFaults(slow);
  const std::optional<FoundModel> found = FindModel(cable.link(), kTi92Model);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->model, &kTi92Model);
  EXPECT_EQ(cable.link().TimeOut, 3000);
  bool other_tried = false;
  for (const auto& packet : cable.calculator().ReceivedPackets()) {
    if (packet.bytes.size() == 4 && packet.bytes[0] == kTi92PlusModel.pc_id && packet.bytes[1] == cmd::RDY) {
      other_tried = true;
    }
  }
  EXPECT_TRUE(other_tried);
}

// The ready check as the model set: the right model is ready, another one is named with the way
// to set it, and nobody is no calculator.
TEST(ModelDetection, AReadyCheckAsTheModelSetNamesAnotherModelThatAnswers) {
  struct Case {
    sim::CalcModel on_line;
    const CalcModel* set;
    const char* said;  // nullptr: ready
  };
  const Case cases[] = {
      {sim::CalcModel::Ti92, &kTi92Model, nullptr},
      {sim::CalcModel::Ti89Titanium, &kTi89Model, nullptr},
      {sim::CalcModel::Ti89, &kTi92Model,
       "A calculator answered, but as a TI-89 or TI-89 Titanium, not as the TI-92 that is set.\rset TI-89"},
      {sim::CalcModel::Ti92, &kTi89Model, "A calculator answered, but as a TI-92, not as the TI-89 that is set.\rset TI-92"},
      {sim::CalcModel::Voyage200, &kTi89TitaniumModel,
       "A calculator answered, but as a TI-92 Plus or Voyage 200, not as the TI-89 Titanium that is set.\rset TI-92 Plus"},
  };
  const WrongModelAdvice advice = [](const CalcModel& answered) { return "set " + std::string(answered.name); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set->name);
    test::ScriptedHost host;
    host.real_sleep = false;
    test::SimCable cable(test::Cable::Serial, host, c.on_line);
    cable.link().TimeOut = 300;
    UseModel(cable.link(), *c.set);
    if (c.said == nullptr) {
      EXPECT_TRUE(ReadyAsSetModel(cable.link(), *c.set, advice));
    } else {
      try {
        ReadyAsSetModel(cable.link(), *c.set, advice);
        ADD_FAILURE() << "no EWrongModel";
      } catch (const EWrongModel& wrong) {
        EXPECT_EQ(std::string(wrong.what()), c.said);
      }
    }
    EXPECT_EQ(&ModelOf(cable.link()), c.set);
    if (c.said == nullptr) {
      sim::Faults silent;
      silent.silent = true;
      cable.calculator().SetFaults(silent);
      EXPECT_FALSE(ReadyAsSetModel(cable.link(), *c.set, advice));
    }
  }
}

}  // namespace
}  // namespace vantora
