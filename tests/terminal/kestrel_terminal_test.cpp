/*
 * Drives KestrelTerminal against simulated far ends (a pty, a slow serial line, a parallel port,
 * modem lines, a USB cable) and checks what it shows, sends and reports. Monitor and the long
 * sends keep the test's thread busy, so a test gets control back through host.on_pump, where it
 * sets MonitorStop, closes the terminal or types. Afterwards it looks at the recorded view text,
 * status panels and message boxes, and at what the far end received. Where a test must not wait in
 * real time, the scripted host's clock is stepped or its sleeps are only recorded.
 */
#include "terminal/kestrel_terminal.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "link/exceptions.h"
#include "link/link_messages.h"
#include "settings/ini_store.h"
#include "sim/pty_link.h"
#include "sim/sim_parallel_port.h"
#include "sim/terminal_calculator.h"
#include "support/file_size_limit.h"
#include "support/quiet_far_end.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/raised_message.h"
#include "support/scripted_host.h"
#include "support/sim_modem_lines.h"
#include "support/sim_silverlink.h"
#include "terminal/recording_terminal_view.h"
#include "terminal/speed_report.h"

namespace vantora {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// Only guards against a hang; the pty hands bytes over quickly.
constexpr auto kArrival = std::chrono::seconds(5);

// Kestrel's terminal on the serial cable, with a terminal calculator behind a pty.
class TerminalOnPty : public ::testing::Test {
 protected:
  // The members below are constructed before this body runs, so the pty already has a slave path
  // to open.
  TerminalOnPty() {
    terminal.Start(TerminalSettings{CableType::Serial, 0, pty.SlavePath(), ""});
  }

  // Runs the monitor until `done` holds (or a hang is evident); true when it held.
  bool MonitorUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kArrival) {
    const auto deadline = Clock::now() + limit;
    // The stop is requested on success and also past the deadline, so a condition that never holds
    // ends the run; the last done() tells the two cases apart.
    host.on_pump = [&] {
      if (done() || Clock::now() > deadline) terminal.MonitorStop = true;
    };
    terminal.Monitor();
    // The callback refers to locals of this call, so it must be gone before they are.
    host.on_pump = nullptr;
    return done();
  }

  // Lets the monitor take what the calculator sent until the line has been quiet a while.
  void MonitorUntilQuiet() {
    // A change in the view or a byte still waiting on the port restarts the 300 ms. The waiting
    // count is needed by tests that show nothing, where the text alone would look quiet from the
    // start.
    auto last_change = Clock::now();
    std::string last_text = view.text;
    MonitorUntil([&] {
      if (view.text != last_text || terminal.SerialPort1().WaitingBytes() > 0) {
        last_text = view.text;
        last_change = Clock::now();
      }
      return Clock::now() - last_change > std::chrono::milliseconds(300);
    });
  }

  // Order matters: terminal is built from host and view and opens the pty, so it is declared last
  // and thereby destroyed first, while all of them still exist.
  test::ScriptedHost host;
  test::RecordingTerminalView view;
  sim::PtyLink pty;
  sim::TerminalCalculator calculator{pty};
  KestrelTerminal terminal{host, view};
};

