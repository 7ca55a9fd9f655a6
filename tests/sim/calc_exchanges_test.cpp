// The calculator's side of each exchange, driven by a PC written here byte by byte.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pty_client.h"
#include "sim/virtual_ti92.h"
#include "support/eventually.h"
#include "support/sim_timing.h"
#include "test_bytes.h"

namespace vantora::sim {
namespace {

using namespace std::chrono_literals;
using test::Concat;
using test::ControlPacket;
using test::DataPacket;
using test::kCalcAck;
using test::kCalcCnt;
using test::kCalcEot;
using test::kCalcRefuse;
using test::kPcAck;
using test::kPcRdy;

const Bytes kDirectoryRequest{0x09, 0xA2, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x19, 0x00, 0x19, 0x00};
const Bytes kDirectoryCts{0x09, 0x09, 0xFF, 0xFF};
const Bytes kBackupRequest{0x09, 0xA2, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1D, 0x0B, 0x6D, 0x61,
                           0x69, 0x6E, 0x5C, 0x62, 0x61, 0x63, 0x6B, 0x75, 0x70, 0x9F, 0x04};
const Bytes kBackupCts{0x09, 0x09, 0x00, 0x04};
const Bytes kVariableCts{0x09, 0x09, 0x00, 0x00};
const Bytes kScreenRequest{0x09, 0x6D, 0x00, 0x00};
// Long enough that a reply that is coming would have come.
using test::kPacketTimeout;
using test::kQuiet;

// The data of a packet with data: between the length and the checksum.
Bytes DataOf(const Bytes& packet) {
  if (packet.size() < 6) return {};
  return Bytes(packet.begin() + 4, packet.end() - 2);
}

bool ChecksumOk(const Bytes& packet) {
  if (packet.size() < 6) return false;
  const std::size_t at = packet.size() - 2;
  return test::Sum16(DataOf(packet)) == (packet[at] | packet[at + 1] << 8);
}

class Exchanges : public ::testing::Test {
 protected:
  Exchanges() {
    calculator_.SetPacketTimeout(kPacketTimeout);
    running_ = std::make_unique<SimCalculator>(link_, calculator_);
  }

  Bytes ReadCalcPacket() { return pc_.ReadCalcPacket(); }

  // The 14-byte entries of a listing, read the way the PC reads them.
  std::vector<Bytes> ReadDirectory() {
    std::vector<Bytes> entries;
    EXPECT_TRUE(pc_.Write(kDirectoryRequest));
    EXPECT_EQ(pc_.Read(4), kCalcAck);
    const Bytes header = ReadCalcPacket();
    // Size, type 0x19 and the requested (empty) name.
    const Bytes header_data = DataOf(header);
    EXPECT_EQ(header[1], 0x06);
    EXPECT_TRUE(ChecksumOk(header));
    EXPECT_EQ(header_data.size(), 6u);
    if (header_data.size() == 6) {
      EXPECT_EQ(Bytes(header_data.begin() + 4, header_data.end()), (Bytes{0x19, 0}));
    }
    for (int guard = 0; guard < 64; ++guard) {
      EXPECT_TRUE(pc_.Write(Concat({kPcAck, kDirectoryCts})));
      EXPECT_EQ(pc_.Read(4), kCalcAck);
      const Bytes data = ReadCalcPacket();
      if (data.size() != 24) {
        ADD_FAILURE() << "entry packet of " << data.size() << " bytes";
        return entries;
      }
      EXPECT_EQ(data[1], 0x15);
      EXPECT_TRUE(ChecksumOk(data));
      EXPECT_EQ(Bytes(data.begin() + 4, data.begin() + 8), Bytes(4, 0));
      entries.emplace_back(data.begin() + 8, data.begin() + 22);
      EXPECT_TRUE(pc_.Write(kPcAck));
      const Bytes next = pc_.Read(4);
      if (next == kCalcEot) {
        EXPECT_TRUE(pc_.Write(kPcAck));
        return entries;
      }
      if (next != kCalcCnt) {
        ADD_FAILURE() << "neither CNT nor EOT after an entry";
        return entries;
      }
    }
    ADD_FAILURE() << "the listing does not end";
    return entries;
  }

