// The TI 68k family end to end against the virtual calculator playing each model: every model
// on every cable for the ready check and one receive (the cable layer does not depend on the
// model), the other exchanges on the serial cable.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <tuple>

#include "files/classify_fixtures.h"
#include "files/temp_receive_files.h"
#include "protocol/directory_listing.h"
#include "protocol/model_detection.h"
#include "protocol/packet.h"
#include "protocol/screen_picture.h"
#include "protocol/screenshot_receive.h"
#include "protocol/transfer.h"
#include "protocol/variable_receive.h"
#include "protocol/variable_send.h"
#include "support/byte_pattern.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/recording_view.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"

namespace vantora {
namespace {

using test::Cable;

struct Member {
  sim::CalcModel played;
  const CalcModel* model;
};

const std::vector<Member>& Family() {
  static const std::vector<Member> family{{sim::CalcModel::Ti92, &kTi92Model},
                                          {sim::CalcModel::Ti92Plus, &kTi92PlusModel},
                                          {sim::CalcModel::Voyage200, &kVoyage200Model},
                                          {sim::CalcModel::Ti89, &kTi89Model},
                                          {sim::CalcModel::Ti89Titanium, &kTi89TitaniumModel}};
  return family;
}

using test::Pattern;

class FamilyBase {
 protected:
  FamilyBase(Cable cable, const Member& member) : member_(member), cable_(cable, host_, member.played) {
    host_.real_sleep = false;
    cable_.calculator().SetPacketTimeout(std::chrono::milliseconds(1500));
    if (cable_.parallel() != nullptr) cable_.parallel()->SetHandshakeTimeout(std::chrono::milliseconds(1500));
    // A model tried first that is not there costs one time-out: keep it short.
    cable_.link().TimeOut = 500;
  }

  sim::VirtualTi92& calc() { return cable_.calculator(); }
  VariableRow Row(const std::string& name, std::uint8_t type, std::size_t size) {
    return {name, cable_.link().TypeName(type), std::to_string(size), type};
  }
  std::string ErrorBox() const { return host_.messages.empty() ? "" : host_.messages.back().text; }

  Member member_;
  test::ScriptedHost host_;
  test::RecordingView view_;
  test::SimCable cable_;
  TransferContext context_{cable_.link(), view_, host_};
  test::ScratchDir dir_;
  TempFilePaths temp_ = TempFilesIn(dir_.path());
};

class FamilyOnCable : public FamilyBase, public ::testing::TestWithParam<std::tuple<Cable, std::size_t>> {
 protected:
  FamilyOnCable() : FamilyBase(std::get<0>(GetParam()), Family()[std::get<1>(GetParam())]) {}
};

// Whichever model the link spoke as before, the ready check finds the one that answers, and
// a variable then comes from it whole.
TEST_P(FamilyOnCable, TheReadyCheckFindsTheModelAndAVariableArrives) {
  const sim::Bytes data = Pattern(40, 3);
  calc().AddVariable({"main", "abc", 0x0B, data});
  const CalcModel& other = member_.model->kind == ModelKind::Ti92 ? kTi89Model : kTi92Model;
  const std::optional<FoundModel> found = FindModel(cable_.link(), other);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->model, member_.model);
  EXPECT_TRUE(found->exact);
  EXPECT_EQ(found->version.has_value(), member_.model->flash);
  if (found->version) {
    EXPECT_EQ(found->version->os_version, "2.09");
  }
  EXPECT_EQ(&ModelOf(cable_.link()), member_.model);

  EXPECT_TRUE(ReceiveAll(context_, temp_, std::vector<VariableRow>{Row("main\\abc", 0x0B, data.size() + 2)}))
      << ErrorBox();
  const std::vector<TempIndexRecord> index = ReadTempIndex(temp_);
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0].type, 0x0B);
  std::vector<std::uint8_t> image{0, static_cast<std::uint8_t>(data.size())};
  image.insert(image.end(), data.begin(), data.end());
  EXPECT_EQ(ReadTempData(temp_), image);
}

INSTANTIATE_TEST_SUITE_P(
    Family, FamilyOnCable,
    ::testing::Combine(::testing::Values(Cable::Serial, Cable::Parallel, Cable::Black, Cable::Usb),
                       ::testing::Range<std::size_t>(0, 5)),
    [](const ::testing::TestParamInfo<std::tuple<Cable, std::size_t>>& param_info) {
      std::string model(Family()[std::get<1>(param_info.param)].model->setting);
      return test::CableName(std::get<0>(param_info.param)) + "_" + model;
    });

