// Every task of the wizard end to end against the virtual TI-92, driven as the window would.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "files/classify_fixtures.h"
#include "files/ti92_file_format.h"
#include "link/tti92.h"
#include "protocol/packet.h"
#include "wizard/rom_version_question.h"
#include "wizard/wizard_fixture.h"
#include "support/eventually.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using test::Cable;

// Runs the wizard's tasks by calling its click handlers directly, with a virtual calculator at the
// other end of a simulated cable. A test first queues what the person will answer in view and
// host, because one click can run a whole transfer and the dialogs after it before it returns. It
// then checks the visible page, the report, the message boxes, the files on disk and what the
// calculator holds. The parameterised tests run once for each cable, while the others use the
// fixture's default, the serial one.
std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares whole lines, so a wanted text needs its exact spacing, such as the leading blank in the
// report of the aborted receive.
bool HasLine(const std::vector<std::string>& lines, const std::string& wanted) {
  return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

bool HasLineStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
  // rfind with position 0 can match only at the very start, so this is a prefix test that does not
  // search the rest of the line.
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

class TaskFlowTest : public ::testing::TestWithParam<Cable>, public test::WizardFixture {
 protected:
  // GetParam() is already valid while the test object is constructed, so the fixture can build its
  // calculator on the chosen cable. With auto-next on, a successful step moves to the following
  // page without another click.
  TaskFlowTest() : WizardFixture(GetParam()) { wizard->SetAutoNext(true); }
  Wizard& w() { return *wizard; }

  // Call this before the Get click that reads the directory. The tests rely on alpha being row 0
  // and notes row 1 when they set directory_selection.
  void HoldTwoVariables() {
    calc().AddFolder("main");
    calc().AddVariable({"main", "alpha", 0x00, {1, 2, 3, 4}});
    calc().AddVariable({"main", "notes", 0x0B, {0, 1, ' ', 'h', 'i', 0, 0xE0}});
  }
};

TEST_P(TaskFlowTest, ReceiveVariablesAndSaveThem) {
  HoldTwoVariables();
  w().TaskButtonClick(TaskButton::Get);
  ASSERT_EQ(w().VisiblePage(), WizardPage::Receive);
  ASSERT_EQ(w().DirectoryRows().size(), 2u);
  // The selection holds row indexes, so it is set once the directory has been listed and must be
  // there before Next starts the receive.
  view.directory_selection = {0, 1};
  w().NextBtnClick(StepSender::NextButton);
  EXPECT_EQ(view.job_lines, (std::vector<std::string>{"main\\alpha", "main\\notes"}));
  ASSERT_EQ(w().VisiblePage(), WizardPage::Receivelocal) << "the receive advanced by itself";
  EXPECT_TRUE(HasLine(view.report, "2 of 2 item(s) were received."));

  const fs::path target = files / "both.92g";
  // The save dialog and the comment question both come up inside SaveReceivedClick, so their
  // answers have to be queued first.
  view.save_answers.push_back(target);
  view.comment_answers.push_back("two of them");
  w().SaveReceivedClick();
  EXPECT_EQ(w().VisiblePage(), WizardPage::Finished);
  EXPECT_EQ(view.buttons.next_caption, "&Restart");
  // In these tests the second argument is true for a .92b backup and false for a file of
  // variables.
  const Ti92FileLayout layout = ReadTi92File(ReadAll(target), false);
  EXPECT_EQ(layout.comment, "two of them");
  ASSERT_EQ(layout.blocks.size(), 2u);
  EXPECT_EQ(layout.blocks[0].bytes, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_TRUE(HasLineStartingWith(view.report, "The received variable(s) was saved into "));
}

TEST_P(TaskFlowTest, ReceiveBackupAndSaveIt) {
  std::vector<std::uint8_t> image(2500);
  // The cast keeps the low eight bits: index 20 gives 260, which is stored as 4. As 13 is odd, the
  // pattern repeats only after 256 bytes.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 13);
  calc().SetMemoryImage(image);
  w().TaskButtonClick(TaskButton::Get);
  w().BackupRadioClick(true);
  const fs::path target = files / "memory.92b";
  // Both answers must be waiting before Next, since with auto-next that single click receives the
  // backup, opens the save dialog and writes the file.
  view.save_answers.push_back(target);
  view.comment_answers.push_back("backup");
  w().NextBtnClick(StepSender::NextButton);
  EXPECT_EQ(view.job_lines, std::vector<std::string>{"memory-backup"});
  EXPECT_EQ(w().VisiblePage(), WizardPage::Finished) << "receive, save page, save, finish";
  ASSERT_EQ(view.save_setups.size(), 1u);
  EXPECT_EQ(view.save_setups[0], BackupSaveDialogSetup(files.string() + "/"));
  const Ti92FileLayout layout = ReadTi92File(ReadAll(target), true);
  ASSERT_FALSE(layout.blocks.empty());
}

// Makes two saves in one wizard session, a backup into a subfolder and then a variable, and
// compares the folders the two dialogs start in.
TEST_P(TaskFlowTest, SaveDialogsStartWhereTheLastSaveWent) {
  calc().SetMemoryImage(std::vector<std::uint8_t>(100, 7));
  HoldTwoVariables();
  fs::create_directories(files / "sub");
  w().TaskButtonClick(TaskButton::Get);
  w().BackupRadioClick(true);
  view.save_answers.push_back(files / "sub" / "memory.92b");
  view.comment_answers.push_back("backup");
  w().NextBtnClick(StepSender::NextButton);
  ASSERT_EQ(w().VisiblePage(), WizardPage::Finished);

  w().NextBtnClick(StepSender::NextButton);  // Restart
  w().TaskButtonClick(TaskButton::Get);
  // Chosen explicitly, so this round receives variables whatever became of the backup choice in
  // the round before.
  w().BackupRadioClick(false);
  view.directory_selection = {0};
  w().NextBtnClick(StepSender::NextButton);
  ASSERT_EQ(w().VisiblePage(), WizardPage::Receivelocal);
  view.save_answers.push_back(files / "alpha.92e");
  view.comment_answers.push_back("");
  w().SaveReceivedClick();
  ASSERT_EQ(view.save_setups.size(), 2u);
  EXPECT_EQ(view.save_setups[0].initial_folder, files.string() + "/") << "first the file page's folder";
  // Joining an empty last part adds the trailing separator, so the expected folder ends in "sub/",
  // the same form as the first one.
  EXPECT_EQ(view.save_setups[1].initial_folder, (files / "sub" / "").string());
  EXPECT_TRUE(fs::exists(files / "alpha.92e"));
}

// Cancelling the save asks before the received backup goes; No returns to the dialog.
TEST_P(TaskFlowTest, CancelledBackupSaveAsksBeforeDiscarding) {
  calc().SetMemoryImage(std::vector<std::uint8_t>(100, 7));
  w().TaskButtonClick(TaskButton::Get);
  w().BackupRadioClick(true);
  // The two queues interleave: the first cancel is answered with No, which reopens the dialog, and
  // the second cancel is answered with Yes, which discards the backup. Hence two save setups and
  // two questions.
  view.save_answers = {std::nullopt, std::nullopt};
  host.answers = {MsgAnswer::No, MsgAnswer::Yes};
  w().NextBtnClick(StepSender::NextButton);
  EXPECT_EQ(w().VisiblePage(), WizardPage::Finished);
  EXPECT_EQ(view.save_setups.size(), 2u);
  std::vector<std::string> questions;
  // Only the yes/no boxes are collected, so another kind of message would not disturb the
  // comparison.
  for (const auto& message : host.messages) {
    if (message.buttons == MsgButtons::YesNo) questions.push_back(message.text);
  }
  EXPECT_EQ(questions, (std::vector<std::string>{kDiscardBackupQuestion, kDiscardBackupQuestion}));
  EXPECT_EQ(view.report.back(), kBackupDiscardedLine);
  // The fixture keeps temporary files under its own folder, apart from this one, so an empty
  // folder here means that no save reached it.
  EXPECT_TRUE(fs::is_empty(files));

}

TEST_P(TaskFlowTest, NoToDiscardingGoesBackToTheSaveDialog) {
  calc().SetMemoryImage(std::vector<std::uint8_t>(100, 7));
  w().TaskButtonClick(TaskButton::Get);
  w().BackupRadioClick(true);
  // One cancel and then a path: the single No leads back to the dialog, and its second answer is
  // the one that gets written.
  view.save_answers = {std::nullopt, files / "kept.92b"};
  view.comment_answers.push_back("kept");
  host.answers = {MsgAnswer::No};
  w().NextBtnClick(StepSender::NextButton);
  EXPECT_EQ(w().VisiblePage(), WizardPage::Finished);
  // at(0) throws if the file has no block, which fails the test instead of reading past the end.
  // The 100 bytes must come back unchanged.
  EXPECT_EQ(ReadTi92File(ReadAll(files / "kept.92b"), true).blocks.at(0).bytes, std::vector<std::uint8_t>(100, 7));
}

TEST_P(TaskFlowTest, SendSelectedFiles) {
  // Both files are written before the Send click, because that click opens the page that lists the
  // folder.
  test::WriteBytes(files / "prog.92p", test::Ti92File({{"prog", 0x12}}, {0, 2, 9, 9}, "a program"));
  test::WriteBytes(files / "other.92e", test::Ti92File({{"other", 0x00}}, {0, 1, 5}, "an expression"));
  w().TaskButtonClick(TaskButton::Send);
  ASSERT_EQ(w().VisiblePage(), WizardPage::FileSelect);
  ASSERT_EQ(view.file_rows.size(), 2u);
  EXPECT_GE(view.layouts, 1);
  // The row is looked up by name so that the test does not depend on the listing order. The
  // distance from begin() is the index to select: 1 if other.92e happens to be listed first.
  const auto prog = std::find_if(view.file_rows.begin(), view.file_rows.end(),
                                 [](const FileListRow& row) { return row.DiskName == "prog.92p"; });
  ASSERT_NE(prog, view.file_rows.end());
  view.file_selection = {static_cast<std::size_t>(prog - view.file_rows.begin())};
  w().NextBtnClick(StepSender::NextButton);
  // Waits for the variable up to a time limit instead of looking once, so the test does not depend
  // on the calculator having stored it by the time the click returns.
  EXPECT_TRUE(calc().WaitForVariable("main", "prog", test::kHangGuard));
  EXPECT_EQ(view.job_lines, std::vector<std::string>{"prog.92p"});
  EXPECT_EQ(w().VisiblePage(), WizardPage::Finished);
  EXPECT_TRUE(HasLine(view.report, "Totally 1 of 1 selected file(s) were sent."));
}

TEST_P(TaskFlowTest, VanishedFileStopsTheStepWithItsMessage) {
  test::WriteBytes(files / "gone.92p", test::Ti92File({{"gone", 0x12}}, {0, 1, 1}));
  w().TaskButtonClick(TaskButton::Send);
  view.file_selection = {0};
  // Removed after it was listed and selected but before Next, so the wizard still holds a row
  // whose file is gone.
  fs::remove(files / "gone.92p");
  // This is a copy, so it keeps the captions from before the click for the comparison below.
  const WizardButtons before = view.buttons;
  w().NextBtnClick(StepSender::NextButton);
  EXPECT_EQ(w().VisiblePage(), WizardPage::ReceiveProgress);
  ASSERT_FALSE(host.messages.empty());
  EXPECT_EQ(host.messages.back().text, "File does not exists:\r" + files.string() + "/gone.92p");
  EXPECT_EQ(host.messages.back().icon, MsgIcon::Error);
  EXPECT_EQ(view.buttons.next_caption, before.next_caption) << "the caption update was skipped";

  // Back to the file page: the folder is listed again.
  test::WriteBytes(files / "new.92p", test::Ti92File({{"new", 0x12}}, {0, 1, 1}));
  w().NextBtnClick(StepSender::PreviousButton);
  EXPECT_EQ(w().VisiblePage(), WizardPage::FileSelect);
  // Exactly one row shows both changes to the folder: the removed file has left the list and the
  // new one has joined it.
  ASSERT_EQ(view.file_rows.size(), 1u);
  EXPECT_EQ(view.file_rows[0].DiskName, "new.92p");
}

TEST_P(TaskFlowTest, ScreenshotGrabbedCopiedAndSaved) {
  // The braces clear the screen. A row of 240 pixels takes 30 bytes with the leftmost pixel in the
  // highest bit, so byte 3839 = 127 * 30 + 29 is the last of row 127, and its lowest bit is column
  // 239.
  sim::Screen screen{};
  screen[0] = 0x80;    // top left pixel
  screen[3839] = 0x01; // bottom right pixel
  calc().SetScreen(screen);
  w().TaskButtonClick(TaskButton::Screenshot);
  ASSERT_EQ(w().VisiblePage(), WizardPage::ScreenShot);
  w().GrabClick();
  EXPECT_EQ(w().VisiblePage(), WizardPage::Screenshotedit);
  EXPECT_TRUE(w().EditImage().IsBlack(0, 0));
  EXPECT_TRUE(w().EditImage().IsBlack(239, 127));
  // The count rules out stray pixels, which the two corner checks alone would miss.
  EXPECT_EQ(w().EditImage().BlackCount(), 2u);
  ASSERT_TRUE(view.edit_image.has_value());
  EXPECT_EQ(view.edit_image->ToBytes(), w().GrabImage().ToBytes());
  // Copying comes before saving here because the save moves the wizard on to the finish page.
  w().ScreenshotCopied();
  EXPECT_EQ(w().VisiblePage(), WizardPage::Screenshotedit) << "copying does not advance";
  w().ScreenshotSaved("/x/shot.bmp");
  EXPECT_EQ(w().VisiblePage(), WizardPage::Finished);
  EXPECT_TRUE(HasLine(view.report, "The screenshot was successfully copied into the clipboard."));
  EXPECT_TRUE(HasLine(view.report, "The screenshot was successfully saved into /x/shot.bmp."));
}

TEST_P(TaskFlowTest, AbortInTheMiddleOfAReceive) {
  calc().AddFolder("main");
  // The variable is large so that the transfer lasts long enough to be cancelled while it is under
  // way.
  calc().AddVariable({"main", "big", 0x00, std::vector<std::uint8_t>(20000, 0x55)});
  // Without auto-next the directory page needs a Next of its own, so the first Next below lists
  // the variables and the second starts the receive.
  w().SetAutoNext(false);
  w().TaskButtonClick(TaskButton::Get);
  w().NextBtnClick(StepSender::NextButton);
  view.directory_selection = {0};
  // Runs inside the receive, while the wizard pumps the host. Waiting for progress above zero
  // makes sure that the cancel lands in a transfer that has begun, not before it.
  host.on_pump = [this] {
    if (view.InTransferMode() && view.progress[ProgressBar::Variable] > 0) w().CancelBtnClick();
  };
  w().NextBtnClick(StepSender::NextButton);
  // Taken out again so that the clicks that follow run without the cancelling hook.
  host.on_pump = nullptr;
  EXPECT_EQ(w().VisiblePage(), WizardPage::ReceiveProgress);
  EXPECT_TRUE(HasLine(view.report, " An error (EUserError) occured while receiving variable(s)."));
  ASSERT_FALSE(host.messages.empty());
  EXPECT_NE(host.messages.back().text.find("Operation aborted."), std::string::npos);
  EXPECT_EQ(view.buttons.cancel_caption, "E&xit!");
  // Next goes on to the save page anyway.
  w().NextBtnClick(StepSender::NextButton);
  EXPECT_EQ(w().VisiblePage(), WizardPage::Receivelocal);
}

// Runs each TEST_P above once per cable. The last argument puts the cable's name into the test
// name, and gtest requires such names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cables, TaskFlowTest, ::testing::Values(Cable::Serial, Cable::Parallel, Cable::Black, Cable::Usb),
                         [](const auto& param_info) { return test::CableName(param_info.param); });

// What the wizard decides with an exchange's result; the cable does not change it.
class WizardResultTest : public ::testing::Test, public test::WizardFixture {
 protected:
  WizardResultTest() { wizard->SetAutoNext(true); }
  Wizard& w() { return *wizard; }
};

TEST_F(WizardResultTest, ABackupOfAnotherRomVersionIsSentOnlyWhenTheUserSaysYes) {
  const std::vector<std::uint8_t> image(1200, 0x5A);
  test::WriteBytes(files / "old.92b", test::BackupFile(image));  // made on ROM 2.01
  calc().SetRomVersion("1.11");
  // The arguments are the file name, the ROM version of the backup and that of the calculator.
  // Swapping the last two would give a different question.
  const std::string question = OtherRomVersionQuestionText("old.92b", "2.01", "1.11");
  // No has to come first: a backup restored in the Yes round would still be on the calculator, and
  // the check that nothing was restored would then fail.
  for (const MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Yes}) {
    SCOPED_TRACE(answer == MsgAnswer::Yes ? "Yes" : "No");
    // Both rounds share one host, so old messages are dropped to let the size check count only
    // this round's question.
    host.messages.clear();
    host.answers = {answer};
    w().TaskButtonClick(TaskButton::Send);
    view.file_selection = {0};
    w().NextBtnClick(StepSender::NextButton);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, question);
    EXPECT_EQ(host.messages[0].icon, MsgIcon::Warning);
    if (answer == MsgAnswer::No) {
      EXPECT_TRUE(HasLine(view.report, "Cannot send \"old.92b\": it is a backup of ROM version 2.01 and the "
                                       "calculator has ROM version 1.11. Nothing was sent."));
      EXPECT_EQ(w().VisiblePage(), WizardPage::ReceiveProgress) << "nothing went, so the wizard stays";
      EXPECT_FALSE(calc().LastRestoredBackup().has_value());
      w().NextBtnClick(StepSender::NextButton);  // on to the finish page and the menu again
      w().NextBtnClick(StepSender::NextButton);
    } else {
      // Polled, since the calculator may finish recording the backup a little after the click has
      // returned.
      EXPECT_TRUE(test::Eventually([&] { return calc().LastRestoredBackup() == std::optional<sim::Bytes>(image); }));
      EXPECT_EQ(w().VisiblePage(), WizardPage::Finished);
    }
  }
}

