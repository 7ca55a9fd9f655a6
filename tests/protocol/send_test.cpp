// Sending variable files and backups end to end against the virtual TI-92 on both cables.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "files/classify_fixtures.h"
#include "files/file_errors.h"
#include "files/save_as_92g.h"
#include "files/temp_receive_files.h"
#include "link/link_messages.h"
#include "protocol/backup_send.h"
#include "protocol/exceptions.h"
#include "protocol/packet.h"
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
using std::chrono::milliseconds;

using test::Pattern;

// One entry of a TI-92 file; a folder entry has no data.
struct FileEntry {
  std::string name;
  std::uint8_t type = 0;
  sim::Bytes data;
};

void PutLe(Bytes& bytes, std::size_t at, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutText(Bytes& bytes, std::size_t at, const std::string& text) {
  std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// A variable or group file laid out as the calculator's link software writes it.
Bytes BuildFile(const std::string& default_folder, const std::vector<FileEntry>& entries) {
  const std::size_t table_end = 0x3C + 16 * entries.size();
  Bytes bytes(table_end + 6, 0);
  PutText(bytes, 0, "**TI92**");
  bytes[8] = 1;
  PutText(bytes, 10, default_folder);
  PutLe(bytes, 0x3A, static_cast<std::uint32_t>(entries.size()), 2);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const std::size_t at = 0x3C + 16 * k;
    PutLe(bytes, at, static_cast<std::uint32_t>(bytes.size()), 4);
    PutText(bytes, at + 4, entries[k].name);
    bytes[at + 12] = entries[k].type;
    if (entries[k].type == kTypeFolder) continue;
    const Bytes image = EncodeVariableImage(entries[k].data);
    bytes.insert(bytes.end(), 4, 0);
    bytes.insert(bytes.end(), image.begin(), image.end());
    const std::uint16_t checksum = PacketChecksum(image);
    bytes.push_back(static_cast<std::uint8_t>(checksum & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(checksum >> 8));
  }
  PutLe(bytes, table_end, static_cast<std::uint32_t>(bytes.size()), 4);
  bytes[table_end + 4] = 0xA5;
  bytes[table_end + 5] = 0x5A;
  return bytes;
}

// A backup file: 82 header bytes, the memory image, a checksum.
Bytes BuildBackup(const sim::Bytes& image) { return test::BackupFile(test::FileBytes(image.begin(), image.end())); }

class Send : public ::testing::TestWithParam<Cable> {
 protected:
  Send() {
    host_.real_sleep = false;
    calc().SetPacketTimeout(milliseconds(1500));
    if (cable_.parallel() != nullptr) cable_.parallel()->SetHandshakeTimeout(milliseconds(1500));
  }

  // After a failed exchange the calculator goes on with its side until it gives up.
  void LetTheCalculatorGiveUp() { ASSERT_TRUE(calc().WaitUntilIdle(test::kHangGuard)); }

  sim::VirtualTi92& calc() { return cable_.calculator(); }

  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = dir_.path() + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // The packets of one command the calculator took, in order.
  std::vector<Bytes> Packets(std::uint8_t command) {
    std::vector<Bytes> found;
    for (const auto& packet : calc().ReceivedPackets()) {
      if (packet.bytes.size() >= 2 && packet.bytes[1] == command) found.push_back(packet.bytes);
    }
    return found;
  }

  std::string ErrorBox() const { return host_.messages.empty() ? "" : host_.messages.back().text; }
  static std::string Report(const char* error_class, const std::string& message) {
    return "Some error occured while sending the backup!\r\rMore info:\rErrorclass: " + std::string(error_class) +
           "\rMessage: \r" + message;
  }

  // Waits until the calculator has taken every packet it was sent (an EOT has no answer).
  std::optional<Bytes> RestoredBackup() {
    test::Eventually([&] { return calc().LastRestoredBackup().has_value(); });
    return calc().LastRestoredBackup();
  }

  test::ScriptedHost host_;
  test::RecordingView view_;
  test::SimCable cable_{GetParam(), host_};
  TransferContext context_{cable_.link(), view_, host_};
  test::ScratchDir dir_;
};

TEST_P(Send, SingleVariableFileLandsInItsDefaultFolder) {
  const sim::Bytes text = Pattern(150, 3);
  const std::string file = Write("abc.92t", BuildFile("main", {{"abc", 0x0B, text}}));
  cable_.link().AbortRequested = true;  // left over from an earlier job
  EXPECT_TRUE(Send92g(context_, file, 1000));

  ASSERT_TRUE(calc().WaitForVariable("main", "abc", test::kHangGuard));
  const auto variables = calc().Variables();
  EXPECT_NE(std::find(variables.begin(), variables.end(), sim::SimVariable{"main", "abc", 0x0B, text}),
            variables.end());
  // Size 152 (the image), type, N = 8, the name; length N + 6 = 14.
  const Bytes header{0x09, 0x06, 0x0E, 0x00, 152, 0, 0, 0, 0x0B, 8, 'm', 'a', 'i', 'n', '\\', 'a', 'b', 'c'};
  const auto vars = Packets(cmd::VAR);
  ASSERT_EQ(vars.size(), 1u);
  EXPECT_EQ(Bytes(vars[0].begin(), vars[0].end() - 2), header);
  const std::uint16_t checksum = PacketChecksum(header.data() + 4, header.size() - 4);
  EXPECT_EQ(vars[0][18] | vars[0][19] << 8, checksum);
  const auto data = Packets(cmd::DATA);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0][2] | data[0][3] << 8, 156);

  EXPECT_EQ(view_.report, (std::vector<std::string>{"\"abc.92t\" was successfully sent."}));
  EXPECT_NE(std::find(view_.statuses.begin(), view_.statuses.end(), "Sending data for main\\abc (152 bytes)"),
            view_.statuses.end());
  EXPECT_EQ(view_.statuses.back(), kIdleStatus);
  EXPECT_EQ(view_.progress_max[ProgressBar::Variable], 149);
  EXPECT_EQ(view_.progress[ProgressBar::Variable], 149);
  // Step 2: the bars stop at odd bytes, the last time at byte 151, which lies at 86 (its
  // image's start) + 151 in the file; the job's bar adds that to where the job stood. The
  // two-line cables (parallel, black) report every byte; the serial and USB ones send the packet
  // at once and report what has gone as the driver or the cable takes it.
  if (GetParam() == Cable::Parallel || GetParam() == Cable::Black) {
    EXPECT_EQ(view_.progress_updates[ProgressBar::Variable], 2 + 76);
  } else {
    EXPECT_GE(view_.progress_updates[ProgressBar::Variable], 2 + 1);
  }
  EXPECT_EQ(view_.progress[ProgressBar::Total], 1000 + 86 + 151);
  EXPECT_TRUE(view_.modes.empty());
}

