// Every exchange against a virtual TI-92 that goes wrong at each packet it sends: silence, a wrong
// packet, a damaged checksum, a byte stall and the user's Abort, on both cables. Each run must end
// within the link's time budget with an error report, leave only whole records in the temporary
// files, and the next run on a calculator that behaves must succeed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "files/classify_fixtures.h"
#include "files/save_as_92g.h"
#include "files/temp_receive_files.h"
#include "link/exceptions.h"
#include "link/link_messages.h"
#include "protocol/backup_receive.h"
#include "protocol/backup_send.h"
#include "protocol/directory_listing.h"
#include "protocol/receive_messages.h"
#include "protocol/remote_keypad.h"
#include "protocol/screen_picture.h"
#include "protocol/screenshot_receive.h"
#include "protocol/send_job.h"
#include "protocol/transfer.h"
#include "protocol/variable_receive.h"
#include "protocol/variable_send.h"
#include "support/child_process.h"
#include "support/recording_view.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"
#include "support/eventually.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using test::Cable;

enum class Exchange { Directory, Receive, Backup, RomVersion, Screenshot, VariableSend, BackupSend, SendJob, Keys };
enum class Fault { Silence, WrongPacket, GarbledChecksum, LongStall, ShortStall, Abort };

std::string ExchangeName(Exchange exchange) {
  switch (exchange) {
    case Exchange::Directory: return "Directory";
    case Exchange::Receive: return "Receive";
    case Exchange::Backup: return "Backup";
    case Exchange::RomVersion: return "RomVersion";
    case Exchange::Screenshot: return "Screenshot";
    case Exchange::VariableSend: return "VariableSend";
    case Exchange::BackupSend: return "BackupSend";
    case Exchange::SendJob: return "SendJob";
    case Exchange::Keys: return "Keys";
  }
  return "?";
}

std::string FaultName(Fault fault) {
  switch (fault) {
    case Fault::Silence: return "Silence";
    case Fault::WrongPacket: return "WrongPacket";
    case Fault::GarbledChecksum: return "GarbledChecksum";
    case Fault::LongStall: return "LongStall";
    case Fault::ShortStall: return "ShortStall";
    case Fault::Abort: return "Abort";
  }
  return "?";
}

// What a packet of the calculator carries after its header: only VAR and DATA have a checksum.
enum class Carries { Nothing, Header, Data };
constexpr Carries N = Carries::Nothing;
constexpr Carries H = Carries::Header;
constexpr Carries D = Carries::Data;

// A packet the calculator sends: in which of the run's exchanges, and its number there.
struct Boundary {
  int exchange = 0;
  int step = 0;
  Carries carries = N;
};

// Steps of the calculator's side, as its exchanges send them with the content below.
std::vector<Boundary> Boundaries(Exchange exchange) {
  switch (exchange) {
    case Exchange::Directory: {
      // ACK, VAR, then per entry (the folder main and its two variables) ACK, DATA, CNT/EOT.
      std::vector<Boundary> steps{{0, 0, N}, {0, 1, H}};
      for (int k = 0; k < 3; ++k) {
        steps.push_back({0, 2 + 3 * k, N});
        steps.push_back({0, 3 + 3 * k, D});
        steps.push_back({0, 4 + 3 * k, N});
      }
      return steps;
    }
    case Exchange::Receive: {
      // Two variables, one exchange each: ACK, VAR, ACK, DATA, EOT.
      std::vector<Boundary> steps;
      for (int variable = 0; variable < 2; ++variable) {
        for (const Boundary& at : {Boundary{0, 0, N}, {0, 1, H}, {0, 2, N}, {0, 3, D}, {0, 4, N}}) {
          steps.push_back({variable, at.step, at.carries});
        }
      }
      return steps;
    }
    case Exchange::Backup:
      // Two blocks: ACK, VAR, ACK, DATA; VAR, ACK, DATA; EOT.
      return {{0, 0, N}, {0, 1, H}, {0, 2, N}, {0, 3, D}, {0, 4, H}, {0, 5, N}, {0, 6, D}, {0, 7, N}};
    case Exchange::RomVersion:
      // The PC leaves after the first block's header.
      return {{0, 0, N}, {0, 1, H}};
    case Exchange::Screenshot:
      return {{0, 0, N}, {0, 1, D}};
    case Exchange::VariableSend:
      // ACK of the VAR, CTS, ACK of the DATA, ACK of the EOT.
      return {{0, 0, N}, {0, 1, N}, {0, 2, N}, {0, 3, N}};
    case Exchange::BackupSend:
      // ACK of the header, then per block ACK of its VAR, CTS, ACK of its DATA.
      return {{0, 0, N}, {0, 1, N}, {0, 2, N}, {0, 3, N}, {0, 4, N}, {0, 5, N}, {0, 6, N}};
    case Exchange::SendJob: {
      // A text file (converted) and a variable file: two variable sends.
      std::vector<Boundary> steps;
      for (int file = 0; file < 2; ++file) {
        for (int step = 0; step < 4; ++step) steps.push_back({file, step, N});
      }
      return steps;
    }
    case Exchange::Keys:
      return {{0, 0, N}, {1, 0, N}};
  }
  return {};
}