// The parallel port address is expected to be set even though the serial cable is chosen.
// Comparing the whole status vector also checks that the panel was written exactly once.
TEST_F(TerminalOnPty, StartSetsUpTheLinkAsKestrelDoes) {
  EXPECT_EQ(terminal.Link().Cabletype, CableType::Serial);
  EXPECT_EQ(terminal.Link().TimeOut, 10000);
  EXPECT_EQ(terminal.Link().PortAdress, 0x378);
  EXPECT_TRUE(terminal.SerialPort1().IsOpen());
  EXPECT_EQ(terminal.SerialPort1().DevicePath(), pty.SlavePath());
  EXPECT_EQ(view.statuses[kCablePanel], std::vector<std::string>{"TI-Graphlink - " + pty.SlavePath() + " - 9600bps"});
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(TerminalOnPty, TypedKeyReachesTheCalculatorAndIsEchoedLocally) {
  // With the calculator's echo off, an 'x' in the view can only come from the local echo.
  calculator.SetEcho(false);
  terminal.KeyPress('x');
  ASSERT_TRUE(calculator.WaitForReceived(1, kArrival));
  EXPECT_EQ(calculator.Received(), Bytes{0x78});
  EXPECT_EQ(view.text, "x");
}

TEST_F(TerminalOnPty, WithoutLocalEchoATypedKeyIsOnlySent) {
  calculator.SetEcho(false);
  terminal.local_echo = false;
  terminal.KeyPress('x');
  ASSERT_TRUE(calculator.WaitForReceived(1, kArrival));
  EXPECT_EQ(calculator.Received(), Bytes{0x78});
  EXPECT_EQ(view.text, "");
}

// Byte 13 breaks the line in both modes. In hex every other byte sent here becomes two digits and
// a space, so 'A', 13, 'B' adds "41 ", a newline and "42 " to the text already shown.
TEST_F(TerminalOnPty, MonitorShowsReceivedBytesInBothModes) {
  calculator.SendBytes({'H', 'i', 13});
  ASSERT_TRUE(MonitorUntil([&] { return view.text == "Hi\n"; })) << view.text;
  terminal.Options().mode = DisplayMode::Hex;
  calculator.SendBytes({'A', 13, 'B'});
  ASSERT_TRUE(MonitorUntil([&] { return view.text == "Hi\n41 \n42 "; })) << view.text;
}

TEST_F(TerminalOnPty, MonitorShowsWhatTheCalculatorEchoes) {
  // The opposite of the local echo test: the calculator's echo stays on and the local one is off,
  // so the 'q' must have made the round trip.
  terminal.local_echo = false;
  terminal.KeyPress('q');
  ASSERT_TRUE(MonitorUntil([&] { return view.text == "q"; })) << view.text;
  EXPECT_EQ(calculator.Received(), Bytes{'q'});
}

TEST_F(TerminalOnPty, SendStringSendsEveryCharacterWithoutEcho) {
  calculator.SetEcho(false);
  terminal.SendString("A b\r");
  ASSERT_TRUE(calculator.WaitForReceived(4, kArrival));
  EXPECT_EQ(calculator.Received(), (Bytes{'A', ' ', 'b', 13}));
  EXPECT_EQ(view.text, "");
}

TEST_F(TerminalOnPty, WithoutWriteIncomingBytesAreTakenButNotShown) {
  terminal.write_incoming = false;
  calculator.SendBytes({'a', 'b', 'c'});
  // Nothing visible marks the arrival of these bytes, so the test waits for a quiet line instead
  // of for a text.
  MonitorUntilQuiet();
  EXPECT_EQ(view.text, "");
  EXPECT_EQ(terminal.SerialPort1().WaitingBytes(), 0);
  // Taken, not left waiting: once shown again, only new bytes appear.
  terminal.write_incoming = true;
  calculator.SendBytes({'d'});
  ASSERT_TRUE(MonitorUntil([&] { return view.text == "d"; })) << view.text;
}

TEST_F(TerminalOnPty, FileOutputRecordsReceivedBytesWithProgress) {
  test::ScratchDir scratch;
  const auto path = std::filesystem::path(scratch.path()) / "dump.txt";
  terminal.SelectFileOutput();
  terminal.OpenOutputFile(path);
  calculator.StartRomdump();
  // The stop is requested at the first pump that sees a progress text. The file is then expected
  // to end at exactly 1024 bytes, the one kbyte reported, although the calculator streams on until
  // StopRomdump.
  ASSERT_TRUE(MonitorUntil([&] { return !view.statuses[kProgressPanel].empty(); }));
  calculator.StopRomdump();
  terminal.SelectWindowOutput();
  EXPECT_EQ(view.statuses[kProgressPanel].front(), "1 kbytes written to file.");
  std::ifstream in(path, std::ios::binary);
  const std::string content(std::istreambuf_iterator<char>(in), {});
  ASSERT_EQ(content.size(), 1024u);
  for (std::size_t i = 0; i < content.size(); ++i) {
    // ASSERT stops at the first wrong offset; EXPECT could print up to 1024 failures for one lost
    // byte.
    ASSERT_EQ(static_cast<std::uint8_t>(content[i]), sim::TerminalCalculator::RomByte(i)) << i;
  }
  EXPECT_EQ(view.text, "");
}

TEST_F(TerminalOnPty, FileChosenWithoutAFileLosesTheBytesQuietly) {
  // File output is selected but OpenOutputFile is not called: the bytes must still be taken off
  // the port, and go neither to the window nor into a message box.
  terminal.SelectFileOutput();
  calculator.SendBytes({'a', 'b', 'c'});
  MonitorUntilQuiet();
  EXPECT_EQ(view.text, "");
  EXPECT_EQ(terminal.SerialPort1().WaitingBytes(), 0);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(TerminalOnPty, TheEchoOfALongSendStringArrivesWhole) {
  // Long enough that the calculator echoes while the string still goes out.
  std::string text;
  // Gives printable characters from '!' (33) to 'z' (122): i = 0 is 33, i = 1 is 40, i = 13 is 33
  // + 91 % 90 = 34. Since 7 and 90 share no factor, the pattern repeats only after 90 characters,
  // so a lost or swapped byte shows in the comparison.
  for (int i = 0; i < 3000; ++i) text += static_cast<char>('!' + (i * 7) % 90);
  test::ScratchDir scratch;
  const auto path = std::filesystem::path(scratch.path()) / "echo.txt";
  for (const OutputTarget target : {OutputTarget::Window, OutputTarget::File}) {
    SCOPED_TRACE(target == OutputTarget::Window ? "window" : "file");
    view.text.clear();
    if (target == OutputTarget::File) {
      terminal.SelectFileOutput();
      terminal.OpenOutputFile(path);
    }
    // The calculator's record keeps growing over both passes: before is 0 in the first and 3000 in
    // the second, so the second wait is for 6000 bytes.
    const std::size_t before = calculator.Received().size();
    terminal.SendString(text);
    ASSERT_TRUE(calculator.WaitForReceived(before + text.size(), test::kHangGuard));
    if (target == OutputTarget::Window) {
      EXPECT_TRUE(MonitorUntil([&] { return view.text.size() >= text.size(); }, test::kHangGuard))
          << view.text.size() << " shown";
      // Comparing inside EXPECT_TRUE keeps a failure from printing both 3000-character strings.
      EXPECT_TRUE(view.text == text) << "the echo shown differs from what was sent";
    } else {
      // The size is read while file output is still open, so the bytes have to reach the file
      // without waiting for it to be closed.
      EXPECT_TRUE(MonitorUntil([&] { return std::filesystem::file_size(path) >= text.size(); }, test::kHangGuard))
          << std::filesystem::file_size(path) << " written";
      terminal.SelectWindowOutput();
      std::ifstream in(path, std::ios::binary);
      EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == text) << "the echo written differs";
      EXPECT_EQ(view.text, "");
    }
  }
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(TerminalOnPty, TypedKeysShowWhatArrivedBeforeThem) {
  terminal.local_echo = false;
  calculator.SetEcho(false);
  calculator.SendBytes({'a', 'b', 'c'});
  // The three bytes must be on the port before the key is typed. The monitor is not running, so
  // only KeyPress can bring them into the view, and with both echoes off "abc" is all that may
  // appear.
  ASSERT_TRUE(test::Eventually([&] { return terminal.SerialPort1().WaitingBytes() == 3; }));
  terminal.KeyPress('x');
  EXPECT_EQ(view.text, "abc");
  ASSERT_TRUE(calculator.WaitForReceived(1, kArrival));
  EXPECT_EQ(calculator.Received(), Bytes{'x'});
}

using test::FileSizeLimit;

TEST_F(TerminalOnPty, AFailedFileWriteStopsFileOutputAndSaysSo) {
  test::ScratchDir scratch;
  const auto path = std::filesystem::path(scratch.path()) / "out.txt";
  terminal.SelectFileOutput();
  terminal.OpenOutputFile(path);
  {
    // Of the 20 bytes sent, 10 fit and the next write fails. The limit lives only in this block,
    // so it no longer applies when the file is opened again below.
    FileSizeLimit limit(10);
    calculator.SendBytes(Bytes(20, 'a'));
    ASSERT_TRUE(MonitorUntil([&] { return !host.messages.empty(); }));
  }
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "Cannot write to file \"" + path.string() +
                                       "\": File too large\rFile output has stopped; the bytes that follow are not "
                                       "written. Choose \"File:\" again to write to a file.");
  EXPECT_EQ(host.messages[0].icon, MsgIcon::Error);
  // The bytes after the failed one are taken without a message box for each.
  MonitorUntilQuiet();
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(std::filesystem::file_size(path), 10u);
  // Choosing a file again writes again.
  terminal.OpenOutputFile(path);
  calculator.SendBytes({'b'});
  // Opening the same path again starts it afresh: the size becomes 1, not the 10 old bytes plus 1.
  ASSERT_TRUE(MonitorUntil([&] { return std::filesystem::file_size(path) == 1; }));
  EXPECT_EQ(host.messages.size(), 1u);
}

// Stands in for the person at the calculator: when the speed test reports that its start or stop
// message was confirmed, it starts or stops the stream, and it counts both calls. It keeps a
// reference, so the calculator must outlive it.
class StartRomdumpOnConfirm : public SpeedTestObserver {
 public:
  explicit StartRomdumpOnConfirm(sim::TerminalCalculator& calculator) : calculator_(calculator) {}
  void StartConfirmed() override {
    ++starts;
    calculator_.StartRomdump();
  }
  void StopConfirmed() override {
    ++stops;
    calculator_.StopRomdump();
  }
  int starts = 0;
  int stops = 0;

 private:
  sim::TerminalCalculator& calculator_;
};

TEST_F(TerminalOnPty, SpeedTestReportsTheStreamAndResumesTheMonitor) {
  StartRomdumpOnConfirm romdump(calculator);
  terminal.SetSpeedTestObserver(&romdump);
  // 1000 ms is what the report below shows as "Test time : 1s".
  terminal.SetSpeedTestDuration(1000);
  // The monitor that the speed test runs again at its end stops once it has pumped.
  host.on_pump = [&] {
    if (host.messages.size() == 3) terminal.MonitorStop = true;
  };
  terminal.SpeedTest();
  ASSERT_EQ(host.messages.size(), 3u);
  EXPECT_EQ(host.messages[0].text, kSpeedStartMessage);
  EXPECT_EQ(host.messages[0].icon, MsgIcon::Information);
  // The amounts vary from run to run, so only their form is fixed: digits with at most one
  // decimal. The byte count is captured to check that it is above zero.
  const std::regex report(
      "Speed report:\r\rTest time : 1s\rReceived : ([0-9]+)b\rSpeed : [0-9]*(\\.[0-9])? b/s \\(cps\\) ~ "
      "[0-9]*(\\.[0-9])?bps");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(host.messages[1].text, match, report)) << host.messages[1].text;
  EXPECT_GT(std::stoul(match[1]), 0u);
  EXPECT_EQ(host.messages[1].icon, MsgIcon::Information);
  EXPECT_EQ(host.messages[2].text, kSpeedStopMessage);
  EXPECT_EQ(host.messages[2].icon, MsgIcon::Warning);
  EXPECT_EQ(romdump.starts, 1);
  EXPECT_EQ(romdump.stops, 1);
  EXPECT_FALSE(calculator.RomdumpRunning());
  // The panel's whole history in order: waiting, receiving, and an empty text that clears it at
  // the end.
  EXPECT_EQ(view.statuses[kProgressPanel],
            (std::vector<std::string>{kWaitingFirstByteText, kReceivingText, ""}));
  // The stream's leftovers were purged, not shown.
  EXPECT_EQ(view.text, "");
  EXPECT_GT(host.pumps, 0);
}

