// What the calculator takes from the PC: variables, backups and keys, driven byte by byte.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pty_client.h"
#include "sim/sim_dump.h"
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
using test::kCalcRefuse;
using test::kPcAck;
using test::kPcRdy;

const Bytes kCalcCts{0x89, 0x09, 0x00, 0x00};
const Bytes kCalcErr{0x89, 0x5A, 0x00, 0x00};
// A SKIP carries one byte of data: the length 1 with its low byte first, the code, then a two-byte
// checksum that is the sum of the data. With a single byte the sum equals it, so code 0x03 is
// followed by 0x03, 0x00.
const Bytes kCalcSkipOutOfMemory{0x89, 0x36, 0x01, 0x00, 0x03, 0x03, 0x00};
const Bytes kCalcSkipExit{0x89, 0x36, 0x01, 0x00, 0x01, 0x01, 0x00};
const Bytes kCalcSkipSkip{0x89, 0x36, 0x01, 0x00, 0x02, 0x02, 0x00};
const Bytes kPcEot{0x09, 0x92, 0x00, 0x00};
// Goes ahead of a backup block with a size of zero and type 0x1D, whatever the block's real
// length. The data sums to 0x1D, which is the checksum at the end.
const Bytes kBlockHeader{0x09, 0x06, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1D, 0x1D, 0x00};
using test::kPacketTimeout;
using test::kQuiet;

Bytes VarPacket(std::size_t size, std::uint8_t type, const std::string& name) {
  return DataPacket(0x09, 0x06, test::VarHeaderData(size, type, name));
}

// Four zero bytes, the big-endian length, the bytes.
Bytes VariableDataPacket(const Bytes& data) {
  Bytes out{0, 0, 0, 0, static_cast<std::uint8_t>(data.size() >> 8),
            static_cast<std::uint8_t>(data.size() & 0xFF)};
  out.insert(out.end(), data.begin(), data.end());
  return DataPacket(0x09, 0x15, out);
}

Bytes BackupHeader(std::size_t size) {
  Bytes data;
  test::PutLe32(data, size);
  data.push_back(0x1D);
  return DataPacket(0x09, 0x06, data);
}

Bytes Pattern(std::size_t size, unsigned seed) {
  Bytes bytes(size);
  // Without i / 7 the bytes would repeat after 256, so the full 1024-byte blocks of a backup would
  // look alike and two swapped ones would go unnoticed. With it byte 0 is 0 and byte 1024 is 146,
  // whatever the seed.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * seed + i / 7) & 0xFF);
  return bytes;
}

// Fixture with one running calculator on a pseudo-terminal and the PC's end of the line. The
// calculator works at the same time as the test, so a test reads a reply or uses one of the Wait
// calls before it looks at what the calculator holds.
class Receiving : public ::testing::Test {
 protected:
  Receiving() {
    calculator_.SetPacketTimeout(kPacketTimeout);
    running_ = std::make_unique<SimCalculator>(link_, calculator_);
  }

  // The whole exchange of the PC for one variable, checking each reply.
  void SendVariable(const std::string& name, std::uint8_t type, const Bytes& data) {
    // When an ASSERT fails it leaves just this helper; the calling test carries on with its next
    // statement.
    ASSERT_TRUE(pc_.Write(kPcRdy));
    ASSERT_EQ(pc_.Read(4), kCalcAck);
    ASSERT_TRUE(pc_.Write(VarPacket(data.size() + 2, type, name)));
    // ACK and CTS come back to back, with nothing from the PC between them, so they are read as
    // one reply of eight bytes.
    ASSERT_EQ(pc_.Read(8), Concat({kCalcAck, kCalcCts}));
    ASSERT_TRUE(pc_.Write(Concat({kPcAck, VariableDataPacket(data)})));
    ASSERT_EQ(pc_.Read(4), kCalcAck);
    ASSERT_TRUE(pc_.Write(kPcEot));
    ASSERT_EQ(pc_.Read(4), kCalcAck);
  }

