// The receive exchanges end to end against the virtual TI-92 on both cables.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>

#include "files/save_as_92g.h"
#include "files/temp_receive_files.h"
#include "files/ti92_file_format.h"
#include "protocol/backup_receive.h"
#include "protocol/directory_listing.h"
#include "protocol/exceptions.h"
#include "protocol/packet.h"
#include "protocol/receive_messages.h"
#include "protocol/screen_picture.h"
#include "protocol/screenshot_receive.h"
#include "protocol/transfer.h"
#include "protocol/variable_receive.h"
#include "support/byte_pattern.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/recording_view.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"

namespace vantora {
namespace {

using test::Cable;

using test::Pattern;

// The variable image as it lands in the data file: big-endian length, then the data.
Bytes Image(const sim::Bytes& data) {
  Bytes image{static_cast<std::uint8_t>(data.size() >> 8), static_cast<std::uint8_t>(data.size() & 0xFF)};
  image.insert(image.end(), data.begin(), data.end());
  return image;
}

class Receive : public ::testing::TestWithParam<Cable> {
 protected:
  Receive() {
    host_.real_sleep = false;
    cable_.calculator().SetPacketTimeout(std::chrono::milliseconds(1500));
    if (cable_.parallel() != nullptr) cable_.parallel()->SetHandshakeTimeout(std::chrono::milliseconds(1500));
  }

  // After a failed exchange the calculator goes on with its side until it gives up.
  void LetTheCalculatorGiveUp() { ASSERT_TRUE(calc().WaitUntilIdle(test::kHangGuard)); }

  sim::VirtualTi92& calc() { return cable_.calculator(); }
  TransferContext& context() { return context_; }
  VariableRow Row(const std::string& name, std::uint8_t type, std::size_t size) {
    return {name, cable_.link().TypeName(type), std::to_string(size), type};
  }
  std::string ErrorBox() const { return host_.messages.empty() ? "" : host_.messages.back().text; }
  static std::string Report(const std::string& activity, const char* error_class, const std::string& message) {
    return "Some error occured while " + activity + "!\r\rMore info:\rErrorclass: " + error_class +
           "\rMessage: \r" + message;
  }