TEST_F(TerminalOnPty, SpeedTestOnASilentLineEndsWithTheReceiveTimeout) {
  // A virtual clock lets the 10-second budget pass at once.
  host.tick_step = 100;
  try {
    terminal.SpeedTest();
    FAIL() << "no timeout";
  } catch (const ELinkError& error) {
    EXPECT_EQ(std::string(error.what()), "Timeout occured when receiving byte.");
  }
  // The time-out reaches the caller as an exception, so the start message stays the only box.
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, kSpeedStartMessage);
}

TEST_F(TerminalOnPty, ClosingDuringTheSpeedTestEndsItQuietly) {
  // Virtual time, so that GetByte's pump (after 700 ms of waiting) comes soon.
  host.tick_step = 50;
  // Close pumps too, so this callback calls Close again from inside Close; the second call has to
  // be harmless on a terminal that is already closed.
  host.on_pump = [&] { terminal.Close(); };
  EXPECT_NO_THROW(terminal.SpeedTest());
  EXPECT_TRUE(terminal.Closed());
  ASSERT_EQ(host.messages.size(), 1u);  // only the start message: no error box after closing
  EXPECT_FALSE(terminal.MonitorRunning());
}

TEST_F(TerminalOnPty, ClosingWhileTheMonitorWaitsEndsItAtOnce) {
  host.tick_step = 1;
  const std::uint32_t started = host.TickCount();
  int pumps_after_close = 0;
  host.on_pump = [&] {
    // The first pump takes the other branch and closes. The pump inside Close then finds Closed()
    // true and counts 1; a higher count would mean that the monitor went on after the close.
    if (terminal.Closed()) {
      ++pumps_after_close;
    } else {
      terminal.Close();
    }
  };
  terminal.Monitor();
  EXPECT_TRUE(terminal.Closed());
  EXPECT_FALSE(terminal.MonitorRunning());
  EXPECT_FALSE(terminal.SerialPort1().IsOpen());
  EXPECT_EQ(terminal.Link().SerialPort, nullptr);
  // Close's own pump only; the link's 10-second budget never ran.
  EXPECT_EQ(pumps_after_close, 1);
  EXPECT_LT(host.TickCount() - started, 10000u);
  // Nothing restarts a closed terminal.
  terminal.Monitor();
  EXPECT_FALSE(terminal.MonitorRunning());
}

