/*
 * Exercises TSerialPort against a pseudo-terminal: the fixture keeps the master side, the port
 * opens the slave by its path, and a test acts on one side and checks the other. Terminal settings
 * are prepared and inspected through the master, so they can be planted before Open and read back
 * after it. The mapping to termios flags, the device names and the defaults are also tested on
 * ports that are never opened. Permission and exclusivity are tried from an unprivileged child
 * process. Where one thread could not both send and receive in step, the far end runs on a thread
 * of its own that is joined before its results are compared.
 */
#include "link/serial_port.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "link/tty_attributes.h"
#include "link/tty_speed.h"
#include "support/unprivileged.h"
#include "support/write_all.h"

namespace vantora {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Only detects a hang: the pty hands bytes over asynchronously, but quickly.
constexpr int kArrivalMs = 5000;

using test::WriteAll;

// Reads up to `count` bytes, waiting at most `timeout_ms` in all; stops early when `stop` is set.
Bytes ReadUpTo(int fd, std::size_t count, int timeout_ms, const std::atomic<bool>* stop = nullptr) {
  Bytes got;
  // The deadline is fixed once, so bytes that trickle in do not extend the total wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (got.size() < count && (stop == nullptr || !stop->load())) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd waiter{fd, POLLIN, 0};
    // One poll lasts at most 50 ms so that a set `stop` is noticed soon: with 200 ms left it waits
    // 50, with 20 ms left it waits 20. A time-out or an interrupted poll goes back to the loop
    // conditions, where the deadline decides.
    if (poll(&waiter, 1, static_cast<int>(std::min<long long>(left, 50))) <= 0) continue;
    std::array<std::uint8_t, 512> buffer{};
    // Capping the read at what is still missing leaves surplus bytes in the pty, where a later
    // call can find them. The tests for echoed or added bytes depend on this.
    const ssize_t n = ::read(fd, buffer.data(), std::min(buffer.size(), count - got.size()));
    // A failed read adds nothing and the loop tries again until the deadline. On Linux a master
    // read fails with EIO while no slave is open, as after the port's Close.
    if (n > 0) got.insert(got.end(), buffer.begin(), buffer.begin() + n);
  }
  return got;
}

// Reads `count` bytes from the port the way the link does: wait, then poll single bytes.
Bytes ReadFromPort(TSerialPort& port, std::size_t count) {
  Bytes got;
  // The time limit applies to each wait, not to the whole read. When a wait runs out, the short
  // result is returned and the caller's comparison fails on it.
  while (got.size() < count && port.WaitForInput(kArrivalMs)) {
    const int byte = port.ReadByte();
    // ReadByte gives -1 for "nothing there", so only values from 0 up are data; 0xFF arrives as
    // 255 and is kept.
    if (byte >= 0) got.push_back(static_cast<std::uint8_t>(byte));
  }
  return got;
}

// The 256 values include those a cooked terminal would alter or swallow, such as CR, LF, 0x03,
// 0x11 and 0x13.
Bytes AllByteValues() {
  Bytes all(256);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
  return all;
}

// Opens a second port on `path` in an unprivileged child: "opened" or the error text.
// Root passes the permission check and the exclusive flag, so as root the child is "nobody".
std::string OpenInChild(const std::string& path) {
  // The second port is created inside the child's function, so its open is made by the
  // unprivileged process and does not touch the fixture's port. "child failed" is a separate
  // outcome, which lets callers skip the test instead of taking it for an open error.
  const test::ChildOutcome result = test::RunUnprivileged([&path] {
    TSerialPort other;
    other.SetDevice(path);
    return other.Open() ? std::string("opened") : other.LastOpenError();
  });
  return result.ran ? result.text : std::string("child failed");
}

// A pseudo-terminal: the test holds the master (the cable's far end), the port opens the slave.
class SerialPortPty : public ::testing::Test {
 protected:
  void SetUp() override {
    // O_NOCTTY keeps the pty from becoming the test process's controlling terminal, and O_CLOEXEC
    // keeps the master out of programs started from here.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0) << std::strerror(errno);
    ASSERT_EQ(grantpt(master_), 0);
    // The slave cannot be opened until it is unlocked, so this has to precede any Open of the path
    // found below.
    ASSERT_EQ(unlockpt(master_), 0);
    std::array<char, 128> name{};
    ASSERT_EQ(ptsname_r(master_, name.data(), name.size()), 0);
    slave_path_ = name.data();
    port_.SetDevice(slave_path_);
  }
  void TearDown() override {
    // The port closes first, while the line is still up; closing the master hangs up the slave.
    // TearDown also runs when SetUp failed, hence the check for a master that was never opened.
    port_.Close();
    if (master_ >= 0) ::close(master_);
  }

