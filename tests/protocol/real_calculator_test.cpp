// What a real TI-92 answers, played by the virtual one, against what the PC makes of it, on
// both cables; and round trips through files that must give back what went out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "files/classify_fixtures.h"
#include "files/save_as_92g.h"
#include "files/temp_receive_files.h"
#include "files/text_conversion.h"
#include "link/link_messages.h"
#include "protocol/backup_receive.h"
#include "protocol/backup_send.h"
#include "protocol/directory_listing.h"
#include "protocol/receive_messages.h"
#include "protocol/screen_picture.h"
#include "protocol/screenshot_receive.h"
#include "protocol/send_job.h"
#include "protocol/transfer.h"
#include "protocol/variable_receive.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/no_libraries.h"
#include "support/recording_view.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using test::Cable;

// The step of 13 runs through all 256 byte values before it repeats, and i / 251 shifts each
// repetition: byte 256 is seed + 1, byte 1024 is seed + 4. Blocks of 1024 bytes therefore differ,
// and a lost, doubled or swapped one changes the result.
sim::Bytes LongPattern(std::size_t size, std::uint8_t seed) {
  sim::Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 13 + i / 251);
  return bytes;
}

// The text of the error box, with \r as its line break. It is compared letter for letter, so its
// spelling has to match what the program shows.
std::string ErrorReport(const std::string& activity, const std::string& error_class, const std::string& message) {
  return "Some error occured while " + activity + "!\r\rMore info:\rErrorclass: " + error_class +
         "\rMessage: \r" + message;
}

using test::NoLibraries;

// A PC and a virtual TI-92 on one cable, as the programs set them up.
struct Rig {
  // The host does not really sleep, and the waits of the calculator and of the parallel handshake
  // are set to 1.5 seconds. parallel() is null on a cable without such a line, hence the check.
  // temp already exists when the body runs, so settings can take it over here.
  explicit Rig(Cable cable) : cable_(cable, host) {
    host.real_sleep = false;
    calc().SetPacketTimeout(milliseconds(1500));
    if (cable_.parallel() != nullptr) cable_.parallel()->SetHandshakeTimeout(milliseconds(1500));
    settings.temp_folder = dir.path();
    settings.save = FileSaveSettings{true, temp};
  }

  sim::VirtualTi92& calc() { return cable_.calculator(); }
  // Builds the row a listing would show. size is the listed size, which counts the two length
  // bytes in front of the contents: 5 bytes of data are listed as 7.
  VariableRow Row(const std::string& name, std::uint8_t type, std::size_t size) {
    return {name, cable_.link().TypeName(type), std::to_string(size), type};
  }
  fs::path Write(const std::string& name, const test::FileBytes& bytes) {
    const fs::path path = fs::path(dir.path()) / name;
    test::WriteBytes(path, bytes);
    return path;
  }
  // Gives an empty text when no box was shown, so an empty error in an Outcome means that the job
  // raised none.
  std::string LastMessage() const { return host.messages.empty() ? "" : host.messages.back().text; }
  bool Send(const std::vector<fs::path>& files) { return SendFileList(context, settings, question, files).All(); }
  // ASSERT_TRUE leaves only this helper, not the test that called it; after a failed save the test
  // goes on and fails again where it needs the file.
  void SaveReceived(const fs::path& file, bool raw) {
    ASSERT_TRUE(SaveAs92g(context, settings.save, file, raw, "round trip", false));
  }

  // The order of these members matters: cable_ needs host, context needs cable_, view and host,
  // and temp needs dir. Moving one above what it uses would hand it an object that is not built
  // yet.
  test::ScriptedHost host;
  test::RecordingView view;
  test::SimCable cable_;
  TransferContext context{cable_.link(), view, host};
  test::ScratchDir dir;
  TempFilePaths temp = TempFilesIn(dir.path());
  SendJobSettings settings;
  NoLibraries question;
};

// What the PC showed: its finish report, its last error box, the variables it received and
// where its transfer state label ended.
struct Outcome {
  // Equality compares all four fields, so an unexpected extra report line fails a case just as a
  // missing one does. The stream operator lets the test framework print both sides readably.
  std::vector<std::string> report;
  std::string error;
  std::vector<std::string> received;
  std::string state;
  friend bool operator==(const Outcome&, const Outcome&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    out << "report:";
    for (const auto& line : outcome.report) out << " [" << line << "]";
    out << " error: [" << outcome.error << "] received:";
    for (const auto& name : outcome.received) out << " " << name;
    return out << " state: [" << outcome.state << "]";
  }
};

