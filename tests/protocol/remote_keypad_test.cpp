// The remote keypad: its maps, the key events, the queue and the sending loop, first over a
// fake link, then end to end against the virtual TI-92 on both cables.
#include "protocol/remote_keypad.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "link/exceptions.h"
#include "link/link_messages.h"
#include "link/modem_line_port.h"
#include "link/serial_port.h"
#include "link/tti92.h"
#include "sim/pty_link.h"
#include "sim/sim_parallel_port.h"
#include "sim/virtual_ti92.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"
#include "support/sim_modem_lines.h"
#include "support/sim_silverlink.h"

namespace vantora {
namespace {

using test::Cable;
using sim::Bytes;

class RecordingKeypadView : public RemoteKeypadView {
 public:
  void SetStatusText(const std::string& text) override { statuses.push_back(text); }
  void HideWindow() override { ++hides; }
  void KeyRefused(std::uint16_t code) override { refused.push_back(code); }

  std::vector<std::string> statuses;
  int hides = 0;
  std::vector<std::uint16_t> refused;
};

// The window's events for a key: the character it types (if any), then the key going up
// (unless it is still held) with the modifiers held at that moment.
struct KeyEvent {
  std::optional<std::uint8_t> character;
  std::optional<VirtualKey> released;
  KeyModifiers modifiers{};
};

void Release(RemoteKeypad& keypad, const KeyEvent& event) {
  if (event.character) keypad.KeyPress(*event.character);
  if (event.released) keypad.KeyUp(*event.released, event.modifiers);
}

KeyEvent Typed(char c, KeyModifiers modifiers = {}) {
  return {static_cast<std::uint8_t>(c), CharacterKey(c), modifiers};
}
KeyEvent Pressed(VirtualKey key) { return {std::nullopt, key, {}}; }
KeyEvent StillHeld(char c) { return {static_cast<std::uint8_t>(c), std::nullopt, {}}; }

// ---------------------------------------------------------------------------------------
// The maps and the window's placement.

TEST(RemoteKeypadMaps, HoldExactlyTheKeysOfTheTable) {
  struct Entry {
    bool virtual_key;
    std::size_t index;
    std::uint16_t code;
  };
  const std::vector<Entry> table{
      {true, 0x25, 337},  {true, 0x26, 338},  {true, 0x27, 340},  {true, 0x28, 344},  {true, 0x70, 268},
      {true, 0x71, 269},  {true, 0x72, 270},  {true, 0x73, 271},  {true, 0x74, 272},  {true, 0x75, 273},
      {true, 0x76, 274},  {true, 0x77, 275},  {true, 0x24, 265},  {true, 0x23, 258},  {true, 0x21, 266},
      {true, 0x22, 263},  {true, 0x2D, 4353}, {true, 0x2E, 8449}, {false, 27, 264},   {false, 8, 257}};
  KeyMap expected_virtual{};
  KeyMap expected_char{};
  for (const Entry& entry : table) (entry.virtual_key ? expected_virtual : expected_char)[entry.index] = entry.code;
  EXPECT_EQ(BuildVirtualKeyMap(), expected_virtual);
  EXPECT_EQ(BuildCharKeyMap(), expected_char);

  // The key identities are the map's indexes.
  EXPECT_EQ(static_cast<int>(VirtualKey::Left), 0x25);
  EXPECT_EQ(static_cast<int>(VirtualKey::F8), 0x77);
  EXPECT_EQ(static_cast<int>(VirtualKey::PageDown), 0x22);
  EXPECT_EQ(static_cast<int>(VirtualKey::Delete), 0x2E);
  EXPECT_EQ(CharacterKey('z'), CharacterKey('Z'));
  EXPECT_EQ(static_cast<int>(CharacterKey('z')), 'Z');
  EXPECT_EQ(static_cast<int>(CharacterKey('7')), '7');
  EXPECT_EQ(CharacterKey('+'), VirtualKey::None);
}

TEST(RemoteKeypadPlacement, CentresOnAnAxisWhereTheWindowWouldNotFit) {
  struct Case {
    WindowPlace place;
    WindowPlace expected;
  };
  // Window 170 x 180 on a 1024 x 768 screen; centred: 427, 294.
  const std::vector<Case> cases{
      {{100, 200}, {100, 200}},  {{854, 588}, {854, 588}},  // exactly at the far edges
      {{855, 200}, {427, 200}},  {{100, 589}, {100, 294}},  {{-1, 0}, {427, 0}},
      {{0, -5}, {0, 294}},       {{2000, -1}, {427, 294}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceRemoteWindow(c.place, 170, 180, 1024, 768), c.expected)
        << "from " << c.place.left << ", " << c.place.top;
  }
  // Odd sizes: div truncates each half.
  EXPECT_EQ(PlaceRemoteWindow({-1, -1}, 171, 181, 1025, 769), (WindowPlace{512 - 85, 384 - 90}));
}

// ---------------------------------------------------------------------------------------
// The key events and the sending loop over a fake link, on a virtual clock.

// Records the packets and answers GetAck from a script; notices a packet sent while another
// still waits for its acknowledgement.
class FakeKeyLink : public KeyLink {
 public:
  enum class Reply { Ack, NotAck, Timeout };