  // The slave's attributes; termios requests on the master act on the slave.
  termios Attributes() const {
    termios tio{};
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_EQ(tcgetattr(master_, &tio), 0);
    return tio;
  }
  void SetAttributes(const termios& tio) const { ASSERT_EQ(tcsetattr(master_, TCSANOW, &tio), 0); }

  // Waits until `count` bytes are ready to read, then insists on exactly that number, so a surplus
  // fails as well as a shortage.
  void AwaitWaiting(int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kArrivalMs);
    while (port_.WaitingBytes() < count && std::chrono::steady_clock::now() < deadline) {
      // With one byte already waiting, WaitForInput returns at once and the loop would spin, so
      // the rest is awaited in 1 ms sleeps.
      if (port_.WaitingBytes() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      else port_.WaitForInput(kArrivalMs);
    }
    ASSERT_EQ(port_.WaitingBytes(), count);
  }

  int master_ = -1;
  std::string slave_path_;
  TSerialPort port_;
};

TEST_F(SerialPortPty, ReadByteReturnsWaitingBytesInOrderAndMinusOneWhenNoneWaits) {
  ASSERT_TRUE(port_.Open());
  EXPECT_EQ(port_.ReadByte(), -1);
  EXPECT_EQ(port_.WaitingBytes(), 0);
  EXPECT_FALSE(port_.WaitForInput(20));

  ASSERT_TRUE(WriteAll(master_, {0x41, 0x00, 0xFF}));
  ASSERT_TRUE(port_.WaitForInput(kArrivalMs));
  // WaitForInput promises only that something has arrived. Without waiting for all three bytes,
  // the count of 2 after the first read would depend on timing.
  AwaitWaiting(3);
  EXPECT_EQ(port_.ReadByte(), 0x41);
  EXPECT_EQ(port_.WaitingBytes(), 2);
  EXPECT_EQ(port_.ReadByte(), 0x00);
  // The highest byte value must come back as 255 and not as -1, which would read as "no data".
  EXPECT_EQ(port_.ReadByte(), 0xFF);
  EXPECT_EQ(port_.ReadByte(), -1);
  EXPECT_EQ(port_.WaitingBytes(), 0);
}

TEST_F(SerialPortPty, PurgeInputDiscardsWhatArrived) {
  ASSERT_TRUE(port_.Open());
  ASSERT_TRUE(WriteAll(master_, {1, 2, 3}));
  // A purge discards only what has already arrived; a byte still on its way would turn up later
  // and fail the checks below.
  AwaitWaiting(3);
  port_.PurgeInput();
  EXPECT_EQ(port_.WaitingBytes(), 0);
  EXPECT_EQ(port_.ReadByte(), -1);

  // Bytes already taken from the driver into the port's own buffer go with the purge too.
  ASSERT_TRUE(WriteAll(master_, {5, 6, 7}));
  AwaitWaiting(3);
  EXPECT_EQ(port_.ReadByte(), 5);
  EXPECT_EQ(port_.WaitingBytes(), 2);
  // A zero wait must see the two bytes left over from the read, even if the driver itself has
  // nothing more to offer.
  EXPECT_TRUE(port_.WaitForInput(0));
  port_.PurgeInput();
  EXPECT_EQ(port_.WaitingBytes(), 0);
  EXPECT_FALSE(port_.WaitForInput(0));
  EXPECT_EQ(port_.ReadByte(), -1);

  // A new byte shows that the port still receives after the purge and that nothing stale comes
  // ahead of it.
  ASSERT_TRUE(WriteAll(master_, {4}));
  EXPECT_EQ(ReadFromPort(port_, 1), Bytes{4});
}

