// Each model of the family on the link, driven by a PC written here byte by byte.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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

// The ids are written out here and not taken from InfoOf. A model answers packets with its pc id,
// ignores those with other_pc, and puts calc into its replies.
struct ModelIds {
  CalcModel model;
  const char* name;
  std::uint8_t pc;
  std::uint8_t other_pc;
  std::uint8_t calc;
};

const std::vector<ModelIds> kModels{
    {CalcModel::Ti92, "TI-92", 0x09, 0x08, 0x89},
    {CalcModel::Ti92Plus, "TI-92 Plus", 0x08, 0x09, 0x88},
    {CalcModel::Voyage200, "Voyage 200", 0x08, 0x09, 0x88},
    {CalcModel::Ti89, "TI-89", 0x08, 0x09, 0x98},
    {CalcModel::Ti89Titanium, "TI-89 Titanium", 0x08, 0x09, 0x98},
};

// One calculator of a model on a pseudo-terminal, and the PC's end of it.
class FamilyBench {
 public:
  // Builds the calculator without starting it, so a test can prepare variables, OS version or
  // locks before Start lets it answer. The 300 ms must stay longer than a kQuiet wait in the
  // middle of an exchange, or the calculator gives up on it.
  explicit FamilyBench(CalcModel model) : calculator_(model) {
    calculator_.SetPacketTimeout(300ms);
  }
  void Start() { running_ = std::make_unique<SimCalculator>(link_, calculator_); }

  VirtualTi92& Calc() { return calculator_; }
  test::PtyClient& Pc() { return pc_; }

  // One packet of the calculator: 4 bytes, and the data and checksum of VAR, DATA and SKIP.
  Bytes ReadPacket() {
    Bytes packet = pc_.Read(4);
    // Bytes 2 and 3 are a length in these three packets; in an ACK they can carry a status such as
    // 0x0100, which must not be taken for 256 bytes to come.
    if (packet.size() == 4 && (packet[1] == 0x06 || packet[1] == 0x15 || packet[1] == 0x36)) {
      // The length is low byte first, and 2 more bytes hold the checksum: a version reply with
      // 0x10, 0x00 makes this read 18.
      const Bytes rest = pc_.Read(static_cast<std::size_t>(packet[2] | packet[3] << 8) + 2u);
      packet.insert(packet.end(), rest.begin(), rest.end());
    }
    return packet;
  }

 private:
  PtyLink link_;
  VirtualTi92 calculator_;
  test::PtyClient pc_{link_.SlavePath()};
  std::unique_ptr<SimCalculator> running_;
};

using test::Ack;
using test::Cts;
using test::Eot;

// A request's data: size field, type, name length, name.
Bytes RequestData(std::uint32_t size, std::uint8_t type, const std::string& name) {
  // For main\a and a size field of 0 this gives 00 00 00 00 0B 06 and the six characters. A
  // listing puts its kind into the size field: 0x1F000000 ends up with 1F as its fourth byte.
  Bytes data;
  test::PutLe32(data, size);
  data.push_back(type);
  data.push_back(static_cast<std::uint8_t>(name.size()));
  data.insert(data.end(), name.begin(), name.end());
  return data;
}

// A DATA packet's variable part: 4 zero bytes, the big-endian length, the bytes.
Bytes VariableData(const Bytes& bytes) {
  return Concat({{0, 0, 0, 0, static_cast<std::uint8_t>(bytes.size() >> 8),
                  static_cast<std::uint8_t>(bytes.size() & 0xFF)},
                 bytes});
}