  test::ScriptedHost host_;
  test::RecordingView view_;
  test::SimCable cable_{GetParam(), host_};
  TransferContext context_{cable_.link(), view_, host_};
  test::ScratchDir dir_;
  TempFilePaths temp_ = TempFilesIn(dir_.path());
};

TEST_P(Receive, DirectoryListsVariablesWithFolderTypeAndSize) {
  calc().AddVariable({"", "loose", 0x00, Pattern(3, 1)});
  calc().AddVariable({"main", "abc", 0x0B, Pattern(10, 2)});
  calc().AddVariable({"main", "longname", 0x12, Pattern(65534, 3)});
  calc().AddFolder("empty");
  calc().AddVariable({"prgs8chr", "eightchr", 0x2A, Pattern(1, 4)});

  EXPECT_TRUE(FetchDirectoryList(context()));
  const std::vector<VariableRow> expected{
      {"\\loose", "expression", "5", 0x00},
      {"main\\abc", "text", "12", 0x0B},
      {"main\\longname", "program", "65536", 0x12},
      {"prgs8chr\\eightchr", "unknown (0x2A)", "3", 0x2A},
  };
  EXPECT_EQ(view_.directory, expected);
  EXPECT_EQ(view_.statuses.back(), kIdleStatus);
  EXPECT_EQ(view_.modes, (std::vector<bool>{true, false}));
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_TRUE(view_.report.empty());
}

TEST_P(Receive, EmptyCalculatorListsNothingAndSucceeds) {
  EXPECT_TRUE(FetchDirectoryList(context()));
  EXPECT_TRUE(view_.directory.empty());
}

TEST_P(Receive, DirectoryFailuresAreReportedAndKeepTheRowsSoFar) {
  calc().AddVariable({"main", "a", 0x0B, Pattern(4, 1)});
  calc().AddVariable({"main", "b", 0x0B, Pattern(4, 2)});
  // Steps: 0 ACK, 1 VAR, then per item 2+3k ACK of the CTS, 3+3k DATA, 4+3k CNT or EOT.
  calc().FailAt(8, sim::StepFault::WrongPacket);  // the ACK of the CTS for variable b
  EXPECT_FALSE(FetchDirectoryList(context()));
  EXPECT_EQ(ErrorBox(), Report("receiving directorylist", "ECalculatorError", kListingCtsRefused));
  EXPECT_EQ(view_.directory, (std::vector<VariableRow>{Row("main\\a", 0x0B, 6)}));

  LetTheCalculatorGiveUp();
  calc().FailAt(6, sim::StepFault::GarbledChecksum);  // the DATA of variable a
  EXPECT_FALSE(FetchDirectoryList(context()));
  EXPECT_EQ(ErrorBox(), Report("receiving directorylist", "ECalculatorError",
                               "The directory entry \"main\\a\" arrived damaged (checksum mismatch). Transfer aborted."));
  EXPECT_TRUE(view_.directory.empty());

  LetTheCalculatorGiveUp();
  calc().FailAt(0, sim::StepFault::Silence);  // no acknowledgement of the request: quiet
  host_.messages.clear();
  cable_.link().TimeOut = 300;
  EXPECT_FALSE(FetchDirectoryList(context()));
  EXPECT_EQ(ErrorBox(), Report("receiving directorylist", "ELinkError", "Timeout occured when receiving byte."));
  EXPECT_EQ(view_.modes.back(), false);
  EXPECT_EQ(view_.statuses.back(), kIdleStatus);
}

TEST_P(Receive, VariablesLandInTheTemporaryFiles) {
  const sim::Bytes text = Pattern(150, 1);
  const sim::Bytes empty;
  calc().AddVariable({"main", "abc", 0x0B, text});
  calc().AddVariable({"prgs8chr", "eightchr", 0x12, empty});
  view_.comment_answers.clear();

  const std::vector<VariableRow> job{Row("main\\abc", 0x0B, 152), Row("prgs8chr\\eightchr", 0x12, 2)};
  EXPECT_TRUE(ReceiveAll(context(), temp_, job));

  Bytes data = Image(text);
  const Bytes second = Image(empty);
  data.insert(data.end(), second.begin(), second.end());
  EXPECT_EQ(ReadTempData(temp_), data);
  // An 8-character folder and an 8-character name are kept whole.
  const std::vector<TempIndexRecord> expected{{"main\\abc", 0, 152, 152, 0x0B},
                                              {"prgs8chr\\eightchr", 152, 154, 2, 0x12}};
  EXPECT_EQ(ReadTempIndex(temp_), expected);
  EXPECT_EQ(view_.received, (std::vector<VariableRow>{Row("main\\abc", 0x0B, 152),
                                                     Row("prgs8chr\\eightchr", 0x12, 2)}));
  EXPECT_EQ(view_.report, std::vector<std::string>{"2 of 2 item(s) were received."});
  EXPECT_EQ(view_.labels[TransferLabel::TransferState], "Transfer completed.. (#2)");
  EXPECT_EQ(view_.progress_max[ProgressBar::Total], 154);
  EXPECT_EQ(view_.progress[ProgressBar::Total], 150);
  EXPECT_EQ(view_.selected_job_lines, (std::vector<std::size_t>{0, 1}));

  // The request names the variable in full.
  bool requested_in_full = false;
  for (const auto& packet : calc().ReceivedPackets()) {
    const std::string bytes(packet.bytes.begin(), packet.bytes.end());
    requested_in_full = requested_in_full || bytes.find("prgs8chr\\eightchr") != std::string::npos;
  }
  EXPECT_TRUE(requested_in_full);
}

TEST_P(Receive, ReceivedVariablesAreSavedAsSingleAndGroupFiles) {
  calc().AddVariable({"main", "a", 0x0B, Pattern(20, 1)});
  calc().AddVariable({"main", "b", 0x0C, Pattern(3, 2)});
  calc().AddVariable({"prgs", "c", 0x12, Pattern(300, 3)});
  ASSERT_TRUE(ReceiveAll(context(), temp_,
                         std::vector<VariableRow>{Row("main\\a", 0x0B, 22), Row("main\\b", 0x0C, 5),
                                                  Row("prgs\\c", 0x12, 302)}));
  const auto saved = [&](bool store_folders, const std::string& name) {
    const std::string file = dir_.path() + "/" + name;
    EXPECT_TRUE(SaveAs92g(context(), {store_folders, temp_}, file, false, "three", true));
    std::ifstream in(file, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    return ReadTi92File(bytes, false);
  };
  const Ti92FileLayout with_folders = saved(true, "g.92g");
  std::vector<std::pair<std::string, std::uint8_t>> entries;
  for (const auto& entry : with_folders.entries) entries.emplace_back(entry.name, entry.type);
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::uint8_t>>{
                         {"main", 0x1F}, {"a", 0x0B}, {"b", 0x0C}, {"prgs", 0x1F}, {"c", 0x12}}));
  ASSERT_EQ(with_folders.blocks.size(), 3u);
  const sim::Bytes c_data = Pattern(300, 3);
  EXPECT_EQ(with_folders.blocks[2].bytes, Bytes(c_data.begin(), c_data.end()));
  EXPECT_EQ(with_folders.comment, "three");
  EXPECT_EQ(saved(false, "flat.92g").entries.size(), 3u);
  EXPECT_EQ(view_.report.back(), "The received variable(s) was saved into \"flat.92g\".");

