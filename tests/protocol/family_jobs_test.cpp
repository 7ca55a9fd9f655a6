// The jobs that differ on the Flash models, against the virtual calculator on the serial cable:
// files in the model's family with their attributes, what may go to which model, and the group
// backup with the restore that erases the calculator first.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "files/classify_fixtures.h"
#include "files/flash_file.h"
#include "files/save_as_92g.h"
#include "files/temp_receive_files.h"
#include "protocol/calc_model.h"
#include "protocol/directory_listing.h"
#include "protocol/group_backup.h"
#include "protocol/model_detection.h"
#include "protocol/packet.h"
#include "protocol/screen_picture.h"
#include "protocol/screenshot_receive.h"
#include "protocol/send_job.h"
#include "protocol/transfer.h"
#include "protocol/variable_receive.h"
#include "protocol/variable_send.h"
#include "support/child_process.h"
#include "support/no_libraries.h"
#include "support/recording_view.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"

namespace vantora {
namespace {

using test::FileBytes;

using test::NoLibraries;

// Data of a text (0x0B) or an assembly program (0x21), ending in the calculator's tag for that
// type (0xE0, 0xF3), by which it tells the type of a variable announced locked or archived.
sim::Bytes DataOfType(std::uint8_t type, std::size_t size) {
  sim::Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(0x20 + i);
  EXPECT_TRUE(type == 0x0B || type == 0x21) << "no tag for type " << int{type};
  bytes.back() = type == 0x21 ? 0xF3 : 0xE0;
  return bytes;
}

class FamilyJobs : public ::testing::Test {
 protected:
  explicit FamilyJobs(sim::CalcModel played = sim::CalcModel::Ti89, const CalcModel& model = kTi89Model)
      : cable_(test::Cable::Serial, host_, played) {
    host_.real_sleep = false;
    cable_.calculator().SetPacketTimeout(std::chrono::milliseconds(1500));
    cable_.link().TimeOut = 500;
    UseModel(cable_.link(), model);
  }

  sim::VirtualTi92& calc() { return cable_.calculator(); }
  std::string ErrorBox() const { return host_.messages.empty() ? "" : host_.messages.back().text; }
  std::string Write(const std::string& name, const FileBytes& bytes) {
    const std::string path = dir_.path() + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  FileBytes Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return FileBytes((std::istreambuf_iterator<char>(in)), {});
  }
  std::vector<sim::SimVariable> Sorted(std::vector<sim::SimVariable> variables) {
    std::sort(variables.begin(), variables.end(),
              [](const auto& a, const auto& b) { return a.folder + a.name < b.folder + b.name; });
    return variables;
  }
  SendJobResult Send(const std::vector<std::string>& files) {
    SendJobSettings settings;
    settings.temp_folder = dir_.path();
    settings.save.temp = TempFilesIn(dir_.path() + "/");
    std::vector<std::filesystem::path> paths(files.begin(), files.end());
    return SendFileList(context_, settings, question_, paths);
  }
  bool Restore(const std::string& file) {
    SendJobSettings settings;
    settings.temp_folder = dir_.path();
    settings.save.temp = TempFilesIn(dir_.path() + "/");
    return RestoreGroupBackup(context_, settings, question_, file);
  }
  // Lists the calculator and receives the group backup into `file`.
  void BackUp(const std::string& file) {
    ASSERT_TRUE(FetchDirectoryList(context_)) << ErrorBox();
    const std::vector<VariableRow> job = GroupBackupRows(view_.directory);
    ASSERT_TRUE(ReceiveAll(context_, temp_, job)) << ErrorBox();
    ASSERT_TRUE(SaveAs92g(context_, {true, temp_, ModelOf(cable_.link()).file_family}, file, false, "", false))
        << ErrorBox();
  }