  explicit FakeKeyLink(HostServices& host) : host_(host) {}

  void SendKeyPacket(std::uint16_t code) override {
    if (awaiting_ack) overlapped = true;
    packets.push_back(code);
    sent_at.push_back(host_.TickCount());
    awaiting_ack = true;
  }
  bool GetAck() override {
    ++ack_calls;
    Reply reply = Reply::Ack;
    if (!replies.empty()) {
      reply = replies.front();
      replies.pop_front();
    }
    if (reply == Reply::Timeout) throw ELinkError(kReceiveTimeoutMessage);
    if (reply == Reply::NotAck) return false;
    awaiting_ack = false;
    acked_at.push_back(host_.TickCount());
    if (abort_after_ack) abort = true;
    return true;
  }
  void ClearAbort() override {
    abort = false;
    ++abort_clears;
  }
  bool AbortRequested() const override { return abort; }

  std::deque<Reply> replies;
  std::vector<std::uint16_t> packets;
  std::vector<std::uint32_t> sent_at;
  std::vector<std::uint32_t> acked_at;
  bool awaiting_ack = false;
  bool overlapped = false;
  bool abort = false;
  bool abort_after_ack = false;
  int abort_clears = 0;
  int ack_calls = 0;

 private:
  HostServices& host_;
};

class RemoteKeypadLogic : public ::testing::Test {
 protected:
  RemoteKeypadLogic() {
    host_.real_sleep = false;
    host_.tick_step = 1;
  }

  // Runs the action once, at the first pump that finds a packet waiting for its acknowledgement.
  void WhileAPacketIsOnItsWay(std::function<void()> action) {
    host_.on_pump = [this, action = std::move(action), done = false]() mutable {
      if (done || !link_.awaiting_ack) return;
      done = true;
      action();
    };
  }

  std::vector<std::uint16_t> Queue() const { return {keypad_.KeyQueue().begin(), keypad_.KeyQueue().end()}; }