TEST_F(WizardResultTest, AFailedGrabStillMovesOn) {
  w().TaskButtonClick(TaskButton::Screenshot);
  // Set after the screenshot page is open and just before the grab, so that the fault meets the
  // grab's own exchange.
  calc().FailAt(0, sim::StepFault::WrongPacket);
  w().GrabClick();
  EXPECT_EQ(w().VisiblePage(), WizardPage::Screenshotedit);
  EXPECT_TRUE(HasLine(view.report, "A screenshot was grabbed but aborted by an error (ELinkError)."));
}

class ConvertTaskTest : public ::testing::Test, public test::WizardFixture {
 protected:
  ConvertTaskTest() {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the wizard is told about it.
    std::ofstream(files / "readme.txt") << "hello\nworld\n";
    wizard->SetCommandLine({true, false, files / "readme.txt"});
    wizard->ArmTask(tkConvertText, TaskSequenceOf(tkConvertText));
    wizard->FillStepList();
  }
};

TEST_F(ConvertTaskTest, AsksForTheTargetThenConverts) {
  // An empty target is what makes the wizard open the save dialog; the next test fills it in and
  // sees no dialog.
  wizard->SetConvertFields((files / "readme.txt").string(), "");
  view.save_answers.push_back(files / "readme.92t");
  view.comment_answers.push_back("converted");
  wizard->NextBtnClick(StepSender::Window);
  ASSERT_EQ(view.save_setups.size(), 1u);
  EXPECT_EQ(view.save_setups[0].default_extension, "92t");
  EXPECT_EQ(view.save_setups[0].file_name, "*.92t");
  EXPECT_EQ(view.save_setups[0].filter, "TI92-Textfiles|*.92t");
  // This folder is expected without a trailing slash, unlike the start folders in the receive
  // tests.
  EXPECT_EQ(view.save_setups[0].initial_folder, files.string());
  EXPECT_TRUE(fs::exists(files / "readme.92t"));
  EXPECT_EQ(wizard->VisiblePage(), WizardPage::Finished);
}

