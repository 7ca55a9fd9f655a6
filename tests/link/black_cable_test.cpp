// The black cable: the two-line handshake on a serial port's modem lines, how the lines map,
// how a device without them or a vanished one is reported.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/exceptions.h"
#include "link/link_messages.h"
#include "link/modem_line_port.h"
#include "link/serial_port.h"
#include "link/tti92.h"
#include "link/tty_modem_lines.h"
#include "support/raised_message.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"
#include "support/sim_modem_lines.h"

namespace vantora {
namespace {

// Records what is driven and answers with the lines it is given.
class FakeModemLines final : public ModemLines {
 public:
  // Both arguments are kept by reference, so a test can read the log and change the sensed lines
  // after the port has taken ownership of this object. They must outlive it.
  FakeModemLines(std::vector<std::pair<bool, bool>>& driven, Sensed& sensed) : driven_(driven), sensed_(sensed) {}
  void Drive(bool rts, bool dtr) override { driven_.emplace_back(rts, dtr); }
  Sensed Sense() override { return sensed_; }

 private:
  std::vector<std::pair<bool, bool>>& driven_;
  Sensed& sensed_;
};

TEST(BlackCableLines, LineAIsRtsAndCtsLineBIsDtrAndDsrAssertedIsReleased) {
  std::vector<std::pair<bool, bool>> driven;
  ModemLines::Sensed sensed;
  ModemLinePort port(std::make_unique<FakeModemLines>(driven, sensed));
  // The handshake's writes: 3 releases both, 2 pulls line A, 1 pulls line B.
  for (const int value : {3, 2, 1, 0, 255}) port.PortOut(0x378, static_cast<std::uint8_t>(value));
  // Bit 0 of the value drives RTS and bit 1 drives DTR, so 2 gives {false, true}. The value 255
  // acts like 3, since the upper bits have no effect.
  EXPECT_EQ(driven, (std::vector<std::pair<bool, bool>>{
                        {true, true}, {false, true}, {true, false}, {false, false}, {true, true}}));
  // Status bit 5 is line A (CTS), bit 4 line B (DSR); the other bits read 1.
  const struct {
    ModemLines::Sensed lines;
    std::uint8_t status;
  } reads[] = {{{true, true}, 0xFF}, {{false, true}, 0xDF}, {{true, false}, 0xEF}, {{false, false}, 0xCF}};
  // A line that is not asserted clears its bit: without CTS, 0xFF - 0x20 = 0xDF. The fake answers
  // from the referenced variable, so assigning it is enough to change the next read.
  for (const auto& read : reads) {
    sensed = read.lines;
    EXPECT_EQ(port.PortIn(0x379), read.status);
  }
}

TEST(BlackCableLines, ADeviceWithoutModemLinesOrWithoutADeviceIsRefusedWithWhatToDo) {
  // A pseudo-terminal can be opened like a serial device but has no modem lines. It must be
  // granted and unlocked before its other end can be opened, and the master stays open until the
  // check is done.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  // ptsname may return a static buffer, so the name is copied at once.
  const std::string pty = ::ptsname(master);
  const std::string no_lines = test::RaisedMessage([&] { TtyModemLines lines(pty); });
  // Searching backwards from position 0 can match at the start alone, so this tests for a prefix.
  EXPECT_EQ(no_lines.rfind(pty + "\rThis device has no modem control lines", 0), 0u) << no_lines;
  ::close(master);
  const std::string missing = test::RaisedMessage([] { TtyModemLines lines("/nonexistent/ttyS9"); });
  EXPECT_NE(missing.find("The device does not exist."), std::string::npos) << missing;
}

TEST(BlackCableLink, AFailedOpenIsShownAndEveryByteThenSaysWhy) {
  test::ScriptedHost host;
  host.real_sleep = false;
  TTI92 link(host);
  TSerialPort serial;
  serial.SetDevice("/nonexistent/ttyS9");
  link.SerialPort = &serial;
  link.Cabletype = CableType::Black;
  // A failed open shows a message instead of throwing. The link keeps the text, and each later
  // byte in either direction raises it again.
  link.OpenPort();
  ASSERT_EQ(host.messages.size(), 1u);
  const std::string shown = host.messages[0].text;
  EXPECT_EQ(shown.rfind(std::string(kComportErrorMessage) + "\r/nonexistent/ttyS9\r", 0), 0u) << shown;
  EXPECT_FALSE(link.CableOpen());
  EXPECT_EQ(test::RaisedMessage([&] { link.GetByte(); }), shown);
  EXPECT_EQ(test::RaisedMessage([&] { link.SendByte(1); }), shown);
}

TEST(BlackCableLink, AnUnpluggedCableEndsTheTransferAtOnceWithThatCause) {
  for (const bool sending : {false, true}) {
    SCOPED_TRACE(sending ? "sending" : "receiving");
    test::ScriptedHost host;
    host.real_sleep = false;
    test::SimCable cable(test::Cable::Black, host);
    ASSERT_TRUE(cable.link().CableOpen());
    EXPECT_TRUE(cable.link().CheckReady());
    // Far above the limit checked at the end, so a pass cannot come from the time-out running out.
    cable.link().TimeOut = 60000;
    cable.modem_lines()->Unplug();
    const std::uint32_t started = host.TickCount();
    EXPECT_EQ(test::RaisedMessage([&] {
                // Both branches of the conditional must have type void, so the received byte is
                // cast away.
                sending ? cable.link().SendByte(0x41) : static_cast<void>(cable.link().GetByte());
              }),
              kDeviceLostMessage);
    EXPECT_LT(host.TickCount() - started, 1000u);
  }
}

}  // namespace
}  // namespace vantora