sim::Bytes Pattern(std::size_t size, std::uint8_t seed) {
  sim::Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

// What a run ended with: success, or the error class and message it reported.
struct Outcome {
  bool ok = false;
  std::string error_class;
  std::string message;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << (outcome.ok ? "ok" : outcome.error_class + ": " + outcome.message);
}

// Splits "…\rErrorclass: X\rMessage: \rY" into X and Y.
Outcome FromReport(const std::string& report) {
  Outcome outcome;
  const std::string class_key = "Errorclass: ";
  const std::string message_key = "\rMessage: \r";
  const std::size_t at = report.find(class_key);
  const std::size_t message_at = report.find(message_key);
  if (at == std::string::npos || message_at == std::string::npos) {
    outcome.message = report;
    return outcome;
  }
  outcome.error_class = report.substr(at + class_key.size(), message_at - at - class_key.size());
  outcome.message = report.substr(message_at + message_key.size());
  return outcome;
}

class NoLibraries final : public LibraryQuestion {
 public:
  int AskFargoLibraries(const std::string&) override { return 2; }
};

class SilentKeypadView final : public RemoteKeypadView {
 public:
  void SetStatusText(const std::string&) override {}
  void HideWindow() override {}
  void KeyRefused(std::uint16_t) override {}
};

constexpr std::uint16_t kTimeOut = 300;     // the link's budget per byte in these runs
constexpr std::uint16_t kAbortTimeOut = 2000;  // the window pumps its events only after 700 ms of a wait
// A short stall must end well inside the byte's budget even when a loaded machine delays both threads.
constexpr std::uint16_t kShortStallTimeOut = 1000;
constexpr milliseconds kHold{1300};
// A hang guard over the link's own time-outs, generous for a loaded machine.
constexpr milliseconds kMargin{30000};
// The healthy run after a fault: the link's own time-out may not end it on a slow machine.
// (The calculator keeps its short one: some exchanges leave it waiting until it gives up.)
constexpr std::uint16_t kPatientTimeOut = 20000;
constexpr milliseconds kCalculatorTimeOut{250};

using Param = std::tuple<Cable, Exchange, Fault>;

class FaultInjection : public ::testing::TestWithParam<Param> {
 protected:
  FaultInjection() {
    host_.real_sleep = false;
    calc().SetPacketTimeout(kCalculatorTimeOut);
    if (cable_.parallel() != nullptr) cable_.parallel()->SetHandshakeTimeout(kCalculatorTimeOut);
    fs::create_directories(files_);
    fs::create_directories(job_temp_);
    test::WriteBytes(variable_file_, test::Ti92File({{"sent", 0x0B}}, Pattern(30, 5), "c"));
    test::WriteBytes(backup_file_, test::BackupFile(Pattern(1500, 6)));
    test::WriteText(text_file_, "first line\rsecond line");
    settings_.fargo1_library_dir = files_.string() + "/";
    settings_.fargo2_library_dir = files_.string() + "/";
    settings_.temp_folder = job_temp_;
    settings_.save = FileSaveSettings{true, TempFilesIn(job_temp_)};
  }

  Cable cable() const { return std::get<0>(GetParam()); }
  Exchange exchange() const { return std::get<1>(GetParam()); }
  Fault fault() const { return std::get<2>(GetParam()); }
  sim::VirtualTi92& calc() { return cable_.calculator(); }

  // The calculator's content, as each run starts with it.
  void Prepare() {
    calc().ClearVariables();
    calc().AddVariable({"main", "a", 0x0B, Pattern(40, 1)});
    calc().AddVariable({"main", "b", 0x0B, Pattern(60, 2)});
    calc().SetMemoryImage(Pattern(1500, 3));
    calc().SetRomVersion("2.01");
    sim::Screen screen{};
    for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<std::uint8_t>(i * 13);
    calc().SetScreen(screen);
    calc().ClearHistory();
    keys_before_ = calc().ReceivedKeys().size();
    host_.messages.clear();
    view_.report.clear();
    view_.directory.clear();
    ClearTempFiles(temp_);
  }

  Outcome LastBox() const {
    if (host_.messages.empty()) return {false, "", "(no message)"};
    return FromReport(host_.messages.back().text);
  }

  // A failure shows its error report; the receive job may end with its report line alone.
  Outcome FromBool(bool ok) const {
    if (ok) return {true, "", ""};
    if (host_.messages.empty() && !view_.report.empty()) return {false, "", view_.report.back()};
    return LastBox();
  }

  Outcome Run() {
    try {
      return RunExchange();
    } catch (const std::exception& error) {
      // The variable send and the ROM version query leave the report to their caller.
      return FromReport(ErrorReportText("", error));
    }
  }

  Outcome RunExchange() {
    switch (exchange()) {
      case Exchange::Directory:
        return FromBool(FetchDirectoryList(context_));
      case Exchange::Receive: {
        const std::vector<VariableRow> job{{"main\\a", "text", "42", 0x0B}, {"main\\b", "text", "62", 0x0B}};
        return FromBool(ReceiveAll(context_, temp_, job).All());
      }
      case Exchange::Backup:
        return FromBool(ReceiveBackup(context_, temp_));
      case Exchange::RomVersion:
        rom_version_ = GetRomVer(context_);
        return {true, "", ""};
      case Exchange::Screenshot:
        return FromBool(ReceiveScreenshot(context_, picture_) == ScreenshotResult::Whole);
      case Exchange::VariableSend:
        return FromBool(Send92g(context_, variable_file_, 0));
      case Exchange::BackupSend:
        return FromBool(SendBackup(context_, backup_file_, 0));
      case Exchange::SendJob:
        return FromBool(SendFileList(context_, settings_, libraries_, {text_file_, variable_file_}).All());
      case Exchange::Keys: {
        TtiKeyLink key_link(cable_.link());
        SilentKeypadView view;
        RemoteKeypad keypad(key_link, host_, view);
        keypad.Show();
        const std::size_t boxes = host_.messages.size();
        keypad.KeyUp(VirtualKey::F1, {});
        keypad.KeyUp(VirtualKey::F2, {});
        if (host_.messages.size() == boxes) return {true, "", ""};
        return {false, "", host_.messages.back().text};
      }
    }
    return {};
  }

  // What a run that went through must have done.
  void ExpectDone() {
    switch (exchange()) {
      case Exchange::Directory:
        ASSERT_EQ(view_.directory.size(), 2u);
        EXPECT_EQ(view_.directory[1].name, "main\\b");
        break;
      case Exchange::Receive: {
        const std::vector<TempIndexRecord> index = ReadTempIndex(temp_);
        ASSERT_EQ(index.size(), 2u);
        EXPECT_EQ(index[1].name, "main\\b");
        break;
      }
      case Exchange::Backup:
        ASSERT_EQ(ReadTempIndex(temp_).size(), 1u);
        break;
      case Exchange::RomVersion:
        EXPECT_EQ(rom_version_, "2.01");
        break;
      case Exchange::Screenshot: {
        const sim::Screen screen = calc().GetScreen();
        const auto bytes = picture_.ToBytes();
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), screen.begin()));
        break;
      }
      case Exchange::VariableSend:
        EXPECT_TRUE(calc().WaitForVariable("main", "sent", test::kHangGuard));
        break;
      case Exchange::BackupSend: {
        // The calculator takes the new memory once the closing EOT is in, which nothing answers.
        // A restore also wipes the variables that each run starts with.
        EXPECT_TRUE(test::Eventually([&] { return calc().Variables().empty(); }));
        EXPECT_EQ(calc().LastRestoredBackup(), std::optional<sim::Bytes>(Pattern(1500, 6)));
        break;
      }
      case Exchange::SendJob:
        EXPECT_TRUE(calc().WaitForVariable("main", "sent", test::kHangGuard));
        break;
      case Exchange::Keys:
        EXPECT_TRUE(calc().WaitForKeys(keys_before_ + 2, test::kHangGuard));
        break;
    }
  }

  // The temporary files hold only records whose data arrived whole: each record's bytes are the
  // calculator's, and the variable or backup that broke off has none.
  void ExpectOnlyWholeRecords(const Boundary& at) {
    if (exchange() != Exchange::Receive && exchange() != Exchange::Backup) return;
    const std::vector<TempIndexRecord> index = ReadTempIndex(temp_);
    const std::vector<std::uint8_t> data = ReadTempData(temp_);
    for (const TempIndexRecord& record : index) {
      ASSERT_LE(static_cast<std::size_t>(record.end), data.size()) << record.name;
      const std::vector<std::uint8_t> bytes(data.begin() + record.start, data.begin() + record.end);
      sim::Bytes expected;
      if (exchange() == Exchange::Backup) {
        expected = Pattern(1500, 3);
      } else {
        const sim::Bytes content = record.name == "main\\a" ? Pattern(40, 1) : Pattern(60, 2);
        expected = {static_cast<std::uint8_t>(content.size() >> 8), static_cast<std::uint8_t>(content.size())};
        expected.insert(expected.end(), content.begin(), content.end());
      }
      EXPECT_EQ(bytes, expected) << record.name;
    }
    if (exchange() == Exchange::Backup) {
      EXPECT_TRUE(index.empty());
    } else {
      // The variable the fault hit counts only once its DATA is in.
      const std::string broken = at.exchange == 0 ? "main\\a" : "main\\b";
      for (const TempIndexRecord& record : index) {
        if (at.step <= 3) {
          EXPECT_NE(record.name, broken);
        }
      }
      if (at.exchange == 0) {
        EXPECT_LE(index.size(), 1u);
      }
    }
  }

  // What the run must have reported for this fault.
  void ExpectReport(const Outcome& outcome, const Boundary& at) {
    switch (fault()) {
      case Fault::ShortStall:
        EXPECT_TRUE(outcome.ok) << outcome;
        return;
      case Fault::Abort:
        ASSERT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, kAbortedMessage);
        if (exchange() != Exchange::Keys) {
          EXPECT_EQ(outcome.error_class, "EUserError");
        }
        return;
      case Fault::Silence:
      case Fault::LongStall:
        // The calculator has the variable once its DATA is acknowledged: an end never acknowledged
        // is a warning, and the variable counts as sent.
        if ((exchange() == Exchange::VariableSend || exchange() == Exchange::SendJob) && at.step == 3) {
          // On the two-line cables the next file of a job can meet a calculator still stalled in
          // its late answer, and times out there.
          if (exchange() == Exchange::SendJob && at.exchange == 0 && fault() == Fault::LongStall && !outcome.ok) {
            EXPECT_EQ(outcome.message.rfind("Timeout occured", 0), 0u) << outcome;
          } else {
            EXPECT_TRUE(outcome.ok) << outcome;
          }
          EXPECT_TRUE(std::any_of(view_.report.begin(), view_.report.end(), [](const std::string& line) {
            return line.find("did not confirm the end of") != std::string::npos;
          }));
          return;
        }
        ASSERT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, kReceiveTimeoutMessage);
        if (exchange() != Exchange::Keys) {
          EXPECT_EQ(outcome.error_class, "ELinkError");
        }
        return;
      case Fault::WrongPacket:
        // Where the command id is not looked at, the packet's content carries the run through.
        if (outcome.ok) {
          ExpectDone();
          return;
        }
        if (exchange() == Exchange::Directory && at.step == 0) {
          // A request that is not acknowledged ends the listing with a word of why.
          EXPECT_EQ(outcome.message, kDirectoryRequestUnanswered);
          EXPECT_TRUE(view_.directory.empty());
          return;
        }
        EXPECT_FALSE(outcome.message.empty());
        if (exchange() != Exchange::Keys && exchange() != Exchange::Receive) {
          EXPECT_TRUE(outcome.error_class == "ECalculatorError" || outcome.error_class == "ELinkError") << outcome;
        }
        return;
      case Fault::GarbledChecksum:
        // Every packet with data is checked, headers too.
        ASSERT_FALSE(outcome.ok) << "step " << at.step;
        EXPECT_NE(outcome.message.find("checksum"), std::string::npos) << outcome;
        return;
    }
  }

  sim::FaultPlan Plan(const Boundary& at) const {
    sim::FaultPlan plan{at.exchange, at.step, sim::StepFault::Silence, milliseconds(0)};
    switch (fault()) {
      case Fault::Silence: break;
      case Fault::WrongPacket: plan.fault = sim::StepFault::WrongPacket; break;
      case Fault::GarbledChecksum: plan.fault = sim::StepFault::GarbledChecksum; break;
      case Fault::LongStall:
        plan.fault = sim::StepFault::Stall;
        plan.pause = milliseconds(kTimeOut + 300);
        break;
      case Fault::ShortStall:
        plan.fault = sim::StepFault::Stall;
        plan.pause = milliseconds(kTimeOut / 3);
        break;
      case Fault::Abort:
        plan.fault = sim::StepFault::Hold;
        plan.pause = kHold;
        break;
    }
    return plan;
  }

  test::ScriptedHost host_;
  test::RecordingView view_;
  test::SimCable cable_{cable(), host_};
  TransferContext context_{cable_.link(), view_, host_};
  test::ScratchDir dir_;
  TempFilePaths temp_ = TempFilesIn(dir_.path());
  fs::path files_ = fs::path(dir_.path()) / "files";
  fs::path job_temp_ = fs::path(dir_.path()) / "job";
  fs::path variable_file_ = files_ / "sent.92t";
  fs::path backup_file_ = files_ / "whole.92b";
  fs::path text_file_ = files_ / "notes.txt";
  SendJobSettings settings_;
  NoLibraries libraries_;
  ScreenPicture picture_;
  std::string rom_version_;
  std::size_t keys_before_ = 0;
};