  test::ScriptedHost host_;
  FakeKeyLink link_{host_};
  RecordingKeypadView view_;
  RemoteKeypad keypad_{link_, host_, view_};
};

TEST_F(RemoteKeypadLogic, EachKeySendsItsCode) {
  struct Case {
    const char* name;
    std::vector<KeyEvent> events;
    std::vector<std::uint16_t> codes;
  };
  const KeyModifiers shift{true, false, false};
  const KeyModifiers ctrl{false, true, false};
  const std::vector<Case> cases{
      {"a", {Typed('a')}, {0x61}},
      {"shift a", {Typed('A', shift)}, {0x41}},
      {"F1", {Pressed(VirtualKey::F1)}, {0x10C}},
      {"Delete", {Pressed(VirtualKey::Delete)}, {0x2101}},
      {"Escape", {{27, VirtualKey::Escape}}, {0x108}},
      {"Backspace", {{8, VirtualKey::Backspace}}, {0x101}},
      {"Enter", {{13, VirtualKey::Enter}}, {13}},
      {"Home is APPS", {Pressed(VirtualKey::Home)}, {0x109}},
      {"ctrl c", {{3, CharacterKey('C'), ctrl}}, {3}},
      {"Shift alone", {Pressed(VirtualKey::Shift)}, {}},
      {"Ctrl alone", {Pressed(VirtualKey::Control)}, {}},
      {"Tab without a character", {Pressed(VirtualKey::Tab)}, {}},
      // A typed character goes out with the first key released after it.
      {"Shift released before its letter",
       {StillHeld('A'), Pressed(VirtualKey::Shift), Pressed(CharacterKey('A'))},
       {0x41}},
      {"an auto-repeated key goes once", {StillHeld('x'), StillHeld('x'), Typed('x')}, {0x78}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link_.packets.clear();
    for (const KeyEvent& event : c.events) Release(keypad_, event);
    EXPECT_EQ(link_.packets, c.codes);
    EXPECT_EQ(keypad_.PendingKeyCode(), 0u);
    EXPECT_FALSE(keypad_.Sending());
    EXPECT_TRUE(keypad_.KeyQueue().empty());
  }
  EXPECT_EQ(view_.hides, 0);
  EXPECT_TRUE(host_.messages.empty());
}

TEST_F(RemoteKeypadLogic, AKeyAloneGoesFromSendingToSentToIdle) {
  const std::uint32_t released_at = host_.TickCount();
  Release(keypad_, Pressed(VirtualKey::F3));
  EXPECT_EQ(view_.statuses, (std::vector<std::string>{"Sending key..", "Key sent!", "(idle)"}));
  EXPECT_EQ(link_.abort_clears, 1);
  // The first packet, too, waits more than 21 ticks.
  ASSERT_EQ(link_.sent_at.size(), 1u);
  EXPECT_GT(link_.sent_at[0] - released_at, 21u);
}

TEST_F(RemoteKeypadLogic, KeysReleasedWhileSendingFollowInOrderFromTheSameLoop) {
  WhileAPacketIsOnItsWay([this] {
    Release(keypad_, Typed('b'));
    Release(keypad_, Pressed(VirtualKey::Up));
  });
  Release(keypad_, Typed('a'));

  EXPECT_EQ(link_.packets, (std::vector<std::uint16_t>{0x61, 0x62, 0x152}));
  EXPECT_FALSE(link_.overlapped);
  ASSERT_EQ(link_.acked_at.size(), 3u);
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_GT(link_.sent_at[i] - link_.acked_at[i - 1], 21u) << "packet " << i;
  }
  EXPECT_EQ(view_.statuses, (std::vector<std::string>{"Sending key..", "Key sent!", "Sending key..", "Key sent!",
                                                      "Sending key..", "Key sent!", "(idle)"}));
  EXPECT_FALSE(keypad_.Sending());
}

TEST_F(RemoteKeypadLogic, APacketIsNotSentAgainWhileTheAnswerIsNoAcknowledgement) {
  link_.replies = {FakeKeyLink::Reply::NotAck, FakeKeyLink::Reply::NotAck, FakeKeyLink::Reply::Ack};
  Release(keypad_, Pressed(VirtualKey::F8));
  EXPECT_EQ(link_.packets, (std::vector<std::uint16_t>{0x113}));
  EXPECT_EQ(link_.ack_calls, 3);
}

// A calculator that keeps answering with something else (ERR again and again) does not hold the
// keypad forever: after five such answers the key is reported as not taken, as a link error is.
TEST_F(RemoteKeypadLogic, FiveAnswersWithoutAcknowledgementEndTheKey) {
  link_.replies.assign(20, FakeKeyLink::Reply::NotAck);
  Release(keypad_, Pressed(VirtualKey::F8));
  EXPECT_EQ(link_.packets, (std::vector<std::uint16_t>{0x113}));
  EXPECT_EQ(link_.ack_calls, 5);
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].text, kKeyNotAcknowledged);
  EXPECT_EQ(host_.messages[0].icon, MsgIcon::Error);
}