  // The calculator left the last exchange and answers the next one.
  void ExpectServesAgain() {
    ASSERT_TRUE(pc_.Write(kPcRdy));
    EXPECT_EQ(pc_.Read(4), kCalcAck);
  }

  PtyLink link_;
  VirtualTi92 calculator_;
  test::PtyClient pc_{link_.SlavePath()};
  std::unique_ptr<SimCalculator> running_;
};

Bytes Entry(const std::string& name, std::uint8_t type, std::uint32_t size, std::uint8_t attribute = 0) {
  Bytes entry;
  test::PutName(entry, name);
  entry.push_back(type);
  entry.push_back(attribute);
  test::PutLe32(entry, size);
  return entry;
}

TEST_F(Exchanges, DirectoryListsLooseVariablesFirstThenEachFolderAheadOfItsVariables) {
  calculator_.AddVariable({"prgs5678", "big", 0x0C, Bytes(65534, 7)});
  calculator_.AddVariable({"main", "abcdefgh", 0x12, Bytes(10, 1)});
  calculator_.AddVariable({"", "loose", 0x0B, Bytes(3, 0x41)});
  calculator_.AddVariable({"prgs5678", "x", 0x00, {}});
  calculator_.AddFolder("empty");

  const std::vector<Bytes> entries = ReadDirectory();
  const std::vector<Bytes> expected{
      Entry("loose", 0x0B, 5),        Entry("prgs5678", 0x1F, 2), Entry("big", 0x0C, 65536),
      Entry("x", 0x00, 2),            Entry("main", 0x1F, 1),     Entry("abcdefgh", 0x12, 12),
      Entry("empty", 0x1F, 0)};
  EXPECT_EQ(entries, expected);
  // Literally, for the sizes that need more than two bytes and the names that fill all eight.
  ASSERT_EQ(entries.size(), 7u);
  EXPECT_EQ(entries[2], (Bytes{'b', 'i', 'g', 0, 0, 0, 0, 0, 0x0C, 0, 0x00, 0x00, 0x01, 0x00}));
  EXPECT_EQ(entries[1], (Bytes{'p', 'r', 'g', 's', '5', '6', '7', '8', 0x1F, 0, 2, 0, 0, 0}));

  // The PC's last ACK ended the exchange.
  ASSERT_TRUE(calculator_.WaitForPackets(1 + 7 * 3 + 1, vantora::test::kHangGuard));
  ExpectServesAgain();
}

TEST_F(Exchanges, ALockedVariableIsListedWithAttribute1) {
  calculator_.AddVariable({"main", "held", 0x0B, {1}, VarAttribute::Locked});
  calculator_.AddVariable({"main", "named", 0x0B, {2}});
  calculator_.LockVariable("main", "named");
  calculator_.AddVariable({"main", "free", 0x0B, {3}});
  EXPECT_EQ(ReadDirectory(), (std::vector<Bytes>{Entry("main", 0x1F, 3), Entry("held", 0x0B, 3, 1),
                                                 Entry("named", 0x0B, 3, 1), Entry("free", 0x0B, 3)}));
}

TEST_F(Exchanges, TheProbeIsAnsweredAndAZeroByteStartingAnythingElseIsNoise) {
  // The probe: machine id 0. A zero ahead of a packet, or starting something else, hides nothing.
  ASSERT_TRUE(pc_.Write({0x00, 0x68, 0x00, 0x00}));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
  ASSERT_TRUE(pc_.Write(Concat({{0x00}, kPcRdy})));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
  ASSERT_TRUE(pc_.Write({0x00, 0x00, 0x68, 0x00, 0x00}));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
  ASSERT_TRUE(pc_.Write(Concat({{0x00, 0x68, 0x01}, kPcRdy})));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
  EXPECT_TRUE(pc_.ReadUntilQuiet(kQuiet).empty());
  // Nothing but the ready check is answered under that id.
  ASSERT_TRUE(pc_.Write({0x00, 0x6D, 0x00, 0x00}));
  EXPECT_TRUE(pc_.ReadUntilQuiet(kQuiet).empty());
  ExpectServesAgain();
}

TEST_F(Exchanges, AnEmptyCalculatorListsItsHomeFolderOnly) {
  EXPECT_EQ(ReadDirectory(), std::vector<Bytes>{Entry("main", 0x1F, 0)});
  ExpectServesAgain();

  // Cleared, it is empty again.
  calculator_.AddVariable({"prgs", "a", 0x0B, {1}});
  calculator_.ClearVariables();
  EXPECT_TRUE(calculator_.Variables().empty());
  EXPECT_EQ(ReadDirectory(), std::vector<Bytes>{Entry("main", 0x1F, 0)});
}

TEST_F(Exchanges, RequestedVariableComesAsAckVarThenAckDataThenEot) {
  calculator_.AddVariable({"main", "abc", 0x0B, {0x00, 0x05, 0xE4, 0x00, 0x2D, 0xFF}});
  ASSERT_TRUE(pc_.Write({0x09, 0xA2, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x08, 'm', 'a', 'i', 'n',
                         '\\', 'a', 'b', 'c', 0x42, 0x03}));
  // The header names the variable alone, without the folder the PC asked in.
  EXPECT_EQ(pc_.Read(4 + 15), (Bytes{0x89, 0x56, 0x00, 0x00,  // ACK
                                     0x89, 0x06, 0x09, 0x00, 0x08, 0x00, 0x00, 0x00, 0x0B, 0x03, 'a',
                                     'b', 'c', 0x3C, 0x01}));
  // Nothing until the PC is ready.
  EXPECT_TRUE(pc_.ReadUntilQuiet(kQuiet / 2).empty());
  ASSERT_TRUE(pc_.Write(Concat({kPcAck, kVariableCts})));
  EXPECT_EQ(pc_.Read(4 + 18), (Bytes{0x89, 0x56, 0x00, 0x00,  // ACK
                                     0x89, 0x15, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00,
                                     0x05, 0xE4, 0x00, 0x2D, 0xFF, 0x1B, 0x02}));
  ASSERT_TRUE(pc_.Write(kPcAck));
  EXPECT_EQ(pc_.Read(4), kCalcEot);
  ASSERT_TRUE(pc_.Write(kPcAck));
  ASSERT_TRUE(calculator_.WaitForPackets(5, vantora::test::kHangGuard));
  ExpectServesAgain();
}

TEST_F(Exchanges, RequestNamesWithoutAFolderMeanTheCurrentFolder) {
  calculator_.AddVariable({"main", "abc", 0x12, {9}});
  calculator_.AddVariable({"prgs", "abc", 0x12, {7}});
  calculator_.AddVariable({"main", "onlymain", 0x0B, {6}});
  calculator_.AddVariable({"", "loose", 0x0B, {8}});
  struct Case {
    std::string current;
    std::string name;
    std::uint8_t type;
    Bytes data;  // empty: refused
  };
  const std::vector<Case> cases{
      {"main", "abc", 0x12, {9}},
      {"main", "\\loose", 0x0B, {8}},
      {"prgs", "abc", 0x12, {7}},
      {"prgs", "main\\abc", 0x12, {9}},
      {"prgs", "onlymain", 0x0B, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current + ": " + c.name);
    calculator_.SetCurrentFolder(c.current);
    if (c.data.empty()) {
      ASSERT_TRUE(pc_.Write(Concat({test::PcRequest(c.type, c.name), kPcRdy})));
      EXPECT_EQ(pc_.Read(8), Concat({kCalcRefuse, kCalcAck}));
      continue;
    }
    ASSERT_TRUE(pc_.Write(test::PcRequest(c.type, c.name)));
    EXPECT_EQ(pc_.Read(4), kCalcAck);
    const std::string bare = c.name.substr(c.name.find('\\') + 1);
    EXPECT_EQ(ReadCalcPacket(), DataPacket(0x89, 0x06, test::VarHeaderData(3, c.type, bare)));
    ASSERT_TRUE(pc_.Write(Concat({kPcAck, kVariableCts})));
    EXPECT_EQ(pc_.Read(4), kCalcAck);
    EXPECT_EQ(ReadCalcPacket(), DataPacket(0x89, 0x15, Concat({{0, 0, 0, 0, 0, 1}, c.data})));
    ASSERT_TRUE(pc_.Write(kPcAck));
    EXPECT_EQ(pc_.Read(4), kCalcEot);
    ASSERT_TRUE(pc_.Write(kPcAck));
  }
}

TEST_F(Exchanges, AMissingVariableIsRefusedAndTheExchangeEnds) {
  calculator_.AddVariable({"main", "abc", 0x0B, {1}});
  // Held, but its DATA packet's length field could not carry it.
  calculator_.AddVariable({"main", "big", 0x0C, Bytes(0xFFFF - 5, 2)});
  for (const std::string name : {"main\\abd", "prgs\\abc", "abcd", "main\\big"}) {
    SCOPED_TRACE(name);
    // The refusing ACK alone: the ready check's ACK follows at once.
    ASSERT_TRUE(pc_.Write(Concat({test::PcRequest(0x0B, name), kPcRdy})));
    EXPECT_EQ(pc_.Read(8), Concat({kCalcRefuse, kCalcAck}));
  }
  EXPECT_TRUE(pc_.ReadUntilQuiet(kQuiet).empty());
}

TEST_F(Exchanges, BackupComesInBlocksOf1024EachAnnouncedWithItsLengthAndTheRomVersion) {
  calculator_.SetRomVersion("2.09");
  const Bytes image = calculator_.MemoryImage();
  ASSERT_EQ(image.size(), 3000u);  // the default image
  ASSERT_TRUE(pc_.Write(kBackupRequest));
  EXPECT_EQ(pc_.Read(4), kCalcAck);

  Bytes received;
  std::vector<std::size_t> blocks;
  Bytes next = ReadCalcPacket();
  while (next.size() > 4 && next[1] == 0x06 && blocks.size() < 10) {
    const Bytes header = next;
    ASSERT_TRUE(pc_.Write(Concat({kPcAck, kBackupCts})));
    EXPECT_EQ(pc_.Read(4), kCalcAck);
    const Bytes block = ReadCalcPacket();
    ASSERT_GE(block.size(), 10u);
    EXPECT_EQ(block[1], 0x15);
    EXPECT_TRUE(ChecksumOk(block));
    EXPECT_EQ(Bytes(block.begin() + 4, block.begin() + 8), Bytes(4, 0));
    blocks.push_back(block.size() - 10);
    EXPECT_EQ(header, DataPacket(0x89, 0x06, test::VarHeaderData(blocks.back(), 0x1D, "2.09")));
    received.insert(received.end(), block.begin() + 8, block.end() - 2);
    ASSERT_TRUE(pc_.Write(kPcAck));
    next = ReadCalcPacket();
  }
  EXPECT_EQ(next, kCalcEot);
  ASSERT_TRUE(pc_.Write(kPcAck));
  EXPECT_EQ(blocks, (std::vector<std::size_t>{1024, 1024, 952}));
  EXPECT_EQ(received, image);
  ASSERT_TRUE(calculator_.WaitForPackets(1 + 3 * 3 + 1, vantora::test::kHangGuard));
  ExpectServesAgain();
}

TEST_F(Exchanges, AnEmptyMemoryImageStillGoesOutAsOneBlock) {
  calculator_.SetMemoryImage({});
  ASSERT_TRUE(pc_.Write(kBackupRequest));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
  EXPECT_EQ(ReadCalcPacket(), DataPacket(0x89, 0x06, test::VarHeaderData(0, 0x1D, "2.01")));
  ASSERT_TRUE(pc_.Write(Concat({kPcAck, kBackupCts})));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
  EXPECT_EQ(ReadCalcPacket(), DataPacket(0x89, 0x15, Bytes(4, 0)));
  ASSERT_TRUE(pc_.Write(kPcAck));
  EXPECT_EQ(pc_.Read(4), kCalcEot);
}

// The ROM version query reads the first header's name and walks away.
TEST_F(Exchanges, AnAbandonedRomVersionQueryEndsAndTheNextExchangeIsServed) {
  calculator_.SetRomVersion("ROM 2.03 beta");
  for (const bool wait_out : {true, false}) {
    SCOPED_TRACE(wait_out ? "after the calculator gave up" : "while it still waits");
    ASSERT_TRUE(pc_.Write(kBackupRequest));
    EXPECT_EQ(pc_.Read(4), kCalcAck);
    const Bytes header = ReadCalcPacket();
    ASSERT_EQ(header.size(), 10u + 13u + 2u);
    EXPECT_EQ(std::string(header.begin() + 10, header.begin() + 23), "ROM 2.03 beta");
    if (wait_out) std::this_thread::sleep_for(kPacketTimeout + 100ms);
    // A ready check, then a whole screenshot.
    ExpectServesAgain();
    ASSERT_TRUE(pc_.Write(kScreenRequest));
    EXPECT_EQ(pc_.Read(4), kCalcAck);
    EXPECT_EQ(ReadCalcPacket().size(), 4u + 3840u + 2u);
    ASSERT_TRUE(pc_.Write(kPcAck));
  }
  EXPECT_TRUE(pc_.ReadUntilQuiet(kQuiet).empty());
}

TEST_F(Exchanges, ScreenshotIsAnAckAndTheScreenInOneDataPacket) {
  Screen screen{};
  screen[0] = 0x80;     // pixel (0, 0)
  screen[29] = 0x01;    // pixel (239, 0)
  screen[3839] = 0xFF;  // the last eight pixels
  for (std::size_t i = 100; i < 400; ++i) screen[i] = static_cast<std::uint8_t>(i * 13);
  calculator_.SetScreen(screen);
  ASSERT_TRUE(pc_.Write(kScreenRequest));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
  EXPECT_EQ(ReadCalcPacket(), DataPacket(0x89, 0x15, Bytes(screen.begin(), screen.end())));
  ASSERT_TRUE(pc_.Write(kPcAck));
  ASSERT_TRUE(calculator_.WaitForPackets(2, vantora::test::kHangGuard));
  ExpectServesAgain();
}

TEST_F(Exchanges, ABadScreenChecksumIsOneTooHighOverTheRealScreen) {
  Screen screen{};
  // A sum of 0x01FF: one more carries into the high byte.
  screen[0] = 0xFF;
  screen[1] = 0xFF;
  screen[3839] = 0x01;
  calculator_.SetScreen(screen);
  Faults faults;
  faults.bad_screen_checksum = true;
  calculator_.SetFaults(faults);
  ASSERT_TRUE(pc_.Write(kScreenRequest));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
  Bytes expected{0x89, 0x15, 0x00, 0x0F};
  expected.insert(expected.end(), screen.begin(), screen.end());
  expected.insert(expected.end(), {0x00, 0x02});
  EXPECT_EQ(ReadCalcPacket(), expected);
  ASSERT_TRUE(pc_.Write(kPcAck));
  ExpectServesAgain();
}

TEST_F(Exchanges, ABusyCalculatorAnswersOnlyTheReadyCheckWithTheBusyStatus) {
  const Bytes busy{0x89, 0x56, 0x00, 0x01};
  calculator_.SetBusy(true);
  ASSERT_TRUE(pc_.Write(kPcRdy));
  EXPECT_EQ(pc_.Read(4), busy);
  ASSERT_TRUE(pc_.Write(ControlPacket(0x09, 0x87, 0x41)));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
  calculator_.SetBusy(false);
  ExpectServesAgain();
}

// The packets of a clean request of main\abc, and what each fault makes of them.
const Bytes kAbcVar = DataPacket(0x89, 0x06, test::VarHeaderData(8, 0x0B, "abc"));
const Bytes kAbcData = DataPacket(0x89, 0x15, {0, 0, 0, 0, 0, 6, 1, 2, 3, 4, 5, 6});

Bytes Wrong(Bytes packet) {
  packet[1] = 0x36;
  return packet;
}
Bytes Garbled(Bytes packet) {
  packet[packet.size() - 2] = static_cast<std::uint8_t>(packet[packet.size() - 2] + 1);
  return packet;
}
Bytes Half(const Bytes& packet) {
  return Bytes(packet.begin(), packet.begin() + static_cast<std::ptrdiff_t>(packet.size() / 2));
}

TEST_F(Exchanges, EachStepFaultHitsOnlyItsPacketOfTheNextExchange) {
  calculator_.AddVariable({"main", "abc", 0x0B, {1, 2, 3, 4, 5, 6}});
  const Bytes clean = Concat({kCalcAck, kAbcVar, kCalcAck, kAbcData, kCalcEot});
  struct Case {
    int step;
    StepFault fault;
    Bytes expected;
  };
  const std::vector<Case> cases{
      {0, StepFault::Refuse, kCalcRefuse},
      {2, StepFault::Refuse, Concat({kCalcAck, kAbcVar, kCalcRefuse})},
      {1, StepFault::Silence, kCalcAck},
      {0, StepFault::Silence, {}},
      {1, StepFault::GarbledChecksum, Concat({kCalcAck, Garbled(kAbcVar), kCalcAck, kAbcData, kCalcEot})},
      {3, StepFault::GarbledChecksum, Concat({kCalcAck, kAbcVar, kCalcAck, Garbled(kAbcData), kCalcEot})},
      // A packet without a checksum has nothing to garble.
      {4, StepFault::GarbledChecksum, clean},
      {2, StepFault::WrongPacket, Concat({kCalcAck, kAbcVar, Wrong(kCalcAck), kAbcData, kCalcEot})},
      {3, StepFault::WrongPacket, Concat({kCalcAck, kAbcVar, kCalcAck, Wrong(kAbcData), kCalcEot})},
      {3, StepFault::CutMidPacket, Concat({kCalcAck, kAbcVar, kCalcAck, Half(kAbcData)})},
      {1, StepFault::CutMidPacket, Concat({kCalcAck, Half(kAbcVar)})},
      {5, StepFault::Silence, clean},  // beyond the last packet
  };
  // The PC's side of the whole exchange at once: the calculator takes it in turn, and what
  // an abandoned exchange leaves unread starts no new one.
  const Bytes pc_side =
      Concat({test::PcRequest(0x0B, "main\\abc"), kPcAck, kVariableCts, kPcAck, kPcAck});
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "step " << c.step << " fault " << static_cast<int>(c.fault));
    calculator_.FailAt(c.step, c.fault);
    // One shot: the same exchange again is clean. Anything more from the first would
    // show up ahead of it.
    ASSERT_TRUE(pc_.Write(Concat({pc_side, pc_side})));
    EXPECT_EQ(pc_.Read(c.expected.size() + clean.size()), Concat({c.expected, clean}));
  }
  EXPECT_TRUE(pc_.ReadUntilQuiet(kQuiet).empty());
}