enum class Job { Directory, ReceiveAB, SendAB, Backup, Screenshot };

// The PC's side of each job on a calculator holding main\a and main\b.
void RunJob(Rig& rig, Job job) {
  // Return values are dropped on purpose: a case is judged by what the view and the host recorded,
  // whether the job succeeded or failed.
  switch (job) {
    case Job::Directory:
      FetchDirectoryList(rig.context);
      break;
    case Job::ReceiveAB:
      ReceiveAll(rig.context, rig.temp, std::vector<VariableRow>{rig.Row("main\\a", 0x0B, 7), rig.Row("main\\b", 0x0B, 9)});
      break;
    // The files hold 3 and 4 bytes, fewer than the 5 and 7 already on the calculator under the
    // same names, so each send replaces a variable that exists.
    case Job::SendAB: {
      const fs::path a = rig.Write("a.92t", test::Ti92File({{"a", 0x0B}}, {1, 2, 3}));
      const fs::path b = rig.Write("b.92t", test::Ti92File({{"b", 0x0B}}, {4, 5, 6, 7}));
      rig.Send({a, b});
      break;
    }
    case Job::Backup:
      ReceiveBackup(rig.context, rig.temp);
      break;
    case Job::Screenshot: {
      ScreenPicture picture;
      ReceiveScreenshot(rig.context, picture);
      // A wrong picture becomes an extra report line, which makes the Outcome differ from the
      // expected one. The damaged-checksum case thus also proves that the pixels themselves were
      // kept.
      if (picture.ToBytes() != rig.calc().GetScreen()) rig.view.report.push_back("the picture differs");
      break;
    }
  }
}

// One row of the table: arrange changes the calculator after the common setup, job is what the PC
// then does, and expected is all that the user gets to see.
struct Answer {
  const char* what;  // what the calculator does
  std::function<void(sim::VirtualTi92&)> arrange;
  Job job;
  Outcome expected;
};

// A std::string rather than a literal, so that the table can join it to literals with +.
const std::string kRefusedTail = " (memory full, or the variable is locked or archived).";

std::vector<Answer> RealAnswers() {
  const auto nothing = [](sim::VirtualTi92&) {};
  const auto busy = [](sim::VirtualTi92& calc) { calc.SetBusy(true); };
  return {
      {"names a requested variable without its folder", nothing, Job::ReceiveAB,
       {{"2 of 2 item(s) were received."}, "", {"main\\a", "main\\b"}, "Transfer completed.. (#2)"}},
      {"answers a request for a variable it lacks with a refusing ACK alone",
       [](sim::VirtualTi92& calc) {
         // Removes both variables and puts back only main\b with its old contents. The request for
         // main\a is refused while the one after it must still succeed, which gives 1 of 2.
         calc.ClearVariables();
         calc.AddVariable({"main", "b", 0x0B, LongPattern(7, 2)});
       },
       Job::ReceiveAB,
       {{"The calculator did not send main\\a: it does not have this variable or will not send it.",
         "1 of 2 item(s) were received."},
        "",
        {"main\\b"},
        "Transfer completed.. (#1)"}},
      {"is busy when the directory is asked for", busy, Job::Directory,
       {{}, ErrorReport("receiving directorylist", "ELinkError", kBusyMessage), {}, ""}},
      {"is busy when variables are asked for", busy, Job::ReceiveAB,
       {{" An error (ELinkError) occured while receiving variable(s)."},
        ErrorReport("receiving ", "ELinkError", kBusyMessage),
        {},
        ""}},
      {"is busy when files are sent", busy, Job::SendAB,
       {{"An error (ELinkError) occured while sending a.92t. "},
        ErrorReport("sending the file(s)", "ELinkError", kBusyMessage),
        {},
        "Transferring a.92t ~ "}},
      {"refuses a locked variable with SKIP", [](sim::VirtualTi92& calc) { calc.LockVariable("main", "a"); },
       Job::SendAB,
       {{"The calculator refused the variable main\\a" + kRefusedTail, "\"a.92t\" was not sent completely.",
         "\"b.92t\" was successfully sent.", "Totally 1 of 2 selected file(s) were sent."},
        "",
        {},
        "1 files were sent successfully!"}},
      {"refuses with SKIP a variable its memory has no room for",
       // main\a and main\b take 7 + 9 bytes. With room for 13 the file's a (5) does not fit
       // beside the old b, but its b (6) fits beside the old a.
       [](sim::VirtualTi92& calc) { calc.SetMemorySize(13); }, Job::SendAB,
       {{"The calculator refused the variable main\\a" + kRefusedTail, "\"a.92t\" was not sent completely.",
         "\"b.92t\" was successfully sent.", "Totally 1 of 2 selected file(s) were sent."},
        "",
        {},
        "1 files were sent successfully!"}},
      {"announces each backup block with its own length and the ROM version", nothing, Job::Backup,
       {{}, "", {}, "Backup is successfully received. (3000 bytes)"}},
      {"sends a screen dump whose checksum does not match",
       [](sim::VirtualTi92& calc) {
         sim::Faults faults;
         faults.bad_screen_checksum = true;
         calc.SetFaults(faults);
       },
       Job::Screenshot, {{kScreenshotMayBeDamaged}, "", {}, ""}},
      {"does not acknowledge the directory request", [](sim::VirtualTi92& calc) { calc.FailAt(0, sim::StepFault::Refuse); },
       Job::Directory,
       {{}, ErrorReport("receiving directorylist", "ECalculatorError", kDirectoryRequestUnanswered), {}, ""}},
  };
}