  // One variable makes a single-variable file in its folder.
  ASSERT_TRUE(ReceiveAll(context(), temp_, std::vector<VariableRow>{Row("prgs\\c", 0x12, 302)}));
  const Ti92FileLayout single = saved(true, "c.92p");
  EXPECT_EQ(single.default_folder, "prgs");
  ASSERT_EQ(single.entries.size(), 1u);
  EXPECT_EQ(single.entries[0].data_offset, 0x52u);
}

TEST_P(Receive, EveryJobStartsWithEmptyFilesAndCountsOnlyWholeVariables) {
  calc().AddVariable({"main", "abc", 0x0B, Pattern(5, 1)});
  ASSERT_TRUE(ReceiveAll(context(), temp_, std::vector<VariableRow>{Row("main\\abc", 0x0B, 7)}));
  ASSERT_EQ(ReadTempIndex(temp_).size(), 1u);

  // A variable the calculator does not have ends quietly and is not counted.
  calc().AddVariable({"main", "here", 0x0B, Pattern(3, 1)});
  const ReceiveJobResult result = ReceiveAll(
      context(), temp_, std::vector<VariableRow>{Row("main\\gone", 0x0B, 7), Row("main\\here", 0x0B, 5)});
  EXPECT_FALSE(result);
  EXPECT_EQ(result.chosen, 2u);
  EXPECT_EQ(result.arrived, std::vector<std::string>{"main\\here"});
  EXPECT_EQ(result.refused, std::vector<std::string>{"main\\gone"});
  EXPECT_TRUE(result.failure.empty());
  EXPECT_EQ(view_.report.back(), "1 of 2 item(s) were received.");
  // Nothing of the job before: only the variable that came.
  ASSERT_EQ(ReadTempIndex(temp_).size(), 1u);
  EXPECT_EQ(ReadTempIndex(temp_)[0].name, "main\\here");
  EXPECT_EQ(ReadTempData(temp_), Image(Pattern(3, 1)));

  // No job list at all: 0 of 0, the wizard moves on, nothing stale is left to save.
  EXPECT_TRUE(ReceiveAll(context(), temp_, std::nullopt));
  EXPECT_EQ(view_.report.back(), "0 of 0 item(s) were received.");
}

TEST_P(Receive, DamagedOrBrokenVariablesAreReportedWithoutARecord) {
  calc().AddVariable({"main", "abc", 0x0B, Pattern(40, 1)});
  const std::vector<VariableRow> job{Row("main\\abc", 0x0B, 42)};
  const std::string failed_line = " An error (ECalculatorError) occured while receiving variable(s).";

  // Steps of a variable: 0 ACK, 1 VAR, 2 ACK, 3 DATA, 4 EOT.
  calc().FailAt(3, sim::StepFault::GarbledChecksum);
  EXPECT_FALSE(ReceiveAll(context(), temp_, job));
  EXPECT_EQ(ErrorBox(), Report("receiving main\\abc", "ECalculatorError",
                               "The variable \"main\\abc\" arrived damaged (checksum mismatch). Transfer aborted."));
  EXPECT_EQ(view_.report.back(), failed_line);
  EXPECT_TRUE(ReadTempIndex(temp_).empty());

  LetTheCalculatorGiveUp();
  cable_.link().TimeOut = 300;
  calc().FailAt(3, sim::StepFault::CutMidPacket);
  EXPECT_FALSE(ReceiveAll(context(), temp_, job));
  EXPECT_EQ(ErrorBox(), Report("receiving main\\abc", "ELinkError", "Timeout occured when receiving byte."));
  EXPECT_EQ(view_.report.back(), " An error (ELinkError) occured while receiving variable(s).");
  EXPECT_TRUE(ReadTempIndex(temp_).empty());

  // A DATA packet where none belongs: the row shows, but nothing counts as received.
  LetTheCalculatorGiveUp();
  calc().FailAt(3, sim::StepFault::WrongPacket);
  EXPECT_FALSE(ReceiveAll(context(), temp_, job));
  EXPECT_EQ(view_.report.back(), "0 of 1 item(s) were received.");
  EXPECT_TRUE(ReadTempIndex(temp_).empty());
  EXPECT_FALSE(view_.InTransferMode());
}

TEST_P(Receive, AbortStopsTheJobWithTheUsersMessage) {
  calc().AddVariable({"main", "abc", 0x0B, Pattern(400, 1)});
  // Pressed while the data comes in (the window runs at every progress step).
  host_.on_pump = [&] {
    if (view_.progress[ProgressBar::Variable] > 0) cable_.link().AbortRequested = true;
  };
  EXPECT_FALSE(ReceiveAll(context(), temp_, std::vector<VariableRow>{Row("main\\abc", 0x0B, 402)}));
  EXPECT_TRUE(ReadTempIndex(temp_).empty());
  EXPECT_EQ(ErrorBox().substr(ErrorBox().find("Errorclass")), "Errorclass: EUserError\rMessage: \rOperation aborted.");
  EXPECT_EQ(view_.report.back(), " An error (EUserError) occured while receiving variable(s).");
}

TEST_P(Receive, BackupArrivesInBlocks) {
  const sim::Bytes image = Pattern(2500, 9);
  calc().SetMemoryImage(image);
  calc().SetRomVersion("2.01");
  EXPECT_TRUE(ReceiveBackup(context(), temp_));
  EXPECT_EQ(ReadTempData(temp_), Bytes(image.begin(), image.end()));
  // Every byte the blocks carried, to the last.
  EXPECT_EQ(ReadTempIndex(temp_), (std::vector<TempIndexRecord>{{"2.01", 0, 2500, 2500, 0x1D}}));
  EXPECT_NE(std::find(view_.statuses.begin(), view_.statuses.end(), "Receiving block 3 ROM v2.01"),
            view_.statuses.end());
  EXPECT_EQ(view_.labels[TransferLabel::TransferState], "Backup is successfully received. (2500 bytes)");
  EXPECT_TRUE(view_.report.empty());
  EXPECT_TRUE(host_.messages.empty());
}

TEST_P(Receive, BackupFailuresLeaveNoRecord) {
  calc().SetMemoryImage(Pattern(2500, 9));
  struct Case {
    int step;
    sim::StepFault fault;
    std::string message;
  };
  // Steps of a backup: 0 ACK, then per block 1+3k VAR, 2+3k ACK of the CTS, 3+3k DATA; EOT last.
  const std::vector<Case> cases{
      {0, sim::StepFault::WrongPacket, "Did not got requestACK"},
      {5, sim::StepFault::WrongPacket, "Did not got Block-Header ACK"},
      {6, sim::StepFault::GarbledChecksum, "Block 2 of the backup arrived damaged (checksum mismatch). Transfer aborted."},
  };
  for (const Case& c : cases) {
    calc().FailAt(c.step, c.fault);
    EXPECT_FALSE(ReceiveBackup(context(), temp_));
    EXPECT_EQ(ErrorBox(), Report("receiving the backup", "ECalculatorError", c.message));
    EXPECT_TRUE(ReadTempIndex(temp_).empty());
    EXPECT_EQ(view_.statuses.back(), kIdleStatus);
    LetTheCalculatorGiveUp();
  }
}

// A header whose checksum does not match could carry a wrong name or type into the saved file:
// it ends the exchange, and nothing of it is kept.
TEST_P(Receive, DamagedHeadersEndTheExchangeAndKeepNothing) {
  calc().AddVariable({"main", "abc", 0x0B, Pattern(20, 1)});
  calc().SetMemoryImage(Pattern(2000, 9));
  const auto damaged = [](const std::string& what) {
    return what + " arrived damaged (checksum mismatch). Transfer aborted.";
  };
  struct Case {
    const char* exchange;
    int step;  // the header among the packets the calculator sends
    std::string error;
  };
  const std::vector<Case> cases{
      {"directory", 1, damaged("The directory's header")},
      {"variable", 1, damaged("The variable \"main\\abc\"'s header")},
      {"backup", 1, damaged("Block 1 of the backup")},
      {"backup", 4, damaged("Block 2 of the backup")},
      {"romver", 1, damaged("The ROM version")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.exchange) + " step " + std::to_string(c.step));
    host_.messages.clear();
    view_.report.clear();
    calc().FailAt(c.step, sim::StepFault::GarbledChecksum);
    const std::string exchange = c.exchange;
    if (exchange == "directory") {
      EXPECT_FALSE(FetchDirectoryList(context()));
      EXPECT_EQ(ErrorBox(), Report("receiving directorylist", "ECalculatorError", c.error));
      EXPECT_TRUE(view_.directory.empty());
    } else if (exchange == "variable") {
      EXPECT_FALSE(ReceiveAll(context(), temp_, std::vector<VariableRow>{Row("main\\abc", 0x0B, 22)}));
      EXPECT_EQ(ErrorBox(), Report("receiving main\\abc", "ECalculatorError", c.error));
      EXPECT_TRUE(view_.received.empty());
      EXPECT_TRUE(ReadTempData(temp_).empty());
    } else if (exchange == "backup") {
      EXPECT_FALSE(ReceiveBackup(context(), temp_));
      EXPECT_EQ(ErrorBox(), Report("receiving the backup", "ECalculatorError", c.error));
    } else {
      try {
        GetRomVer(context());
        ADD_FAILURE() << "no error";
      } catch (const ECalculatorError& error) {
        EXPECT_EQ(error.what(), c.error);
      }
    }
    // Without an index record nothing can be saved or shown.
    EXPECT_TRUE(ReadTempIndex(temp_).empty());
    LetTheCalculatorGiveUp();
  }
}