TEST_F(Exchanges, ADirectoryCtsThatIsNotAcknowledged) {
  calculator_.AddVariable({"main", "a", 0x0B, {1}});
  // Steps: 0 ACK, 1 VAR, 2 ACK of the first CTS, 3 DATA, 4 CNT, 5 ACK of the second CTS.
  calculator_.FailAt(5, StepFault::Silence);
  ASSERT_TRUE(pc_.Write(kDirectoryRequest));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
  EXPECT_EQ(ReadCalcPacket()[1], 0x06);
  ASSERT_TRUE(pc_.Write(Concat({kPcAck, kDirectoryCts})));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
  EXPECT_EQ(ReadCalcPacket(), DataPacket(0x89, 0x15, Concat({Bytes(4, 0), Entry("main", 0x1F, 1)})));
  ASSERT_TRUE(pc_.Write(kPcAck));
  EXPECT_EQ(pc_.Read(4), kCalcCnt);
  ASSERT_TRUE(pc_.Write(Concat({kPcAck, kDirectoryCts})));
  EXPECT_TRUE(pc_.ReadUntilQuiet(kQuiet).empty());
  ExpectServesAgain();

  // Answered with a wrong packet instead, the listing carries on behind it.
  calculator_.FailAt(2, StepFault::WrongPacket);
  ASSERT_TRUE(pc_.Write(kDirectoryRequest));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
  EXPECT_EQ(ReadCalcPacket()[1], 0x06);
  ASSERT_TRUE(pc_.Write(Concat({kPcAck, kDirectoryCts})));
  EXPECT_EQ(pc_.Read(4), ControlPacket(0x89, 0x36));
  EXPECT_EQ(ReadCalcPacket()[1], 0x15);
}