  test::ScriptedHost host_;
  test::RecordingView view_;
  test::SimCable cable_;
  TransferContext context_{cable_.link(), view_, host_};
  NoLibraries question_;
  test::ScratchDir dir_;
  TempFilePaths temp_ = TempFilesIn(dir_.path());
};

// What the TI-89 holds, archived and locked, comes back into a TI-89 group file with its
// attributes, and that file restores the calculator as it was, the variables added since gone.
TEST_F(FamilyJobs, AGroupBackupKeepsAttributesAndItsRestoreErasesFirst) {
  calc().AddVariable({"main", "notes", 0x0B, DataOfType(0x0B, 12)});
  calc().AddVariable({"games", "tetris", 0x21, DataOfType(0x21, 300), sim::VarAttribute::Archived});
  calc().AddVariable({"main", "pw", 0x0B, DataOfType(0x0B, 5), sim::VarAttribute::Locked});
  calc().AddApplication("calcapp");
  const std::vector<sim::SimVariable> before = Sorted(calc().Variables());
  const std::string file = dir_.path() + "/all.89g";
  ASSERT_NO_FATAL_FAILURE(BackUp(file));

  const FileBytes bytes = Read(file);
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "**TI89**");
  std::vector<std::pair<std::string, std::uint8_t>> attributes;
  const std::size_t count = bytes[0x3A];
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t at = 0x3C + 16 * k;
    if (bytes[at + 12] == kTypeFolder) continue;
    attributes.emplace_back(std::string(reinterpret_cast<const char*>(&bytes[at + 4])).substr(0, 8), bytes[at + 13]);
  }
  std::sort(attributes.begin(), attributes.end());
  const std::vector<std::pair<std::string, std::uint8_t>> expected{{"notes", 0}, {"pw", 1}, {"tetris", 3}};
  EXPECT_EQ(attributes, expected);

  calc().AddVariable({"main", "later", 0x0B, DataOfType(0x0B, 4)});
  EXPECT_TRUE(Restore(file)) << ErrorBox();
  EXPECT_EQ(Sorted(calc().Variables()), before);
  EXPECT_NE(std::find(view_.report.begin(), view_.report.end(), "The calculator's memory was erased."),
            view_.report.end());
  // The erase request is a backup header of size 0 named main, without a flag byte.
  const std::vector<std::uint8_t> erase{0x08, 0x06, 0x0A, 0x00, 0, 0, 0, 0, 0x1D, 0x04, 'm', 'a', 'i', 'n'};
  const auto packets = calc().ReceivedPackets();
  EXPECT_TRUE(std::any_of(packets.begin(), packets.end(), [&](const auto& packet) {
    return packet.bytes.size() == erase.size() + 2 && std::equal(erase.begin(), erase.end(), packet.bytes.begin());
  }));
}

// A restore that would be refused erases nothing.
TEST_F(FamilyJobs, ARestoreThatCannotGoErasesNothing) {
  calc().AddVariable({"main", "keep", 0x0B, DataOfType(0x0B, 6)});
  const std::string foreign =
      Write("v200asm.v2g", test::Signed(test::Ti92File({{"main", 0x1F}, {"game", 0x21}}, {1, 2, 0x21}), "**TI92P*"));
  FileBytes damaged = test::Signed(test::Ti92File({{"a", 0x0B}}, {1, 2, 3}), "**TI89**");
  damaged[0x3C] = 0xFF;  // the entry's data lies past the end of the file
  const std::string broken = Write("broken.89g", damaged);
  for (const std::string& file : {foreign, broken}) {
    SCOPED_TRACE(file);
    host_.messages.clear();
    EXPECT_FALSE(Restore(file));
    EXPECT_NE(ErrorBox().find("Nothing was erased."), std::string::npos) << ErrorBox();
    EXPECT_EQ(calc().Variables().size(), 1u);
    if (file == foreign) {
      EXPECT_NE(ErrorBox().find("Cannot restore \"v200asm.v2g\": it is a group file of the Voyage 200, and a TI-89 "
                                "is restored from a backup, the group file (.89g) its backup makes."),
                std::string::npos)
          << ErrorBox();
    }
  }
}