TEST_F(RemoteKeypadLogic, CtrlZHidesTheWindowAndSendsNothing) {
  const KeyModifiers ctrl{false, true, false};
  Release(keypad_, {26, CharacterKey('Z'), ctrl});  // Ctrl+Z types character 26
  EXPECT_EQ(view_.hides, 1);
  EXPECT_EQ(keypad_.PendingKeyCode(), 0u);
  EXPECT_TRUE(link_.packets.empty());

  keypad_.Show();
  Release(keypad_, Pressed(VirtualKey::F1));
  EXPECT_EQ(link_.packets, (std::vector<std::uint16_t>{0x10C}));

  // Only Ctrl alone with Z closes: with Shift or Alt as well the typed character goes out.
  link_.packets.clear();
  Release(keypad_, {26, CharacterKey('Z'), {true, true, false}});
  Release(keypad_, {26, CharacterKey('Z'), {false, true, true}});
  EXPECT_EQ(view_.hides, 1);
  EXPECT_EQ(link_.packets, (std::vector<std::uint16_t>{26, 26}));
}

TEST_F(RemoteKeypadLogic, ALinkErrorIsShownAndLaterKeysWaitUntilTheWindowIsShownAgain) {
  link_.replies = {FakeKeyLink::Reply::Timeout};
  Release(keypad_, Typed('a'));
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].text, "Timeout occured when receiving byte.");
  EXPECT_EQ(host_.messages[0].icon, MsgIcon::Error);
  EXPECT_TRUE(keypad_.Sending());
  EXPECT_EQ(view_.statuses.back(), "Sending key..");

  Release(keypad_, Typed('b'));
  Release(keypad_, Pressed(VirtualKey::F2));
  EXPECT_EQ(link_.packets, (std::vector<std::uint16_t>{0x61}));
  EXPECT_EQ(Queue(), (std::vector<std::uint16_t>{0x61, 0x62, 0x10D}));
  EXPECT_EQ(keypad_.PendingKeyCode(), 0u);

  keypad_.Show();
  EXPECT_FALSE(keypad_.Sending());
  EXPECT_TRUE(keypad_.KeyQueue().empty());
  Release(keypad_, Pressed(VirtualKey::Down));
  EXPECT_EQ(link_.packets, (std::vector<std::uint16_t>{0x61, 0x158}));
  EXPECT_EQ(host_.messages.size(), 1u);
}

// The queue holds 15 waiting codes; a 16th is refused and reported, nothing is overwritten.
TEST_F(RemoteKeypadLogic, AFullQueueRefusesTheKeyAndSaysSo) {
  link_.replies = {FakeKeyLink::Reply::Timeout};
  Release(keypad_, Pressed(VirtualKey::F1));  // fails and leaves the keypad sending
  std::vector<std::uint16_t> expected{0x10C};
  for (char c = 'a'; c < 'a' + 16; ++c) {
    Release(keypad_, Typed(c));
    if (expected.size() < RemoteKeypad::kQueueSize) expected.push_back(static_cast<std::uint16_t>(c));
  }
  EXPECT_EQ(Queue(), expected);
  EXPECT_EQ(view_.refused, (std::vector<std::uint16_t>{'o', 'p'}));
}

TEST_F(RemoteKeypadLogic, AFullQueueWhileSendingRefusesOnlyTheOverflow) {
  WhileAPacketIsOnItsWay([this] {
    for (char c = 'a'; c < 'a' + 16; ++c) Release(keypad_, Typed(c));
  });
  Release(keypad_, Pressed(VirtualKey::Left));
  // The packet on its way holds a place until it is acknowledged.
  std::vector<std::uint16_t> expected{0x151};
  for (char c = 'a'; c < 'a' + 14; ++c) expected.push_back(static_cast<std::uint16_t>(c));
  EXPECT_EQ(link_.packets, expected);
  EXPECT_EQ(view_.refused, (std::vector<std::uint16_t>{'o', 'p'}));
  EXPECT_FALSE(link_.overlapped);
}

