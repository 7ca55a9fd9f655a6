#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "protocol/calc_model.h"
#include "protocol/ti92_keyboard.h"

namespace vantora {

class HostServices;
class TTI92;

// Texts of the remote keypad window.
inline constexpr const char* kRemoteTitle = "Remote control";
// The instructions keep about the height the window's whole client area once had.
inline constexpr int kRemoteMemoHeight = 106;
inline constexpr const char* kRemoteIdleStatus = "(idle)";
inline constexpr const char* kRemoteSendingStatus = "Sending key..";
inline constexpr const char* kRemoteSentStatus = "Key sent!";
inline constexpr const char* kKeyNotAcknowledged =
    "The calculator answered the key five times without acknowledging it, so it was not taken. Make sure the "
    "calculator shows the home screen and try again.";
// The instruction text, a line each; \t is a tab.
inline constexpr std::array<const char*, 15> kRemoteInstructions{
    "Any key you press will be ", "sent to the calculator.", "To close this window, press ",
    "CTRL + Z",                   "Here is the list of all keys ", "that you can press:",
    "TI92\t- PC",                 "-------\t------------",  "alpha\talpha",
    "arrows\tarrows",             "f1-f8\tf1-f8",           "APPS\tHOME",
    "STO->\tEND",                 "MODE\tPage Up",          "CLEAR\tPage Down"};
// The same for the TI-89, whose HOME key takes the PC's Home.
inline constexpr std::array<const char*, 15> kTi89RemoteInstructions{
    "Any key you press will be ", "sent to the calculator.", "To close this window, press ",
    "CTRL + Z",                   "Here is the list of all keys ", "that you can press:",
    "TI89\t- PC",                 "-------\t------------",  "letters\tletters",
    "arrows\tarrows",             "f1-f8\tf1-f8",           "HOME\tHOME",
    "STO->\tEND",                 "MODE\tPage Up",          "CLEAR\tPage Down"};

// The models of the family fall into two keyboards: the TI-92's (TI-92, TI-92 Plus,
// Voyage 200) and the TI-89's (TI-89, TI-89 Titanium).
enum class KeyFamily : std::uint8_t { Ti92, Ti89 };
KeyFamily KeyFamilyOf(ModelKind model);
// The family's clickable keyboard, top row first.
std::span<const std::span<const PadKey>> KeyRows(KeyFamily family);
const std::array<const char*, 15>& RemoteInstructions(KeyFamily family);

// Keys as the keypad knows them, whatever the platform: the window maps its own key
// identities onto these. The values are the indexes of `VirtualKeyMap`. A letter or
// digit key is its upper-case character (see CharacterKey).
enum class VirtualKey : std::uint8_t {
  None = 0x00,
  Backspace = 0x08,
  Tab = 0x09,
  Enter = 0x0D,
  Shift = 0x10,
  Control = 0x11,
  Alt = 0x12,
  Escape = 0x1B,
  Space = 0x20,
  PageUp = 0x21,
  PageDown = 0x22,
  End = 0x23,
  Home = 0x24,
  Left = 0x25,
  Up = 0x26,
  Right = 0x27,
  Down = 0x28,
  Insert = 0x2D,
  Delete = 0x2E,
  F1 = 0x70,
  F2 = 0x71,
  F3 = 0x72,
  F4 = 0x73,
  F5 = 0x74,
  F6 = 0x75,
  F7 = 0x76,
  F8 = 0x77,
};

// The key of a letter (either case) or a digit; None for any other character.
constexpr VirtualKey CharacterKey(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<VirtualKey>(c);
  return VirtualKey::None;
}

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// 256 key codes indexed by character code or by VirtualKey.
using KeyMap = std::array<std::uint16_t, 256>;

// Typed characters that do not send their own code: Escape and Backspace.
KeyMap BuildCharKeyMap();
// Keys without a character that send something: arrows, F1..F8, the keys standing in for
// APPS (HOME on the TI-89), STO->, MODE and CLEAR, Insert and Delete.
KeyMap BuildVirtualKeyMap(KeyFamily family = KeyFamily::Ti92);

// The code a typed character sends.
std::uint16_t CharacterCode(const KeyMap& char_key_map, std::uint8_t character);

struct WindowPlace {
  int left = 0;
  int top = 0;
  friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};
// A window that would stick out of the screen, or starts off it, is centred on that axis.
WindowPlace PlaceRemoteWindow(WindowPlace place, int width, int height, int screen_width, int screen_height);

// The link as the keypad uses it; the TTI92 one is TtiKeyLink.
class KeyLink {
 public:
  virtual ~KeyLink() = default;
  // One remote-key packet: machine id, 0x87, the code as its length word.
  virtual void SendKeyPacket(std::uint16_t code) = 0;
  virtual bool GetAck() = 0;
  virtual void ClearAbort() = 0;
  virtual bool AbortRequested() const = 0;
};

class TtiKeyLink final : public KeyLink {
 public:
  explicit TtiKeyLink(TTI92& link) : link_(link) {}
  void SendKeyPacket(std::uint16_t code) override;
  bool GetAck() override;
  void ClearAbort() override;
  bool AbortRequested() const override;