TEST_F(TerminalOnPty, SpeedTestInsideTheMonitorHandsTheLineBackToIt) {
  StartRomdumpOnConfirm romdump(calculator);
  terminal.SetSpeedTestObserver(&romdump);
  terminal.SetSpeedTestDuration(200);
  terminal.local_echo = false;
  bool tested = false;
  // The button is pressed from the monitor's pump, as in the window.
  host.on_pump = [&] {
    // The flag is set before the call because SpeedTest pumps as well and comes back into this
    // callback; otherwise it would start a second test inside the first.
    if (!tested) {
      tested = true;
      terminal.SpeedTest();
      // Sent only after SpeedTest has returned, so its purge of the stream's leftovers cannot take
      // these two bytes.
      calculator.SendBytes({'o', 'k'});
      return;
    }
    if (view.text == "ok") terminal.MonitorStop = true;
  };
  terminal.Monitor();
  EXPECT_EQ(host.messages.size(), 3u);
  EXPECT_EQ(view.text, "ok");
}

// Sends `text` to a far end that starts reading only once the window handles its events, and
// meanwhile types 'x' and sends "yz"; what the far end then read (`read_far` reads a count).
std::string TypeWhileALongStringGoesOut(KestrelTerminal& terminal, test::ScriptedHost& host, const std::string& text,
                                        const std::function<std::string(std::size_t)>& read_far) {
  // Both threads use this flag, so it is atomic. The string got needs no lock: the far end writes
  // it, and this thread reads it only after the join.
  std::atomic<bool> read{false};
  std::string got;
  std::thread far_end([&] {
    // Eventually gives up after a while, so the thread ends and can be joined even if no pump ever
    // came; got then stays empty.
    if (!test::Eventually([&] { return read.load(); })) return;
    // The 3 extra bytes are 'x', 'y' and 'z'.
    got = read_far(text.size() + 3);
  });
  host.on_pump = [&] {
    if (read) return;
    terminal.KeyPress('x');
    terminal.SendString("yz");
    // Set last, so the far end starts to read only when the key and the second string have been
    // handed over, and later pumps do not type them again.
    read = true;
  };
  terminal.SendString(text);
  host.on_pump = nullptr;
  far_end.join();
  EXPECT_TRUE(read) << "the window never handled its events during the send";
  return got;
}