// Holds nothing but the cable. Each test builds its own Rig, so a test that loops over cases can
// start every one with a new calculator and an empty view.
class RealCalculator : public ::testing::TestWithParam<Cable> {};

// Each case fills the calculator, lets the row change it, runs the job and compares the whole
// outcome. A second exchange on the same link then shows whether bytes or a half-finished dialogue
// were left behind, which the outcome alone would not reveal.
TEST_P(RealCalculator, EachAnswerGivesTheOutcomeAndLeavesTheLinkInStep) {
  for (const Answer& answer : RealAnswers()) {
    SCOPED_TRACE(answer.what);
    Rig rig(GetParam());
    // 5 and 7 bytes of contents match the listed sizes 7 and 9 that RunJob asks for; change them
    // together.
    rig.calc().AddVariable({"main", "a", 0x0B, LongPattern(5, 1)});
    rig.calc().AddVariable({"main", "b", 0x0B, LongPattern(7, 2)});
    rig.calc().SetScreen([] {
      sim::Screen screen{};
      for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<std::uint8_t>(i * 7);
      return screen;
    }());
    // Has to come after the setup above, because some rows clear, lock or limit what was just
    // stored.
    answer.arrange(rig.calc());

    RunJob(rig, answer.job);
    Outcome seen{rig.view.report, rig.LastMessage(), {}, rig.view.labels[TransferLabel::TransferState]};
    for (const VariableRow& row : rig.view.received) seen.received.push_back(row.name);
    EXPECT_EQ(seen, answer.expected);
    EXPECT_FALSE(rig.view.InTransferMode());

    // The calculator is not left waiting: once ready again it lists at once.
    rig.calc().SetFaults({});
    // Drops the box of the case itself, so that a message printed below belongs to this listing.
    rig.host.messages.clear();
    EXPECT_TRUE(FetchDirectoryList(rig.context)) << rig.LastMessage();
  }
}

// Received, saved, sent back and received again, twice: the same bytes each time.
TEST_P(RealCalculator, ABackupRoundTripKeepsEveryByte) {
  Rig rig(GetParam());
  // 2825 bytes make two full blocks of 1024 and a last one of 777, so both the joining of blocks
  // and a short final block are covered.
  const sim::Bytes image = LongPattern(2 * 1024 + 777, 5);
  rig.calc().SetMemoryImage(image);
  const fs::path file = fs::path(rig.dir.path()) / "memory.92b";
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(ReceiveBackup(rig.context, rig.temp)) << rig.LastMessage();
    EXPECT_EQ(ReadTempData(rig.temp), Bytes(image.begin(), image.end()));
    rig.SaveReceived(file, true);
    // Overwrites the memory with 100 other bytes. Otherwise the check after the send would find
    // the old image and pass even if nothing had arrived.
    rig.calc().SetMemoryImage(LongPattern(100, 99));
    ASSERT_TRUE(SendBackup(rig.context, file, 0)) << rig.LastMessage();
    // The calculator may store the last block slightly after SendBackup returns, so its memory is
    // polled instead of read once.
    ASSERT_TRUE(test::Eventually([&] { return rig.calc().MemoryImage() == image; }));
  }
  // What the calculator holds now goes out once more as it came in.
  ASSERT_TRUE(ReceiveBackup(rig.context, rig.temp));
  EXPECT_EQ(ReadTempData(rig.temp), Bytes(image.begin(), image.end()));

  // A file saved 4 bytes short, as older programs saved backups, still goes out as it is.
  const test::FileBytes short_image(image.begin(), image.end() - 4);
  // The file holds 2821 bytes, and exactly these must arrive, neither padded nor refused.
  const fs::path old_file = rig.Write("old.92b", test::BackupFile(short_image));
  ASSERT_TRUE(SendBackup(rig.context, old_file, 0)) << rig.LastMessage();
  EXPECT_TRUE(test::Eventually([&] { return rig.calc().MemoryImage() == short_image; }));
}