  // A backup as the PC sends it: header, blocks of at most 1024 bytes, EOT.
  void SendBackup(const Bytes& image) {
    ASSERT_TRUE(pc_.Write(kPcRdy));
    ASSERT_EQ(pc_.Read(4), kCalcAck);
    ASSERT_TRUE(pc_.Write(BackupHeader(image.size())));
    ASSERT_EQ(pc_.Read(4), kCalcAck);
    std::size_t at = 0;
    do {
      // An image of 2500 bytes goes out as 1024, 1024 and 452. One of exactly 1024 is a single
      // block, since the loop ends as soon as at reaches the size.
      const std::size_t block = std::min<std::size_t>(1024, image.size() - at);
      ASSERT_TRUE(pc_.Write(kBlockHeader));
      ASSERT_EQ(pc_.Read(8), Concat({kCalcAck, kCalcCts}));
      const auto begin = image.begin() + static_cast<std::ptrdiff_t>(at);
      ASSERT_TRUE(pc_.Write(
          Concat({kPcAck, DataPacket(0x09, 0x15, Bytes(begin, begin + static_cast<std::ptrdiff_t>(block)))})));
      ASSERT_EQ(pc_.Read(4), kCalcAck);
      at += block;
    } while (at < image.size());
    ASSERT_TRUE(pc_.Write(kPcEot));
  }

  void ExpectServesAgain() {
    // Reading the four bytes also shows that nothing from the exchange before is left over, as
    // stray bytes would come ahead of this ACK.
    ASSERT_TRUE(pc_.Write(kPcRdy));
    EXPECT_EQ(pc_.Read(4), kCalcAck);
  }

  // A VAR answered with ACK and this SKIP; the exchange ends only once the PC acknowledges it.
  void ExpectSkipped(const Bytes& var, const Bytes& skip) {
    // Long enough that only the PC's ACK can end the wait.
    calculator_.SetPacketTimeout(vantora::test::kHangGuard);
    ASSERT_TRUE(pc_.Write(var));
    ASSERT_EQ(pc_.Read(4 + skip.size()), Concat({kCalcAck, skip}));
    // Still busy after the SKIP has arrived, so the exchange is held open for the PC's ACK. The
    // long timeout stays set for the rest of the test.
    EXPECT_FALSE(calculator_.WaitUntilIdle(kQuiet));
    ASSERT_TRUE(pc_.Write(kPcAck));
    EXPECT_TRUE(calculator_.WaitUntilIdle(vantora::test::kHangGuard));
    EXPECT_TRUE(pc_.ReadUntilQuiet(kQuiet).empty());
    ExpectServesAgain();
  }

  // The order of the members matters: pc_ opens the path that link_ provides, and running_, which
  // works on link_ and calculator_, comes last so that it is destroyed before them.
  PtyLink link_;
  VirtualTi92 calculator_;
  test::PtyClient pc_{link_.SlavePath()};
  std::unique_ptr<SimCalculator> running_;
};

TEST_F(Receiving, AVariableGoesIntoItsFolderWhichIsMadeWhenMissing) {
  const Bytes data = Pattern(300, 5);
  SendVariable("prgs\\abc", 0x12, data);
  ASSERT_TRUE(calculator_.WaitForVariable("prgs", "abc", vantora::test::kHangGuard));
  EXPECT_EQ(calculator_.Variables(), (std::vector<SimVariable>{{"prgs", "abc", 0x12, data}}));
  EXPECT_EQ(calculator_.Folders(), (std::vector<std::string>{"prgs"}));
}