TEST_P(Send, FullEightByteDefaultFolderEndsAtItsField) {
  Bytes bytes = BuildFile("prgs8chr", {{"abc", 0x12, Pattern(7, 1)}});
  bytes[18] = 'X';  // the comment right after the field
  EXPECT_TRUE(Send92g(context_, Write("abc.92p", bytes), 0));
  ASSERT_TRUE(calc().WaitForVariable("prgs8chr", "abc", test::kHangGuard));
  const auto vars = Packets(cmd::VAR);
  ASSERT_EQ(vars.size(), 1u);
  EXPECT_EQ(std::string(vars[0].begin() + 10, vars[0].end() - 2), "prgs8chr\\abc");
  // Below 100 bytes the bar is set only at the start and the end.
  EXPECT_EQ(view_.progress_updates[ProgressBar::Variable], 2);
  EXPECT_EQ(view_.progress_updates.count(ProgressBar::Total), 0u);
}

TEST_P(Send, EightCharacterFolderAndNameArriveWhole) {
  EXPECT_TRUE(Send92g(context_, Write("e.92p", BuildFile("prgs8chr", {{"eightchr", 0x12, Pattern(7, 1)}})), 0));
  ASSERT_TRUE(calc().WaitForVariable("prgs8chr", "eightchr", test::kHangGuard));
  const auto vars = Packets(cmd::VAR);
  ASSERT_EQ(vars.size(), 1u);
  EXPECT_EQ(std::string(vars[0].begin() + 10, vars[0].end() - 2), "prgs8chr\\eightchr");
}

