// The USB cable: how it is found and opened, bytes both ways through libusb, and how a missing,
// unplugged or unopened cable is reported. The device is played by umockdev.
#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <string>
#include <vector>

#include "link/exceptions.h"
#include "link/link_messages.h"
#include "link/silver_link.h"
#include "link/tti92.h"
#include "link/usb_cable_choice.h"
#include "support/eventually.h"
#include "support/raised_message.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"
#include "support/sim_silverlink.h"

namespace vantora {
namespace {

using test::SimSilverLink;
using test::UsbTestbed;

// Stops early when no byte comes within the hang guard, so a lost byte gives a short result that
// fails the caller's comparison instead of hanging the test.
std::vector<std::uint8_t> ReceiveAll(SimSilverLink& calculator, std::size_t count) {
  std::vector<std::uint8_t> bytes;
  while (bytes.size() < count) {
    const auto byte = calculator.ReceiveByte(test::kHangGuard);
    if (!byte) break;
    bytes.push_back(*byte);
  }
  return bytes;
}

TEST(UsbCableChoice, EmptyIsTheFirstBusAndDeviceAsLsusbPrintsThemElseASerialNumber) {
  using Kind = UsbCableChoice::Kind;
  // Leading zeros do not matter in an address. Bus 0, device 256 or a trailing letter means the
  // text is no address, and the whole of it is then kept as a serial number: "1:5x" does not
  // become 1:5.
  const struct {
    const char* text;
    UsbCableChoice expected;
  } cases[] = {
      {"", {Kind::First, 0, 0, ""}},
      {"1:5", {Kind::BusAddress, 1, 5, ""}},
      {"001:005", {Kind::BusAddress, 1, 5, ""}},
      {"3:127", {Kind::BusAddress, 3, 127, ""}},
      {"0:5", {Kind::SerialNumber, 0, 0, "0:5"}},
      {"1:256", {Kind::SerialNumber, 0, 0, "1:256"}},
      {"1:5x", {Kind::SerialNumber, 0, 0, "1:5x"}},
      {"A1B2C3", {Kind::SerialNumber, 0, 0, "A1B2C3"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseUsbCableChoice(c.text), c.expected) << c.text;
  EXPECT_EQ(UsbCableName(1, 5), "USB bus 001 device 005");
}

TEST(UsbCableOpen, ResetsClaimsAndClearsBothEndpointsThenBytesPassBothWaysUnchanged) {
  UsbTestbed testbed;
  SimSilverLink calculator(testbed, 1, 2);
  TSilverLink cable;
  ASSERT_TRUE(cable.Open()) << cable.LastOpenError();
  EXPECT_EQ(cable.DevicePath(), "USB bus 001 device 002");
  EXPECT_EQ(calculator.Resets(), 1);
  // The high bit of an endpoint address marks the direction towards the PC: 0x02 sends to the
  // cable and 0x81 receives from it. The comparison also fixes the order and that each is cleared
  // once.
  EXPECT_EQ(calculator.ClearedEndpoints(), (std::vector<unsigned>{0x02, 0x81}));
  EXPECT_TRUE(calculator.Claimed());

  // A block longer than one piece: every byte in order, the watch sees it go.
  std::vector<std::uint8_t> block(1000);
  // The counter is one byte wide and wraps, so byte 256 is 0 again and the last, byte 999, is 231.
  std::iota(block.begin(), block.end(), std::uint8_t{0});
  std::vector<std::size_t> seen;
  // The callback gets running totals, not piece sizes, hence the checks that they do not fall and
  // end at 1000.
  cable.SendData(block.data(), block.size(), [&](std::size_t sent) { seen.push_back(sent); });
  EXPECT_EQ(ReceiveAll(calculator, block.size()), block);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), block.size());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

  // What the calculator sends waits until it is read, even while nobody reads.
  for (int i = 0; i < 100; ++i) calculator.SendByte(static_cast<std::uint8_t>(255 - i));
  // Bytes arrive on their own time, so the count is polled instead of read once.
  ASSERT_TRUE(test::Eventually([&] { return cable.WaitingBytes() == 100; }));
  std::vector<std::uint8_t> received;
  while (received.size() < 100 && cable.WaitForInput(1000)) received.push_back(static_cast<std::uint8_t>(cable.ReadByte()));
  ASSERT_EQ(received.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(received[static_cast<std::size_t>(i)], 255 - i);
  // -1 means nothing is waiting. ReadByte returns an int so that this differs from a received
  // 0xFF, which is the first byte sent above.
  EXPECT_EQ(cable.ReadByte(), -1);

  calculator.SendByte(7);
  // The byte must have arrived before the purge, or it could come in afterwards and be counted.
  ASSERT_TRUE(test::Eventually([&] { return cable.WaitingBytes() == 1; }));
  cable.PurgeInput();
  EXPECT_EQ(cable.WaitingBytes(), 0);

  EXPECT_TRUE(cable.Close());
  EXPECT_FALSE(calculator.Claimed());
  EXPECT_FALSE(cable.Close());
}

TEST(UsbCableOpen, WhatIsNotReadIsHeldBackInTheCableNotLost) {
  UsbTestbed testbed;
  SimSilverLink calculator(testbed, 1, 2);
  TSilverLink cable;
  ASSERT_TRUE(cable.Open()) << cable.LastOpenError();
  constexpr int kSent = 100000;  // more than the PC keeps unread
  // A cycle of 251 does not line up with blocks of 64 or 4096 bytes, so a lost or repeated block
  // shifts the pattern and shows. A cycle of 256 would hide a loss of 256 bytes.
  for (int i = 0; i < kSent; ++i) calculator.SendByte(static_cast<std::uint8_t>(i % 251));
  // Each look takes what the cable hands over at once.
  for (int looks = 0; looks < kSent && cable.WaitingBytes() < 64 * 1024; ++looks) {
  }
  // At least 65536 bytes are held on the PC but fewer than the 100000 sent, so the rest is still
  // on the cable's side.
  EXPECT_GE(cable.WaitingBytes(), 64 * 1024);
  EXPECT_LT(cable.WaitingBytes(), kSent);
  int read = 0;
  // Reading makes room for the held-back bytes, so the loop must reach all 100000 in order. A
  // stall ends it after five seconds, and the final count then fails.
  while (read < kSent && cable.WaitForInput(5000)) {
    const int byte = cable.ReadByte();
    ASSERT_EQ(byte, read % 251) << "byte " << read;
    ++read;
  }
  EXPECT_EQ(read, kSent);
}

TEST(UsbCableOpen, AWaitOnASilentCableEndsAtItsTimeAndGivesTheReadBackOnClose) {
  UsbTestbed testbed;
  SimSilverLink calculator(testbed, 1, 2);
  TSilverLink cable;
  ASSERT_TRUE(cable.Open()) << cable.LastOpenError();
  EXPECT_FALSE(cable.WaitForInput(50));
  // A timeout and a lost cable both end a wait with nothing to read; Lost() tells them apart.
  EXPECT_FALSE(cable.Lost());
  cable.Close();
  // Opening leaves a read pending on the device, and closing must cancel it, exactly once here.
  EXPECT_EQ(calculator.Discarded(), 1);
}

TEST(UsbCableOpen, SeveralCablesAreChosenByBusAndDeviceOrSerialNumber) {
  UsbTestbed testbed;
  SimSilverLink first(testbed, 1, 2, "AAA111");
  SimSilverLink second(testbed, 2, 7, "BBB222");
  for (const std::string choice : {"2:7", "002:007", "BBB222"}) {
    TSilverLink cable;
    cable.SetChoice(choice);
    ASSERT_TRUE(cable.Open()) << choice << ": " << cable.LastOpenError();
    // rfind with position 0 tests for a prefix, so the path may go on after the device number.
    EXPECT_EQ(cable.DevicePath().rfind("USB bus 002 device 007", 0), 0u) << cable.DevicePath();
    const std::uint8_t byte = 0x42;
    cable.SendData(&byte, 1);
    // The byte reaching the second calculator proves that the chosen cable was opened, not merely
    // named.
    EXPECT_EQ(ReceiveAll(second, 1), std::vector<std::uint8_t>{0x42}) << choice;
  }
  TSilverLink wrong;
  // "9:9" is a well-formed address that no device has. Open must fail rather than fall back to
  // another cable, and the error lists the cables that are present.
  wrong.SetChoice("9:9");
  EXPECT_FALSE(wrong.Open());
  const std::string& text = wrong.LastOpenError();
  EXPECT_NE(text.find("No TI-GRAPH LINK USB cable matches the \"USB cable\" setting \"9:9\""), std::string::npos) << text;
  EXPECT_NE(text.find("USB bus 001 device 002"), std::string::npos) << text;
  EXPECT_NE(text.find("USB bus 002 device 007"), std::string::npos) << text;
  EXPECT_FALSE(wrong.IsOpen());
}

TEST(UsbCableOpen, NoCablePluggedInIsShownAndEveryByteThenSaysWhy) {
  UsbTestbed testbed;
  test::ScriptedHost host;
  host.real_sleep = false;
  TTI92 link(host);
  link.Cabletype = CableType::Usb;
  // OpenPort does not raise on failure: it shows one message through the host. The link keeps that
  // text and raises it again for each later send, receive or ready check in this test.
  link.OpenPort();
  ASSERT_EQ(host.messages.size(), 1u);
  const std::string shown = host.messages[0].text;
  EXPECT_EQ(shown.rfind(std::string(kUsbOpenErrorMessage) + "\rNo TI-GRAPH LINK USB cable was found", 0), 0u) << shown;
  EXPECT_FALSE(link.CableOpen());
  EXPECT_EQ(test::RaisedMessage([&] { link.SendAck(); }), shown);
  EXPECT_EQ(test::RaisedMessage([&] { link.GetByte(); }), shown);
  // The ready check names the cause rather than "not ready".
  EXPECT_EQ(test::RaisedMessage([&] { link.CheckReady(); }), shown);
}

TEST(UsbCableLost, AnUnpluggedCableEndsAReceiveAndASendAtOnce) {
  test::ScriptedHost host;
  test::SimCable cable(test::Cable::Usb, host);
  TTI92& link = cable.link();
  // Without an open cable the calls below would raise the open error, not the lost one.
  ASSERT_TRUE(link.CableOpen());
  link.TimeOut = 60000;  // an end by time would hang the test instead
  cable.silver_link()->Unplug();
  EXPECT_EQ(test::RaisedMessage([&] { link.GetByte(); }), kUsbLostMessage);
  EXPECT_EQ(test::RaisedMessage([&] { link.SendAck(); }), kUsbLostMessage);
}

}  // namespace
}  // namespace vantora