TEST_F(Receiving, ABareNameGoesToTheCurrentFolderAndReplacesAVariableOfTheSameName) {
  calculator_.AddVariable({"main", "x", 0x0B, Bytes(40, 1)});
  calculator_.AddVariable({"main", "y", 0x0B, Bytes(4, 2)});
  SendVariable("x", 0x00, {});  // image size 2: the length word alone
  SendVariable("main\\abcdefgh", 0x0C, {9, 8, 7});
  ASSERT_TRUE(calculator_.WaitForVariable("main", "abcdefgh", vantora::test::kHangGuard));

  // Another current folder takes the next bare x, leaving main's alone, and a bare request finds it.
  calculator_.SetCurrentFolder("notes");
  SendVariable("x", 0x0B, {5, 6});
  ASSERT_TRUE(calculator_.WaitForVariable("notes", "x", vantora::test::kHangGuard));
  // The replaced x keeps its place at the front of the list, and the new variables follow in the
  // order they came in.
  EXPECT_EQ(calculator_.Variables(),
            (std::vector<SimVariable>{{"main", "x", 0x00, {}}, {"main", "y", 0x0B, Bytes(4, 2)},
                                      {"main", "abcdefgh", 0x0C, {9, 8, 7}}, {"notes", "x", 0x0B, {5, 6}}}));
  ASSERT_TRUE(pc_.Write(test::PcRequest(0x0B, "x")));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
  EXPECT_EQ(pc_.ReadCalcPacket(), DataPacket(0x89, 0x06, test::VarHeaderData(4, 0x0B, "x")));
  ASSERT_TRUE(pc_.Write(Concat({kPcAck, {0x09, 0x09, 0x00, 0x00}})));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
  EXPECT_EQ(pc_.ReadCalcPacket(), DataPacket(0x89, 0x15, {0, 0, 0, 0, 0, 2, 5, 6}));
  ASSERT_TRUE(pc_.Write(kPcAck));
  EXPECT_EQ(pc_.Read(4), test::kCalcEot);
  ASSERT_TRUE(pc_.Write(kPcAck));
  ExpectServesAgain();
}

TEST_F(Receiving, TheLargestVariableWhoseDataPacketFitsIsTaken) {
  // A packet's length field has 16 bits and the DATA spends 6 bytes on the zeros and the length
  // word, which leaves 65529 for the variable. It is announced as 65531, or 0xFFFB; one more,
  // 0xFFFC, is skipped in a later test.
  const Bytes data = Pattern(0xFFFF - 6, 3);
  SendVariable("main\\big", 0x0C, data);
  ASSERT_TRUE(calculator_.WaitForVariable("main", "big", vantora::test::kHangGuard));
  EXPECT_EQ(calculator_.Variables().at(0).data, data);
}

TEST_F(Receiving, ADataPacketWithAWrongChecksumIsAskedForAgain) {
  const Bytes data{1, 2, 3, 4};
  ASSERT_TRUE(pc_.Write(VarPacket(6, 0x0B, "main\\t")));
  ASSERT_EQ(pc_.Read(8), Concat({kCalcAck, kCalcCts}));
  Bytes garbled = VariableDataPacket(data);
  // The checksum sits in the last two bytes, low byte first. Changing the low one leaves length
  // and data intact: the sum here is 14, and the packet says 15.
  garbled[garbled.size() - 2] = static_cast<std::uint8_t>(garbled[garbled.size() - 2] + 1);
  ASSERT_TRUE(pc_.Write(Concat({kPcAck, garbled})));
  EXPECT_EQ(pc_.Read(4), kCalcErr);
  EXPECT_TRUE(calculator_.Variables().empty());
  ASSERT_TRUE(pc_.Write(VariableDataPacket(data)));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
  ASSERT_TRUE(pc_.Write(kPcEot));
  EXPECT_EQ(pc_.Read(4), kCalcAck);
  // Looked at straight after the ACK of the EOT, so the variable has to be stored before that ACK
  // goes out.
  EXPECT_EQ(calculator_.Variables(), (std::vector<SimVariable>{{"main", "t", 0x0B, data}}));
}

TEST_F(Receiving, AVariableThatCannotBeTakenIsSkippedWhereThePcWaitsForTheCts) {
  calculator_.LockVariable("main", "locked");
  struct Case {
    const char* what;
    bool memory_full;
    std::string name;
    std::size_t size;
    Bytes reply;
  };
  // Names and folders may have 8 characters, so 9 is the first length refused. 0xFFFC is one more
  // than the largest image that fits a DATA packet.
  const std::vector<Case> cases{
      {"memory full", true, "main\\a", 12, kCalcSkipOutOfMemory},
      {"larger than any variable", false, "main\\a", 0xFFFC, kCalcSkipOutOfMemory},
      {"name of 9 characters", false, "main\\abcdefghi", 12, kCalcSkipExit},
      {"folder of 9 characters", false, "abcdefghi\\a", 12, kCalcSkipExit},
      {"locked", false, "main\\locked", 12, kCalcSkipSkip},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calculator_.SetMemoryFull(c.memory_full);
    ExpectSkipped(VarPacket(c.size, 0x0B, c.name), c.reply);
  }
  EXPECT_TRUE(calculator_.Variables().empty());
  // Memory free again: the same variable goes in; the lock holds for its own folder only.
  calculator_.SetMemoryFull(false);
  SendVariable("main\\a", 0x0B, Bytes(10, 3));
  SendVariable("prgs\\locked", 0x0B, Bytes(2, 4));
  EXPECT_EQ(calculator_.Variables().size(), 2u);
}