TEST_P(FaultInjection, EveryPacketBoundary) {
  std::vector<Boundary> boundaries = Boundaries(exchange());
  if (fault() == Fault::GarbledChecksum) {
    std::erase_if(boundaries, [](const Boundary& at) { return at.carries == N; });
  }
  ASSERT_FALSE(boundaries.empty());
  for (const Boundary& at : boundaries) {
    SCOPED_TRACE("exchange " + std::to_string(at.exchange) + ", step " + std::to_string(at.step));
    Prepare();
    const int applied = calc().FaultsApplied();
    calc().FailAt(Plan(at));
    cable_.link().TimeOut = fault() == Fault::Abort        ? kAbortTimeOut
                            : fault() == Fault::ShortStall ? kShortStallTimeOut
                                                           : kTimeOut;
    host_.on_pump = [&] {
      if (fault() == Fault::Abort && calc().Pausing()) cable_.link().AbortRequested = true;
    };

    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = Run();
    const auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    host_.on_pump = nullptr;

    EXPECT_EQ(calc().FaultsApplied(), applied + 1) << "the fault's packet never went out";
    ExpectReport(outcome, at);
    // A hang guard: each wait of the link is bounded by its time-out, the stall or hold by its pause.
    const milliseconds budget = 2 * milliseconds(cable_.link().TimeOut) + Plan(at).pause + kMargin;
    EXPECT_LE(took.count(), budget.count()) << outcome;
    EXPECT_FALSE(view_.InTransferMode());
    if (!outcome.ok) ExpectOnlyWholeRecords(at);

    // The calculator gives up on its side, then behaves: the same run goes through.
    ASSERT_TRUE(calc().WaitUntilIdle(test::kHangGuard));
    Prepare();
    cable_.link().TimeOut = kPatientTimeOut;
    const Outcome healthy = Run();
    ASSERT_TRUE(healthy.ok) << "after the fault: " << healthy;
    ExpectDone();
    ASSERT_TRUE(calc().WaitUntilIdle(test::kHangGuard));
  }
}

