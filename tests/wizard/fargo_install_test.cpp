// The Fargo installation task against the virtual TI-92.
#include "wizard/fargo_install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "files/classify_fixtures.h"
#include "link/tti92.h"
#include "wizard/wizard_fixture.h"
#include "support/eventually.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// A version tag replaces the dot with an underscore, so 2.01 becomes 2_01 and can be used in a
// file name. Without digits after the dot, or with empty text, there is no tag at all rather than
// a partial one.
TEST(FargoNames, TagBackupAndStandardPack) {
  EXPECT_EQ(FargoVersionTag("2.01"), "2_01");
  EXPECT_EQ(FargoVersionTag("1.12"), "1_12");
  EXPECT_EQ(FargoVersionTag("2."), std::nullopt);
  EXPECT_EQ(FargoVersionTag(""), std::nullopt);
  EXPECT_EQ(FargoBackupName(true, "2_01"), "fargo2-2_01.92b");
  EXPECT_EQ(FargoBackupName(false, "2_01"), "fargo1-2_01.92b");
  // The pack's path keeps the folder and the part before the hyphen and drops the version:
  // /a/b/fargo1-2_01.92b leads to /a/b/fargo1-standardpack.92g. A bare file name stays without a
  // folder.
  EXPECT_EQ(StandardPackFor("/a/b/fargo1-2_01.92b"), fs::path("/a/b/fargo1-standardpack.92g"));
  EXPECT_EQ(StandardPackFor("fargo2-2_01.92b"), fs::path("fargo2-standardpack.92g"));
}

class FargoInstallTest : public ::testing::Test, public test::WizardFixture {
 protected:
  // The ROM version 2.01 gives the tag 2_01, which the default name in PutBackup has to match. The
  // two variables are the content that the task saves first and sends back at the end.
  FargoInstallTest() {
    calc().SetRomVersion("2.01");
    calc().AddFolder("main");
    calc().AddVariable({"main", "keep", 0x00, {9, 8, 7}});
    calc().AddVariable({"main", "also", 0x00, {1}});
  }

  // Wraps image_ as a backup file. It has to be called before Next is pressed on the version page,
  // because the search runs on that press.
  fs::path PutBackup(const fs::path& folder, const std::string& name = "fargo2-2_01.92b") {
    test::WriteBytes(folder / name, test::BackupFile(image_));
    return folder / name;
  }

  // Arms the task and goes to the version page; auto-advance gets there by itself.
  void StartTask(bool new_fargo = true) {
    wizard->SetFargoGeneration(new_fargo);
    wizard->TaskButtonClick(TaskButton::Fargo);
    // Without auto-advance the wizard is still on the menu here. With it the version page is
    // already showing, and one more Next would start the work too early.
    if (wizard->VisiblePage() == WizardPage::Menu) wizard->NextBtnClick(StepSender::NextButton);
    // A failed ASSERT in a helper leaves only the helper, so the calling test goes on after it.
    ASSERT_EQ(wizard->VisiblePage(), WizardPage::FargoVer);
  }

  // Kept as a member so that a test can compare what the calculator restored with the very bytes
  // put into the file.
  std::vector<std::uint8_t> image_ = std::vector<std::uint8_t>(1500, 0x42);
};

TEST_F(FargoInstallTest, MissingBackupPointsToItsPage) {
  StartTask();
  host.answers = {MsgAnswer::Yes};
  // Copied before the press, because an unchanged caption afterwards is the sign that the step did
  // not complete.
  const WizardButtons before = view.buttons;
  wizard->NextBtnClick(StepSender::NextButton);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text,
            "A preinstalled Fargo2-backup for your ROM (v2.01) could not be found.\rYou need the file: "
            "\"fargo2-2_01.92b\" for your calculator.\r\rPlease go to file:///site/Vantora/info/2_01/ to get the "
            "file!\rDo you want to go there now?");
  EXPECT_EQ(host.messages[0].icon, MsgIcon::Error);
  EXPECT_EQ(host.messages[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(view.urls, std::vector<std::string>{"file:///site/Vantora/info/2_01/"});
  EXPECT_EQ(wizard->StepIndex(), 2);
  EXPECT_EQ(view.buttons.next_caption, before.next_caption) << "the step ended early";
  // The backup is looked for before anything is read from the calculator, so a failed search
  // leaves no content file.
  EXPECT_FALSE(fs::exists(own / "content.92g")) << "nothing received";
}

// The folder holds fargo2-2_01.92b, but the older generation asks for fargo1-2_01.92b, so the file
// that is there does not count.
TEST_F(FargoInstallTest, OldFargoLooksOnlyForItsOwnBackup) {
  PutBackup(lib2);
  StartTask(false);
  wizard->NextBtnClick(StepSender::NextButton);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text.rfind("A preinstalled Fargo1-backup for your ROM (v2.01)", 0), 0u);
}

TEST_F(FargoInstallTest, SearchOrderPrefersTheOwnFolder) {
  PutBackup(lib2);
  StartTask();
  wizard->NextBtnClick(StepSender::NextButton);
  EXPECT_EQ(wizard->FargoBackupFile(), fs::path(lib2.string() + "/fargo2-2_01.92b"));
  EXPECT_TRUE(fs::exists(own / "content.92g"));

  // Going back and forward repeats the search. A path remembered from the first pass would still
  // name the library folder.
  const fs::path mine = PutBackup(own);
  wizard->NextBtnClick(StepSender::PreviousButton);
  wizard->NextBtnClick(StepSender::NextButton);
  EXPECT_EQ(wizard->FargoBackupFile(), fs::path(own.string() + "/fargo2-2_01.92b"));
}