TEST_P(RealCalculator, AnEightAndEightCharacterVariableComesBackUnderItsName) {
  Rig rig(GetParam());
  const sim::Bytes data = LongPattern(40, 3);
  rig.calc().AddVariable({"prgs8chr", "eightchr", 0x12, data});
  // 42 is the 40 bytes of data plus the two length bytes. The name uses the full eight characters
  // on both sides of the backslash, 17 in all, so a field cut one short would show.
  ASSERT_TRUE(ReceiveAll(rig.context, rig.temp, std::vector<VariableRow>{rig.Row("prgs8chr\\eightchr", 0x12, 42)}));
  ASSERT_EQ(rig.view.received.size(), 1u);
  EXPECT_EQ(rig.view.received[0].name, "prgs8chr\\eightchr");
  const fs::path file = fs::path(rig.dir.path()) / "eightchr.92p";
  rig.SaveReceived(file, false);

  // With the calculator emptied, the variable found below can only have come from the file.
  rig.calc().ClearVariables();
  EXPECT_TRUE(rig.Send({file})) << rig.LastMessage();
  ASSERT_TRUE(rig.calc().WaitForVariable("prgs8chr", "eightchr", test::kHangGuard));
  // Comparing the whole list also rules out a second copy under another folder or a shortened
  // name.
  EXPECT_EQ(rig.calc().Variables(), (std::vector<sim::SimVariable>{{"prgs8chr", "eightchr", 0x12, data}}));
}

// Converted with the default settings the file names no folder: the text goes to the folder
// the calculator stands in, both when converted apart and inside the send job.
TEST_P(RealCalculator, AConvertedTextArrivesInTheCurrentFolder) {
  Rig rig(GetParam());
  rig.calc().SetCurrentFolder("work");
  const fs::path text = fs::path(rig.dir.path()) / "notes.txt";
  test::WriteText(text, "line one\nline two");
  const fs::path converted = fs::path(rig.dir.path()) / "notes.92t";
  NoConvertProgress progress;
  // Must succeed before the loop, whose first pass sends this converted file; the second pass
  // sends the plain text and leaves the conversion to the send job.
  ASSERT_EQ(Txtto92g(rig.context, FileSaveSettings{true, rig.temp}, progress, text, converted, "notes"),
            ConvertResult::Written);

  for (const fs::path& file : {converted, text}) {
    SCOPED_TRACE(file.filename().string());
    // Empties the calculator and sets the folder anew, so the second pass cannot succeed on the
    // variable that the first one left.
    rig.calc().ClearVariables();
    rig.calc().SetCurrentFolder("work");
    EXPECT_TRUE(rig.Send({file})) << rig.LastMessage();
    ASSERT_TRUE(rig.calc().WaitForVariable("work", "notes", test::kHangGuard));
    // Exactly one variable may exist: a copy in another folder would fail here, and the index
    // below needs an element.
    ASSERT_EQ(rig.calc().Variables().size(), 1u);
    EXPECT_EQ(rig.calc().Variables()[0].type, 0x0B);
  }
}

INSTANTIATE_TEST_SUITE_P(Cables, RealCalculator, ::testing::Values(Cable::Serial, Cable::Parallel, Cable::Black, Cable::Usb),
                         [](const ::testing::TestParamInfo<Cable>& param_info) {
                           return test::CableName(param_info.param);
                         });

}  // namespace
}  // namespace vantora