TEST(Family, EachModelAnswersItsOwnPcIdWithItsIdAndLeavesTheOtherUnanswered) {
  Screen screen{};
  // Two marks far apart in an otherwise zero screen, so a picture that is shifted or cut short
  // differs from the one expected.
  screen[0] = 0x81;
  screen[3839] = 0x3C;
  for (const ModelIds& m : kModels) {
    SCOPED_TRACE(m.name);
    FamilyBench bench(m.model);
    bench.Calc().SetScreen(screen);
    bench.Start();
    test::PtyClient& pc = bench.Pc();
    // The other id's ready check, screenshot and key (a whole REQ too) are read and get nothing.
    ASSERT_TRUE(pc.Write(Concat({ControlPacket(m.other_pc, 0x68), ControlPacket(m.other_pc, 0x6D),
                                 ControlPacket(m.other_pc, 0x87, 264),
                                 DataPacket(m.other_pc, 0xA2, RequestData(0, 0x0B, "main\\a"))})));
    // Silence means something only after the packets were read, so the test waits for their count
    // first. The REQ also has to be taken off the line whole, or its remaining bytes would spoil
    // the ready check that follows.
    ASSERT_TRUE(bench.Calc().WaitForPackets(4, vantora::test::kHangGuard));
    EXPECT_TRUE(pc.ReadUntilQuiet(kQuiet).empty());
    EXPECT_TRUE(bench.Calc().ReceivedKeys().empty());

    ASSERT_TRUE(pc.Write(ControlPacket(m.pc, 0x68)));
    EXPECT_EQ(pc.Read(4), Ack(m.calc));
    // The probe, machine id 0, is for every model.
    ASSERT_TRUE(pc.Write(ControlPacket(0x00, 0x68)));
    EXPECT_EQ(pc.Read(4), Ack(m.calc));
    bench.Calc().SetBusy(true);
    ASSERT_TRUE(pc.Write(ControlPacket(m.pc, 0x68)));
    EXPECT_EQ(pc.Read(4), Ack(m.calc, 0x0100));
    bench.Calc().SetBusy(false);
    ASSERT_TRUE(pc.Write(ControlPacket(m.pc, 0x6D)));
    EXPECT_EQ(pc.Read(4), Ack(m.calc));
    EXPECT_EQ(bench.ReadPacket(), DataPacket(m.calc, 0x15, Bytes(screen.begin(), screen.end())));
    // One write ends the screenshot and sends the key 264. The screen came without a CTS, so this
    // ACK is the PC's first word since the request.
    ASSERT_TRUE(pc.Write(Concat({Ack(m.pc), ControlPacket(m.pc, 0x87, 264)})));
    EXPECT_EQ(pc.Read(4), Ack(m.calc));
    ASSERT_TRUE(bench.Calc().WaitForKeys(1, vantora::test::kHangGuard));
    EXPECT_EQ(bench.Calc().ReceivedKeys(), std::vector<std::uint16_t>{264});
  }
}