TEST_F(FargoInstallTest, WholeTaskWithAutoAdvance) {
  PutBackup(lib2);
  wizard->SetAutoNext(true);
  // The answer is for the closing question about the web page; with No, no address is opened and
  // the program stays open.
  host.answers = {MsgAnswer::No};
  StartTask();
  // FargoVer has no entry action; auto-advance stops there until the person presses Next.
  wizard->NextBtnClick(StepSender::NextButton);

  EXPECT_EQ(wizard->VisiblePage(), WizardPage::Finished);
  // The restore may be recorded only after the click has returned, so the test waits for it before
  // comparing the bytes.
  EXPECT_TRUE(test::Eventually([&] { return calc().LastRestoredBackup().has_value(); }));
  EXPECT_EQ(calc().LastRestoredBackup(), std::optional<sim::Bytes>(image_));
  EXPECT_TRUE(calc().WaitForVariable("main", "keep", test::kHangGuard)) << "the content went back";
  EXPECT_TRUE(calc().WaitForVariable("main", "also", test::kHangGuard));
  EXPECT_TRUE(fs::exists(own / "content.92g"));
  // The wait of 2000 is asked of the host, which lists it. It is searched for anywhere in the
  // list, since other waits may stand around it.
  EXPECT_NE(std::find(host.sleeps.begin(), host.sleeps.end(), 2000u), host.sleeps.end());
  ASSERT_FALSE(host.messages.empty());
  EXPECT_EQ(host.messages.back().text,
            "You have now got Fargo on your calculator!\rIf the screen is black, raise the contrast by pressing "
            "<romb> + \"-\".\r\rTips!\rGo to file:///site/Vantora/info/2_01/\rto get a standardpack of files needed "
            "to run Fargo.\rDo you want to go there now?");
  EXPECT_EQ(host.messages.back().icon, MsgIcon::Information);
  EXPECT_TRUE(view.urls.empty());
  EXPECT_EQ(view.end_requests, 0);
}

TEST_F(FargoInstallTest, StandardPackIsOffered) {
  PutBackup(lib2);
  // The name is the one StandardPackFor derives from the backup in the same folder, so the closing
  // question offers this file instead of the web page. Its only variable, stdlib, shows on the
  // calculator that the pack was sent.
  test::WriteBytes(lib2 / "fargo2-standardpack.92g", test::Ti92File({{"stdlib", 0x12}}, {0, 1, 'L'}));
  wizard->SetAutoNext(true);
  host.answers = {MsgAnswer::Yes};
  StartTask();
  wizard->NextBtnClick(StepSender::NextButton);
  ASSERT_FALSE(host.messages.empty());
  EXPECT_EQ(host.messages.back().text, "Do you want to send some necessary files to? (Standardpack)");
  EXPECT_TRUE(calc().WaitForVariable("main", "stdlib", test::kHangGuard));
  // Sent from the finish page: the report keeps what came before and adds the pack's line.
  EXPECT_EQ(wizard->VisiblePage(), WizardPage::Finished);
  // Sending the pack runs inside the Fargo task and does not turn it into a send task.
  EXPECT_EQ(wizard->Kind(), tkInsertFargo);
  const auto sent_lines = std::count_if(view.report.begin(), view.report.end(), [](const std::string& line) {
    return line.rfind("Totally ", 0) == 0;
  });
  EXPECT_GE(sent_lines, 2) << "the content's and the pack's";
}

TEST_F(FargoInstallTest, SerialCableEndsAfterOpeningThePage) {
  PutBackup(lib2);
  wizard->SetAutoNext(true);
  host.answers = {MsgAnswer::Yes};
  // Set before the task starts. There is no pack beside the backup, so Yes opens the page, and
  // here it also asks once for the program to end.
  link().Cabletype = CableType::Serial;
  StartTask();
  wizard->NextBtnClick(StepSender::NextButton);
  EXPECT_EQ(view.urls, std::vector<std::string>{"file:///site/Vantora/info/2_01/"});
  EXPECT_EQ(view.end_requests, 1);
}

// A restored backup replaces what is on the calculator, so it must not go out while the content
// has not been saved.
TEST_F(FargoInstallTest, BackupIsNotSentWhenTheContentWasNotSaved) {
  PutBackup(lib2);
  StartTask();
  sim::Faults silent;
  // The calculator is mute only while its content is being received. It answers again before the
  // second Next, so what holds the backup back is the wizard's own check and not a dead link.
  silent.silent = true;
  calc().SetFaults(silent);
  wizard->NextBtnClick(StepSender::NextButton);  // the content cannot be received
  calc().SetFaults({});
  // Drops what the failed receive reported, so that the count of one below covers only the second
  // press.
  host.messages.clear();
  wizard->NextBtnClick(StepSender::NextButton);  // Next anyway
  EXPECT_EQ(wizard->StepIndex(), 3);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, kContentNotSavedText);
  EXPECT_EQ(calc().LastRestoredBackup(), std::nullopt) << "the calculator keeps its memory";
  EXPECT_TRUE(calc().WaitForVariable("main", "keep", milliseconds(100)));
}

TEST_F(FargoInstallTest, ShortRomVersionIsRefusedClearly) {
  // Replaces the version set by the constructor. A backup is still put in place, so the version is
  // the only thing that can stop the step.
  calc().SetRomVersion("2");
  PutBackup(lib2);
  StartTask();
  wizard->NextBtnClick(StepSender::NextButton);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].text.find("too short"), std::string::npos);
  EXPECT_EQ(wizard->StepIndex(), 2);
  EXPECT_FALSE(fs::exists(own / "content.92g"));
}

}  // namespace
}  // namespace vantora