TEST_P(Receive, RomVersionEndsWithErrAndTheCalculatorIsReadyAtOnce) {
  calc().SetRomVersion("2.01 of a very long version text");
  calc().ClearHistory();
  EXPECT_EQ(GetRomVer(context()), "2.01 of a very long version text");
  EXPECT_TRUE(host_.sleeps.empty());
  EXPECT_EQ(view_.statuses.back(), kIdleStatus);
  // The request names main\version and ERR ends it where the header came.
  ASSERT_TRUE(calc().WaitForPackets(3, test::kHangGuard));
  const auto packets = calc().ReceivedPackets();
  EXPECT_EQ(packets[1].bytes, packets::RomVersionRequest(kTi92Model));
  EXPECT_EQ(packets[2].bytes, (Bytes{0x09, 0x5A, 0x00, 0x00}));
  // No pause and no time-out in between: the next exchanges go through at once.
  EXPECT_TRUE(FetchDirectoryList(context()));
  EXPECT_TRUE(ReceiveBackup(context(), temp_));
  EXPECT_EQ(ReadTempIndex(temp_).at(0).name, "2.01 of a very lo");

  calc().FailAt(0, sim::StepFault::WrongPacket);
  try {
    GetRomVer(context());
    FAIL() << "no error";
  } catch (const ECalculatorError& error) {
    EXPECT_STREQ(error.what(), kRequestAckMissing);
  }
}

