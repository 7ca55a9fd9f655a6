// The link's set-up, tables and failure texts that need no calculator.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "link/exceptions.h"
#include "link/link_messages.h"
#include "link/ppdev_port_io.h"
#include "link/serial_port.h"
#include "link/tti92.h"
#include "support/raised_message.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"

namespace vantora {
namespace {

// Records port traffic; the lines always read idle.
class RecordingPort : public PortIO {
 public:
  // Keeps address and value together and in call order, so tests can check both what was written
  // and that nothing was.
  void PortOut(std::uint16_t address, std::uint8_t value) override { writes.emplace_back(address, value); }
  std::uint8_t PortIn(std::uint16_t address) override {
    reads.push_back(address);
    return 0xFF;
  }
  std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
  std::vector<std::uint16_t> reads;
};

TEST(LinkSetup, ConstructorDefaults) {
  test::ScriptedHost host;
  TTI92 link(host);
  EXPECT_EQ(link.TimeOut, 1500);
  EXPECT_EQ(link.PortAdress, 888);
  EXPECT_EQ(link.HostMachineId, 0x09);
  EXPECT_EQ(link.CalcMachineId, 0x89);
  EXPECT_EQ(link.Calculator(), 92);
  // No cable is chosen at construction, and until one is, the link refuses to send or receive a
  // byte.
  EXPECT_EQ(link.Cabletype, CableType::None);
  EXPECT_FALSE(link.AbortRequested);
  EXPECT_TRUE(host.messages.empty());
}

TEST(LinkSetup, TypeNamesCoverTheKnownCodesOnly) {
  test::ScriptedHost host;
  TTI92 link(host);
  // These are 14 of the 32 codes the loop visits; the other 18 must have no name, so a name
  // entered at the wrong index fails twice.
  const std::map<unsigned, std::string> named{
      {0x00, "expression"}, {0x04, "list"},    {0x06, "matrix"},  {0x0A, "data"},     {0x0B, "text"},
      {0x0C, "string"},     {0x0D, "gdb"},     {0x0E, "figure"},  {0x10, "picture"},  {0x12, "program"},
      {0x13, "function"},   {0x14, "macro"},   {0x1D, "backup"},  {0x1F, "folder"}};
  for (unsigned code = 0; code < 32; ++code) {
    const auto it = named.find(code);
    EXPECT_EQ(link.TypeNames[code], it == named.end() ? "" : it->second) << code;
  }
  EXPECT_EQ(link.TypeName(0x0B), "text");
  // 0x2A is 42, beyond the 32 codes checked above, so it must come back as a hexadecimal text
  // instead of a table entry.
  EXPECT_EQ(link.TypeName(0x2A), "unknown (0x2A)");
}

TEST(LinkSetup, SetCalculatorTable) {
  struct Case {
    std::int32_t model;
    std::uint8_t host_id;
    std::uint8_t calc_id;
    const char* message;
  };
  // 82 and 85 switch the machine ids even though they are refused with a message and the model
  // reads 92 afterwards. 89 gets a message too, but with the ids of the TI-92.
  const std::vector<Case> cases{
      {82, 0x02, 0x82, "Sorry, TI82 not yet supported!"},
      {85, 0x05, 0x85, "Sorry, TI85 not yet supported!"},
      {92, 0x09, 0x89, nullptr},
      {89, 0x09, 0x89, "Only the TI92 is supported yet!"},
  };
  for (const Case& c : cases) {
    test::ScriptedHost host;
    TTI92 link(host);
    link.SetCalculator(c.model);
    EXPECT_EQ(link.Calculator(), 92);
    EXPECT_EQ(link.HostMachineId, c.host_id) << c.model;
    EXPECT_EQ(link.CalcMachineId, c.calc_id) << c.model;
    if (c.message == nullptr) {
      EXPECT_TRUE(host.messages.empty());
    } else {
      // Fatal on purpose: the lines below index the first message and must not run on an empty
      // list.
      ASSERT_EQ(host.messages.size(), 1u);
      EXPECT_EQ(host.messages[0].text, c.message);
      EXPECT_EQ(host.messages[0].icon, MsgIcon::None);
    }
  }
}

TEST(LinkSetup, SetCalculatorFailingLeavesMinusOne) {
  class ThrowingHost : public test::ScriptedHost {
    MsgAnswer MessageBox(const std::string&, MsgIcon, MsgButtons) override { throw std::runtime_error("no"); }
  } host;
  TTI92 link(host);
  // Model 85 calls for a message box, which throws here. The exception must stay inside
  // SetCalculator, and the model is left at -1.
  link.SetCalculator(85);
  EXPECT_EQ(link.Calculator(), -1);
}

TEST(LinkSetup, InvalidCableRefusesEveryByteWithoutTouchingAPort) {
  // None, and values no cable has, as a stray cast could leave.
  for (const CableType cable : {CableType::None, static_cast<CableType>(42), static_cast<CableType>(255)}) {
    test::ScriptedHost host;
    TTI92 link(host);
    auto port = std::make_shared<RecordingPort>();
    link.SetPortIO(port);
    link.Cabletype = cable;
    EXPECT_EQ(test::RaisedMessage([&] { link.SendByte(0x09); }), kInvalidCableMessage);
    EXPECT_EQ(test::RaisedMessage([&] { link.GetByte(); }), kInvalidCableMessage);
    // The ready check replaces the cable message with the general "not ready" one, unlike the two
    // direct calls above.
    EXPECT_EQ(test::RaisedMessage([&] { link.CheckReady(); }), kNotReadyMessage);
    EXPECT_TRUE(port->writes.empty());
    EXPECT_TRUE(port->reads.empty());
  }
}

TEST(LinkSetup, ReleaseLinesWritesAllOnesAtTheCurrentAddress) {
  test::ScriptedHost host;
  TTI92 link(host);
  auto port = std::make_shared<RecordingPort>();
  link.SetPortIO(port);
  link.ReleaseLines();
  ASSERT_EQ(port->writes.size(), 1u);
  // 888 is the address the constructor sets, and 255 puts all eight data lines high, which
  // releases both link lines.
  EXPECT_EQ(port->writes[0], (std::pair<std::uint16_t, std::uint8_t>{888, 255}));
}

TEST(LinkSetup, ReleaseLinesWithoutAPrinterPortIsHarmless) {
  class MissingPort : public PortIO {
    void PortOut(std::uint16_t, std::uint8_t) override { throw ELinkError("no printer port"); }
    std::uint8_t PortIn(std::uint16_t) override { throw ELinkError("no printer port"); }
  };
  test::ScriptedHost host;
  TTI92 link(host);
  link.SetPortIO(std::make_shared<MissingPort>());
  // The same failing port is treated in two ways: releasing the lines swallows the error, while
  // sending a byte passes it on with its text unchanged.
  EXPECT_NO_THROW(link.ReleaseLines());
  link.Cabletype = CableType::Parallel;
  EXPECT_EQ(test::RaisedMessage([&] { link.SendByte(1); }), "no printer port");
}

TEST(LinkSetup, SerialSendOverrunningTheBudgetReportsMinusOne) {
  test::ScriptedHost host;
  host.tick_step = 5;  // every look at the clock costs 5 ms
  TTI92 link(host);
  TSerialPort closed_port;
  link.SerialPort = &closed_port;
  link.Cabletype = CableType::Serial;
  // A single 5 ms clock step already exceeds the 1 ms budget, so the send fails on time alone,
  // although the port is closed and nothing blocks. The serial path reports -1 for the bit count.
  link.TimeOut = 1;
  EXPECT_EQ(test::RaisedMessage([&] { link.SendByte(0x41); }), "Timeout occured when sending byte.\r-1 bit was sent ok.");
}

TEST(LinkSetup, PortThatCannotOpenIsReportedOnceAndReceivesTimeOut) {
  test::ScriptedHost host;
  TTI92 link(host);
  TSerialPort port;
  port.SetDevice("/nonexistent/vantora-test-tty");
  link.SerialPort = &port;
  link.Cabletype = CableType::Serial;
  link.TimeOut = 100;
  // A failed open is reported through the host's message box and not thrown, so the caller goes on
  // with a closed port.
  EXPECT_NO_THROW(link.OpenPort());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].icon, MsgIcon::Error);
  const std::string& text = host.messages[0].text;
  EXPECT_EQ(text.rfind(std::string(kComportErrorMessage) + "\r", 0), 0u) << text;
  EXPECT_NE(text.find("/nonexistent/vantora-test-tty"), std::string::npos) << text;
  EXPECT_EQ(host.pumps, 1);
  // Receiving from the port that did not open ends in the ordinary time-out after 100 ms, and the
  // open error is not raised again.
  EXPECT_EQ(test::RaisedMessage([&] { link.GetByte(); }), kReceiveTimeoutMessage);
}

