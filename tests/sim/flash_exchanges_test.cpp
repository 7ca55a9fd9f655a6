// Flash applications, OS upgrades, the ID list and the clock of the Flash models, driven by a
// PC written here byte by byte.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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

using test::kQuiet;
// Machine id put on every packet the PC sends, whichever model is simulated; the calculator's
// answers carry the model's own id instead.
constexpr std::uint8_t kPc = 0x08;

using test::Ack;
using test::Cts;
// Sent between two blocks of a Flash transfer to say that another one follows, where an EOT would
// end it.
Bytes Cnt(std::uint8_t id) { return ControlPacket(id, 0x78); }
using test::Eot;
Bytes Rdy() { return ControlPacket(kPc, 0x68); }

// A DATA packet of a Flash block: the bytes alone; 65536 of them go with the length 0.
Bytes Block(std::uint8_t id, const Bytes& bytes) { return DataPacket(id, 0x15, bytes); }

// The result is a four-byte size, the type, the name length and the name, so in a whole packet the
// type sits at index 8, after the four packet header bytes.
Bytes HeaderData(std::size_t size, std::uint8_t type, const std::string& name) {
  return test::VarHeaderData(size, type, name);
}

// The OS announcements: the empty name, or the 9-byte form ending in a hardware id.
Bytes OsRts(std::size_t size) { return HeaderData(size, 0x23, ""); }
// An empty name leaves six bytes (size 4, type 1, name length 1); the three added here make the
// nine.
Bytes OsRts9(std::size_t size, std::uint8_t hardware) {
  return Concat({HeaderData(size, 0x23, ""), {0x08, 0x00, hardware}});
}

// Bytes that differ from block to block, so a block sent twice or out of order shows.
Bytes FlashPattern(std::uint8_t first, std::size_t size) {
  // The i * 7 part repeats every 256 bytes and so would make all 65536-byte blocks alike; the i /
  // 65536 * 13 part shifts each block. Byte 0 of the second block is 13, for example, not 0. The
  // first byte is then overwritten, because the calculator judges an OS by it: 0x80 is taken, 0x81
  // refused.
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 65536 * 13) & 0xFF);
  if (size > 0) bytes[0] = first;
  return bytes;
}

// Joins a simulated calculator and a PC client over one pseudo-terminal. A test first configures
// Calc(), then calls Start(), then plays the PC's side through Pc() or the transfer helpers. The
// helpers record gtest failures themselves as well as returning a result.
class FlashBench {
 public:
  // The short packet timeout lets a test wait for the calculator to abandon a silent transfer
  // without a long delay. It also bounds how long the PC's side may pause in the middle of an
  // exchange.
  explicit FlashBench(CalcModel model) : calculator_(model), calc_(InfoOf(model).calc_id) {
    calculator_.SetPacketTimeout(300ms);
  }
  // Nothing answers on the link before this call, so state set through Calc() beforehand is in
  // place when the first packet arrives.
  void Start() { running_ = std::make_unique<SimCalculator>(link_, calculator_); }
  VirtualTi92& Calc() { return calculator_; }
  test::PtyClient& Pc() { return pc_; }
  std::uint8_t Id() const { return calc_; }

  // One packet of the calculator; a DATA of length 0 is a full Flash block.
  Bytes ReadPacket() {
    // Only VAR (0x06), DATA (0x15) and SKIP (0x36) are read on past their four header bytes; other
    // packets are returned as those four. If fewer than four bytes arrive, the short result is
    // returned as it is, so callers must check the size or compare the whole packet before
    // indexing.
    Bytes packet = pc_.Read(4);
    if (packet.size() == 4 && (packet[1] == 0x06 || packet[1] == 0x15 || packet[1] == 0x36)) {
      // The length is little-endian: 2C 01 gives 300. A length of 0 means 65536 only for DATA, and
      // two checksum bytes follow the data, so a full block takes a further read of 65538 bytes.
      std::size_t length = static_cast<std::size_t>(packet[2] | packet[3] << 8);
      if (length == 0 && packet[1] == 0x15) length = 0x10000;
      const Bytes rest = pc_.Read(length + 2);
      packet.insert(packet.end(), rest.begin(), rest.end());
    }
    return packet;
  }