// Keys that trickle in while sending do not pile up: one loop sends more than 15 of them.
TEST_F(RemoteKeypadLogic, OneLoopSendsAnyNumberOfKeysThatDoNotPileUp) {
  // One more key while each packet is on its way.
  std::size_t seen_packets = 0;
  host_.on_pump = [&] {
    if (!link_.awaiting_ack || link_.packets.size() == seen_packets || seen_packets == 30) return;
    seen_packets = link_.packets.size();
    Release(keypad_, Typed('0'));
  };
  Release(keypad_, Typed('0'));
  EXPECT_EQ(link_.packets, std::vector<std::uint16_t>(31, '0'));
  EXPECT_TRUE(view_.refused.empty());
  EXPECT_EQ(link_.abort_clears, 1);
}

TEST_F(RemoteKeypadLogic, AnAbortEndsTheLoopAfterThePacketOnItsWay) {
  WhileAPacketIsOnItsWay([this] {
    Release(keypad_, Typed('b'));
    link_.abort_after_ack = true;
  });
  Release(keypad_, Typed('a'));
  EXPECT_EQ(link_.packets, (std::vector<std::uint16_t>{0x61}));
  EXPECT_FALSE(keypad_.Sending());
  EXPECT_TRUE(keypad_.KeyQueue().empty());
  EXPECT_EQ(view_.statuses.back(), "(idle)");

  // The next key clears the abort and goes out.
  link_.abort_after_ack = false;
  Release(keypad_, Typed('c'));
  EXPECT_EQ(link_.packets, (std::vector<std::uint16_t>{0x61, 0x63}));
}

// Showing the window while a packet is on its way empties the queue, but does not let a key
// released afterwards start a second loop inside the first, nor lose that key.
TEST_F(RemoteKeypadLogic, ShowingTheWindowWhileSendingKeepsOneLoop) {
  WhileAPacketIsOnItsWay([this] {
    Release(keypad_, Typed('b'));
    keypad_.Show();
    Release(keypad_, Typed('c'));
  });
  Release(keypad_, Typed('a'));
  EXPECT_EQ(link_.packets, (std::vector<std::uint16_t>{0x61, 0x63}));
  EXPECT_FALSE(link_.overlapped);
  EXPECT_FALSE(keypad_.Sending());
}

// ---------------------------------------------------------------------------------------
// End to end against the virtual TI-92.

// Passes the calculator's side of a cable through, noting when each byte reached the
// calculator. The note is taken on the calculator's thread before it answers, so a packet's
// note always comes before the PC can have seen its acknowledgement.
class StampingLink final : public sim::CalcLink {
 public:
  using Clock = std::chrono::steady_clock;
  struct Arrival {
    Clock::time_point at;
    std::uint8_t byte;
  };

  explicit StampingLink(sim::CalcLink& inner) : inner_(inner) {}

  std::optional<std::uint8_t> ReceiveByte(std::chrono::milliseconds timeout) override {
    const std::optional<std::uint8_t> byte = inner_.ReceiveByte(timeout);
    if (byte) {
      const std::lock_guard lock(mutex_);
      arrivals_.push_back({Clock::now(), *byte});
    }
    return byte;
  }
  bool SendByte(std::uint8_t byte) override { return inner_.SendByte(byte); }
  void RequestStop() override { inner_.RequestStop(); }
  void ResetStop() override { inner_.ResetStop(); }
  bool SendBits(std::uint8_t byte, int bit_count) override { return inner_.SendBits(byte, bit_count); }
  void SetUnansweredBit(int bit) override { inner_.SetUnansweredBit(bit); }
  std::uint64_t BrokenBytes() const override { return inner_.BrokenBytes(); }

  // When each key packet (09 87 low high) was complete, in order.
  std::vector<Clock::time_point> KeyPacketTimes() const {
    const std::lock_guard lock(mutex_);
    std::vector<Clock::time_point> times;
    for (std::size_t i = 0; i + 3 < arrivals_.size(); ++i) {
      if (arrivals_[i].byte == 0x09 && arrivals_[i + 1].byte == 0x87) {
        times.push_back(arrivals_[i + 3].at);
        i += 3;
      }
    }
    return times;
  }