TEST_F(SerialPortPty, EveryByteValuePassesUnchangedBothWays) {
  // Starts from a cooked terminal: echo, CR/LF translation, signals, XON/XOFF.
  ASSERT_TRUE(port_.Open());
  const Bytes all = AllByteValues();

  // 256 bytes fit into the pty's buffers, so the send can finish before anyone reads the far end.
  port_.SendData(all.data(), all.size());
  EXPECT_EQ(ReadUpTo(master_, all.size(), kArrivalMs), all);
  // The read above stops at 256 bytes, so an extra one would go unnoticed there. With ONLCR
  // active, for instance, LF would leave as CR LF and make 257.
  EXPECT_TRUE(ReadUpTo(master_, 1, 50).empty()) << "bytes added on the way out";

  ASSERT_TRUE(WriteAll(master_, all));
  EXPECT_EQ(ReadFromPort(port_, all.size()), all);
  // Nothing echoed back to the sender.
  EXPECT_TRUE(ReadUpTo(master_, 1, 50).empty());
}

TEST_F(SerialPortPty, WriteLargerThanTheDriverBufferArrivesWhole) {
  // Far more than the pty buffers hold: the non-blocking write comes back short
  // or with EAGAIN until the far end reads.
  Bytes block(256 * 1024);
  // i * 7 alone repeats every 256 bytes; adding i / 256 shifts each such run by one. Index 0 gives
  // 0 and index 256 gives 1793, stored as 1, so a lost or doubled 256-byte run shows.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  ASSERT_TRUE(port_.Open());
  Bytes received;
  // The reader has to be running before SendData, which cannot hand over the whole block until the
  // far end drains the pty. It gets four times the usual limit, 20 seconds.
  std::thread far_end([&] { received = ReadUpTo(master_, block.size(), 4 * kArrivalMs); });
  port_.SendData(block.data(), block.size());
  far_end.join();
  // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not 262144 byte values.
  EXPECT_TRUE(received == block) << received.size() << " of " << block.size() << " bytes arrived";
}

TEST_F(SerialPortPty, TransmitEventsFrameEachWriteWithTheTextUpToTheFirstZero) {
  std::vector<std::string> calls;
  port_.OnTransmit = [&](TSerialPort& sender, const std::string& data) {
    EXPECT_EQ(&sender, &port_);
    calls.push_back("on:" + data);
  };
  port_.AfterTransmit = [&](TSerialPort& sender, const std::string& data) {
    EXPECT_EQ(&sender, &port_);
    calls.push_back("after:" + data);
  };

  const Bytes packet{'A', 'B', 0x00, 'C'};
  // On a closed port neither event may fire, so `calls` has to be empty before Open.
  port_.SendData(packet.data(), packet.size());
  EXPECT_TRUE(calls.empty()) << "closed port";

  ASSERT_TRUE(port_.Open());
  port_.SendData(packet.data(), packet.size());
  const Bytes zero{0x00};
  port_.SendData(zero.data(), zero.size());
  const Bytes high{0xFF};
  port_.SendData(high.data(), high.size());
  // The text ends at the first zero: A B 00 C is reported as "AB", and a lone zero as empty text
  // that still raises both events. Each write gives one "on" followed by one "after", in order.
  EXPECT_EQ(calls, (std::vector<std::string>{"on:AB", "after:AB", "on:", "after:", "on:\xFF", "after:\xFF"}));
  // The cut concerns only the event text; the line carries all 4 + 1 + 1 bytes, zeros included.
  EXPECT_EQ(ReadUpTo(master_, 6, kArrivalMs), (Bytes{'A', 'B', 0x00, 'C', 0x00, 0xFF}));
}

