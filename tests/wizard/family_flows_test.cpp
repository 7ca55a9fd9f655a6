// The window's jobs with a Flash model: its backup is a group file, and a group file sent alone
// can restore it, the calculator erased first once the person says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <iterator>

#include "protocol/calc_model.h"
#include "wizard/wizard_fixture.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;

std::string Head(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  return bytes.substr(0, 8);
}

class FlashWizard : public ::testing::Test, public test::WizardFixture {
 protected:
  FlashWizard() : WizardFixture(test::Cable::Serial, sim::CalcModel::Ti89) {
    UseModel(link(), kTi89Model);
    wizard->SetAutoNext(true);
    calc().AddVariable({"main", "notes", 0x0B, {'h', 'i', 0x0B}});
    // Ends in the assembly program's tag, by which the calculator types it when it comes back archived.
    calc().AddVariable({"games", "tetris", 0x21, {1, 2, 0xF3}, sim::VarAttribute::Archived});
  }
  Wizard& w() { return *wizard; }
  std::vector<std::string> Questions() const {
    std::vector<std::string> questions;
    for (const auto& message : host.messages) {
      if (message.buttons == MsgButtons::YesNo) questions.push_back(message.text);
    }
    return questions;
  }
  // The backup task: the listing, every variable, the save as a TI-89 group file.
  void BackUpInto(const fs::path& target) {
    w().TaskButtonClick(TaskButton::Get);
    w().BackupRadioClick(true);
    view.save_answers.push_back(target);
    view.comment_answers.push_back("all of it");
    w().NextBtnClick(StepSender::NextButton);
    ASSERT_EQ(w().VisiblePage(), WizardPage::Finished);
    ASSERT_EQ(view.save_setups.size(), 1u);
    EXPECT_EQ(view.save_setups[0].default_extension, "89g");
    EXPECT_EQ(Head(target), "**TI89**");
  }
  void SendAlone(const fs::path& file) {
    w().NextBtnClick(StepSender::NextButton);  // Restart
    w().TaskButtonClick(TaskButton::Send);
    const auto rows = w().FileRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].DiskName == file.filename().string()) view.file_selection = {i};
    }
    ASSERT_EQ(view.file_selection.size(), 1u);
    w().NextBtnClick(StepSender::NextButton);
  }
};

TEST_F(FlashWizard, ABackupRestoresTheCalculatorAfterItIsErased) {
  const fs::path backup = files / "all.89g";
  ASSERT_NO_FATAL_FAILURE(BackUpInto(backup));
  const auto before = calc().Variables();
  calc().AddVariable({"main", "later", 0x0B, {'x', 0x0B}});

  host.answers = {MsgAnswer::Yes, MsgAnswer::Yes};  // restore; save what it holds first
  const fs::path kept = files / "before.89g";
  view.save_answers.push_back(kept);
  view.comment_answers.push_back("");
  ASSERT_NO_FATAL_FAILURE(SendAlone(backup));
  EXPECT_EQ(Questions().size(), 2u);
  EXPECT_EQ(Head(kept), "**TI89**");
  auto after = calc().Variables();
  auto sorted = before;
  const auto by_name = [](const auto& a, const auto& b) { return a.folder + a.name < b.folder + b.name; };
  std::sort(after.begin(), after.end(), by_name);
  std::sort(sorted.begin(), sorted.end(), by_name);
  EXPECT_EQ(after, sorted);
  EXPECT_EQ(w().VisiblePage(), WizardPage::Finished);
}

// No sends the group as it is; a cancelled save erases nothing.
TEST_F(FlashWizard, AGroupFileIsSentAsItIsUnlessARestoreIsChosen) {
  const fs::path backup = files / "all.89g";
  ASSERT_NO_FATAL_FAILURE(BackUpInto(backup));
  calc().AddVariable({"main", "later", 0x0B, {'x', 0x0B}});
  // An archived variable is not overwritten: sent beside, the group finds it no longer archived.
  calc().SetAttribute("games", "tetris", sim::VarAttribute::None);
  host.answers = {MsgAnswer::No};
  ASSERT_NO_FATAL_FAILURE(SendAlone(backup));
  EXPECT_EQ(calc().Variables().size(), 3u) << "sent beside what the calculator holds";

  host.answers = {MsgAnswer::Yes, MsgAnswer::Yes};
  view.save_answers.push_back(std::nullopt);
  ASSERT_NO_FATAL_FAILURE(SendAlone(backup));
  EXPECT_EQ(calc().Variables().size(), 3u) << "nothing erased";
  EXPECT_NE(std::find(view.report.begin(), view.report.end(), "Nothing was erased or restored."), view.report.end());
}

// A group file that is no backup of the calculator erases nothing when restoring is chosen.
TEST_F(FlashWizard, ARestoreOfAFileThatIsNoBackupErasesNothing) {
  const std::vector<std::uint8_t> folders{'*', '*', 'T', 'I', '8', '9', '*', '*', 1, 0, 'm', 'a', 'i', 'n', 0, 0, 0, 0};
  std::vector<std::uint8_t> bytes = folders;
  bytes.resize(0x3A);
  bytes.insert(bytes.end(), {2, 0});  // two entries, both folders
  for (const char* name : {"main", "games"}) {
    bytes.insert(bytes.end(), {0x5C, 0, 0, 0});
    std::vector<std::uint8_t> field(8, 0);
    std::copy(name, name + std::strlen(name), field.begin());
    bytes.insert(bytes.end(), field.begin(), field.end());
    bytes.insert(bytes.end(), {0x1F, 0, 0, 0});
  }
  bytes.insert(bytes.end(), {0x5C, 0, 0, 0, 0xA5, 0x5A});
  const fs::path file = files / "folders.89g";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  host.answers = {MsgAnswer::Yes, MsgAnswer::No};  // restore; nothing to save first
  w().TaskButtonClick(TaskButton::Send);
  const auto rows = w().FileRows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].DiskName == file.filename().string()) view.file_selection = {i};
  }
  ASSERT_EQ(view.file_selection.size(), 1u);
  w().NextBtnClick(StepSender::NextButton);
  EXPECT_EQ(Questions().size(), 2u);
  EXPECT_EQ(calc().Variables().size(), 2u) << "nothing erased";
  ASSERT_FALSE(host.messages.empty());
  EXPECT_NE(host.messages.back().text.find("it holds folders only, no variable. Nothing was erased."),
            std::string::npos)
      << host.messages.back().text;
}

}  // namespace
}  // namespace vantora