 private:
  sim::CalcLink& inner_;
  mutable std::mutex mutex_;
  std::vector<Arrival> arrivals_;
};

// A virtual TI-92 on the chosen cable, set up as the programs set up theirs, with the
// calculator's side stamped.
class StampedCable {
 public:
  StampedCable(Cable cable, HostServices& host) : cable_(cable), link_(host) {
    link_.TimeOut = 2000;
    link_.SerialPort = &serial_;
    if (cable == Cable::Serial) {
      pty_ = std::make_unique<sim::PtyLink>();
      stamps_ = std::make_unique<StampingLink>(*pty_);
      server_ = std::make_unique<sim::SimCalculator>(*stamps_, calculator_);
      serial_.SetDevice(pty_->SlavePath());
      link_.Cabletype = CableType::Serial;
      link_.OpenPort();
    } else if (cable == Cable::Usb) {
      usb_testbed_ = std::make_unique<test::UsbTestbed>();
      silver_link_ = std::make_unique<test::SimSilverLink>(*usb_testbed_, 1, 2);
      stamps_ = std::make_unique<StampingLink>(*silver_link_);
      server_ = std::make_unique<sim::SimCalculator>(*stamps_, calculator_);
      link_.Cabletype = CableType::Usb;
      link_.OpenPort();
    } else {
      parallel_ = std::make_shared<sim::SimParallelPort>(LptAddresses[0]);
      parallel_->SetHandshakeTimeout(std::chrono::milliseconds(300));
      stamps_ = std::make_unique<StampingLink>(*parallel_);
      server_ = std::make_unique<sim::SimCalculator>(*stamps_, calculator_);
      if (cable == Cable::Black) {
        link_.SetPortIO(std::make_shared<ModemLinePort>(std::make_unique<test::SimModemLines>(*parallel_)));
      } else {
        link_.SetPortIO(parallel_);
      }
      link_.ReleaseLines();
      link_.PortAdress = LptAddresses[0];
      link_.Cabletype = cable == Cable::Black ? CableType::Black : CableType::Parallel;
    }
  }
  ~StampedCable() {
    if (cable_ == Cable::Serial || cable_ == Cable::Usb) link_.ClosePort();
    server_.reset();
  }
  StampedCable(const StampedCable&) = delete;
  StampedCable& operator=(const StampedCable&) = delete;

  TTI92& link() { return link_; }
  sim::VirtualTi92& calculator() { return calculator_; }
  const StampingLink& stamps() const { return *stamps_; }

 private:
  Cable cable_;
  sim::VirtualTi92 calculator_;
  std::unique_ptr<sim::PtyLink> pty_;
  std::shared_ptr<sim::SimParallelPort> parallel_;
  std::unique_ptr<test::UsbTestbed> usb_testbed_;
  std::unique_ptr<test::SimSilverLink> silver_link_;
  std::unique_ptr<StampingLink> stamps_;
  std::unique_ptr<sim::SimCalculator> server_;
  TSerialPort serial_;
  TTI92 link_;
};

class RemoteKeypadOnCable : public ::testing::TestWithParam<Cable> {
 protected:
  RemoteKeypadOnCable() {
    host_.real_sleep = false;
    calc().SetPacketTimeout(std::chrono::milliseconds(400));
  }

  sim::VirtualTi92& calc() { return cable_.calculator(); }
  std::vector<Bytes> Packets() {
    std::vector<Bytes> packets;
    for (const auto& packet : cable_.calculator().ReceivedPackets()) packets.push_back(packet.bytes);
    return packets;
  }
  std::vector<std::uint16_t> Keys() { return cable_.calculator().ReceivedKeys(); }

  test::ScriptedHost host_;
  RecordingKeypadView view_;
  StampedCable cable_{GetParam(), host_};
  TtiKeyLink key_link_{cable_.link()};
  RemoteKeypad keypad_{key_link_, host_, view_};
};