TEST_F(Receiving, TheMemorySizeCountsEveryHeldImageButTheOneBeingReplaced) {
  calculator_.SetMemorySize(100);
  calculator_.AddVariable({"main", "a", 0x0B, Bytes(40, 1)});  // an image of 42 bytes
  struct Step {
    const char* what;
    std::string name;
    std::size_t length;  // of the data; its image is 2 more
    bool taken;
  };
  // The room is 100 and a takes 42, so b with 56 bytes and its length word fills it. One empty
  // variable more would make 102. Replacing a gives back its 42 first, and the last step would
  // need 42 + 59 = 101.
  const std::vector<Step> steps{
      {"fills the room exactly", "main\\b", 56, true},
      {"one image more", "main\\c", 0, false},
      {"same name, other folder: no replacement", "prgs\\a", 0, false},
      {"a bare name replaces main\\a within its room", "a", 40, true},
      {"replaces b with a byte more than its room", "main\\b", 57, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.taken) {
      SendVariable(step.name, 0x0B, Bytes(step.length, 7));
    } else {
      ExpectSkipped(VarPacket(step.length + 2, 0x0B, step.name), kCalcSkipOutOfMemory);
    }
  }
  EXPECT_EQ(calculator_.Variables(),
            (std::vector<SimVariable>{{"main", "a", 0x0B, Bytes(40, 7)}, {"main", "b", 0x0B, Bytes(56, 7)}}));
  // No limit any more: what did not fit goes in.
  calculator_.SetMemorySize(std::nullopt);
  SendVariable("main\\b", 0x0B, Bytes(57, 8));
  EXPECT_EQ(calculator_.Variables().at(1).data, Bytes(57, 8));
}

TEST_F(Receiving, ABackupComesInBlocksAndItsRestoreReplacesImageAndVariables) {
  // 2500 needs three blocks, the last one short. 1024 is one full block and is not followed by an
  // empty one.
  for (const std::size_t size : {std::size_t{2500}, std::size_t{1024}}) {
    SCOPED_TRACE(size);
    calculator_.AddVariable({"main", "old", 0x0B, Bytes(5, 1)});
    const Bytes image = Pattern(size, static_cast<unsigned>(size % 97));
    SendBackup(image);
    // The EOT gets no answer.
    EXPECT_TRUE(pc_.ReadUntilQuiet(kQuiet).empty());
    // With no reply to the EOT to wait for, this ACK is the sign that the calculator is done with
    // the restore.
    ExpectServesAgain();
    EXPECT_EQ(calculator_.MemoryImage(), image);
    EXPECT_EQ(calculator_.LastRestoredBackup(), std::optional<Bytes>(image));
    EXPECT_TRUE(calculator_.Variables().empty());
    EXPECT_TRUE(calculator_.Folders().empty());
  }
  // The header announces the size in four bytes.
  const std::vector<VirtualTi92::ReceivedPacket> packets = calculator_.ReceivedPackets();
  ASSERT_GT(packets.size(), 2u);
  // Packet 0 is the ready check, packet 1 the header of the first round. 2500 is 0x09C4, sent as
  // C4 09 00 00, and C4 + 09 + 1D gives the checksum EA.
  EXPECT_EQ(packets[1].bytes, (Bytes{0x09, 0x06, 0x05, 0x00, 0xC4, 0x09, 0x00, 0x00, 0x1D, 0xEA, 0x00}));
}