TEST_F(SerialPortPty, OpenAppliesTheDefaultsOverWhatThePortReported) {
  // Plants a state that differs from the defaults in speed, framing, flow control and line
  // processing, so a setting that Open fails to write shows up below.
  termios cooked = Attributes();
  cfsetispeed(&cooked, B2400);
  cfsetospeed(&cooked, B2400);
  // HUPCL is the odd one out: Open has to preserve it, while it clears the other flags set here.
  cooked.c_cflag |= PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL;
  cooked.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
  cooked.c_iflag |= IXON | IXOFF | IXANY | ICRNL | INLCR | ISTRIP;
  cooked.c_oflag |= OPOST | ONLCR;
  cooked.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
  cooked.c_cc[VSTART] = 1;
  cooked.c_cc[VSTOP] = 2;
  cooked.c_cc[VMIN] = 5;
  cooked.c_cc[VTIME] = 3;
  cooked.c_cc[VEOF] = 0x07;
  cooked.c_cc[VINTR] = 0x05;
  SetAttributes(cooked);

  ASSERT_TRUE(port_.Open());
  const termios tio = Attributes();
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B9600));
  EXPECT_EQ(cfgetispeed(&tio), static_cast<speed_t>(B9600));
  EXPECT_EQ(TtyOutputSpeed(master_), 9600u);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK | BRKINT), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(tio.c_cc[VSTART], 17);
  EXPECT_EQ(tio.c_cc[VSTOP], 19);
  // With ICANON off, VMIN 0 and VTIME 0 make a read return at once with whatever is there, even if
  // that is nothing.
  EXPECT_EQ(tio.c_cc[VMIN], 0);
  EXPECT_EQ(tio.c_cc[VTIME], 0);
  // Fields without a property keep what the port reported; EOFChar 0 leaves VEOF alone.
  EXPECT_NE(tio.c_cflag & HUPCL, 0u);
  EXPECT_EQ(tio.c_cc[VINTR], 0x05);
  EXPECT_EQ(tio.c_cc[VEOF], 0x07);
}

TEST_F(SerialPortPty, CharacterSettingsReachThePortAtOnce) {
  ASSERT_TRUE(port_.Open());
  port_.SetXONChar(0x01);
  port_.SetXOFFChar(0x02);
  port_.SetEOFChar(0x1A);
  const termios tio = Attributes();
  EXPECT_EQ(tio.c_cc[VSTART], 0x01);
  EXPECT_EQ(tio.c_cc[VSTOP], 0x02);
  EXPECT_EQ(tio.c_cc[VEOF], 0x1A);
  // POSIX allows VMIN and VEOF to share one slot of c_cc, so this confirms that storing the EOF
  // character did not alter the read minimum.
  EXPECT_EQ(tio.c_cc[VMIN], 0);
}

// One combination of frame settings with the complete set of frame bits it must produce, so an
// unwanted bit fails the comparison as surely as a missing one.
struct FrameCase {
  TParityType parity;
  TStopBits stop;
  TDataBits data;
  tcflag_t expected;  // of CSIZE | PARENB | PARODD | CMSPAR | CSTOPB
};

TEST_F(SerialPortPty, ParityStopAndDataBitsMapToTheControlFlags) {
  // Mark parity is PARODD plus CMSPAR, and space parity is CMSPAR without PARODD. One and a half
  // stop bits share CSTOPB with two. Four data bits become CS5, the smallest size termios has.
  const std::array<FrameCase, 6> cases{{
      {TParityType::pcNone, TStopBits::sbOne, TDataBits::db8, CS8},
      {TParityType::pcEven, TStopBits::sbOne, TDataBits::db7, CS7 | PARENB},
      {TParityType::pcOdd, TStopBits::sbTwo, TDataBits::db6, CS6 | PARENB | PARODD | CSTOPB},
      {TParityType::pcMark, TStopBits::sbOnePtFive, TDataBits::db5, CS5 | PARENB | PARODD | CMSPAR | CSTOPB},
      {TParityType::pcSpace, TStopBits::sbOne, TDataBits::db4, CS5 | PARENB | CMSPAR},
      {TParityType::pcNone, TStopBits::sbTwo, TDataBits::db8, CS8 | CSTOPB},
  }};
  constexpr tcflag_t kFrame = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
  // A pty forces CS8 and clears PARENB whatever is asked, so only the other
  // frame bits can be seen through it; the full mapping is checked on the attributes.
  constexpr tcflag_t kSeenOnPty = PARODD | CMSPAR | CSTOPB;
  termios reported{};
  // Starts with the parity and stop bits set and the size at CS7, so the mapping must clear as
  // well as set: the first row has to reduce this to plain CS8. HUPCL lies outside the frame and
  // must survive each row.
  reported.c_cflag = CS7 | PARENB | PARODD | CMSPAR | CSTOPB | HUPCL;

  ASSERT_TRUE(port_.Open());
  for (const FrameCase& c : cases) {
    // Packs the row into one number for the failure text: parity in the hundreds, stop bits in the
    // tens, data bits in the units.
    SCOPED_TRACE(static_cast<int>(c.parity) * 100 + static_cast<int>(c.stop) * 10 + static_cast<int>(c.data));
    port_.SetParityType(c.parity);
    port_.SetStopBits(c.stop);
    port_.SetDataBits(c.data);
    const termios mapped = SerialAttributes(port_, reported);
    EXPECT_EQ(mapped.c_cflag & kFrame, c.expected);
    EXPECT_NE(mapped.c_cflag & HUPCL, 0u);
    // The setters above also write to the open port, so this compares what reached the terminal
    // with the same row, limited to the bits a pty keeps.
    EXPECT_EQ(Attributes().c_cflag & kSeenOnPty, c.expected & kSeenOnPty);
  }
}