  // The PC's whole send of a Flash part in blocks of at most 65536 bytes; true when every
  // answer was the expected one up to the final ACK.
  bool SendFlash(const Bytes& rts, const Bytes& data) {
    // The RTS opens the transfer. With empty data the loop below never runs and no EOT is sent.
    if (!pc_.Write(DataPacket(kPc, 0xC9, rts))) return false;
    for (std::size_t at = 0; at < data.size();) {
      const std::size_t block = std::min<std::size_t>(0x10000, data.size() - at);
      // The same ACK and CTS pair answers the RTS before the first block and the CNT before each
      // later one.
      EXPECT_EQ(pc_.Read(8), Concat({Ack(calc_), Cts(calc_)})) << "block at " << at;
      const auto begin = data.begin() + static_cast<std::ptrdiff_t>(at);
      // Advanced before the writes so that the choice between CNT and EOT below looks at what is
      // left after this block. For 65836 bytes, at is 65536 after the first block, giving CNT, and
      // 65836 after the second, giving EOT.
      at += block;
      if (!pc_.Write(Concat({Ack(kPc), Block(kPc, Bytes(begin, begin + static_cast<std::ptrdiff_t>(block)))}))) {
        return false;
      }
      EXPECT_EQ(pc_.Read(4), Ack(calc_));
      if (!pc_.Write(at < data.size() ? Cnt(kPc) : Eot(kPc))) return false;
    }
    const Bytes last = pc_.Read(4);
    EXPECT_EQ(last, Ack(calc_));
    // HasFailure covers the whole running test, so a failure recorded before this call also makes
    // the result false.
    return last == Ack(calc_) && !::testing::Test::HasFailure();
  }

  // The PC's request of an app; its blocks, each checked as a packet.
  std::optional<std::vector<Bytes>> ReceiveApp(const std::string& name, std::size_t expected_size) {
    // A request carries size 0; the calculator states the real size in its VAR header, which is
    // checked against expected_size.
    EXPECT_TRUE(pc_.Write(DataPacket(kPc, 0xA2, HeaderData(0, 0x24, name))));
    const Bytes ack = pc_.Read(4);
    // An ACK with its error value set to 1 is the refusal, and the only case that returns no
    // value. Later trouble records a failure and returns the blocks read so far, so a broken
    // transfer is not mistaken for a refusal.
    if (ack == Ack(calc_, 1)) return std::nullopt;
    EXPECT_EQ(ack, Ack(calc_));
    EXPECT_EQ(ReadPacket(), DataPacket(calc_, 0x06, HeaderData(expected_size, 0x24, name)));
    std::vector<Bytes> blocks;
    for (;;) {
      // The ACK answers the VAR header on the first pass and the CNT on later ones; the CTS asks
      // for the next block.
      EXPECT_TRUE(pc_.Write(Concat({Ack(kPc), Cts(kPc)})));
      EXPECT_EQ(pc_.Read(4), Ack(calc_));
      const Bytes block = ReadPacket();
      // Six bytes are the least a DATA packet can have, four of header and two of checksum; the
      // slicing below would run out of range on anything shorter.
      if (block.size() < 6 || block[1] != 0x15) {
        ADD_FAILURE() << "no DATA packet";
        return blocks;
      }
      const Bytes bytes(block.begin() + 4, block.end() - 2);
      // Rebuilding the packet from its own bytes checks the id, the length field and the checksum
      // together.
      EXPECT_EQ(block, Block(calc_, bytes));
      blocks.push_back(bytes);
      EXPECT_TRUE(pc_.Write(Ack(kPc)));
      // The calculator says after each block whether more follow: CNT starts another pass, EOT
      // ends the loop and is acknowledged after it.
      const Bytes next = pc_.Read(4);
      if (next == Eot(calc_)) break;
      if (next != Cnt(calc_)) {
        ADD_FAILURE() << "neither CNT nor EOT after a block";
        return blocks;
      }
    }
    EXPECT_TRUE(pc_.Write(Ack(kPc)));
    return blocks;
  }

  // The calculator is back to its ordinary exchanges.
  bool AnswersReadyCheck() { return pc_.Write(Rdy()) && pc_.Read(4) == Ack(calc_); }