TEST(Family, VersionReplyNamesOsBootBatteryAndHardwareAndNeedsOs208) {
  struct Case {
    CalcModel model;
    std::string os;
    bool low_battery;
    Bytes reply;  // empty: no answer at all
  };
  // Bytes 0 and 1 are the OS version as plain numbers, so 3.10 gives 3 and 10. Byte 4 is 1 with a
  // low battery, and byte 13 differs from model to model. 2.08 is answered and 2.07 is not.
  const std::vector<Case> cases{
      {CalcModel::Ti92Plus, "2.09", false, {2, 9, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
      // The Voyage 200's hardware revision, at byte 5, is never 0.
      {CalcModel::Voyage200, "3.10", true, {3, 10, 2, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0}},
      {CalcModel::Ti89, "2.08", false, {2, 8, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0}},
      {CalcModel::Ti89Titanium, "2.09", true, {2, 9, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0}},
      {CalcModel::Ti89, "2.07", false, {}},
      {CalcModel::Ti92Plus, "1.01", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(InfoOf(c.model).name) + " OS " + c.os);
    FamilyBench bench(c.model);
    bench.Calc().SetOsVersion(c.os);
    EXPECT_EQ(bench.Calc().OsVersion(), c.os);
    bench.Calc().SetBatteryLow(c.low_battery);
    bench.Start();
    const std::uint8_t calc = InfoOf(c.model).calc_id;
    test::PtyClient& pc = bench.Pc();
    ASSERT_TRUE(pc.Write(ControlPacket(0x08, 0x2D)));
    if (c.reply.empty()) {
      ASSERT_TRUE(bench.Calc().WaitForPackets(1, vantora::test::kHangGuard));
      EXPECT_TRUE(pc.ReadUntilQuiet(kQuiet).empty());
    } else {
      EXPECT_EQ(pc.Read(4), Ack(calc));
      // Nothing more before the PC is ready.
      EXPECT_TRUE(pc.ReadUntilQuiet(kQuiet).empty());
      // The version comes after a second handshake: request and ACK, then the PC's CTS with an ACK
      // of its own, and the DATA last.
      ASSERT_TRUE(pc.Write(Cts(0x08)));
      EXPECT_EQ(pc.Read(4), Ack(calc));
      EXPECT_EQ(bench.ReadPacket(), DataPacket(calc, 0x15, c.reply));
      ASSERT_TRUE(pc.Write(Ack(0x08)));
    }
    // Asked in both branches: a calculator that ignored the request must still serve the next one.
    ASSERT_TRUE(pc.Write(ControlPacket(0x08, 0x68)));
    EXPECT_EQ(pc.Read(4), Ack(calc));
  }

  // The TI-92 has no such request, whichever id it comes with.
  FamilyBench ti92(CalcModel::Ti92);
  ti92.Start();
  ASSERT_TRUE(ti92.Pc().Write(Concat({ControlPacket(0x09, 0x2D), ControlPacket(0x08, 0x2D)})));
  ASSERT_TRUE(ti92.Calc().WaitForPackets(2, vantora::test::kHangGuard));
  EXPECT_TRUE(ti92.Pc().ReadUntilQuiet(kQuiet).empty());
}

TEST(Family, OsVersionsAreWrittenAsMajorDotTwoDigits) {
  VirtualTi92 calculator(CalcModel::Ti89);
  EXPECT_EQ(calculator.OsVersion(), "2.09");
  // The minor part needs exactly two digits and the major part a number of at most 255, as the
  // version reply has one byte for it. The list also tries a missing part and a letter on either
  // side of the dot.
  for (const std::string bad : {"2.9", "2", "2.100", ".09", "x.09", "2.0a", "256.01", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(calculator.SetOsVersion(bad), SimError);
  }
  EXPECT_EQ(calculator.OsVersion(), "2.09");
}

// A Flash listing's entry as the PC reads it.
Bytes FamilyEntry(const std::string& name, std::uint8_t type, std::uint8_t attribute, std::uint32_t size,
            std::size_t entry_size) {
  // Eight bytes of name, type, attribute and four of size make 14. The 22-byte entries of the
  // Voyage 200 have eight more zeros at the end.
  Bytes entry;
  test::PutName(entry, name);
  entry.push_back(type);
  entry.push_back(attribute);
  test::PutLe32(entry, size);  // three bytes of size and the spare zero byte
  entry.resize(entry_size, 0);
  return entry;
}

// Both steps of a listing: the REQ and the whole answer; the DATA's entries, or nullopt
// when the request was refused.
std::optional<Bytes> List(FamilyBench& bench, std::uint8_t calc, std::uint32_t size_field, const std::string& name) {
  // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. The
  // steps therefore go on after a mismatch, and the data is checked for its length before it is
  // cut up.
  test::PtyClient& pc = bench.Pc();
  EXPECT_TRUE(pc.Write(DataPacket(0x08, 0xA2, RequestData(size_field, 0x1A, name))));
  const Bytes ack = pc.Read(4);
  // A refusal is the whole answer: no header, DATA or EOT comes after it, so the exchange ends
  // here.
  if (ack == Ack(calc, 1)) return std::nullopt;
  EXPECT_EQ(ack, Ack(calc));
  const Bytes header = bench.ReadPacket();
  EXPECT_TRUE(pc.Write(Concat({Ack(0x08), Cts(0x08)})));
  EXPECT_EQ(pc.Read(4), Ack(calc));
  const Bytes data = bench.ReadPacket();
  EXPECT_TRUE(pc.Write(Ack(0x08)));
  EXPECT_EQ(pc.Read(4), Eot(calc));
  EXPECT_TRUE(pc.Write(Ack(0x08)));
  // 10 bytes are the packet's head of 4, the 4 zeros and the checksum of 2. With fewer the
  // iterators below would run outside the data.
  if (data.size() < 10 || data[1] != 0x15) {
    ADD_FAILURE() << "no DATA packet";
    return Bytes{};
  }
  // Building the packet anew from its own data checks id, length and checksum without knowing the
  // entries.
  EXPECT_EQ(data, DataPacket(calc, 0x15, Bytes(data.begin() + 4, data.end() - 2)));
  EXPECT_EQ(Bytes(data.begin() + 4, data.begin() + 8), Bytes(4, 0));
  const Bytes entries(data.begin() + 8, data.end() - 2);
  // The header: the entries' size, the listing type, the name asked for; the folder list's names "main".
  const std::string header_name = size_field == 0x1F000000 ? "main" : name;
  // The announced size leaves out the four zeros: a single 14-byte entry is announced as 14, while
  // the DATA holds 18 bytes.
  EXPECT_EQ(header, DataPacket(calc, 0x06, test::VarHeaderData(entries.size(), 0x1A, header_name)));
  return entries;
}

TEST(Family, ListingComesInTwoStepsWithAttributesAndTheModelsEntrySize) {
  struct Case {
    CalcModel model;
    std::string os;
    std::size_t entry_size;
    bool apps_listed;
  };
  // The entry size goes by the model, as the Voyage 200 has 22 with both versions. The application
  // appears with 2.05 and 2.07 but not with 2.09.
  const std::vector<Case> cases{
      {CalcModel::Ti92Plus, "2.09", 14, false},
      {CalcModel::Voyage200, "2.09", 22, false},
      {CalcModel::Ti89, "2.07", 14, true},
      {CalcModel::Voyage200, "2.05", 22, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(InfoOf(c.model).name) + " OS " + c.os);
    FamilyBench bench(c.model);
    VirtualTi92& calc = bench.Calc();
    calc.SetOsVersion(c.os);
    calc.AddVariable({"prgs", "run", 0x12, Bytes(65534, 1)});  // a size of three bytes
    calc.AddVariable({"main", "arch", 0x0B, {1, 2}, VarAttribute::Archived});
    calc.AddVariable({"main", "plain", 0x00, {}});
    calc.AddVariable({"main", "held", 0x0C, {7}});
    // held is locked through its attribute, guard through a lock by name; both are listed with
    // flag 1.
    calc.SetAttribute("main", "held", VarAttribute::Locked);
    calc.AddVariable({"main", "guard", 0x0C, {7}});
    calc.LockVariable("main", "guard");
    calc.AddApplication("tool");
    calc.AddFolder("empty");
    bench.Start();
    const std::uint8_t id = InfoOf(c.model).calc_id;
    const std::size_t n = c.entry_size;

    // In a folder's entry the size is the number of its variables: 1 in prgs, 4 in main, none in
    // empty. Folders come in the order in which they first turned up.
    Bytes folders = Concat({FamilyEntry("prgs", 0x1F, 0, 1, n), FamilyEntry("main", 0x1F, 0, 4, n), FamilyEntry("empty", 0x1F, 0, 0, n)});
    if (c.apps_listed) folders = Concat({folders, FamilyEntry("tool", 0x24, 0, 0, n)});
    EXPECT_EQ(List(bench, id, 0x1F000000, ""), folders);
    // The folder itself leads its listing. Sizes include the length word, so arch with two bytes
    // has 4 and plain with none has 2.
    EXPECT_EQ(List(bench, id, 0x1B000000, "main"),
              Concat({FamilyEntry("main", 0x1F, 0, 4, n), FamilyEntry("arch", 0x0B, 3, 4, n), FamilyEntry("plain", 0x00, 0, 2, n),
                      FamilyEntry("held", 0x0C, 1, 3, n), FamilyEntry("guard", 0x0C, 1, 3, n)}));
    const std::optional<Bytes> prgs = List(bench, id, 0x1B000000, "prgs");
    ASSERT_TRUE(prgs.has_value());
    // 65536 = 0x010000, little-endian in three bytes.
    EXPECT_EQ(Bytes(prgs->begin() + static_cast<std::ptrdiff_t>(n), prgs->begin() + static_cast<std::ptrdiff_t>(n + 14)),
              (Bytes{'r', 'u', 'n', 0, 0, 0, 0, 0, 0x12, 0, 0x00, 0x00, 0x01, 0}));
    // An empty folder still answers with its own entry, which sets it apart from a folder that
    // does not exist and is refused.
    EXPECT_EQ(List(bench, id, 0x1B000000, "empty"), FamilyEntry("empty", 0x1F, 0, 0, n));
    // A folder it does not have, and a size field that asks for nothing it knows.
    EXPECT_FALSE(List(bench, id, 0x1B000000, "nope").has_value());
    EXPECT_FALSE(List(bench, id, 0x12345678, "").has_value());
  }
}

TEST(Family, AnEmptyFlashCalculatorListsItsHomeFolder) {
  FamilyBench bench(CalcModel::Ti89);
  bench.Start();
  // Nothing was added, yet main is listed with a count of 0.
  EXPECT_EQ(List(bench, 0x98, 0x1F000000, ""), FamilyEntry("main", 0x1F, 0, 0, 14));
  EXPECT_EQ(List(bench, 0x98, 0x1B000000, "main"), FamilyEntry("main", 0x1F, 0, 0, 14));
}

TEST(Family, ARequestedVariableCarriesItsAttributeAfterTheNameAndBackupsAreRefused) {
  struct Case {
    CalcModel model;
    VarAttribute attribute;
    bool lock_by_name;
    std::uint8_t flag;
  };
  const std::vector<Case> cases{
      {CalcModel::Ti89, VarAttribute::None, false, 0},
      {CalcModel::Ti92Plus, VarAttribute::Archived, false, 3},
      {CalcModel::Ti89Titanium, VarAttribute::Locked, false, 1},
      {CalcModel::Voyage200, VarAttribute::None, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(InfoOf(c.model).name) + " flag " + std::to_string(c.flag));
    FamilyBench bench(c.model);
    bench.Calc().AddVariable({"main", "abc", 0x0B, {0x00, 0x41, 0x00, 0x2D}, c.attribute});
    if (c.lock_by_name) bench.Calc().LockVariable("main", "abc");
    bench.Start();
    const std::uint8_t calc = InfoOf(c.model).calc_id;
    test::PtyClient& pc = bench.Pc();
    ASSERT_TRUE(pc.Write(DataPacket(0x08, 0xA2, RequestData(0, 0x0B, "main\\abc"))));
    EXPECT_EQ(pc.Read(4), Ack(calc));
    // The attribute is a byte of the header's data after the name, so length and checksum cover
    // it. The size is 6, four bytes and the length word, and the name comes back without its
    // folder.
    EXPECT_EQ(bench.ReadPacket(), DataPacket(calc, 0x06, Concat({test::VarHeaderData(6, 0x0B, "abc"), {c.flag}})));
    ASSERT_TRUE(pc.Write(Concat({Ack(0x08), Cts(0x08)})));
    EXPECT_EQ(pc.Read(4), Ack(calc));
    EXPECT_EQ(bench.ReadPacket(), DataPacket(calc, 0x15, VariableData({0x00, 0x41, 0x00, 0x2D})));
    ASSERT_TRUE(pc.Write(Ack(0x08)));
    EXPECT_EQ(pc.Read(4), Eot(calc));
    ASSERT_TRUE(pc.Write(Ack(0x08)));

    // No memory image, no TI-92 listing, no variable it lacks: the refusing ACK alone.
    for (const Bytes& request : {RequestData(0, 0x1D, "main\\backup"), RequestData(0, 0x19, ""),
                                 RequestData(0, 0x0B, "main\\abd")}) {
      // The ready check goes out with the request. Its ACK right behind the refusing one shows
      // that no header or other packet came between them.
      ASSERT_TRUE(pc.Write(Concat({DataPacket(0x08, 0xA2, request), ControlPacket(0x08, 0x68)})));
      EXPECT_EQ(pc.Read(8), Concat({Ack(calc, 1), Ack(calc)}));
    }
  }
}

// Gives a readable text for a mismatch. It has the number of bytes but not the bytes themselves,
// so equal texts do not prove equal variables.
std::string Describe(const std::vector<SimVariable>& variables) {
  std::string text;
  for (const SimVariable& v : variables) {
    text += v.folder + "\\" + v.name + " type " + std::to_string(v.type) + " attribute " +
            std::to_string(static_cast<int>(v.attribute)) + " (" + std::to_string(v.data.size()) + " bytes); ";
  }
  return text;
}

TEST(Family, AVariableSentInComesAsRtsOrVarAndTakesItsAttributeFromTheAnnouncedType) {
  struct Case {
    const char* what;
    CalcModel model;
    std::uint8_t command;
    Bytes header;  // the data of the PC's RTS or VAR
    Bytes bytes;   // the variable's bytes
    SimVariable kept;
  };
  const Bytes text{0x00, 0x41, 0x00, 0x2D};
  // An announced 0x0B is kept as the type, although text ends in 2D. Types 0x26 and 0x27 stand for
  // locked and archived, and then the last byte 2D makes the type 0x0C. The trailing 0x03 of the
  // VAR does not archive anything.
  const std::vector<Case> cases{
      {"RTS", CalcModel::Ti89, 0xC9, Concat({test::VarHeaderData(6, 0x0B, "prgs\\memo"), {0x00}}), text,
       {"prgs", "memo", 0x0B, text}},
      {"RTS archived", CalcModel::Ti92Plus, 0xC9, Concat({test::VarHeaderData(6, 0x27, "main\\memo"), {0x00}}), text,
       {"main", "memo", 0x0C, text, VarAttribute::Archived}},
      {"RTS locked, longest name", CalcModel::Voyage200, 0xC9,
       Concat({test::VarHeaderData(6, 0x26, "abcdefgh\\ijklmnop"), {0x00}}), text,
       {"abcdefgh", "ijklmnop", 0x0C, text, VarAttribute::Locked}},
      {"VAR with its trailing 0x03", CalcModel::Ti89Titanium, 0x06,
       Concat({test::VarHeaderData(6, 0x0B, "main\\memo"), {0x03}}), text, {"main", "memo", 0x0B, text}},
      {"RTS without a folder", CalcModel::Ti89, 0xC9, Concat({test::VarHeaderData(3, 0x00, "x"), {0x00}}), {5},
       {"main", "x", 0x00, {5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FamilyBench bench(c.model);
    bench.Start();
    const std::uint8_t calc = InfoOf(c.model).calc_id;
    test::PtyClient& pc = bench.Pc();
    ASSERT_TRUE(pc.Write(DataPacket(0x08, c.command, c.header)));
    EXPECT_EQ(pc.Read(8), Concat({Ack(calc), Cts(calc)}));
    ASSERT_TRUE(pc.Write(Concat({Ack(0x08), DataPacket(0x08, 0x15, VariableData(c.bytes))})));
    EXPECT_EQ(pc.Read(4), Ack(calc));
    ASSERT_TRUE(pc.Write(Eot(0x08)));
    EXPECT_EQ(pc.Read(4), Ack(calc));
    EXPECT_EQ(Describe(bench.Calc().Variables()), Describe({c.kept}));
    EXPECT_EQ(bench.Calc().Variables(), std::vector<SimVariable>{c.kept});
  }
}

// A variable announced locked (0x26) or archived (0x27): the last byte of its data, the
// calculator's tag, gives its type.
TEST(Family, ALockedOrArchivedVariableTakesItsTypeFromItsDataTag) {
  struct Case {
    std::uint8_t tag;
    std::uint8_t type;
  };
  const std::vector<Case> cases{
      {0x2D, 0x0C}, {0xD9, 0x04}, {0xDB, 0x06}, {0xDC, 0x12}, {0xDD, 0x0A}, {0xDE, 0x0D}, {0xDF, 0x10},
      {0xE0, 0x0B}, {0xE1, 0x0E}, {0xE2, 0x14}, {0xF3, 0x21}, {0xF8, 0x1C},
      // Anything else ends an expression: a positive integer's tag (0x1F), a float's (0x23), any other.
      {0x1F, 0x00}, {0x23, 0x00}, {0x00, 0x00},
  };
  FamilyBench bench(CalcModel::Ti89);
  bench.Start();
  test::PtyClient& pc = bench.Pc();
  for (const Case& c : cases) {
    SCOPED_TRACE("tag " + std::to_string(c.tag));
    // Even tags are announced as locked and odd ones as archived: E0 goes with 0x26, 2D with 0x27.
    // The type has to come from the tag in both.
    const std::uint8_t announced = c.tag % 2 == 0 ? 0x26 : 0x27;
    const Bytes bytes{0x01, 0x02, c.tag};
    ASSERT_TRUE(pc.Write(DataPacket(0x08, 0xC9, Concat({test::VarHeaderData(5, announced, "main\\v"), {0x00}}))));
    EXPECT_EQ(pc.Read(8), Concat({Ack(0x98), Cts(0x98)}));
    ASSERT_TRUE(pc.Write(Concat({Ack(0x08), DataPacket(0x08, 0x15, VariableData(bytes)), Eot(0x08)})));
    EXPECT_EQ(pc.Read(8), Concat({Ack(0x98), Ack(0x98)}));
    const VarAttribute attribute = announced == 0x26 ? VarAttribute::Locked : VarAttribute::Archived;
    EXPECT_EQ(bench.Calc().Variables(), (std::vector<SimVariable>{{"main", "v", c.type, bytes, attribute}}));
    // Needed because the next case sends the same name: a held variable that is locked or archived
    // cannot be overwritten and would get a SKIP.
    bench.Calc().ClearVariables();
  }

  // Without a byte there is no tag: the DATA is refused and nothing is kept.
  ASSERT_TRUE(pc.Write(DataPacket(0x08, 0xC9, Concat({test::VarHeaderData(2, 0x27, "main\\v"), {0x00}}))));
  // A size of 2 passes at the header, so the CTS comes as usual; the missing tag is noticed with
  // the DATA.
  EXPECT_EQ(pc.Read(8), Concat({Ack(0x98), Cts(0x98)}));
  ASSERT_TRUE(pc.Write(Concat({Ack(0x08), DataPacket(0x08, 0x15, VariableData({}))})));
  EXPECT_EQ(pc.Read(4), Ack(0x98, 1));
  ASSERT_TRUE(pc.Write(ControlPacket(0x08, 0x68)));
  EXPECT_EQ(pc.Read(4), Ack(0x98));
  EXPECT_TRUE(bench.Calc().Variables().empty());
}

TEST(Family, ARefusedVariableGetsTheFiveByteSkipOnFlashModels) {
  struct Case {
    const char* what;
    CalcModel model;
    std::string name;
    std::function<void(VirtualTi92&)> setup;
    Bytes skip;  // the SKIP's data
  };
  const std::vector<Case> cases{
      // The documented codes: 0x1E cannot overwrite, 0x25 invalid name; none for memory, so 0.
      {"locked by name", CalcModel::Ti89, "main\\memo", [](VirtualTi92& c) { c.LockVariable("main", "memo"); },
       {0, 0, 0x1E, 0, 0}},
      {"held locked", CalcModel::Voyage200, "main\\memo",
       [](VirtualTi92& c) { c.AddVariable({"main", "memo", 0x0B, {1}, VarAttribute::Locked}); }, {0, 0, 0x1E, 0, 0}},
      {"held archived", CalcModel::Ti89Titanium, "main\\memo",
       [](VirtualTi92& c) { c.AddVariable({"main", "memo", 0x0B, {1}, VarAttribute::Archived}); },
       {0, 0, 0x1E, 0, 0}},
      {"memory full", CalcModel::Ti92Plus, "main\\memo", [](VirtualTi92& c) { c.SetMemoryFull(true); },
       {0, 0, 0, 0, 0}},
      {"no folder", CalcModel::Ti89Titanium, "\\memo", [](VirtualTi92&) {}, {0, 0, 0x25, 0, 0}},
      // The TI-92 keeps its one-byte form; a locked variable it holds is refused as well.
      {"TI-92 held locked", CalcModel::Ti92, "main\\memo",
       [](VirtualTi92& c) { c.AddVariable({"main", "memo", 0x0B, {1}, VarAttribute::Locked}); }, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FamilyBench bench(c.model);
    c.setup(bench.Calc());
    // Taken after setup, as some cases put a variable in that has to survive the refusal
    // unchanged.
    const std::vector<SimVariable> before = bench.Calc().Variables();
    bench.Start();
    const ModelInfo& info = InfoOf(c.model);
    test::PtyClient& pc = bench.Pc();
    ASSERT_TRUE(pc.Write(DataPacket(info.pc_id, info.flash ? 0xC9 : 0x06,
                                    Concat({test::VarHeaderData(3, 0x0B, c.name), {0x00}}))));
    EXPECT_EQ(pc.Read(4), Ack(info.calc_id));
    EXPECT_EQ(bench.ReadPacket(), DataPacket(info.calc_id, 0x36, c.skip));
    // The ACK closes the exchange, so the ready check in the same write is answered as a new one.
    ASSERT_TRUE(pc.Write(Concat({Ack(info.pc_id), ControlPacket(info.pc_id, 0x68)})));
    EXPECT_EQ(pc.Read(4), Ack(info.calc_id));
    EXPECT_EQ(bench.Calc().Variables(), before);
  }
}

TEST(Family, ARestoreErasesEveryVariableAndKeepsFolderMain) {
  for (const CalcModel model : {CalcModel::Ti89, CalcModel::Voyage200}) {
    SCOPED_TRACE(InfoOf(model).name);
    FamilyBench bench(model);
    bench.Calc().AddVariable({"main", "a", 0x0B, {1}});
    // Archived, so a send could not overwrite it; the restore has to erase it all the same.
    bench.Calc().AddVariable({"prgs", "b", 0x0B, {2}, VarAttribute::Archived});
    bench.Calc().SetCurrentFolder("prgs");
    bench.Start();
    const std::uint8_t calc = InfoOf(model).calc_id;
    test::PtyClient& pc = bench.Pc();
    // A header of another size is no restore: refused, nothing erased.
    ASSERT_TRUE(pc.Write(DataPacket(0x08, 0x06, test::VarHeaderData(10, 0x1D, "main"))));
    EXPECT_EQ(pc.Read(4), Ack(calc));
    EXPECT_EQ(bench.ReadPacket(), DataPacket(calc, 0x36, {0, 0, 0x24, 0, 0}));
    ASSERT_TRUE(pc.Write(Ack(0x08)));

    // A restore has size 0, type 0x1D and the name main. The size tells it from the header refused
    // above, which is the same but for its 10.
    const Bytes erase = DataPacket(0x08, 0x06, {0x00, 0x00, 0x00, 0x00, 0x1D, 0x04, 'm', 'a', 'i', 'n'});
    ASSERT_TRUE(pc.Write(erase));
    EXPECT_EQ(pc.Read(8), Concat({Ack(calc), Cts(calc)}));
    // Answers the CTS, but no DATA follows in a restore: the next packet is the EOT, and that is
    // what erases.
    ASSERT_TRUE(pc.Write(Ack(0x08)));
    EXPECT_TRUE(pc.ReadUntilQuiet(kQuiet).empty());
    EXPECT_EQ(bench.Calc().Variables().size(), 2u);  // not before the EOT
    ASSERT_TRUE(pc.Write(Eot(0x08)));
    EXPECT_EQ(pc.Read(4), Ack(calc));
    EXPECT_TRUE(bench.Calc().Variables().empty());
    EXPECT_EQ(bench.Calc().Folders(), std::vector<std::string>{"main"});
    EXPECT_EQ(bench.Calc().CurrentFolder(), "main");

    // Then the variables come as sends.
    ASSERT_TRUE(pc.Write(DataPacket(0x08, 0xC9, Concat({test::VarHeaderData(3, 0x0B, "prgs\\b"), {0x00}}))));
    // No SKIP this time: the archived b is gone. Its folder is made again, and the announced 0x0B
    // leaves it without an attribute.
    EXPECT_EQ(pc.Read(8), Concat({Ack(calc), Cts(calc)}));
    ASSERT_TRUE(pc.Write(Concat({Ack(0x08), DataPacket(0x08, 0x15, VariableData({2})), Eot(0x08)})));
    EXPECT_EQ(pc.Read(8), Concat({Ack(calc), Ack(calc)}));
    EXPECT_EQ(bench.Calc().Variables(), (std::vector<SimVariable>{{"prgs", "b", 0x0B, {2}}}));
  }
}

}  // namespace
}  // namespace vantora::sim