TEST_P(Send, GroupFileFollowsItsFolderEntries) {
  const std::string file =
      Write("g.92g", BuildFile("main", {{"f1", kTypeFolder, {}}, {"a", 0x00, Pattern(5, 1)},
                                        {"prgs8chr", kTypeFolder, {}}, {"seven7c", 0x12, Pattern(40, 2)}}));
  EXPECT_TRUE(Send92g(context_, file, 0));
  ASSERT_TRUE(calc().WaitForVariable("prgs8chr", "seven7c", test::kHangGuard));
  const auto variables = calc().Variables();
  for (const auto& expected : {sim::SimVariable{"f1", "a", 0x00, Pattern(5, 1)},
                               sim::SimVariable{"prgs8chr", "seven7c", 0x12, Pattern(40, 2)}}) {
    EXPECT_NE(std::find(variables.begin(), variables.end(), expected), variables.end()) << expected.name;
  }
  EXPECT_EQ(Packets(cmd::VAR).size(), 2u);
  EXPECT_EQ(view_.report, (std::vector<std::string>{"\"g.92g\" was successfully sent."}));
}

TEST_P(Send, GroupWhoseFirstEntryIsAVariableSendsItWithoutFolder) {
  const std::string file = Write("g.92g", BuildFile("other", {{"x", 0x00, Pattern(3, 1)},
                                                              {"f2", kTypeFolder, {}},
                                                              {"y", 0x00, Pattern(4, 2)}}));
  EXPECT_TRUE(Send92g(context_, file, 0));
  ASSERT_TRUE(calc().WaitForVariable("f2", "y", test::kHangGuard));
  const auto vars = Packets(cmd::VAR);
  ASSERT_EQ(vars.size(), 2u);
  EXPECT_EQ(vars[0][9], 1);
  EXPECT_EQ(vars[0][10], 'x');
  EXPECT_EQ(std::string(vars[1].begin() + 10, vars[1].end() - 2), "f2\\y");
}

TEST_P(Send, FileWithoutEntriesSendsNothingAndReports) {
  const std::string file = Write("none.92g", BuildFile("main", {}));
  EXPECT_TRUE(Send92g(context_, file, 0));
  EXPECT_EQ(calc().ReceivedByteCount(), 0u);
  EXPECT_EQ(view_.report, (std::vector<std::string>{"\"none.92g\" was successfully sent."}));
}