// Kestrel on a line whose far end reads only when the test lets it, so a long string is still
// going out when the window handles its events.
class TerminalOnSlowLine : public ::testing::Test {
 protected:
  TerminalOnSlowLine() { terminal.Start(TerminalSettings{CableType::Serial, 0, far.DevicePath(), ""}); }

  test::ScriptedHost host;
  test::RecordingTerminalView view;
  test::QuietFarEnd far;
  KestrelTerminal terminal{host, view};
};

TEST_F(TerminalOnSlowLine, WhatIsTypedWhileALongStringGoesOutFollowsIt) {
  // Long enough that the line cannot take it all while nobody reads; a shorter text could be gone
  // before the window handles its events.
  const std::string text(60000, 'a');
  const std::string got = TypeWhileALongStringGoesOut(terminal, host, text, [&](std::size_t count) {
    const Bytes bytes = far.Read(count, static_cast<int>(test::kHangGuard.count()));
    return std::string(bytes.begin(), bytes.end());
  });
  // The typed characters must queue behind the rest of the string: none may land among the 60000
  // 'a's, and 'x' comes before "yz", in the order they were given.
  EXPECT_TRUE(got == text + "xyz") << got.size() << " bytes arrived";
  EXPECT_EQ(view.text, "x");  // the local echo of the key
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(TerminalOnSlowLine, ClosingWhileALongStringGoesOutEndsItQuietly) {
  host.on_pump = [&] { terminal.Close(); };
  EXPECT_NO_THROW(terminal.SendString(std::string(60000, 'b')));
  EXPECT_TRUE(terminal.Closed());
  // Fewer bytes than were given shows that the close cut the send short and did not wait for all
  // of it to go out.
  EXPECT_LT(far.Read(60000, 300).size(), 60000u);
  EXPECT_TRUE(host.messages.empty());
}

TEST(TerminalParallel, ClosingEndsAByteWaitBeforeItsTimeOut) {
  test::ScriptedHost host;
  host.tick_step = 1;  // virtual milliseconds, one per clock reading
  test::RecordingTerminalView view;
  auto port = std::make_shared<sim::SimParallelPort>(LptAddresses[1]);
  KestrelTerminal terminal(host, view);
  // The simulated port has to be in place before Start, which sets up the cable.
  terminal.Link().SetPortIO(port);
  terminal.Start(TerminalSettings{CableType::Parallel, 1, "", ""});
  // The port index counts from 0 and the panel from 1: index 1 is shown as LPT 2 and selects
  // address 0x278.
  EXPECT_EQ(view.statuses[kCablePanel], std::vector<std::string>{"$5 - LPT 2 - 0278"});
  EXPECT_EQ(terminal.Link().PortAdress, 0x278);
  const std::uint32_t started = host.TickCount();
  // GetByte pumps only after 700 ms of waiting; the close comes from that pump.
  host.on_pump = [&] { terminal.Close(); };
  terminal.Monitor();
  EXPECT_TRUE(terminal.Closed());
  EXPECT_LT(host.TickCount() - started, 10000u);
  EXPECT_EQ(view.text, "");
}

// Kestrel on the black cable, opened as it opens it, with the calculator's terminal side
// on the cable's two lines.
TEST(TerminalBlack, KeysAndStringsGoOutAndTheEchoComesBack) {
  test::ScriptedHost host;
  test::RecordingTerminalView view;
  sim::SimParallelPort lines_end(LptAddresses[0]);
  sim::TerminalCalculator calculator(lines_end);
  KestrelTerminal terminal(host, view);
  std::string opened;
  // The opener records the device it is asked for and returns simulated lines, so no real port is
  // touched. Index 1 asks for /dev/ttyS1, while the panel counts from 1 and shows COM 2.
  terminal.Link().SetModemLinesOpener([&](const std::string& device) {
    opened = device;
    return std::make_unique<test::SimModemLines>(lines_end);
  });
  terminal.Start(TerminalSettings{CableType::Black, 1, "", ""});
  EXPECT_EQ(opened, "/dev/ttyS1");
  EXPECT_EQ(view.statuses[kCablePanel], std::vector<std::string>{"Black Graphlink - COM 2"});
  ASSERT_TRUE(terminal.Link().CableOpen());
  EXPECT_TRUE(host.messages.empty());
  // Two lines carry one byte at a time either way: the calculator keeps quiet while the PC sends.
  calculator.SetEcho(false);
  terminal.local_echo = false;
  terminal.KeyPress('K');
  terminal.SendString("ab");
  ASSERT_TRUE(calculator.WaitForReceived(3, test::kHangGuard));
  EXPECT_EQ(calculator.Received(), (std::vector<std::uint8_t>{'K', 'a', 'b'}));
  EXPECT_EQ(view.text, "");
  // Sent only now, when the PC has finished sending, because the two directions share the lines.
  calculator.SendBytes({'x', 'y', 'z'});
  host.on_pump = [&] {
    if (view.text.size() >= 3) terminal.MonitorStop = true;
  };
  terminal.Monitor();
  EXPECT_EQ(view.text, "xyz");
  terminal.Close();
}

// Kestrel on the USB cable, opened through libusb as it opens it, with the calculator's
// terminal side on the virtual cable.
class TerminalUsb : public ::testing::Test {
 protected:
  // Choice() gives "1:4" for this cable, the same text the panel shows after "TI-Graphlink USB -
  // ".
  TerminalUsb() { terminal.Start(TerminalSettings{CableType::Usb, 0, "", cable.Choice()}); }

  bool MonitorUntil(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + test::kHangGuard;
    host.on_pump = [&] {
      if (done() || Clock::now() > deadline) terminal.MonitorStop = true;
    };
    terminal.Monitor();
    host.on_pump = nullptr;
    return done();
  }

  // The testbed comes first because the cable keeps a reference to it; the terminal comes last, so
  // it is destroyed while the device it opened is still there.
  test::UsbTestbed testbed;
  test::SimSilverLink cable{testbed, 1, 4};
  sim::TerminalCalculator calculator{cable};
  test::ScriptedHost host;
  test::RecordingTerminalView view;
  KestrelTerminal terminal{host, view};
};

TEST_F(TerminalUsb, KeysAStringAndItsEchoAndTheMonitorWorkAsOnTheSerialCable) {
  EXPECT_EQ(view.statuses[kCablePanel], std::vector<std::string>{"TI-Graphlink USB - 1:4"});
  ASSERT_TRUE(terminal.Link().CableOpen());
  EXPECT_TRUE(host.messages.empty());
  terminal.local_echo = false;
  terminal.KeyPress('q');
  ASSERT_TRUE(MonitorUntil([&] { return view.text == "q"; })) << view.text;
  // Long enough that the calculator echoes while the string still goes out: nothing is lost.
  std::string text;
  for (int i = 0; i < 3000; ++i) text += static_cast<char>('!' + (i * 7) % 90);
  terminal.SendString(text);
  // The view still holds the 'q' from before, so 3001 characters are awaited.
  ASSERT_TRUE(MonitorUntil([&] { return view.text.size() >= text.size() + 1; }));
  EXPECT_TRUE(view.text == "q" + text) << "the echo shown differs from what was sent";
  terminal.Options().mode = DisplayMode::Hex;
  calculator.SendBytes({'A', 13});
  // Only the end is compared, since the earlier text stays in the view: 'A' adds "41 " and 13 a
  // line break.
  ASSERT_TRUE(MonitorUntil([&] { return view.text.ends_with("41 \n"); })) << view.text.substr(view.text.size() - 10);
  terminal.Close();
  // Close has to release the USB interface, not just stop using it.
  EXPECT_FALSE(cable.Claimed());
}

TEST_F(TerminalUsb, AnUnpluggedCableIsNamedAndTheMonitorWaitsInsteadOfSpinning) {
  cable.Unplug();
  host.real_sleep = false;
  EXPECT_EQ(test::RaisedMessage([&] { terminal.KeyPress('x'); }), kUsbLostMessage);
  // Starting and the failed key may already have pumped or slept, so both counts are taken
  // relative to this point.
  const int pumps_before = host.pumps;
  const std::size_t sleeps_before = host.sleeps.size();
  host.on_pump = [&] {
    if (host.pumps == pumps_before + 5) terminal.MonitorStop = true;
  };
  terminal.Monitor();
  // Five pumps must go with exactly five sleeps, one per round; a spinning monitor would pump
  // without sleeping. With real_sleep off the sleeps are counted but cost no time.
  EXPECT_EQ(host.sleeps.size(), sleeps_before + 5);
}

// The USB cable holding the PC back while the calculator does not read: a long string is still
// going out when the window handles its events.
class TerminalUsbSlow : public ::testing::Test {
 protected:
  TerminalUsbSlow() {
    // With room for only 64 bytes, a string of 20000 cannot go out before the far end reads, so
    // the send is still running when the window handles its events.
    cable.SetCableBuffer(64);
    terminal.Start(TerminalSettings{CableType::Usb, 0, "", ""});
  }
  // Plays the calculator's side, and each byte taken makes room for the PC to send more. The
  // patience applies to each byte, not to the whole count, and the first gap longer than that
  // returns what has come so far.
  std::string Take(std::size_t count, std::chrono::milliseconds patience) {
    std::string got;
    while (got.size() < count) {
      const auto byte = cable.ReceiveByte(patience);
      if (!byte) break;
      got += static_cast<char>(*byte);
    }
    return got;
  }

  test::UsbTestbed testbed;
  test::SimSilverLink cable{testbed, 1, 2};
  test::ScriptedHost host;
  test::RecordingTerminalView view;
  KestrelTerminal terminal{host, view};
};

TEST_F(TerminalUsbSlow, WhatIsTypedWhileALongStringGoesOutFollowsIt) {
  const std::string text(20000, 'a');
  const std::string got = TypeWhileALongStringGoesOut(
      terminal, host, text, [&](std::size_t count) { return Take(count, test::kHangGuard); });
  // The same order as on the serial line, though here the cable holds the sender back.
  EXPECT_TRUE(got == text + "xyz") << got.size() << " bytes arrived";
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(TerminalUsbSlow, ClosingWhileALongStringGoesOutEndsItQuietly) {
  host.on_pump = [&] { terminal.Close(); };
  EXPECT_NO_THROW(terminal.SendString(std::string(20000, 'b')));
  EXPECT_TRUE(terminal.Closed());
  // Nobody reads before the close, so what can still be taken is what the cable already held; the
  // rest of the string must not follow.
  EXPECT_LT(Take(20000, std::chrono::milliseconds(300)).size(), 20000u);
  EXPECT_FALSE(cable.Claimed());
  EXPECT_TRUE(host.messages.empty());
}

TEST(TerminalNoCable, MonitorWaitsInsteadOfSpinning) {
  test::ScriptedHost host;
  host.real_sleep = false;
  test::RecordingTerminalView view;
  KestrelTerminal terminal(host, view);
  terminal.Start(TerminalSettings{CableType::None, 0, "", ""});
  EXPECT_EQ(view.statuses[kCablePanel], std::vector<std::string>{""});
  host.on_pump = [&] {
    if (host.pumps == 3) terminal.MonitorStop = true;
  };
  terminal.Monitor();
  EXPECT_EQ(host.sleeps.size(), 3u);
  EXPECT_THROW(terminal.KeyPress('x'), ELinkError);
  // Local echo is on by default, so an empty view shows that a key that could not be sent is not
  // echoed either.
  EXPECT_EQ(view.text, "");
}

// Settings that name no cable (a first start): nothing is opened, and Kestrel says so once,
// with where to choose one and what it found on USB.
TEST(TerminalNoCable, AFirstStartOpensNothingAndSaysWhatItFound) {
  test::ScriptedHost host;
  host.real_sleep = false;
  test::RecordingTerminalView view;
  KestrelTerminal terminal(host, view);
  // Replaces the search for USB links, so the message does not depend on what is plugged into the
  // machine running the test.
  terminal.find_usb_links = [] {
    return std::vector<UsbLinkFound>{{UsbLinkFound::Kind::Cable, "TI-GRAPH LINK USB cable", 2, 9}};
  };
  test::ScratchDir scratch;
  const auto ini = std::filesystem::path(scratch.path()) / "vantora.ini";
  // The file does not exist yet, so the settings name no cable.
  terminal.Start(ReadTerminalSettings(IniStore(ini)));
  EXPECT_EQ(terminal.Link().Cabletype, CableType::None);
  EXPECT_FALSE(terminal.Link().CableOpen());
  EXPECT_FALSE(terminal.SerialPort1().IsOpen());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].icon, MsgIcon::Information);
  // Bus 2 and device 9 are padded to three digits, as "002" and "009".
  EXPECT_EQ(host.messages[0].text,
            "No cable is chosen, so no port is opened. Choose it in Vantora's settings (its Settings button; they "
            "are kept in " + ini.string() + "), then start Kestrel again.\rFound on USB:\r  TI-GRAPH LINK USB cable "
            "on USB bus 002 device 009");
  EXPECT_THROW(terminal.KeyPress('x'), ELinkError);

  // Chosen settings say nothing.
  std::ofstream(ini) << "[Settings]\nSerial device=/nonexistent/ttyX\n";
  // A second host starts with no messages, so the notice given above is not counted again.
  test::ScriptedHost quiet_host;
  quiet_host.real_sleep = false;
  KestrelTerminal chosen(quiet_host, view);
  chosen.find_usb_links = [] { return std::vector<UsbLinkFound>{}; };
  chosen.Start(ReadTerminalSettings(IniStore(ini)));
  // The one message is the failed open of a device that does not exist; the notice about choosing
  // a cable must not come with it.
  ASSERT_EQ(quiet_host.messages.size(), 1u);
  EXPECT_EQ(quiet_host.messages[0].text.rfind("An error occured while opening the comport!", 0), 0u);
}