TEST_F(Exchanges, AnExchangeWhoseNextPacketNeverComesEndsAfterThePacketTimeout) {
  calculator_.AddVariable({"main", "abc", 0x0B, {1}});
  ASSERT_TRUE(pc_.Write(test::PcRequest(0x0B, "main\\abc")));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
  EXPECT_EQ(ReadCalcPacket()[1], 0x06);
  // The calculator counts only the silence it saw running: room for a loaded machine.
  std::this_thread::sleep_for(3 * kPacketTimeout);
  // Given up: the ACK and CTS start nothing, so the screenshot's ACK and DATA come first.
  ASSERT_TRUE(pc_.Write(Concat({kPcAck, kVariableCts, kScreenRequest})));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
  EXPECT_EQ(ReadCalcPacket().size(), 4u + 3840u + 2u);
}

TEST_F(Exchanges, OldFaultsApplyToEachReplyOfAnExchange) {
  calculator_.AddVariable({"main", "abc", 0x0B, {1, 2, 3, 4, 5, 6}});
  Faults faults;
  faults.ack_command = 0x09;
  calculator_.SetFaults(faults);
  const Bytes cts_ack = ControlPacket(0x89, 0x09);
  ASSERT_TRUE(pc_.Write(Concat({test::PcRequest(0x0B, "main\\abc"), kPcAck, kVariableCts, kPcAck, kPcAck})));
  EXPECT_EQ(pc_.ReadUntilQuiet(kQuiet), Concat({cts_ack, kAbcVar, cts_ack, kAbcData, kCalcEot}));

  // A reply cut short ends the exchange: nothing follows the PC's ACK and CTS.
  faults = Faults{};
  faults.truncate_reply_after = 6;
  calculator_.SetFaults(faults);
  ASSERT_TRUE(pc_.Write(Concat({test::PcRequest(0x0B, "main\\abc"), kPcAck, kVariableCts})));
  EXPECT_EQ(pc_.ReadUntilQuiet(kQuiet), Concat({kCalcAck, Bytes(kAbcVar.begin(), kAbcVar.begin() + 2)}));
  calculator_.SetFaults(Faults{});
  ExpectServesAgain();
}