TEST_P(Receive, ScreenshotIsDrawnByThePixelRules) {
  sim::Screen screen{};
  screen[0] = 0x80;   // pixel (0, 0)
  screen[29] = 0x01;  // pixel (239, 0)
  screen[30] = 0xC0;  // pixels (0, 1) and (1, 1)
  screen[3839] = 0x01;  // pixel (239, 127)
  calc().SetScreen(screen);
  ScreenPicture picture;
  picture.SetBlack(100, 100);  // left from an earlier grab
  EXPECT_EQ(ReceiveScreenshot(context(), picture), ScreenshotResult::Whole);
  EXPECT_EQ(picture.BlackCount(), 5u);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {239, 0}, {0, 1}, {1, 1}, {239, 127}}) {
    EXPECT_TRUE(picture.IsBlack(x, y)) << x << "," << y;
  }
  EXPECT_EQ(picture.ToBytes(), screen);
  EXPECT_EQ(view_.report, std::vector<std::string>{"A screenshot was grabbed."});

  screen.fill(0xFF);
  calc().SetScreen(screen);
  EXPECT_EQ(ReceiveScreenshot(context(), picture), ScreenshotResult::Whole);
  EXPECT_EQ(picture.BlackCount(), 240u * 128u);
}

TEST_P(Receive, ScreenshotFailuresAreReported) {
  ScreenPicture picture;
  calc().FailAt(0, sim::StepFault::WrongPacket);
  EXPECT_EQ(ReceiveScreenshot(context(), picture), ScreenshotResult::Failed);
  EXPECT_EQ(ErrorBox(), Report("receiving the screenshot", "ELinkError", kScreenshotAckMissing));
  EXPECT_EQ(view_.report.back(), "A screenshot was grabbed but aborted by an error (ELinkError).");
  EXPECT_EQ(picture.BlackCount(), 0u);

  LetTheCalculatorGiveUp();
  cable_.link().TimeOut = 300;
  calc().FailAt(1, sim::StepFault::CutMidPacket);
  EXPECT_EQ(ReceiveScreenshot(context(), picture), ScreenshotResult::Failed);
  EXPECT_EQ(ErrorBox(), Report("receiving the screenshot", "ELinkError", "Timeout occured when receiving byte."));
  EXPECT_EQ(view_.report.back(), "A screenshot was grabbed but aborted by an error (ELinkError).");
}