 private:
  // Declaration order matters here. pc_ opens the path that link_ provides, so link_ must be built
  // first; running_ comes last so that it is destroyed first, while the link and the calculator it
  // works on still exist.
  PtyLink link_;
  VirtualTi92 calculator_;
  std::uint8_t calc_;
  test::PtyClient pc_{link_.SlavePath()};
  std::unique_ptr<SimCalculator> running_;
};

TEST(Flash, AnApplicationSentInIsKeptListedAndSentBackByteForByte) {
  struct Case {
    CalcModel model;
    std::size_t size;
  };
  // One short block; exactly two full blocks (no empty third); a full block and a short one.
  const std::vector<Case> cases{
      {CalcModel::Ti89, 5},
      {CalcModel::Voyage200, 131072},
      {CalcModel::Ti92Plus, 65536 + 300},
      {CalcModel::Ti89Titanium, 65536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(InfoOf(c.model).name) + ", " + std::to_string(c.size) + " bytes");
    FlashBench bench(c.model);
    // An old OS lists apps among the folders, so the listing shows it.
    bench.Calc().SetOsVersion("2.05");
    // Already held before the transfer, so the new application must come second in the list and
    // third in the listing, and adding it must not replace the older one.
    bench.Calc().AddApplication("older", FlashPattern(0x81, 10));
    bench.Start();
    const Bytes app = FlashPattern(0x81, c.size);
    ASSERT_TRUE(bench.SendFlash(HeaderData(app.size(), 0x24, "myapp"), app));
    const std::vector<SimApplication> held = bench.Calc().Applications();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[1].name, "myapp");
    EXPECT_TRUE(held[1].data == app);

    // Listed after the folders with its size in three bytes.
    const std::size_t n = InfoOf(c.model).listing_entry_size;
    ASSERT_TRUE(bench.Pc().Write(DataPacket(kPc, 0xA2, HeaderData(0x1F000000, 0x1A, ""))));
    EXPECT_EQ(bench.Pc().Read(4), Ack(bench.Id()));
    // The VAR header ahead of the listing is read only to move past it.
    bench.ReadPacket();
    ASSERT_TRUE(bench.Pc().Write(Concat({Ack(kPc), Cts(kPc)})));
    EXPECT_EQ(bench.Pc().Read(4), Ack(bench.Id()));
    const Bytes listing = bench.ReadPacket();
    ASSERT_TRUE(bench.Pc().Write(Ack(kPc)));
    EXPECT_EQ(bench.Pc().Read(4), Eot(bench.Id()));
    ASSERT_TRUE(bench.Pc().Write(Ack(kPc)));
    ASSERT_EQ(listing.size(), 4 + 4 + 3 * n + 2);  // main, older, myapp
    // The name padded with zeros to eight bytes, the type 0x24 and a zero byte; PutLe32 then
    // appends the size, making 14 bytes. A size of 65836 becomes 2C 01 01 00.
    Bytes entry{'m', 'y', 'a', 'p', 'p', 0, 0, 0, 0x24, 0};
    test::PutLe32(entry, c.size);
    // Skips four packet header bytes, four bytes ahead of the entries, and the entries of main and
    // older. Only the first 14 bytes of the entry are compared, as its length varies by model.
    EXPECT_EQ(Bytes(listing.begin() + 8 + 2 * static_cast<std::ptrdiff_t>(n),
                    listing.begin() + 8 + 2 * static_cast<std::ptrdiff_t>(n) + 14),
              entry);

    // Full blocks as long as they last, and no empty one.
    const std::optional<std::vector<Bytes>> back = bench.ReceiveApp("myapp", c.size);
    ASSERT_TRUE(back.has_value());
    // Rounds up: 5 bytes give one block, 131072 give exactly two, and 65836 give two, the second
    // of 300 bytes.
    ASSERT_EQ(back->size(), (c.size + 65535) / 65536);
    Bytes joined;
    for (std::size_t i = 0; i < back->size(); ++i) {
      const Bytes& block = (*back)[i];
      EXPECT_EQ(block.size(), std::min<std::size_t>(65536, c.size - i * 65536)) << "block " << i;
      joined.insert(joined.end(), block.begin(), block.end());
    }
    EXPECT_TRUE(joined == app);
    EXPECT_TRUE(bench.AnswersReadyCheck());
  }
}