TEST(SerialAttributes, FlowControlAndParityCheckingMapToTheInputAndControlFlags) {
  struct Case {
    TFlowControl flow;
    bool parity_check;
    tcflag_t iflag;  // of IXON | IXOFF | IXANY | INPCK
    tcflag_t cflag;  // of CRTSCTS
  };
  // DSR/DTR flow control expects no flag because termios has none for it. No row expects IXANY, so
  // it must be cleared even when XON/XOFF is chosen.
  const std::array<Case, 5> cases{{
      {TFlowControl::fcNone, false, 0, 0},
      {TFlowControl::fcXON_XOFF, false, IXON | IXOFF, 0},
      {TFlowControl::fcRTS_CTS, false, 0, CRTSCTS},
      {TFlowControl::fsDSR_DTR, false, 0, 0},
      {TFlowControl::fcNone, true, INPCK, 0},
  }};
  termios reported{};
  // All the flags under test start out set; a zero in the table therefore proves that the mapping
  // clears them.
  reported.c_iflag = IXON | IXOFF | IXANY | INPCK;
  reported.c_cflag = CRTSCTS | CS8;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.flow) * 10 + (c.parity_check ? 1 : 0));
    // A new port for each row keeps one row's settings out of the next. It is never opened: the
    // mapping needs only its properties and the reported attributes.
    TSerialPort port;
    port.SetFlowControl(c.flow);
    port.SetParityErrorChecking(c.parity_check);
    const termios mapped = SerialAttributes(port, reported);
    EXPECT_EQ(mapped.c_iflag & (IXON | IXOFF | IXANY | INPCK), c.iflag);
    EXPECT_EQ(mapped.c_cflag & CRTSCTS, c.cflag);
  }
}

TEST_F(SerialPortPty, EveryBaudRateReachesThePort) {
  struct RateCase {
    TBaudRate rate;
    unsigned value;
    speed_t constant;  // B0: none exists
  };
  // Rates marked B0 can be checked only as plain numbers. B0 itself is not a usable rate, since
  // termios takes it as a request to hang up, so it can serve as the marker.
  const std::array<RateCase, 13> cases{{
      {TBaudRate::br110, 110, B110},
      {TBaudRate::br300, 300, B300},
      {TBaudRate::br600, 600, B600},
      {TBaudRate::br1200, 1200, B1200},
      {TBaudRate::br2400, 2400, B2400},
      {TBaudRate::br4800, 4800, B4800},
      {TBaudRate::br9600, 9600, B9600},
      {TBaudRate::br14400, 14400, B0},
      {TBaudRate::br19200, 19200, B19200},
      {TBaudRate::br38400, 38400, B38400},
      {TBaudRate::br56000, 56000, B0},
      {TBaudRate::br128000, 128000, B0},
      {TBaudRate::br256000, 256000, B0},
  }};
  ASSERT_TRUE(port_.Open());
  // Back and forth between rates with and without a constant.
  for (const TBaudRate start : {TBaudRate::br256000, TBaudRate::br110}) {
    port_.SetBaudRate(start);
    for (const RateCase& c : cases) {
      SCOPED_TRACE(c.value);
      EXPECT_EQ(BaudRateValue(c.rate), c.value);
      port_.SetBaudRate(c.rate);
      EXPECT_EQ(TtyOutputSpeed(master_), c.value);
      if (c.constant != B0) {
        const termios tio = Attributes();
        // Where a constant exists, both speed fields must hold it again, even when the rate before
        // had none.
        EXPECT_EQ(cfgetospeed(&tio), c.constant);
        EXPECT_EQ(cfgetispeed(&tio), c.constant);
      }
    }
  }
}