// What a calculator sends is bounded by what one can hold; past that the transfer ends with
// a clear error instead of growing without end. (Serial only: the sizes make the parallel
// line's bit handshakes slow, and the bound is the same code on both.)
class ReceiveBounds : public Receive {};

TEST_P(ReceiveBounds, AListingOrABackupLargerThanACalculatorCanHoldEnds) {
  // A megabyte byte by byte keeps both sides busy for long: on a loaded machine a short pause
  // of either must not pass for silence.
  cable_.link().TimeOut = 8000;
  calc().SetPacketTimeout(std::chrono::milliseconds(4000));
  for (std::size_t i = 0; i <= kLargestDirectory; ++i) calc().AddFolder("f" + std::to_string(i));
  EXPECT_FALSE(FetchDirectoryList(context()));
  EXPECT_EQ(ErrorBox(), Report("receiving directorylist", "ECalculatorError", kDirectoryTooLong));
  LetTheCalculatorGiveUp();

  calc().ClearVariables();
  calc().SetMemoryImage(Pattern(kTi92LargestBackupImage + 1, 3));
  EXPECT_FALSE(ReceiveBackup(context(), temp_));
  EXPECT_EQ(ErrorBox(), Report("receiving the backup", "ECalculatorError", kBackupTooLarge));
  EXPECT_TRUE(ReadTempIndex(temp_).empty());
  EXPECT_LE(ReadTempData(temp_).size(), kTi92LargestBackupImage);
  LetTheCalculatorGiveUp();

  // The largest that can be is taken whole.
  calc().SetMemoryImage(Pattern(kTi92LargestBackupImage, 3));
  EXPECT_TRUE(ReceiveBackup(context(), temp_)) << ErrorBox();
  EXPECT_EQ(ReadTempData(temp_).size(), kTi92LargestBackupImage);
}

// A calculator that answers otherwise than a request asks. (Serial only: the checks are the
// same code on every cable.)
class ReceiveAnswers : public Receive {};