TEST_P(Send, EmptyVariableSendsOnlyItsLengthWord) {
  const std::string file = Write("e.92s", BuildFile("main", {{"e", 0x0C, {}}}));
  EXPECT_TRUE(Send92g(context_, file, 0));
  ASSERT_TRUE(calc().WaitForVariable("main", "e", test::kHangGuard));
  const auto data = Packets(cmd::DATA);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0], (Bytes{0x09, 0x15, 0x06, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_P(Send, FileOverSixtyFourKilobytesArrivesWhole) {
  std::vector<FileEntry> entries{{"big", kTypeFolder, {}}};
  const auto size = [](std::uint8_t i) { return i < 3 ? std::size_t{22000} : std::size_t{300}; };
  for (std::uint8_t i = 0; i < 4; ++i) entries.push_back({"v" + std::to_string(i), 0x12, Pattern(size(i), i)});
  const Bytes bytes = BuildFile("main", entries);
  // The last variable itself begins beyond 64 KB.
  ASSERT_GT(bytes.size() - 308, 0x10000u);
  EXPECT_TRUE(Send92g(context_, Write("big.92g", bytes), 0));
  ASSERT_TRUE(calc().WaitForVariable("big", "v3", test::kHangGuard));
  const auto variables = calc().Variables();
  for (std::uint8_t i = 0; i < 4; ++i) {
    const sim::SimVariable expected{"big", "v" + std::to_string(i), 0x12, Pattern(size(i), i)};
    EXPECT_NE(std::find(variables.begin(), variables.end(), expected), variables.end()) << expected.name;
  }
}

TEST_P(Send, EntryCountIsReadWhole) {
  // 256 entries: the count's low byte alone would be 0.
  std::vector<FileEntry> entries{{"many", kTypeFolder, {}}};
  for (int i = 1; i < 256; ++i) entries.push_back({"v" + std::to_string(i), 0x00, Pattern(1, 1)});
  EXPECT_TRUE(Send92g(context_, Write("many.92g", BuildFile("main", entries)), 0));
  ASSERT_TRUE(calc().WaitForVariable("many", "v255", test::kHangGuard));
  EXPECT_EQ(Packets(cmd::VAR).size(), 255u);
}

TEST_P(Send, TableOutsideTheFileIsRefusedBeforeAnythingIsSent) {
  Bytes past_end = BuildFile("main", {{"a", 0x00, Pattern(5, 1)}, {"b", 0x00, Pattern(5, 2)}});
  PutLe(past_end, 0x3C + 32, static_cast<std::uint32_t>(past_end.size() + 0x10000), 4);  // EndOffset
  Bytes into_header = BuildFile("main", {{"a", 0x00, Pattern(5, 1)}});
  PutLe(into_header, 0x3C, 8, 4);
  Bytes cut_table = BuildFile("main", {{"a", 0x00, Pattern(5, 1)}});
  PutLe(cut_table, 0x3A, 300, 2);
  const std::vector<std::pair<Bytes, std::string>> cases{
      {past_end, "Cannot send \"bad.92g\": its entry 2 (\"b\") points outside the file. Nothing was sent."},
      {into_header, "Cannot send \"bad.92g\": its entry 1 (\"a\") points outside the file. Nothing was sent."},
      {cut_table,
       "Cannot send \"bad.92g\": its table of 300 entries does not fit in the file. Nothing was sent."},
  };
  for (const auto& [bytes, message] : cases) {
    try {
      Send92g(context_, Write("bad.92g", bytes), 0);
      ADD_FAILURE() << message;
    } catch (const EFileFormatError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
  EXPECT_EQ(calc().ReceivedByteCount(), 0u);
  EXPECT_TRUE(view_.report.empty());
  EXPECT_EQ(view_.statuses.back(), kIdleStatus);
}

TEST_P(Send, RefusalsRaiseTheirMessages) {
  const std::string file =
      Write("g.92g", BuildFile("main", {{"f", kTypeFolder, {}},
                                        {"a", 0x00, Pattern(5, 1)},
                                        {"b", 0x00, Pattern(6, 2)}}));
  // Steps of a variable sent: 0 ACK of the VAR, 1 CTS (or SKIP), 2 ACK of the DATA, 3 ACK of the EOT.
  const std::vector<std::pair<int, std::string>> cases{
      {0, "Did not get OK to send variable! Memory full? Transfer aborted."},
      {1, "Did not get the REQUESTION ACK! Transfer aborted."},
      {2, "Did not get the DATA ACK! Transfer aborted."},
  };
  for (const auto& [step, message] : cases) {
    calc().ClearVariables();
    calc().FailAt(step, step == 1 ? sim::StepFault::Refuse : sim::StepFault::WrongPacket);
    try {
      Send92g(context_, file, 0);
      ADD_FAILURE() << message;
    } catch (const ECalculatorError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
    EXPECT_EQ(view_.statuses.back(), kIdleStatus);
    EXPECT_TRUE(view_.report.empty());
    LetTheCalculatorGiveUp();
  }

  // Memory full: the calculator answers each VAR with SKIP instead of CTS. Each variable is
  // named, the next one follows, and the link stays in step.
  calc().ClearVariables();
  calc().SetMemoryFull(true);
  EXPECT_FALSE(Send92g(context_, file, 0));
  const std::string refused = " (memory full, or the variable is locked or archived).";
  EXPECT_EQ(view_.report, (std::vector<std::string>{"The calculator refused the variable f\\a" + refused,
                                                    "The calculator refused the variable f\\b" + refused,
                                                    "\"g.92g\" was not sent completely."}));
  EXPECT_TRUE(calc().Variables().empty());
  calc().SetMemoryFull(false);
  view_.report.clear();

  // A refused ready check.
  calc().QueueRawReply({0x89, 0x36, 0x00, 0x00});
  try {
    Send92g(context_, file, 0);
    ADD_FAILURE() << "not ready";
  } catch (const ECalculatorError& error) {
    EXPECT_EQ(std::string(error.what()), "Calculator not ready. Transfer aborted.");
  }
  LetTheCalculatorGiveUp();

  // The EOT unanswered goes on with the next variable.
  calc().ClearVariables();
  calc().FailAt(3, sim::StepFault::WrongPacket);
  EXPECT_TRUE(Send92g(context_, file, 0));
  EXPECT_TRUE(calc().WaitForVariable("f", "a", test::kHangGuard));
  EXPECT_TRUE(calc().WaitForVariable("f", "b", test::kHangGuard));
  EXPECT_EQ(view_.report, (std::vector<std::string>{"\"g.92g\" was successfully sent."}));
}

// As the TI-92 link protocol documentation and TI's software send it: the header a whole
// variable header with the image's size and the ROM version as its name, every block header
// with that block's own length and the same name.
TEST_P(Send, BackupGoesOutInTheDocumentedForm) {
  // VAR, size (low, high), type 0x1D, name "2.01", checksum (low, high).
  const auto header = [](std::uint8_t low, std::uint8_t high, std::uint8_t sum_low, std::uint8_t sum_high) {
    return Bytes{0x09, 0x06, 0x0A, 0x00, low, high, 0x00, 0x00, 0x1D, 0x04, '2', '.', '0', '1', sum_low, sum_high};
  };
  const Bytes block_1024 = header(0x00, 0x04, 0xE6, 0x00);
  const struct {
    std::size_t size;
    std::vector<Bytes> headers;
    std::vector<int> block_lengths;
  } cases[] = {
      {300, {header(0x2C, 0x01, 0x0F, 0x01), header(0x2C, 0x01, 0x0F, 0x01)}, {300}},
      {2048, {header(0x00, 0x08, 0xEA, 0x00), block_1024, block_1024}, {1024, 1024}},
      {2500, {header(0xC4, 0x09, 0xAF, 0x01), block_1024, block_1024, header(0xC4, 0x01, 0xA7, 0x01)},
       {1024, 1024, 452}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    calc().ClearHistory();
    view_.report.clear();
    const sim::Bytes image = Pattern(c.size, 9);
    EXPECT_TRUE(SendBackup(context_, Write("b.92b", BuildBackup(image)), 0));
    // Taken once the closing EOT is in, which nothing answers.
    EXPECT_TRUE(test::Eventually([&] { return calc().LastRestoredBackup() == std::optional<Bytes>(image); }));
    EXPECT_EQ(Packets(cmd::VAR), c.headers);
    std::vector<int> lengths;
    for (const auto& data : Packets(cmd::DATA)) lengths.push_back(data[2] | data[3] << 8);
    EXPECT_EQ(lengths, c.block_lengths);
    EXPECT_EQ(Packets(cmd::EOT).size(), 1u);
    EXPECT_EQ(view_.report, (std::vector<std::string>{"Backup (\"b.92b\") was successfully sent."}));
    EXPECT_EQ(view_.progress[ProgressBar::Variable], static_cast<std::int64_t>(c.size));
  }
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_EQ(view_.statuses.back(), kIdleStatus);
}

TEST_P(Send, BackupOfExactly1024BytesIsOneBlock) {
  const sim::Bytes image(1024, 0xFF);
  EXPECT_TRUE(SendBackup(context_, Write("b.92b", BuildBackup(image)), 0));
  EXPECT_EQ(RestoredBackup(), std::optional<Bytes>(image));
  const auto data = Packets(cmd::DATA);
  ASSERT_EQ(data.size(), 1u);
  ASSERT_EQ(data[0].size(), 4u + 1024 + 2);
  EXPECT_EQ(data[0][1028], 0x00);
  EXPECT_EQ(data[0][1029], 0xFC);
}

TEST_P(Send, BackupRefusalsAreReportedWithTheBlocksSent) {
  const std::string file = Write("b.92b", BuildBackup(Pattern(2500, 9)));
  // Steps: 0 ACK of the header, then per block 1+3k ACK of its VAR, 2+3k CTS, 3+3k ACK of the DATA.
  const std::vector<std::pair<int, std::string>> cases{
      {0, "Did not got header ACK!"},
      {1, "Did not got block ACK! 0 block was sent."},
      {3, "Did not got final ACK! 0 block was sent."},
      {4, "Did not got block ACK! 1 block was sent."},
      {9, "Did not got final ACK! 2 block was sent."},
  };
  for (const auto& [step, message] : cases) {
    calc().FailAt(step, sim::StepFault::WrongPacket);
    view_.report.clear();
    EXPECT_FALSE(SendBackup(context_, file, 0));
    EXPECT_EQ(ErrorBox(), Report("ECalculatorError", message));
    EXPECT_EQ(view_.report, (std::vector<std::string>{"An error (ECalculatorError) occured while sending \"b.92b\"."}));
    EXPECT_EQ(view_.statuses.back(), kIdleStatus);
    LetTheCalculatorGiveUp();
  }
  EXPECT_FALSE(calc().LastRestoredBackup());

  // A calculator that does not answer at all.
  host_.messages.clear();
  cable_.link().TimeOut = 300;
  calc().SetFaults({.silent = true});
  EXPECT_FALSE(SendBackup(context_, file, 0));
  EXPECT_EQ(ErrorBox(), Report("ELinkError", kNotReadyMessage));
}

TEST_P(Send, ReceivedVariablesComeBackByteForByte) {
  const std::vector<sim::SimVariable> held{{"main", "abc", 0x0B, Pattern(150, 1)},
                                           {"main", "e", 0x0C, {}},
                                           {"prgs8chr", "seven7c", 0x12, Pattern(3000, 2)}};
  for (const auto& variable : held) calc().AddVariable(variable);
  const TempFilePaths temp = TempFilesIn(dir_.path());
  std::vector<VariableRow> job;
  for (const auto& v : held) {
    const std::string size = std::to_string(v.data.size() + 2);
    job.push_back({v.folder + "\\" + v.name, cable_.link().TypeName(v.type), size, v.type});
  }
  ASSERT_TRUE(ReceiveAll(context_, temp, job));
  const std::string file = dir_.path() + "/all.92g";
  ASSERT_TRUE(SaveAs92g(context_, {true, temp}, file, false, "round trip", false));

  calc().ClearVariables();
  EXPECT_TRUE(Send92g(context_, file, 0));
  ASSERT_TRUE(calc().WaitForVariable("prgs8chr", "seven7c", test::kHangGuard));
  auto back = calc().Variables();
  auto expected = held;
  const auto by_name = [](const sim::SimVariable& a, const sim::SimVariable& b) {
    return std::tie(a.folder, a.name) < std::tie(b.folder, b.name);
  };
  std::sort(back.begin(), back.end(), by_name);
  std::sort(expected.begin(), expected.end(), by_name);
  EXPECT_EQ(back, expected);
}

// A calculator that answers otherwise than a sender expects. (Serial only: the checks are the
// same code on every cable.)
class SendAnswers : public Send {};

// An acknowledgement with a status other than 0 declines: the variable or backup is not sent.
TEST_P(SendAnswers, DecliningAcknowledgementsAreRefusals) {
  const std::string file = Write("a.92t", BuildFile("main", {{"a", 0x00, Pattern(5, 1)}}));
  // 0: the ACK of the VAR, 2: the ACK of the DATA.
  for (const int step : {0, 2}) {
    SCOPED_TRACE(step);
    view_.report.clear();
    calc().FailAt(step, sim::StepFault::Refuse);
    EXPECT_FALSE(Send92g(context_, file, 0));
    EXPECT_EQ(view_.report,
              (std::vector<std::string>{"The calculator refused the variable main\\a (it answered with status 0x0001).",
                                        "\"a.92t\" was not sent completely."}));
    LetTheCalculatorGiveUp();
  }

  const std::string backup = Write("b.92b", BuildBackup(Pattern(1500, 3)));
  // 0: the ACK of the header, 3: the ACK of the first block's DATA.
  for (const auto& [step, blocks] : std::vector<std::pair<int, int>>{{0, 0}, {3, 0}, {6, 1}}) {
    SCOPED_TRACE(step);
    view_.report.clear();
    calc().FailAt(step, sim::StepFault::Refuse);
    EXPECT_FALSE(SendBackup(context_, backup, 0));
    EXPECT_EQ(ErrorBox(), Report("ECalculatorError", "The calculator refused the backup (it answered with status "
                                                     "0x0001). " + std::to_string(blocks) + " block was sent."));
    EXPECT_EQ(view_.report, std::vector<std::string>{"An error (ECalculatorError) occured while sending \"b.92b\"."});
    LetTheCalculatorGiveUp();
  }
}

// The calculator has the variable once its DATA is acknowledged: an end that is never
// acknowledged is worth a warning, and the variable counts as sent.
TEST_P(SendAnswers, AnUnacknowledgedEndStillCountsTheVariable) {
  const std::string file = Write("a.92t", BuildFile("main", {{"a", 0x00, Pattern(5, 1)}}));
  cable_.link().TimeOut = 300;
  calc().FailAt(3, sim::StepFault::Silence);
  EXPECT_TRUE(Send92g(context_, file, 0));
  EXPECT_TRUE(calc().WaitForVariable("main", "a", test::kHangGuard));
  EXPECT_EQ(view_.report, (std::vector<std::string>{
                              "The calculator did not confirm the end of main\\a; it had taken the variable, so it is "
                              "counted as sent.",
                              "\"a.92t\" was successfully sent."}));
  EXPECT_TRUE(host_.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Serial, SendAnswers, ::testing::Values(Cable::Serial),
                         [](const auto& param_info) { return test::CableName(param_info.param); });

INSTANTIATE_TEST_SUITE_P(Cables, Send, ::testing::Values(Cable::Serial, Cable::Parallel, Cable::Black, Cable::Usb),
                         [](const auto& param_info) { return test::CableName(param_info.param); });

}  // namespace
}  // namespace vantora