 private:
  TTI92& link_;
};

// What the keypad shows: the window implements it.
class RemoteKeypadView {
 public:
  virtual ~RemoteKeypadView() = default;
  // The status label.
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void HideWindow() = 0;
  // A released key found the queue full and was not taken; the window beeps.
  virtual void KeyRefused(std::uint16_t code) = 0;
};

// The remote keypad's state and its handlers. One thread: the sending loop pumps the
// host's events, and the window's key handlers may run inside those pumps.
class RemoteKeypad {
 public:
  static constexpr std::size_t kQueueSize = 15;

  // Builds both maps for the TI-92's keys; the queue starts empty.
  RemoteKeypad(KeyLink& link, HostServices& host, RemoteKeypadView& view);
  // PC keys send this family's codes from now on.
  void UseKeys(KeyFamily family);
  RemoteKeypad(const RemoteKeypad&) = delete;
  RemoteKeypad& operator=(const RemoteKeypad&) = delete;

  // The window is shown: empties the queue and makes sending possible again.
  void Show();
  // A typed character: remembers the code it sends when its key is released.
  void KeyPress(std::uint8_t character);
  // A released key. Ctrl+Z hides the window; any other key with a code is queued and
  // sent. A link error is shown in a message box and leaves the keypad sending, so later
  // keys only queue until the window is shown again.
  void KeyUp(VirtualKey key, KeyModifiers modifiers);
  // A key of the window's clickable keyboard, sent as a released key with this code is.
  void KeyClicked(std::uint16_t code);

  // Queues a key code and, unless a loop is sending already, sends the queue; link
  // errors propagate. False when the queue was full and the code was refused.
  bool AddKey(std::uint16_t code);
  // Sends the queued codes in order, at least 21 ms apart, each acknowledged.
  void SendQueuedKeys();

  const KeyMap& CharKeyMap() const { return char_key_map_; }
  const KeyMap& VirtualKeyMap() const { return virtual_key_map_; }
  std::uint32_t PendingKeyCode() const { return pending_key_code_; }
  // The codes waiting to be sent, oldest first.
  std::span<const std::uint16_t> KeyQueue() const { return {key_queue_.data(), queue_count_}; }
  bool Sending() const { return sending_; }

 private:
  // Queues and sends a released key's code (0: nothing); a link error is shown.
  void SendReleased(std::uint32_t code);

  KeyLink& link_;
  HostServices& host_;
  RemoteKeypadView& view_;
  KeyMap char_key_map_;
  KeyMap virtual_key_map_;
  std::uint32_t pending_key_code_ = 0;
  std::array<std::uint16_t, kQueueSize> key_queue_{};
  std::uint16_t queue_count_ = 0;
  bool sending_ = false;
  // A SendQueuedKeys call is on the stack (Sending alone stays set after a failure).
  bool loop_running_ = false;
  std::uint32_t shows_ = 0;
};

}  // namespace vantora