TEST_F(SerialPortPty, SettingAnUnchangedValueLeavesThePortAloneAndAChangeAppliesAtOnce) {
  ASSERT_TRUE(port_.Open());
  termios changed = Attributes();
  cfsetispeed(&changed, B2400);
  cfsetospeed(&changed, B2400);
  // 2400 baud and VMIN 3 are planted behind the port's back as markers. Any setter that rewrote
  // the terminal would bring back 9600 and 0.
  changed.c_cc[VMIN] = 3;
  SetAttributes(changed);

  // Each setter receives the value its own getter returns, so none of these calls is a change.
  port_.SetCommPort(port_.CommPort());
  port_.SetBaudRate(port_.BaudRate());
  port_.SetParityType(port_.ParityType());
  port_.SetParityErrorChecking(port_.ParityErrorChecking());
  port_.SetParityErrorChar(port_.ParityErrorChar());
  port_.SetParityErrorReplacement(port_.ParityErrorReplacement());
  port_.SetStopBits(port_.StopBits());
  port_.SetDataBits(port_.DataBits());
  port_.SetXONChar(port_.XONChar());
  port_.SetXOFFChar(port_.XOFFChar());
  port_.SetXONLim(port_.XONLim());
  port_.SetXOFFLim(port_.XOFFLim());
  port_.SetErrorChar(port_.ErrorChar());
  port_.SetFlowControl(port_.FlowControl());
  port_.SetStripNullChars(port_.StripNullChars());
  port_.SetEOFChar(port_.EOFChar());
  termios tio = Attributes();
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B2400));
  EXPECT_EQ(tio.c_cc[VMIN], 3);

  // A setting with no terminal counterpart still rewrites the whole state.
  port_.SetXONLim(512);
  tio = Attributes();
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B9600));
  EXPECT_EQ(tio.c_cc[VMIN], 0);

  // Puts the markers back, so the next check shows that a changed baud rate is written without a
  // new Open.
  SetAttributes(changed);
  port_.SetBaudRate(TBaudRate::br19200);
  tio = Attributes();
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B19200));
  EXPECT_EQ(port_.BaudRate(), TBaudRate::br19200);
}