TEST(LinkSetup, ClosePortLetsGoOfTheSerialPort) {
  test::ScriptedHost host;
  test::SimCable cable(test::Cable::Serial, host);
  // The cable object owns the port, so this reference stays valid after the link has dropped its
  // own pointer.
  TSerialPort& port = cable.serial();
  ASSERT_TRUE(port.IsOpen());
  cable.link().ClosePort();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(cable.link().SerialPort, nullptr);
  cable.link().TimeOut = 50;
  // The link has no serial port at all now; receiving must cope with the null pointer and run into
  // the time-out.
  EXPECT_EQ(test::RaisedMessage([&] { cable.link().GetByte(); }), kReceiveTimeoutMessage);
}

// The ready check passes on a cause the user must act on, rather than "not ready".
TEST(LinkSetup, ReadyCheckNamesAMissingPrinterPortDevice) {
  test::ScriptedHost host;
  TTI92 link(host);
  test::RecordingIndicator lamp;
  link.CalcReadyIndicator = &lamp;
  link.SetPortIO(std::make_shared<PpdevPortIO>("/nonexistent/vantora-parport"));
  link.Cabletype = CableType::Parallel;
  const std::string message = test::RaisedMessage([&] { link.CheckReady(); });
  // The path given is only a base: the port number 0 is appended to it, so "vantora-parport" is
  // reported as "vantora-parport0".
  EXPECT_EQ(message.rfind("Cannot use the printer port /nonexistent/vantora-parport0:\r", 0), 0u) << message;
  EXPECT_NE(message.find("is the parport_pc module loaded?"), std::string::npos) << message;
  // The lamp must turn red here too, although the message names the device and not the general
  // "not ready".
  EXPECT_EQ(lamp.colors.back(), kNotReadyRed);
}

