#include "protocol/remote_keypad.h"

#include <algorithm>
#include <exception>

#include "link/host_services.h"
#include "link/tti92.h"
#include "protocol/exceptions.h"
#include "protocol/key_codes.h"
#include "protocol/packet.h"
#include "protocol/ti89_keyboard.h"

namespace vantora {

namespace {

// Key packets go out at least 21 ms apart. The millisecond tick may turn just after a
// step begins, so the wait lasts until more than 21 ticks have passed.
constexpr std::uint32_t kKeyPauseTicks = 21;

constexpr int kKeyAnswersWithoutAck = 5;

std::size_t Index(VirtualKey key) { return static_cast<std::size_t>(key); }

// Frees the running-loop mark on every way out of SendQueuedKeys.
class LoopMark {
 public:
  explicit LoopMark(bool& running) : running_(running) { running_ = true; }
  ~LoopMark() { running_ = false; }
  LoopMark(const LoopMark&) = delete;
  LoopMark& operator=(const LoopMark&) = delete;

 private:
  bool& running_;
};

}  // namespace

KeyFamily KeyFamilyOf(ModelKind model) {
  return model == ModelKind::Ti89 || model == ModelKind::Ti89Titanium ? KeyFamily::Ti89 : KeyFamily::Ti92;
}

std::span<const std::span<const PadKey>> KeyRows(KeyFamily family) {
  return family == KeyFamily::Ti89 ? Ti89KeyRows() : Ti92KeyRows();
}

const std::array<const char*, 15>& RemoteInstructions(KeyFamily family) {
  return family == KeyFamily::Ti89 ? kTi89RemoteInstructions : kRemoteInstructions;
}

KeyMap BuildCharKeyMap() {
  KeyMap map{};
  map[27] = key_code::kEsc;
  map[8] = key_code::kBackspace;
  return map;
}

KeyMap BuildVirtualKeyMap(KeyFamily family) {
  KeyMap map{};
  map[Index(VirtualKey::Left)] = key_code::kLeft;
  map[Index(VirtualKey::Up)] = key_code::kUp;
  map[Index(VirtualKey::Right)] = key_code::kRight;
  map[Index(VirtualKey::Down)] = key_code::kDown;
  for (std::size_t f = 0; f < 8; ++f) {
    map[Index(VirtualKey::F1) + f] = static_cast<std::uint16_t>(key_code::kF1 + f);
  }
  // The TI-92 has no HOME key of its own, so Home stands in for APPS there.
  map[Index(VirtualKey::Home)] = family == KeyFamily::Ti89 ? key_code::kTi89Home : key_code::kApps;
  map[Index(VirtualKey::End)] = key_code::kSto;
  map[Index(VirtualKey::PageUp)] = key_code::kMode;
  map[Index(VirtualKey::PageDown)] = key_code::kClear;
  map[Index(VirtualKey::Insert)] = key_code::kInsert;
  map[Index(VirtualKey::Delete)] = key_code::kDelete;
  return map;
}

std::uint16_t CharacterCode(const KeyMap& char_key_map, std::uint8_t character) {
  const std::uint16_t mapped = char_key_map[character];
  return mapped != 0 ? mapped : character;
}

WindowPlace PlaceRemoteWindow(WindowPlace place, int width, int height, int screen_width, int screen_height) {
  if (place.left > screen_width - width || place.left < 0) place.left = screen_width / 2 - width / 2;
  if (place.top > screen_height - height || place.top < 0) place.top = screen_height / 2 - height / 2;
  return place;
}

void TtiKeyLink::SendKeyPacket(std::uint16_t code) {
  link_.SendBlock(BuildControlPacket(link_.HostMachineId, cmd::KEY, code));
}

bool TtiKeyLink::GetAck() { return link_.GetAck(); }
void TtiKeyLink::ClearAbort() { link_.AbortRequested = false; }
bool TtiKeyLink::AbortRequested() const { return link_.AbortRequested; }

RemoteKeypad::RemoteKeypad(KeyLink& link, HostServices& host, RemoteKeypadView& view)
    : link_(link), host_(host), view_(view), char_key_map_(BuildCharKeyMap()),
      virtual_key_map_(BuildVirtualKeyMap()) {}

void RemoteKeypad::UseKeys(KeyFamily family) { virtual_key_map_ = BuildVirtualKeyMap(family); }

void RemoteKeypad::Show() {
  queue_count_ = 0;
  ++shows_;
  // A loop still on the stack clears Sending itself; clearing it here would let a
  // second loop start inside the first one's pumps.
  if (!loop_running_) sending_ = false;
}

void RemoteKeypad::KeyPress(std::uint8_t character) {
  pending_key_code_ = CharacterCode(char_key_map_, character);
}

void RemoteKeypad::KeyUp(VirtualKey key, KeyModifiers modifiers) {
  const auto index = static_cast<std::uint8_t>(key);
  if (modifiers.ctrl && !modifiers.shift && !modifiers.alt && (index == 'Z' || index == 'z')) {
    pending_key_code_ = 0;
    view_.HideWindow();
    return;
  }
  const std::uint32_t code = pending_key_code_ != 0 ? pending_key_code_ : virtual_key_map_[index];
  SendReleased(code);
}

void RemoteKeypad::KeyClicked(std::uint16_t code) { SendReleased(code); }

void RemoteKeypad::SendReleased(std::uint32_t code) {
  // Cleared first so that a failed send leaves no stale code for the next key.
  pending_key_code_ = 0;
  try {
    if (code != 0) AddKey(static_cast<std::uint16_t>(code));
  } catch (const std::exception& error) {
    host_.MessageBox(error.what(), MsgIcon::Error, MsgButtons::Ok);
  }
  host_.ProcessMessages();
}

bool RemoteKeypad::AddKey(std::uint16_t code) {
  if (queue_count_ == kQueueSize) {
    view_.KeyRefused(code);
    return false;
  }
  key_queue_[queue_count_++] = code;
  if (!sending_) SendQueuedKeys();
  return true;
}

void RemoteKeypad::SendQueuedKeys() {
  link_.ClearAbort();
  sending_ = true;
  const LoopMark mark(loop_running_);
  while (queue_count_ > 0) {
    view_.SetStatusText(kRemoteSendingStatus);
    const std::uint32_t start = host_.TickCount();
    do {
      host_.ProcessMessages();
    } while (host_.TickCount() - start <= kKeyPauseTicks);
    // Showing the window inside a pump empties the queue.
    if (queue_count_ == 0) break;
    const std::uint32_t shows = shows_;
    link_.SendKeyPacket(key_queue_[0]);
    // Another packet in place of the acknowledgement is passed over a few times, not forever:
    // a calculator that keeps answering otherwise does not take keys now.
    for (int answers = 1;; ++answers) {
      host_.ProcessMessages();
      if (link_.GetAck()) break;
      if (answers == kKeyAnswersWithoutAck) throw ECalculatorError(kKeyNotAcknowledged);
    }
    // A sent code leaves the queue at once, so the queue limits the keys waiting, not
    // the keys of one loop. After a Show the code sent is no longer in the queue.
    if (shows == shows_) {
      std::copy(key_queue_.begin() + 1, key_queue_.begin() + queue_count_, key_queue_.begin());
      --queue_count_;
    }
    view_.SetStatusText(kRemoteSentStatus);
    if (link_.AbortRequested()) break;
  }
  sending_ = false;
  queue_count_ = 0;
  view_.SetStatusText(kRemoteIdleStatus);
}

}  // namespace vantora