TEST(TerminalSerialClosed, APortThatCannotOpenIsReportedAndKestrelGoesOn) {
  test::ScriptedHost host;
  host.real_sleep = false;
  test::RecordingTerminalView view;
  KestrelTerminal terminal(host, view);
  terminal.Start(TerminalSettings{CableType::Serial, 0, "/nonexistent/ttyX", ""});
  ASSERT_EQ(host.messages.size(), 1u);
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // opening words and leaves the rest of the message free.
  EXPECT_EQ(host.messages[0].text.rfind("An error occured while opening the comport!", 0), 0u);
  const int pumps_before = host.pumps;  // OpenPort pumps once
  host.on_pump = [&] {
    if (host.pumps == pumps_before + 3) terminal.MonitorStop = true;
  };
  terminal.Monitor();
  // The count is compared with 3 outright, so opening the port may pump but must not sleep.
  EXPECT_EQ(host.sleeps.size(), 3u);
}

TEST(TerminalHungUp, MonitorWaitsInsteadOfSpinningOnADeadLine) {
  test::ScriptedHost host;
  host.real_sleep = false;
  test::RecordingTerminalView view;
  auto pty = std::make_unique<sim::PtyLink>();
  KestrelTerminal terminal(host, view);
  terminal.Start(TerminalSettings{CableType::Serial, 0, pty->SlavePath(), ""});
  ASSERT_TRUE(terminal.SerialPort1().IsOpen());
  pty.reset();  // the other end is gone: every wait on the line returns at once
  const int pumps_before = host.pumps;
  host.on_pump = [&] {
    if (host.pumps == pumps_before + 5) terminal.MonitorStop = true;
  };
  terminal.Monitor();
  // A wait that returns at once would turn the loop into a busy one, so each of the five rounds
  // has to sleep by itself.
  EXPECT_EQ(host.sleeps.size(), 5u);
  EXPECT_EQ(view.text, "");
}