TEST_F(SerialPortPty, ClosedPortDoesNothing) {
  EXPECT_FALSE(port_.IsOpen());
  EXPECT_FALSE(port_.Close());
  ASSERT_TRUE(port_.Open());
  // Leaves one byte unread, so the checks after Close also show that input from the earlier
  // session is no longer offered.
  ASSERT_TRUE(WriteAll(master_, {9}));
  AwaitWaiting(1);
  EXPECT_TRUE(port_.Close());
  EXPECT_FALSE(port_.IsOpen());
  EXPECT_FALSE(port_.Close());

  EXPECT_EQ(port_.ReadByte(), -1);
  EXPECT_EQ(port_.WaitingBytes(), 0);
  const auto start = std::chrono::steady_clock::now();
  // The limit asked for is ten minutes, while the check below allows one, so only a wait that
  // returns early can pass even on a slow machine.
  EXPECT_FALSE(port_.WaitForInput(600000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "slept on a closed port";
  const Bytes byte{0x55};
  // None of the calls from here on may reach the device; the silent far end at the end confirms it
  // for the data.
  port_.SendData(byte.data(), byte.size());
  port_.PurgeInput();
  port_.PurgeOutput();
  port_.ApplySettings();
  port_.SetBaudRate(TBaudRate::br19200);
  EXPECT_TRUE(ReadUpTo(master_, 1, 50).empty());
}

TEST_F(SerialPortPty, OpenTwiceReopensTheSameDevice) {
  ASSERT_TRUE(port_.Open());
  // The second Open must succeed although this port already holds the device exclusively. A byte
  // in each direction then shows that the port works after it.
  ASSERT_TRUE(port_.Open());
  EXPECT_TRUE(port_.IsOpen());
  const Bytes byte{0x5A};
  port_.SendData(byte.data(), byte.size());
  EXPECT_EQ(ReadUpTo(master_, 1, kArrivalMs), byte);
  ASSERT_TRUE(WriteAll(master_, {0xA5}));
  EXPECT_EQ(ReadFromPort(port_, 1), Bytes{0xA5});
}

TEST_F(SerialPortPty, MissingDeviceFailsWithPathReasonAndAdvice) {
  const std::string missing = ::testing::TempDir() + "vantora-no-such-tty";
  port_.SetDevice(missing);
  EXPECT_FALSE(port_.Open());
  EXPECT_FALSE(port_.IsOpen());
  const std::string& error = port_.LastOpenError();
  // rfind with position 0 can match only at the start, so this is a prefix test: path, CR, system
  // reason, CR, and then the advice.
  EXPECT_EQ(error.rfind(missing + "\r" + std::strerror(ENOENT) + "\r", 0), 0u) << error;
  EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
  EXPECT_NE(error.find("\"Serial device\""), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;

  // A successful Open must also clear the text left by the failed one.
  port_.SetDevice(slave_path_);
  EXPECT_TRUE(port_.Open());
  EXPECT_TRUE(port_.LastOpenError().empty());
}

TEST_F(SerialPortPty, DeviceThatIsNoTerminalIsRefused) {
  const std::string plain = ::testing::TempDir() + "vantora-plain-file";
  // A regular file can be opened, so the refusal has to come from the terminal requests, which
  // fail with ENOTTY.
  std::ofstream(plain) << "x";
  port_.SetDevice(plain);
  EXPECT_FALSE(port_.Open());
  EXPECT_FALSE(port_.IsOpen());
  EXPECT_EQ(port_.LastOpenError(), plain + "\r" + std::strerror(ENOTTY) + "\rThe device is not a serial port.");
  std::remove(plain.c_str());
}

TEST_F(SerialPortPty, DeviceWithoutPermissionNamesTheGroupToJoin) {
  // With all permission bits removed even the owner is refused, so the child gets EACCES whichever
  // ordinary user it runs as.
  ASSERT_EQ(chmod(slave_path_.c_str(), 0), 0) << std::strerror(errno);
  struct stat info {};
  ASSERT_EQ(stat(slave_path_.c_str(), &info), 0);
  const group* owner = getgrgid(info.st_gid);
  ASSERT_NE(owner, nullptr);
  // Copied at once because getgrgid returns storage that a later group lookup may overwrite.
  const std::string name = owner->gr_name;

  const std::string error = OpenInChild(slave_path_);
  if (error == "child failed") GTEST_SKIP() << "cannot run a child without privileges";
  EXPECT_EQ(error.rfind(slave_path_ + "\r" + std::strerror(EACCES) + "\r", 0), 0u) << error;
  EXPECT_NE(error.find("Add your user to the group \"" + name + "\" (sudo usermod -aG " + name +
                       " $USER), then log in again."),
            std::string::npos)
      << error;
}

TEST_F(SerialPortPty, OpenPortIsExclusiveUntilClosed) {
  ASSERT_TRUE(port_.Open());
  // Lets the unprivileged child get past the permission check to the exclusive flag.
  ASSERT_EQ(chmod(slave_path_.c_str(), 0666), 0) << std::strerror(errno);
  const std::string busy = OpenInChild(slave_path_);
  if (busy == "child failed") GTEST_SKIP() << "cannot run a child without privileges";
  // EBUSY in the text separates the exclusive flag from a permission refusal, which would read
  // EACCES.
  EXPECT_EQ(busy.rfind(slave_path_ + "\r" + std::strerror(EBUSY), 0), 0u) << busy;

  // Still ours and working.
  ASSERT_TRUE(WriteAll(master_, {0x42}));
  EXPECT_EQ(ReadFromPort(port_, 1), Bytes{0x42});

  // Closing must not leave the exclusive flag behind on the device.
  EXPECT_TRUE(port_.Close());
  // The master is still open, so the pty and its state outlive the port's Close and a leftover
  // flag would make this child fail.
  EXPECT_EQ(OpenInChild(slave_path_), "opened");
}

TEST(SerialPortNames, PortNumbersMapToTtySDevicesAndAnExplicitDeviceWins) {
  const std::array<TCommPort, 8> ports{TCommPort::cpCOM1, TCommPort::cpCOM2, TCommPort::cpCOM3,
                                       TCommPort::cpCOM4, TCommPort::cpCOM5, TCommPort::cpCOM6,
                                       TCommPort::cpCOM7, TCommPort::cpCOM8};
  for (std::size_t i = 0; i < ports.size(); ++i) {
    // COM numbers start at 1 and ttyS numbers at 0, so cpCOM1 is /dev/ttyS0 and cpCOM8 is
    // /dev/ttyS7.
    EXPECT_EQ(CommPortDevice(ports[i]), "/dev/ttyS" + std::to_string(i));
  }

  TSerialPort port;
  EXPECT_EQ(port.DevicePath(), "/dev/ttyS1");
  port.SetCommPort(TCommPort::cpCOM4);
  EXPECT_EQ(port.DevicePath(), "/dev/ttyS3");
  // The explicit path hides the port number but does not replace it: cpCOM4 stays stored
  // underneath.
  port.SetDevice("/dev/ttyUSB0");
  EXPECT_EQ(port.DevicePath(), "/dev/ttyUSB0");
  port.SetDevice("");
  EXPECT_EQ(port.DevicePath(), "/dev/ttyS3");
}

TEST(SerialPortNames, FreshPortHasTheDocumentedDefaults) {
  const TSerialPort port;
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.CommPort(), TCommPort::cpCOM2);
  EXPECT_EQ(port.BaudRate(), TBaudRate::br9600);
  EXPECT_EQ(port.ParityType(), TParityType::pcNone);
  EXPECT_FALSE(port.ParityErrorChecking());
  EXPECT_EQ(port.ParityErrorChar(), 0);
  EXPECT_FALSE(port.ParityErrorReplacement());
  EXPECT_EQ(port.StopBits(), TStopBits::sbOne);
  EXPECT_EQ(port.DataBits(), TDataBits::db8);
  EXPECT_EQ(port.XONChar(), 17);
  EXPECT_EQ(port.XOFFChar(), 19);
  EXPECT_EQ(port.XONLim(), 1024);
  EXPECT_EQ(port.XOFFLim(), 2048);
  EXPECT_EQ(port.ErrorChar(), 0);
  EXPECT_EQ(port.FlowControl(), TFlowControl::fcNone);
  EXPECT_FALSE(port.StripNullChars());
  EXPECT_EQ(port.EOFChar(), 0);
  // An unset std::function converts to false, so a new port has no event handlers.
  EXPECT_FALSE(port.OnTransmit);
  EXPECT_FALSE(port.AfterTransmit);
  EXPECT_TRUE(port.Device().empty());
}

// The link purges output right after each packet and then waits for the reply.
// The purge must not eat a packet the far end has not read yet.
TEST_F(SerialPortPty, PurgeOutputAfterEachPacketLosesNoByte) {
  // Losing a byte would depend on whether the purge overtakes the reader, so the exchange is
  // repeated many times.
  constexpr int kRounds = 2000;
  const auto packet = [](int round) {
    // The round number makes each packet distinct: round 300 is 0x012C and gives 2C 01 13 0D. Its
    // reply, XORed with 0x5A, is 76 5B 49 57, so an echo cannot pass for a reply.
    return Bytes{static_cast<std::uint8_t>(round), static_cast<std::uint8_t>(round >> 8), 0x13, 0x0D};
  };
  const auto reply = [&packet](int round) {
    Bytes bytes = packet(round);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(b ^ 0x5A);
    return bytes;
  };

  ASSERT_TRUE(port_.Open());
  std::atomic<bool> stop{false};
  std::atomic<int> packets_whole{0};
  std::thread far_end([&] {
    for (int round = 0; round < kRounds && !stop; ++round) {
      // Passing `stop` lets the thread end soon after the main loop breaks off, instead of sitting
      // out the full arrival limit.
      const Bytes got = ReadUpTo(master_, 4, kArrivalMs, &stop);
      if (got != packet(round)) return;
      ++packets_whole;
      if (!WriteAll(master_, reply(round))) return;
    }
  });

  int replies_whole = 0;
  for (int round = 0; round < kRounds; ++round) {
    const Bytes out = packet(round);
    port_.SendData(out.data(), out.size());
    port_.PurgeOutput();
    // A packet damaged on the way makes the far end return without replying, so this read times
    // out and the loop ends there.
    if (ReadFromPort(port_, 4) != reply(round)) break;
    ++replies_whole;
  }
  // Set before the join, which would otherwise wait on a far end still expecting the next packet.
  stop = true;
  far_end.join();
  EXPECT_EQ(packets_whole, kRounds);
  EXPECT_EQ(replies_whole, kRounds);
}

}  // namespace
}  // namespace vantora