class FamilyModel : public FamilyBase, public ::testing::TestWithParam<std::size_t> {
 protected:
  FamilyModel() : FamilyBase(Cable::Serial, Family()[GetParam()]) {}
  void Find() {
    const std::optional<FoundModel> found = FindModel(cable_.link(), kTi92Model);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->model, member_.model);
  }
};

// The listing names every variable with its folder, type, size and, on the Flash models, its
// attribute; folders are no rows, the applications an older OS lists among them rows of their own.
TEST_P(FamilyModel, TheDirectoryListsVariablesWithTheirAttributes) {
  calc().AddVariable({"main", "abc", 0x0B, Pattern(10, 1)});
  calc().AddVariable({"main", "prog", 0x12, Pattern(300, 2)});
  calc().AddVariable({"games", "x", 0x00, Pattern(3, 3)});
  const bool flash = member_.model->flash;
  if (flash) calc().SetAttribute("main", "prog", sim::VarAttribute::Archived);
  // The TI-92 lists a locked variable with attribute 1 too; its listing's attribute is not read.
  calc().SetAttribute("games", "x", sim::VarAttribute::Locked);
  ASSERT_NO_FATAL_FAILURE(Find());
  ASSERT_TRUE(FetchDirectoryList(context_)) << ErrorBox();
  const std::vector<VariableRow> expected{
      {"main\\abc", "text", "12", 0x0B, 0},
      {"main\\prog", "program", "302", 0x12, static_cast<std::uint8_t>(flash ? 3 : 0)},
      {"games\\x", "expression", "5", 0x00, static_cast<std::uint8_t>(flash ? 1 : 0)},
  };
  std::vector<VariableRow> rows = view_.directory;
  const auto by_name = [](const VariableRow& a, const VariableRow& b) { return a.name < b.name; };
  std::sort(rows.begin(), rows.end(), by_name);
  std::vector<VariableRow> sorted = expected;
  std::sort(sorted.begin(), sorted.end(), by_name);
  EXPECT_EQ(rows, sorted);

  if (!flash) return;
  // An OS before 2.08 does not tell the pair apart, and lists its applications among the folders.
  calc().SetOsVersion("2.05");
  calc().AddApplication("calcapp");
  const std::optional<FoundModel> old = FindModel(cable_.link(), kTi92Model);
  ASSERT_TRUE(old.has_value());
  EXPECT_FALSE(old->exact);
  EXPECT_EQ(old->model->calc_id, member_.model->calc_id);
  ASSERT_TRUE(FetchDirectoryList(context_)) << ErrorBox();
  ASSERT_EQ(view_.directory.size(), 4u);
  const auto app = std::find_if(view_.directory.begin(), view_.directory.end(),
                                [](const VariableRow& row) { return row.name == "calcapp"; });
  ASSERT_NE(app, view_.directory.end());
  EXPECT_EQ(app->type, kTypeApplication);
  EXPECT_EQ(app->type_name, "Flash application");
}

// A TI-92 file goes to every model: announced with RTS on the Flash models.
TEST_P(FamilyModel, AVariableFileGoesToEveryModel) {
  ASSERT_NO_FATAL_FAILURE(Find());
  const std::string file = dir_.path() + "/abc.92t";
  const test::FileBytes bytes = test::Ti92File({{"abc", 0x0B}}, {'h', 'i', 0});
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(Send92g(context_, file, 0)) << ErrorBox();
  ASSERT_TRUE(calc().WaitForVariable("main", "abc", test::kHangGuard));
  bool announced_as_rts = false;
  for (const auto& packet : calc().ReceivedPackets()) {
    if (packet.bytes.size() > 1 && packet.bytes[1] == cmd::RTS) announced_as_rts = true;
  }
  EXPECT_EQ(announced_as_rts, member_.model->flash);
}

// Every model sends its whole buffer; the picture keeps what the model's screen shows.
TEST_P(FamilyModel, AScreenshotIsTheModelsScreen) {
  ASSERT_NO_FATAL_FAILURE(Find());
  ScreenPicture picture;
  EXPECT_EQ(ReceiveScreenshot(context_, picture), ScreenshotResult::Whole) << ErrorBox();
  EXPECT_EQ(picture.ShownWidth(), member_.model->screen_width);
  EXPECT_EQ(picture.ShownHeight(), member_.model->screen_height);
}

INSTANTIATE_TEST_SUITE_P(Family, FamilyModel, ::testing::Range<std::size_t>(0, 5),
                         [](const ::testing::TestParamInfo<std::size_t>& param_info) {
                           return std::string(Family()[param_info.param].model->setting);
                         });

}  // namespace
}  // namespace vantora