// An unplugged USB-serial adapter: the line hangs up. The transfer ends with that cause at
// once; a wait for the time-out would end with the time-out message instead.
TEST(LinkSetup, AHungUpSerialDeviceEndsTheTransferWithThatCause) {
  // Each direction gets its own pty, link and port, because a line that has hung up cannot be used
  // for the second run.
  for (const bool sending : {false, true}) {
    SCOPED_TRACE(sending ? "sending" : "receiving");
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    test::ScriptedHost host;
    host.real_sleep = false;
    TTI92 link(host);
    TSerialPort port;
    port.SetDevice(::ptsname(master));
    link.SerialPort = &port;
    link.Cabletype = CableType::Serial;
    link.TimeOut = 60000;
    // The port has to be open before the master closes below; closing the master is what hangs up
    // the slave.
    link.OpenPort();
    ASSERT_TRUE(port.IsOpen());
    ::close(master);
    // Both branches of the conditional must have the same type, so the received byte is cast to
    // void to match SendByte.
    EXPECT_EQ(test::RaisedMessage([&] { sending ? link.SendByte(0x41) : static_cast<void>(link.GetByte()); }),
              kDeviceLostMessage);
    EXPECT_TRUE(port.Lost());
    test::RecordingIndicator lamp;
    link.CalcReadyIndicator = &lamp;
    // The loss is remembered: a later ready check still names the lost device and does not fall
    // back to "not ready".
    EXPECT_EQ(test::RaisedMessage([&] { link.CheckReady(); }), kDeviceLostMessage);
  }
}

}  // namespace
}  // namespace vantora