// Files the send refuses as a whole, by send and by restore: the refusal check reads the whole
// 16-bit count (a TI-92 group of 300 whose last is a TI-92 assembly program is not a group of
// 44 harmless ones), and a licence-only Flash file is named as one.
TEST_F(FamilyJobs, FilesRefusedWholeSendAndEraseNothing) {
  calc().AddVariable({"main", "keep", 0x0B, DataOfType(0x0B, 6)});
  std::vector<test::FixtureEntry> entries;
  for (int i = 0; i < 299; ++i) entries.push_back({"v" + std::to_string(i), 0x00});
  entries.push_back({"asm", 0x21});
  const std::string big = Write("big.92g", test::Ti92File(entries, {1, 2, 0x00}));
  const std::string lic = Write("lic.89k", FlashFileBytes({FlashPart{{"Lic", 1, 0, 0x98, kFlashLicence, 0, 0}, {1, 2, 3}}}));
  struct Case {
    std::string file;
    std::string reason;
    std::string restore_reason;  // a restore takes a backup of the model's own family only
  };
  const std::vector<Case> cases{
      {big, "the assembly program asm is made for the TI-92 and does not run on the TI-89",
       "it is a group file of the TI-92, and a TI-89 is restored from a backup"},
      {lic, "it holds only a licence, which is never sent", "it is not a backup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    view_.report.clear();
    const SendJobResult sent = Send({c.file});
    EXPECT_TRUE(sent.sent.empty());
    std::string report;
    for (const auto& line : view_.report) report += line + "\n";
    EXPECT_NE(report.find(c.reason + ". Nothing was sent."), std::string::npos) << report;
    host_.messages.clear();
    EXPECT_FALSE(Restore(c.file));
    EXPECT_NE(ErrorBox().find(c.restore_reason), std::string::npos) << ErrorBox();
    EXPECT_NE(ErrorBox().find("Nothing was erased."), std::string::npos) << ErrorBox();
    EXPECT_EQ(calc().Variables().size(), 1u);
  }
}

// A name's line breaks and escapes reach the report only as \xNN, whichever line names it.
TEST_F(FamilyJobs, NamesInTheReportHaveTheirControlBytesEscaped) {
  const std::vector<VariableRow> job{{"main\\a\rb\x1B[2J", "text", "10", 0x0B}};
  EXPECT_FALSE(ReceiveAll(context_, temp_, job).All());
  bool named = false;
  for (const std::string& line : view_.report) {
    EXPECT_EQ(line.find_first_of("\r\n\x1B"), std::string::npos) << line;
    named = named || line.find("main\\a\\x0Db\\x1B[2J") != std::string::npos;
  }
  EXPECT_TRUE(named);
}

TEST_F(FamilyJobs, AnEmptyCalculatorHasNothingToBackUp) {
  calc().AddApplication("calcapp");
  ASSERT_TRUE(FetchDirectoryList(context_)) << ErrorBox();
  EXPECT_TRUE(GroupBackupRows(view_.directory).empty());
}

// Sent to a Flash model, a variable keeps the attribute its file gives; a text converted on
// the way becomes the model's own file.
TEST_F(FamilyJobs, AttributesGoWithTheVariables) {
  const sim::Bytes text = DataOfType(0x0B, 4);
  const FileBytes data(text.begin(), text.end());
  const std::string file = Write("two.89g", test::Signed(test::Ti92File({{"main", 0x1F}, {"arch", 0x0B, 3},
                                                                       {"lock", 0x0B, 1}, {"free", 0x0B, 0}},
                                                                      data),
                                                       "**TI89**"));
  EXPECT_TRUE(Send({file})) << ErrorBox();
  std::vector<std::pair<std::string, sim::VarAttribute>> got;
  for (const auto& variable : calc().Variables()) got.emplace_back(variable.name, variable.attribute);
  std::sort(got.begin(), got.end());
  const std::vector<std::pair<std::string, sim::VarAttribute>> expected{
      {"arch", sim::VarAttribute::Archived}, {"free", sim::VarAttribute::None}, {"lock", sim::VarAttribute::Locked}};
  EXPECT_EQ(got, expected);
  for (const auto& variable : calc().Variables()) EXPECT_EQ(variable.type, 0x0B) << variable.name;
}

// A Flash model's SKIP carries a documented reason code, and the report names it.
TEST_F(FamilyJobs, ARefusedVariableIsNamedWithTheCalculatorsReason) {
  const std::string file = Write("x.89t", test::Signed(test::SingleFile(0x0B, {1, 2, 0xE0}), "**TI89**"));
  const auto skip = [](std::uint8_t code) {
    return sim::Bytes{0x98, 0x56, 0x00, 0x00, 0x98, 0x36, 0x05, 0x00, 0x00, 0x00, code, 0x00, 0x00, code, 0x00};
  };
  struct Case {
    const char* what;
    std::function<void(sim::VirtualTi92&)> arrange;
    std::string reason;
  };
  const std::vector<Case> cases{
      {"locked", [](sim::VirtualTi92& c) { c.AddVariable({"main", "var", 0x0B, {7, 0xE0}, sim::VarAttribute::Locked}); },
       "it cannot overwrite the variable: it is locked or archived"},
      {"archived",
       [](sim::VirtualTi92& c) { c.AddVariable({"main", "var", 0x0B, {7, 0xE0}, sim::VarAttribute::Archived}); },
       "it cannot overwrite the variable: it is locked or archived"},
      {"memory full", [](sim::VirtualTi92& c) { c.SetMemoryFull(true); }, "it named no reason; its memory may be full"},
      {"invalid name", [&](sim::VirtualTi92& c) { c.QueueRawReply(skip(0x25)); }, "the variable name is not valid"},
      {"cannot delete", [&](sim::VirtualTi92& c) { c.QueueRawReply(skip(0x21)); }, "it cannot delete the variable"},
      {"a code not documented", [&](sim::VirtualTi92& c) { c.QueueRawReply(skip(0x42)); },
       "for a reason it gave as code 0x42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calc().ClearVariables();
    calc().SetMemoryFull(false);
    view_.report.clear();
    c.arrange(calc());
    const std::vector<sim::SimVariable> before = calc().Variables();
    // No ready check first: a queued reply answers the announcement itself.
    EXPECT_FALSE(Send92g(context_, file, 0, ReadyCheck::AlreadyDone));
    ASSERT_FALSE(view_.report.empty());
    EXPECT_EQ(view_.report[0], "The calculator refused the variable main\\var (" + c.reason + ").");
    EXPECT_EQ(calc().Variables(), before);
    // The link is still in step.
    EXPECT_TRUE(cable_.link().CheckReady());
  }
}

// A screenshot asks with the model's machine id, so a model still to be found is found first.
TEST_F(FamilyJobs, AScreenshotFindsAPendingModelFirst) {
  UseModel(cable_.link(), kTi92Model);
  cable_.link().FirstReadyCheck = [this] { return FindModel(cable_.link(), kTi92Model).has_value(); };
  ScreenPicture picture;
  EXPECT_EQ(ReceiveScreenshot(context_, picture), ScreenshotResult::Whole) << ErrorBox();
  EXPECT_EQ(&ModelOf(cable_.link()), &kTi89Model);
  EXPECT_EQ(picture.ShownWidth(), 160);
}

struct Refusal {
  sim::CalcModel played;
  const CalcModel* model;
  std::string signature;  // the file's
  std::string extension;
  std::uint8_t type;
  bool sent;
  std::string reason;  // part of the report line when refused
};

class WhatGoesWhere : public FamilyJobs, public ::testing::WithParamInterface<Refusal> {
 protected:
  WhatGoesWhere() : FamilyJobs(GetParam().played, *GetParam().model) {}
};

// Assembly programs go to the calculators that run them; a TI-92's memory image to a TI-92
// only; everything else to any model.
TEST_P(WhatGoesWhere, AFileGoesOnlyWhereItRuns) {
  const Refusal& c = GetParam();
  const std::string file = Write("x." + c.extension, test::Signed(test::SingleFile(c.type, {1, 2, c.type}), c.signature));
  const SendJobResult result = Send({file});
  EXPECT_EQ(result.sent.size(), c.sent ? 1u : 0u) << ErrorBox();
  if (c.sent) {
    EXPECT_EQ(calc().Variables().size(), 1u);
    return;
  }
  EXPECT_TRUE(calc().Variables().empty());
  std::string report;
  for (const auto& line : view_.report) report += line + "\n";
  EXPECT_NE(report.find(c.reason), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(
    Family, WhatGoesWhere,
    ::testing::Values(
        Refusal{sim::CalcModel::Ti92Plus, &kTi92PlusModel, "**TI89**", "89z", 0x21, false,
                "Cannot send \"x.89z\": the assembly program main\\var is made for the TI-89 and does not run on the "
                "TI-92 Plus. Nothing was sent."},
        Refusal{sim::CalcModel::Ti89, &kTi89Model, "**TI92P*", "v2z", 0x21, false,
                "is made for the Voyage 200 and does not run on the TI-89"},
        Refusal{sim::CalcModel::Voyage200, &kVoyage200Model, "**TI92P*", "9xz", 0x21, true, ""},
        Refusal{sim::CalcModel::Ti89Titanium, &kTi89TitaniumModel, "**TI89**", "89z", 0x21, true, ""},
        Refusal{sim::CalcModel::Ti89, &kTi89Model, "**TI92**", "92t", 0x0B, true, ""},
        Refusal{sim::CalcModel::Ti92, &kTi92Model, "**TI89**", "89t", 0x0B, true, ""},
        Refusal{sim::CalcModel::Ti89, &kTi89Model, "**TI92**", "92b", 0x1D, false,
                "it is a TI-92's memory backup, and the calculator is a TI-89, whose backups are group files (.89g)"}),
    [](const ::testing::TestParamInfo<Refusal>& param_info) {
      return std::string(param_info.param.model->setting) + "_" + param_info.param.extension;
    });

}  // namespace
}  // namespace vantora