TEST_F(ConvertTaskTest, AGivenTargetOnlyAsksForTheComment) {
  wizard->SetConvertFields((files / "readme.txt").string(), (files / "out.92t").string());
  view.comment_answers.push_back("converted");
  wizard->NextBtnClick(StepSender::Window);
  EXPECT_TRUE(view.save_setups.empty());
  EXPECT_EQ(view.comment_questions.size(), 1u);
  EXPECT_TRUE(fs::exists(files / "out.92t"));
  // The variable takes the name chosen for the file.
  EXPECT_EQ(ReadTi92File(ReadAll(files / "out.92t"), false).entries.at(0).name, "out");
  EXPECT_EQ(wizard->VisiblePage(), WizardPage::Finished);
}

// Converting a text onto itself would destroy it: refused before anything is read, on the page.
TEST_F(ConvertTaskTest, TheTextIsNeverWrittenOverItself) {
  wizard->SetConvertFields((files / "readme.txt").string(), (files / "readme.txt").string());
  wizard->NextBtnClick(StepSender::Window);
  // Read in binary so that a change to the line ends would show up as well.
  std::ifstream in(files / "readme.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "hello\nworld\n");
  EXPECT_TRUE(HasLine(view.report, "Cannot convert readme.txt into readme.txt: it is the same file, and writing it "
                                   "would destroy the text. Nothing was written."));
  EXPECT_EQ(wizard->VisiblePage(), WizardPage::ConvertTxt);
}

TEST_F(ConvertTaskTest, CancellingTwiceStaysOnThePage) {
  wizard->SetConvertFields((files / "readme.txt").string(), "");
  // No save answer is queued, and both dialogs count as cancelled. After the second one the wizard
  // gives up, with the target field still empty.
  wizard->NextBtnClick(StepSender::Window);
  EXPECT_EQ(view.save_setups.size(), 2u) << "a second chance";
  EXPECT_EQ(wizard->VisiblePage(), WizardPage::ConvertTxt);
  EXPECT_EQ(wizard->ConvertTo(), "");
}

// The window names the characters the calculator lacks and asks before writing "?" for them.
class UnknownCharactersTaskTest : public ConvertTaskTest {
 protected:
  UnknownCharactersTaskTest() {
    std::ofstream(files / "prices.txt") << "one\n5 €\n";
    // The base constructor has already armed the convert task for readme.txt, so only the two
    // fields need to be replaced here.
    wizard->SetConvertFields((files / "prices.txt").string(), (files / "prices.92t").string());
    view.comment_answers.push_back("converted");
  }
  const std::string question =
      "\"prices.txt\" holds characters that the calculator's character set does not have:\r"
      "€ (U+20AC) in line 2\r\rWrite \"?\" in their place? (No: nothing is written.)";
};

TEST_F(UnknownCharactersTaskTest, NoWritesNothingAndKeepsThePage) {
  wizard->NextBtnClick(StepSender::Window);
  ASSERT_FALSE(view.unknown_questions.empty());
  // The number of questions is left open here; what matters is that each one has the full text.
  for (const std::string& asked : view.unknown_questions) EXPECT_EQ(asked, question);
  EXPECT_FALSE(fs::exists(files / "prices.92t"));
  EXPECT_EQ(wizard->VisiblePage(), WizardPage::ConvertTxt);
  EXPECT_TRUE(HasLine(view.report, "€ (U+20AC) in line 2"));
  EXPECT_TRUE(HasLine(view.report, "Nothing was written."));
}

TEST_F(UnknownCharactersTaskTest, YesWritesAQuestionMarkAndMovesOn) {
  // A single Yes is enough, and comparing the whole list below also shows that the question came
  // up just once.
  view.unknown_answers.push_back(true);
  wizard->NextBtnClick(StepSender::Window);
  EXPECT_EQ(view.unknown_questions, std::vector<std::string>{question});
  EXPECT_TRUE(fs::exists(files / "prices.92t"));
  EXPECT_EQ(wizard->VisiblePage(), WizardPage::Finished);
}

// A plain TEST has no fixture class, so the wizard and its calculator live in a local object. The
// calculator is silenced before the lamp is clicked, and the failed exchange must end in exactly
// one error box.
TEST(ReadyLamp, NoAnswerReachesThePersonInAnErrorBox) {
  test::WizardFixture fixture;
  sim::Faults silent;
  silent.silent = true;
  fixture.calc().SetFaults(silent);
  fixture.wizard->ReadyLampMouseUp();
  ASSERT_EQ(fixture.host.messages.size(), 1u);
  EXPECT_EQ(fixture.host.messages[0].icon, MsgIcon::Error);
}

}  // namespace
}  // namespace vantora