// Checks the simulated calculator alone, through a plain serial port without a terminal, since the
// speed and file tests rely on its stream being in order and stopping when told.
TEST(TerminalCalculatorTest, RomdumpStreamsInOrderUntilStopped) {
  sim::PtyLink pty;
  sim::TerminalCalculator calculator(pty);
  TSerialPort serial;
  serial.SetDevice(pty.SlavePath());
  ASSERT_TRUE(serial.Open());
  calculator.StartRomdump();
  std::vector<std::uint8_t> got;
  const auto deadline = Clock::now() + kArrival;
  // Waits in steps of 100 ms so that the overall deadline is checked even when nothing arrives.
  while (got.size() < 100 && Clock::now() < deadline) {
    if (serial.WaitForInput(100)) got.push_back(static_cast<std::uint8_t>(serial.ReadByte()));
  }
  calculator.StopRomdump();
  ASSERT_EQ(got.size(), 100u);
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], sim::TerminalCalculator::RomByte(i)) << i;
  // More than the 100 bytes read may have been sent by now. The count is taken after the stop and
  // must not move again, and the purge removes what was still on the way.
  const std::uint64_t sent = calculator.RomdumpBytesSent();
  serial.PurgeInput();
  // After StopRomdump returned, nothing more comes.
  EXPECT_FALSE(serial.WaitForInput(200));
  EXPECT_EQ(calculator.RomdumpBytesSent(), sent);
  // And it echoes again.
  const std::uint8_t key = 'k';
  serial.SendData(&key, 1);
  ASSERT_TRUE(serial.WaitForInput(5000));
  EXPECT_EQ(serial.ReadByte(), 'k');
}

}  // namespace
}  // namespace vantora