// A header of another type than the one asked for would be saved as something else: a backup
// header in a text file replaces a calculator's whole memory when that file is sent.
TEST_P(ReceiveAnswers, AHeaderOfAnotherTypeEndsTheVariableAndKeepsNothing) {
  calc().AddVariable({"main", "abc", 0x0B, Pattern(20, 1)});
  struct Case {
    std::uint8_t announced;
    const char* type_text;
  };
  const std::vector<Case> cases{
      {0x1D, "type 0x1D (backup)"}, {0x1F, "type 0x1F (folder)"}, {0x19, "type 0x19"},
      {0x24, "type 0x24 (Flash application)"},          {0x0C, "type 0x0C (string)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type_text);
    host_.messages.clear();
    sim::Faults faults;
    faults.variable_type = c.announced;
    calc().SetFaults(faults);
    const ReceiveJobResult result = ReceiveAll(context(), temp_, std::vector<VariableRow>{Row("main\\abc", 0x0B, 22)});
    EXPECT_FALSE(result);
    EXPECT_TRUE(result.arrived.empty());
    EXPECT_EQ(ErrorBox(), Report("receiving main\\abc", "ECalculatorError",
                                 std::string("The variable \"main\\abc\" came as ") + c.type_text +
                                     ", not as the type 0x0B (text) that was asked for. Nothing of it was saved. "
                                     "Transfer aborted."));
    EXPECT_TRUE(view_.received.empty());
    EXPECT_TRUE(ReadTempIndex(temp_).empty());
    EXPECT_TRUE(ReadTempData(temp_).empty());
    LetTheCalculatorGiveUp();
  }

  // A row listed as something other than a variable is not even asked for: such a request could
  // start a backup.
  calc().SetFaults({});
  calc().ClearHistory();
  view_.report.clear();
  const ReceiveJobResult result = ReceiveAll(context(), temp_, std::vector<VariableRow>{Row("main\\abc", 0x1D, 22)});
  EXPECT_TRUE(result.failure.empty()) << result.failure;
  EXPECT_EQ(result.refused, std::vector<std::string>{"main\\abc"});
  EXPECT_EQ(view_.report.front(), "main\\abc has type 0x1D (backup), which is not a variable's; it was not requested.");
  for (const auto& packet : calc().ReceivedPackets()) EXPECT_NE(packet.bytes[1], cmd::REQ);

  // The type asked for arrives as before.
  EXPECT_TRUE(ReceiveAll(context(), temp_, std::vector<VariableRow>{Row("main\\abc", 0x0B, 22)}));
  EXPECT_EQ(ReadTempIndex(temp_).size(), 1u);
}

// Empty blocks without end are bounded by their number, not only by the bytes they carry; an
// empty backup is nothing received.
TEST_P(ReceiveAnswers, EndlessOrEmptyBackupsFail) {
  calc().SetMemoryImage(Pattern(3000, 5));
  sim::Faults endless;
  endless.endless_backup = true;
  calc().SetFaults(endless);
  EXPECT_FALSE(ReceiveBackup(context(), temp_));
  EXPECT_EQ(ErrorBox(), Report("receiving the backup", "ECalculatorError",
                               "The backup goes on past 1025 blocks, more than a TI-92's memory can hold. "
                               "Transfer aborted."));
  EXPECT_TRUE(ReadTempIndex(temp_).empty());
  calc().SetFaults({});
  LetTheCalculatorGiveUp();

  calc().SetMemoryImage({});
  EXPECT_FALSE(ReceiveBackup(context(), temp_));
  EXPECT_EQ(ErrorBox(), Report("receiving the backup", "ECalculatorError", kBackupEmpty));
  EXPECT_TRUE(ReadTempIndex(temp_).empty());
}

// A DATA packet where the ROM version's header belongs is no version.
TEST_P(ReceiveAnswers, RomVersionNeedsItsHeader) {
  calc().QueueRawReply({0x89, 0x56, 0x00, 0x00});  // the ready check's
  calc().QueueRawReply({0x89, 0x56, 0x00, 0x00, 0x89, 0x15, 0x04, 0x00, 'j', 'u', 'n', 'k', 0xB8, 0x01});
  try {
    const std::string version = GetRomVer(context());
    ADD_FAILURE() << "took \"" << version << "\"";
  } catch (const ECalculatorError& error) {
    EXPECT_STREQ(error.what(),
                 "The ROM version did not come: the calculator sent another packet (0x15). Transfer aborted.");
  }
}

INSTANTIATE_TEST_SUITE_P(Serial, ReceiveAnswers, ::testing::Values(Cable::Serial),
                         [](const ::testing::TestParamInfo<Cable>& param_info) {
                           return test::CableName(param_info.param);
                         });

INSTANTIATE_TEST_SUITE_P(Serial, ReceiveBounds, ::testing::Values(Cable::Serial),
                         [](const ::testing::TestParamInfo<Cable>& param_info) {
                           return test::CableName(param_info.param);
                         });

INSTANTIATE_TEST_SUITE_P(Cables, Receive, ::testing::Values(Cable::Serial, Cable::Parallel, Cable::Black, Cable::Usb),
                         [](const ::testing::TestParamInfo<Cable>& param_info) {
                           return test::CableName(param_info.param);
                         });

}  // namespace
}  // namespace vantora