TEST_F(Exchanges, PacedRepliesTrickleInAndArriveWhole) {
  calculator_.AddVariable({"main", "abc", 0x0B, {1, 2, 3, 4, 5, 6}});
  calculator_.SetBaud(60);
  ASSERT_TRUE(pc_.Write(kPcRdy));
  // About 170 ms a byte: the four bytes of the ACK come in more than one read, unless this
  // reader stalls for half a second on a loaded machine.
  int reads = 0;
  Bytes got;
  while (got.size() < 4 && reads < 100) {
    pollfd fds{pc_.Fd(), POLLIN, 0};
    if (::poll(&fds, 1, 2000) <= 0) break;
    std::uint8_t buffer[16];
    const ssize_t count = ::read(pc_.Fd(), buffer, sizeof buffer);
    if (count <= 0) break;
    got.insert(got.end(), buffer, buffer + count);
    ++reads;
  }
  EXPECT_EQ(got, kCalcAck);
  EXPECT_GT(reads, 1);

  calculator_.SetBaud(9600);
  ASSERT_TRUE(pc_.Write(Concat({test::PcRequest(0x0B, "main\\abc"), kPcAck, kVariableCts, kPcAck, kPcAck})));
  EXPECT_EQ(pc_.ReadUntilQuiet(kQuiet), Concat({kCalcAck, kAbcVar, kCalcAck, kAbcData, kCalcEot}));
}

}  // namespace
}  // namespace vantora::sim