TEST(Flash, AnApplicationItLacksOrHoldsWithoutDataIsRefusedAndABadAnnouncementSkipped) {
  FlashBench bench(CalcModel::Ti89);
  // Added by name alone, so it exists but has no bytes to send.
  bench.Calc().AddApplication("named");
  bench.Start();
  EXPECT_FALSE(bench.ReceiveApp("absent", 0).has_value());
  EXPECT_FALSE(bench.ReceiveApp("named", 0).has_value());
  // No name, a name too long (0x25, invalid name), no bytes (0x24, malformed): SKIP, and nothing kept.
  const std::vector<std::pair<Bytes, std::uint8_t>> refused{
      {HeaderData(4, 0x24, ""), 0x25}, {HeaderData(4, 0x24, "ninechars"), 0x25}, {HeaderData(0, 0x24, "x"), 0x24}};
  for (const auto& [rts, reason] : refused) {
    ASSERT_TRUE(bench.Pc().Write(DataPacket(kPc, 0xC9, rts)));
    EXPECT_EQ(bench.Pc().Read(4), Ack(0x98));
    // The reason is the third of the five data bytes. The SKIP comes after an ordinary ACK of the
    // RTS, and the PC acknowledges it before the next announcement.
    EXPECT_EQ(bench.ReadPacket(), DataPacket(0x98, 0x36, {0, 0, reason, 0, 0}));
    ASSERT_TRUE(bench.Pc().Write(Ack(kPc)));
  }
  EXPECT_EQ(bench.Calc().Applications(), (std::vector<SimApplication>{{"named", {}}}));
  EXPECT_TRUE(bench.AnswersReadyCheck());
}