std::string ParamName(const ::testing::TestParamInfo<Param>& info) {
  return test::CableName(std::get<0>(info.param)) + ExchangeName(std::get<1>(info.param)) +
         FaultName(std::get<2>(info.param));
}

// Every exchange with every fault on both cables; a damaged checksum only where the calculator
// sends a packet that has one.
std::vector<Param> AllCases() {
  std::vector<Param> cases;
  for (const Cable cable : {Cable::Serial, Cable::Parallel, Cable::Black, Cable::Usb}) {
    for (const Exchange exchange :
         {Exchange::Directory, Exchange::Receive, Exchange::Backup, Exchange::RomVersion, Exchange::Screenshot,
          Exchange::VariableSend, Exchange::BackupSend, Exchange::SendJob, Exchange::Keys}) {
      const std::vector<Boundary> steps = Boundaries(exchange);
      const bool has_checksum =
          std::any_of(steps.begin(), steps.end(), [](const Boundary& at) { return at.carries != N; });
      for (const Fault fault : {Fault::Silence, Fault::WrongPacket, Fault::GarbledChecksum, Fault::LongStall,
                                Fault::ShortStall, Fault::Abort}) {
        if (fault != Fault::GarbledChecksum || has_checksum) cases.emplace_back(cable, exchange, fault);
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AllExchanges, FaultInjection, ::testing::ValuesIn(AllCases()), ParamName);

}  // namespace
}  // namespace vantora