TEST_F(Receiving, ABackupThatDoesNotAddUpToItsSizeGetsErrAndRestoresNothing) {
  const Bytes before = calculator_.MemoryImage();
  calculator_.AddVariable({"main", "kept", 0x0B, Bytes(5, 1)});
  struct Case {
    const char* what;
    std::size_t size;  // announced by the header
    std::vector<std::size_t> blocks;
    bool eot;  // false: the last block goes past the size and its DATA gets ERR
  };
  const std::vector<Case> cases{
      {"an EOT after one block of two", 2000, {1024}, true},
      {"an EOT before any block", 10, {}, true},
      {"a block one byte past the size", 2047, {1024, 1024}, false},
      {"a first block past the size", 100, {101}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(pc_.Write(BackupHeader(c.size)));
    ASSERT_EQ(pc_.Read(4), kCalcAck);
    for (std::size_t i = 0; i < c.blocks.size(); ++i) {
      ASSERT_TRUE(pc_.Write(kBlockHeader));
      ASSERT_EQ(pc_.Read(8), Concat({kCalcAck, kCalcCts}));
      ASSERT_TRUE(pc_.Write(Concat({kPcAck, DataPacket(0x09, 0x15, Bytes(c.blocks[i], 0xFF))})));
      const bool past = !c.eot && i + 1 == c.blocks.size();
      EXPECT_EQ(pc_.Read(4), past ? kCalcErr : kCalcAck);
    }
    // After the ERR to a block the exchange is over, so no EOT is sent in those cases.
    if (c.eot) {
      ASSERT_TRUE(pc_.Write(kPcEot));
      EXPECT_EQ(pc_.Read(4), kCalcErr);
    }
    ExpectServesAgain();
    EXPECT_EQ(calculator_.MemoryImage(), before);
    EXPECT_FALSE(calculator_.LastRestoredBackup().has_value());
    EXPECT_EQ(calculator_.Variables().size(), 1u);
  }
}

TEST_F(Receiving, KeysAreRecordedInOrderAndEachAcknowledged) {
  // The code travels in the control packet itself, without a DATA. 0x10C and 0x2101 need both
  // bytes, so a code cut to one byte would show.
  for (const std::uint16_t code : {std::uint16_t{0x10C}, std::uint16_t{0x61}, std::uint16_t{0x2101}}) {
    ASSERT_TRUE(pc_.Write(ControlPacket(0x09, 0x87, code)));
    EXPECT_EQ(pc_.Read(4), kCalcAck);
  }
  ASSERT_TRUE(calculator_.WaitForKeys(3, vantora::test::kHangGuard));
  EXPECT_EQ(calculator_.ReceivedKeys(), (std::vector<std::uint16_t>{0x10C, 0x61, 0x2101}));

  // A silent calculator still takes the key; the PC hears nothing.
  Faults silent;
  silent.silent = true;
  calculator_.SetFaults(silent);
  ASSERT_TRUE(pc_.Write(ControlPacket(0x09, 0x87, 0x108)));
  ASSERT_TRUE(calculator_.WaitForKeys(4, vantora::test::kHangGuard));
  EXPECT_TRUE(pc_.ReadUntilQuiet(kQuiet).empty());
  EXPECT_EQ(calculator_.ReceivedKeys().back(), 0x108);
}

// Each step fault of a receiving exchange, and what the PC sees up to where it stops.
TEST_F(Receiving, StepFaultsHitTheirPacketOfTheReceivingExchanges) {
  const Bytes data{5, 6};
  struct Case {
    const char* what;
    // Counts the calculator's replies from 0: for a variable the ACK of VAR, the CTS, the ACK of
    // DATA, the ACK of EOT. In a backup the ACK of the first block header is 1 and the CTS after
    // it 2.
    int step;
    StepFault fault;
    Bytes pc;        // what the PC sends
    Bytes expected;  // everything the calculator answers
    bool stored;
  };
  const Bytes var = VarPacket(4, 0x0B, "main\\v");
  const Bytes var_and_data = Concat({var, kPcAck, VariableDataPacket(data)});
  // The PC sends the whole exchange at once and waits for nothing, so what comes back depends on
  // the fault alone. Packets after the stop get no answer.
  const Bytes whole = Concat({var_and_data, kPcEot});
  // A wrong packet in place of the ACK does not stop the exchange: the EOT is still acknowledged
  // and the variable kept. A silent EOT loses just the reply, as the variable is kept too. The cut
  // packet ends after two of its four bytes.
  const std::vector<Case> cases{
      {"VAR refused", 0, StepFault::Refuse, whole, kCalcRefuse, false},
      {"CTS refused", 1, StepFault::Refuse, whole, Concat({kCalcAck, kCalcRefuse}), false},
      {"CTS silent", 1, StepFault::Silence, whole, kCalcAck, false},
      {"DATA refused", 2, StepFault::Refuse, whole, Concat({kCalcAck, kCalcCts, kCalcRefuse}), false},
      {"DATA ack wrong", 2, StepFault::WrongPacket, whole,
       Concat({kCalcAck, kCalcCts, ControlPacket(0x89, 0x36), kCalcAck}), true},
      {"EOT silent", 3, StepFault::Silence, whole, Concat({kCalcAck, kCalcCts, kCalcAck}), true},
      {"key refused", 0, StepFault::Refuse, ControlPacket(0x09, 0x87, 0x41), kCalcRefuse, false},
      {"backup header cut", 0, StepFault::CutMidPacket, BackupHeader(10), Bytes{0x89, 0x56}, false},
      {"block CTS refused", 2, StepFault::Refuse, Concat({BackupHeader(10), kBlockHeader}),
       Concat({kCalcAck, kCalcAck, kCalcRefuse}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calculator_.ClearVariables();
    calculator_.FailAt(c.step, c.fault);
    ASSERT_TRUE(pc_.Write(c.pc));
    EXPECT_EQ(pc_.ReadUntilQuiet(kQuiet * 2), c.expected);
    // Let the calculator give up on the exchange before the next one.
    std::this_thread::sleep_for(kPacketTimeout + 100ms);
    EXPECT_EQ(!calculator_.Variables().empty(), c.stored);
    // The fault has to be used up by now, as this ready check expects an ordinary ACK.
    ExpectServesAgain();
  }
  EXPECT_FALSE(calculator_.LastRestoredBackup().has_value());
}

TEST(VariableFiles, WrittenFilesHaveTheLayoutAndReadBackAsSent) {
  const SimVariable variable{"prgs", "abcdefgh", 0x12, Pattern(700, 3)};
  EXPECT_EQ(BuildVariableFile(variable),
            test::BuildTi92File("prgs", {{"abcdefgh", 0x12, variable.data}}));
  const Bytes image = Pattern(3000, 11);
  EXPECT_EQ(BuildBackupFile(image, "2.01"), test::BuildTi92File("main", {{"2.01", 0x1D, image}}));
  // Without a model the TI-92's extensions apply. There 0x1C gives the g that the other models use
  // for 0x1D.
  EXPECT_EQ(ExtensionOfType(0x0B), ".92t");
  EXPECT_EQ(ExtensionOfType(0x14), ".92x");
  EXPECT_EQ(ExtensionOfType(0x1C), ".92g");

  // The other models' files: their signature, the attribute, their extensions.
  struct Case {
    CalcModel model;
    std::string signature;
    std::vector<std::string> extensions;  // of types 0x0B, 0x1C, 0x21, 0x1D
  };
  const std::vector<Case> cases{
      {CalcModel::Ti89, "**TI89**", {".89t", ".89y", ".89z", ".89g"}},
      {CalcModel::Ti89Titanium, "**TI89**", {".89t", ".89y", ".89z", ".89g"}},
      {CalcModel::Ti92Plus, "**TI92P*", {".9xt", ".9xy", ".9xz", ".9xg"}},
      {CalcModel::Voyage200, "**TI92P*", {".v2t", ".v2y", ".v2z", ".v2g"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signature + c.extensions[0]);
    const SimVariable archived{"prgs", "abc", 0x0B, {1, 2}, VarAttribute::Archived};
    EXPECT_EQ(BuildVariableFile(archived, c.model),
              test::BuildTi92File("prgs", {{"abc", 0x0B, {1, 2}, false, 3}}, c.signature));
    EXPECT_EQ((std::vector<std::string>{ExtensionOfType(0x0B, c.model), ExtensionOfType(0x1C, c.model),
                                        ExtensionOfType(0x21, c.model), ExtensionOfType(0x1D, c.model)}),
              c.extensions);
  }
  // A TI-92 file keeps no attribute.
  EXPECT_EQ(BuildVariableFile({"prgs", "abc", 0x0B, {1, 2}, VarAttribute::Locked}),
            test::BuildTi92File("prgs", {{"abc", 0x0B, {1, 2}}}));
}

}  // namespace
}  // namespace vantora::sim