TEST(Flash, AWholeOsGivesItsVersionInEitherAnnouncement) {
  struct Case {
    CalcModel model;
    bool nine_byte_form;
  };
  const std::vector<Case> cases{
      {CalcModel::Ti89, false},
      {CalcModel::Ti92Plus, false},
      {CalcModel::Ti89Titanium, true},
      {CalcModel::Voyage200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(InfoOf(c.model).name);
    FlashBench bench(c.model);
    // Set aside as the version to take on once a whole OS has arrived; OsVersion() is not expected
    // to change on a transfer that fails.
    bench.Calc().SetNextOsVersion("3.10");
    bench.Start();
    // One full block and a short one, starting with the 0x80 an OS needs.
    const Bytes os = FlashPattern(0x80, 65536 + 4000);
    const Bytes rts = c.nine_byte_form ? OsRts9(os.size(), InfoOf(c.model).hardware_id) : OsRts(os.size());
    ASSERT_TRUE(bench.SendFlash(rts, os));
    EXPECT_EQ(bench.Calc().OsVersion(), "3.10");
    EXPECT_TRUE(bench.Calc().OsData() == os);
    EXPECT_FALSE(bench.Calc().InBootMode());
    EXPECT_TRUE(bench.AnswersReadyCheck());
  }
  // Without a version to give, it keeps the one it had.
  FlashBench bench(CalcModel::Ti89);
  bench.Start();
  ASSERT_TRUE(bench.SendFlash(OsRts(3), {0x80, 1, 2}));
  EXPECT_EQ(bench.Calc().OsVersion(), "2.09");
}

TEST(Flash, AnOsForOtherHardwareIsSkippedAndOneNotStartingWith0x80Refused) {
  FlashBench bench(CalcModel::Ti89Titanium);
  bench.Calc().SetNextOsVersion("3.10");
  bench.Start();
  test::PtyClient& pc = bench.Pc();
  // A TI-89's OS: nothing starts, the old OS stays.
  ASSERT_TRUE(pc.Write(DataPacket(kPc, 0xC9, OsRts9(4, 3))));
  EXPECT_EQ(pc.Read(4), Ack(0x98));
  EXPECT_EQ(bench.ReadPacket(), DataPacket(0x98, 0x36, {0, 0, 7, 0, 0}));
  ASSERT_TRUE(pc.Write(Ack(kPc)));
  EXPECT_FALSE(bench.Calc().InBootMode());
  EXPECT_TRUE(bench.AnswersReadyCheck());

  // An application's bytes announced as an OS: the old OS is already gone.
  ASSERT_TRUE(pc.Write(DataPacket(kPc, 0xC9, OsRts9(4, 9))));
  // The CTS shows the announcement was accepted. The first byte is only seen with the first block,
  // and by then boot mode can no longer be avoided.
  EXPECT_EQ(pc.Read(8), Concat({Ack(0x98), Cts(0x98)}));
  ASSERT_TRUE(pc.Write(Concat({Ack(kPc), Block(kPc, {0x81, 0, 0, 0})})));
  EXPECT_EQ(pc.Read(4), Ack(0x98, 1));
  EXPECT_TRUE(bench.Calc().InBootMode());
  // The version text stays at the old value although the OS data is gone, so OsVersion() alone
  // does not tell whether an OS is present; InBootMode() does.
  EXPECT_EQ(bench.Calc().OsVersion(), "2.09");
  EXPECT_TRUE(bench.Calc().OsData().empty());
}

TEST(Flash, AnOsCutOffLeavesBootModeUntilAWholeOneArrives) {
  struct Case {
    const char* what;
    Bytes after_first_block;  // what the PC sends after the first of two blocks
    Bytes answer;             // the calculator's answer to it
  };
  // An empty second field means the PC sends nothing more, and an empty third means the calculator
  // must stay silent.
  const std::vector<Case> cases{
      {"silence", {}, {}},
      {"EOT with a block missing", Eot(kPc), Ack(0x98, 1)},
      {"a ready check in place of CNT", Rdy(), {}},
  };
  // Ten bytes more than one block, so a transfer stopped after the first block is incomplete.
  const Bytes os = FlashPattern(0x80, 65536 + 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FlashBench bench(CalcModel::Ti89);
    bench.Calc().SetNextOsVersion("2.10");
    bench.Calc().AddVariable({"main", "a", 0x0B, {1}});
    bench.Start();
    test::PtyClient& pc = bench.Pc();
    ASSERT_TRUE(pc.Write(DataPacket(kPc, 0xC9, OsRts(os.size()))));
    EXPECT_EQ(pc.Read(8), Concat({Ack(0x98), Cts(0x98)}));
    ASSERT_TRUE(pc.Write(Concat({Ack(kPc), Block(kPc, Bytes(os.begin(), os.begin() + 65536))})));
    EXPECT_EQ(pc.Read(4), Ack(0x98));
    if (!c.after_first_block.empty()) {
      ASSERT_TRUE(pc.Write(c.after_first_block));
    }
    if (c.answer.empty()) {
      EXPECT_TRUE(pc.ReadUntilQuiet(kQuiet).empty());
    } else {
      EXPECT_EQ(pc.Read(c.answer.size()), c.answer);
    }
    // The calculator gives up on the transfer once the link is quiet past its packet timeout.
    ASSERT_TRUE(vantora::test::Eventually([&] { return bench.Calc().WaitUntilIdle(10ms); }));
    EXPECT_TRUE(bench.Calc().InBootMode());

    // Only an OS transfer is answered: no ready check, listing, variable, app or key.
    const std::size_t before = bench.Calc().ReceivedPackets().size();
    ASSERT_TRUE(pc.Write(Concat({Rdy(), DataPacket(kPc, 0xA2, HeaderData(0x1F000000, 0x1A, "")),
                                 DataPacket(kPc, 0xA2, HeaderData(0, 0x0B, "main\\a")),
                                 DataPacket(kPc, 0xC9, HeaderData(3, 0x24, "app")), ControlPacket(kPc, 0x87, 264),
                                 ControlPacket(kPc, 0x2D)})));
    ASSERT_TRUE(bench.Calc().WaitForPackets(before + 6, vantora::test::kHangGuard));
    EXPECT_TRUE(pc.ReadUntilQuiet(kQuiet).empty());
    EXPECT_TRUE(bench.Calc().ReceivedKeys().empty());

    // Started again directly, with no ready check.
    ASSERT_TRUE(bench.SendFlash(OsRts(os.size()), os));
    EXPECT_FALSE(bench.Calc().InBootMode());
    EXPECT_EQ(bench.Calc().OsVersion(), "2.10");
    EXPECT_TRUE(bench.AnswersReadyCheck());
  }
}

TEST(Flash, TheIdListComesAsAVariableWhoseTextFollowsEightBytes) {
  struct Case {
    CalcModel model;
    std::optional<std::string> set;
    std::string text;
  };
  const std::vector<Case> cases{
      {CalcModel::Ti89, std::nullopt, "03A5-1C3E-7B20"},
      {CalcModel::Voyage200, std::nullopt, "08A5-1C3E-7B20"},
      {CalcModel::Ti92Plus, "0101-F00D-CAFE", "0101-F00D-CAFE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(InfoOf(c.model).name);
    FlashBench bench(c.model);
    // Cases without a text of their own check the model's default, which differs between the TI-89
    // and the Voyage 200.
    if (c.set) bench.Calc().SetIdList(*c.set);
    bench.Start();
    const std::uint8_t id = bench.Id();
    test::PtyClient& pc = bench.Pc();
    ASSERT_TRUE(pc.Write(DataPacket(kPc, 0xA2, HeaderData(0, 0x22, ""))));
    EXPECT_EQ(pc.Read(4), Ack(id));
    const Bytes header = bench.ReadPacket();
    // Guards the indexing of the type at header[8].
    ASSERT_GE(header.size(), 10u);
    EXPECT_EQ(header[1], 0x06);
    EXPECT_EQ(header[8], 0x22);
    ASSERT_TRUE(pc.Write(Concat({Ack(kPc), Cts(kPc)})));
    EXPECT_EQ(pc.Read(4), Ack(id));
    const Bytes data = bench.ReadPacket();
    // Four header bytes, the eight bytes ahead of the text and two of checksum. The text therefore
    // starts at index 12 and ends two bytes before the end.
    ASSERT_GE(data.size(), 4u + 8u + 2u);
    EXPECT_EQ(data, DataPacket(id, 0x15, Bytes(data.begin() + 4, data.end() - 2)));
    EXPECT_EQ(std::string(data.begin() + 12, data.end() - 2), c.text);
    ASSERT_TRUE(pc.Write(Ack(kPc)));
    EXPECT_EQ(pc.Read(4), Eot(id));
    ASSERT_TRUE(pc.Write(Ack(kPc)));
    EXPECT_TRUE(bench.AnswersReadyCheck());
  }
}

// Builds 16 bytes: six zeros, the year with its high byte first (2026 is 07 EA), seven single-byte
// fields and a closing 0xFF. The headers in the clock test announce 12, four fewer than the DATA
// carries.
Bytes ClockData(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t h, std::uint8_t m,
                std::uint8_t s, std::uint8_t format, std::uint8_t hours) {
  return {0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(year >> 8), static_cast<std::uint8_t>(year & 0xFF),
          month, day, h, m, s, format, hours, 0xFF};
}

TEST(Flash, TheClockIsReadAndSetAsAVariableNamedClock) {
  FlashBench bench(CalcModel::Voyage200);
  bench.Calc().SetClock({2026, 12, 16, 13, 45, 7, 3, 12});
  bench.Start();
  test::PtyClient& pc = bench.Pc();
  ASSERT_TRUE(pc.Write(DataPacket(kPc, 0xA2, HeaderData(0, 0x18, "Clock"))));
  EXPECT_EQ(pc.Read(4), Ack(0x88));
  EXPECT_EQ(bench.ReadPacket(), DataPacket(0x88, 0x06, HeaderData(12, 0x18, "Clock")));
  ASSERT_TRUE(pc.Write(Concat({Ack(kPc), Cts(kPc)})));
  EXPECT_EQ(pc.Read(4), Ack(0x88));
  EXPECT_EQ(bench.ReadPacket(), DataPacket(0x88, 0x15, ClockData(2026, 12, 16, 13, 45, 7, 3, 12)));
  ASSERT_TRUE(pc.Write(Ack(kPc)));
  EXPECT_EQ(pc.Read(4), Eot(0x88));
  ASSERT_TRUE(pc.Write(Ack(kPc)));

  struct Send {
    const char* what;
    std::uint8_t command;
    Bytes data;
    std::optional<CalcClock> taken;  // none: the DATA is refused
  };
  // The accepted cases come first, so each refused one has a clock other than the initial one to
  // leave unchanged. RTS and VAR must both work as the announcement.
  const std::vector<Send> sends{
      {"RTS", 0xC9, ClockData(2031, 2, 28, 23, 59, 58, 8, 24), CalcClock{2031, 2, 28, 23, 59, 58, 8, 24}},
      {"VAR", 0x06, ClockData(2000, 1, 1, 0, 0, 0, 1, 12), CalcClock{2000, 1, 1, 0, 0, 0, 1, 12}},
      {"month 13", 0xC9, ClockData(2031, 13, 1, 0, 0, 0, 1, 24), std::nullopt},
      {"date format 9", 0xC9, ClockData(2031, 1, 1, 0, 0, 0, 9, 24), std::nullopt},
      {"15 bytes", 0xC9, Bytes(15, 1), std::nullopt},
  };
  for (const Send& s : sends) {
    SCOPED_TRACE(s.what);
    // A copy taken for each case, since the clock carries over from one case to the next.
    const CalcClock before = bench.Calc().Clock();
    // The PC's announcement has one zero byte after the name, which the calculator's own header
    // above does not have.
    ASSERT_TRUE(pc.Write(DataPacket(kPc, s.command, Concat({HeaderData(12, 0x18, "Clock"), {0x00}}))));
    EXPECT_EQ(pc.Read(8), Concat({Ack(0x88), Cts(0x88)}));
    ASSERT_TRUE(pc.Write(Concat({Ack(kPc), DataPacket(kPc, 0x15, s.data)})));
    // A bad clock is refused only at the DATA, with an error ACK; the PC then sends no EOT and the
    // next case starts with a fresh announcement.
    if (s.taken) {
      EXPECT_EQ(pc.Read(4), Ack(0x88));
      ASSERT_TRUE(pc.Write(Eot(kPc)));
      EXPECT_EQ(pc.Read(4), Ack(0x88));
      EXPECT_EQ(bench.Calc().Clock(), *s.taken);
    } else {
      EXPECT_EQ(pc.Read(4), Ack(0x88, 1));
      EXPECT_EQ(bench.Calc().Clock(), before);
    }
    // Never kept as a variable.
    EXPECT_TRUE(bench.Calc().Variables().empty());
  }
  EXPECT_THROW(bench.Calc().SetClock({2026, 2, 30, 24, 0, 0, 1, 24}), SimError);
}

TEST(Flash, AnOsBefore208RefusesTheClock) {
  FlashBench bench(CalcModel::Ti89);
  // One step below the 2.08 at which the clock is available.
  bench.Calc().SetOsVersion("2.07");
  bench.Start();
  test::PtyClient& pc = bench.Pc();
  ASSERT_TRUE(pc.Write(DataPacket(kPc, 0xA2, HeaderData(0, 0x18, "Clock"))));
  // The two directions are refused differently: a request gets an error ACK at once, while an
  // announcement gets a plain ACK followed by a SKIP that the PC must acknowledge.
  EXPECT_EQ(pc.Read(4), Ack(0x98, 1));
  ASSERT_TRUE(pc.Write(DataPacket(kPc, 0xC9, Concat({HeaderData(12, 0x18, "Clock"), {0x00}}))));
  EXPECT_EQ(pc.Read(4), Ack(0x98));
  // No documented code fits: 0, unknown.
  EXPECT_EQ(bench.ReadPacket(), DataPacket(0x98, 0x36, {0, 0, 0, 0, 0}));
  ASSERT_TRUE(pc.Write(Ack(kPc)));
  EXPECT_TRUE(bench.Calc().Variables().empty());
  // The clock still equals a default-built one, so the refused announcement changed nothing.
  EXPECT_EQ(bench.Calc().Clock(), CalcClock{});
  EXPECT_TRUE(bench.AnswersReadyCheck());
}

}  // namespace
}  // namespace vantora::sim