TEST_P(RemoteKeypadOnCable, EachKeyArrivesAsItsPacket) {
  const KeyModifiers shift{true, false, false};
  const std::vector<std::pair<KeyEvent, Bytes>> table{
      {Typed('a'), {0x09, 0x87, 0x61, 0x00}},
      {Typed('A', shift), {0x09, 0x87, 0x41, 0x00}},
      {Pressed(VirtualKey::F1), {0x09, 0x87, 0x0C, 0x01}},
      {Pressed(VirtualKey::Delete), {0x09, 0x87, 0x01, 0x21}},
      {{27, VirtualKey::Escape}, {0x09, 0x87, 0x08, 0x01}},
      {Pressed(VirtualKey::Insert), {0x09, 0x87, 0x01, 0x11}},
      {Pressed(VirtualKey::PageDown), {0x09, 0x87, 0x07, 0x01}},
  };
  std::vector<Bytes> expected;
  for (const auto& [event, packet] : table) {
    Release(keypad_, event);
    expected.push_back(packet);
    EXPECT_EQ(view_.statuses.back(), "(idle)");
  }
  EXPECT_EQ(Packets(), expected);
  EXPECT_EQ(Keys(), (std::vector<std::uint16_t>{0x61, 0x41, 0x10C, 0x2101, 0x108, 0x1101, 0x107}));
  EXPECT_TRUE(host_.messages.empty());
}

TEST_P(RemoteKeypadOnCable, ThreeQuickKeysArriveInOrderAtLeast21msApart) {
  bool released = false;
  host_.on_pump = [&] {
    if (released || view_.statuses.empty() || view_.statuses.back() != "Sending key..") return;
    released = true;
    Release(keypad_, Typed('b'));
    Release(keypad_, Typed('c'));
  };
  Release(keypad_, Typed('a'));

  EXPECT_EQ(Keys(), (std::vector<std::uint16_t>{0x61, 0x62, 0x63}));
  const auto times = cable_.stamps().KeyPacketTimes();
  ASSERT_EQ(times.size(), 3u);
  for (std::size_t i = 1; i < times.size(); ++i) {
    EXPECT_GE(times[i] - times[i - 1], std::chrono::milliseconds(21)) << "between packets " << i - 1 << " and " << i;
  }
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_FALSE(keypad_.Sending());
}

TEST_P(RemoteKeypadOnCable, CtrlZSendsNothingAndTheNextKeySendsItsOwnCode) {
  Release(keypad_, {26, CharacterKey('Z'), {false, true, false}});
  EXPECT_EQ(view_.hides, 1);
  keypad_.Show();
  Release(keypad_, Pressed(VirtualKey::F2));
  EXPECT_EQ(Packets(), (std::vector<Bytes>{{0x09, 0x87, 0x0D, 0x01}}));
}

TEST_P(RemoteKeypadOnCable, ADisconnectedCalculatorShowsTheTimeoutAndKeysWaitForTheWindowToBeShown) {
  sim::Faults silent;
  silent.silent = true;
  calc().SetFaults(silent);
  cable_.link().TimeOut = 300;
  Release(keypad_, Pressed(VirtualKey::F1));
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].text, "Timeout occured when receiving byte.");
  EXPECT_TRUE(keypad_.Sending());

  Release(keypad_, Pressed(VirtualKey::F2));
  Release(keypad_, Typed('q'));
  EXPECT_EQ(host_.messages.size(), 1u);

  calc().SetFaults({});
  keypad_.Show();
  Release(keypad_, Pressed(VirtualKey::F3));
  // F2 and q never went out: after F1, which got no answer, comes F3.
  EXPECT_EQ(Keys(), (std::vector<std::uint16_t>{0x10C, 0x10E}));
  EXPECT_EQ(host_.messages.size(), 1u);
  EXPECT_FALSE(keypad_.Sending());
  EXPECT_EQ(view_.statuses.back(), "(idle)");
}

INSTANTIATE_TEST_SUITE_P(Cables, RemoteKeypadOnCable, ::testing::Values(Cable::Serial, Cable::Parallel, Cable::Black, Cable::Usb),
                         [](const ::testing::TestParamInfo<Cable>& param) { return test::CableName(param.param); });

}  // namespace
}  // namespace vantora
