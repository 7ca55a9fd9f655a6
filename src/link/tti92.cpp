#include "link/tti92.h"

#include "link/flash_type_names.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "link/exceptions.h"
#include "link/link_messages.h"
#include "link/modem_line_port.h"
#include "link/ppdev_port_io.h"
#include "link/serial_port.h"
#include "link/silver_link.h"
#include "link/tty_modem_lines.h"
#include "link/wait_backoff.h"

namespace vantora {

namespace {

// The black cable's port while its device could not be opened.
class UnopenedPort final : public PortIO {
 public:
  explicit UnopenedPort(std::string reason) : reason_(std::move(reason)) {}
  void PortOut(std::uint16_t, std::uint8_t) override { throw EDeviceUnavailable(reason_); }
  std::uint8_t PortIn(std::uint16_t) override { throw EDeviceUnavailable(reason_); }

 private:
  std::string reason_;
};

constexpr std::uint8_t kAck = 0x56;
constexpr std::uint8_t kCts = 0x09;
constexpr std::uint8_t kReady = 0x68;
constexpr std::uint8_t kIdle = 3;
constexpr std::uint8_t kLineB = 1;  // bit 0 of ReadLines
constexpr std::uint8_t kLineA = 2;  // bit 1 of ReadLines
constexpr std::uint8_t kStatusMask = 0x30;
constexpr std::uint8_t kStatusA = 0x20;
constexpr std::uint8_t kStatusB = 0x10;
constexpr std::uint32_t kPumpAfter = 700;
constexpr std::uint32_t kSendPumpUntil = 1100;
constexpr std::uint32_t kControlWait = 2000;
// Longest single wait on the serial descriptor, so the pump and a changed TimeOut are seen soon.
constexpr int kSerialWaitSlice = 10;
}  // namespace

TTI92::TTI92(HostServices& host) : host_(host), port_(std::make_shared<PpdevPortIO>()) {
  TypeNames[0x00] = "expression";
  TypeNames[0x04] = "list";
  TypeNames[0x06] = "matrix";
  TypeNames[0x0A] = "data";
  TypeNames[0x0B] = "text";
  TypeNames[0x0C] = "string";
  TypeNames[0x0D] = "gdb";
  TypeNames[0x0E] = "figure";
  TypeNames[0x10] = "picture";
  TypeNames[0x12] = "program";
  TypeNames[0x13] = "function";
  TypeNames[0x14] = "macro";
  TypeNames[0x1D] = "backup";
  TypeNames[0x1F] = "folder";
  PortAdress = 888;
  TimeOut = 1500;
  SetCalculator(92);
}

TTI92::~TTI92() = default;

void TTI92::SetCalculator(std::int32_t model) {
  try {
    calculator_ = model;
    switch (model) {
      case 82:
        HostMachineId = 0x02;
        CalcMachineId = 0x82;
        host_.MessageBox("Sorry, TI82 not yet supported!", MsgIcon::None, MsgButtons::Ok);
        break;
      case 85:
        HostMachineId = 0x05;
        CalcMachineId = 0x85;
        host_.MessageBox("Sorry, TI85 not yet supported!", MsgIcon::None, MsgButtons::Ok);
        break;
      case 92:
        HostMachineId = 0x09;
        CalcMachineId = 0x89;
        break;
      default:
        host_.MessageBox("Only the TI92 is supported yet!", MsgIcon::None, MsgButtons::Ok);
        break;
    }
    calculator_ = 92;
  } catch (...) {
    calculator_ = -1;
  }
}

std::string TTI92::TypeName(unsigned type_code) const {
  if (type_code < TypeNames.size() && !TypeNames[type_code].empty()) return TypeNames[type_code];
  // The Flash models' own types; the table stays the TI-92's.
  if (type_code <= 0xFF) {
    if (auto name = FlashTypeName(static_cast<std::uint8_t>(type_code))) return *name;
  }
  if (type_code < TypeNames.size()) return TypeNames[type_code];
  char text[24];
  std::snprintf(text, sizeof text, "unknown (0x%02X)", type_code & 0xFFu);
  return text;
}

void TTI92::OpenPort() {
  if (Cabletype == CableType::Black) {
    OpenBlackCable();
    host_.ProcessMessages();
    return;
  }
  if (Cabletype == CableType::Usb) {
    OpenUsbCable();
    host_.ProcessMessages();
    return;
  }
  if (SerialPort == nullptr || !SerialPort->Open()) {
    std::string text = kComportErrorMessage;
    if (SerialPort != nullptr && !SerialPort->LastOpenError().empty()) {
      text += "\r" + SerialPort->LastOpenError();
    }
    host_.MessageBox(text, MsgIcon::Error, MsgButtons::Ok);
  }
  host_.ProcessMessages();
}

void TTI92::OpenBlackCable() {
  black_open_ = false;
  std::string text = kComportErrorMessage;
  try {
    if (SerialPort == nullptr) throw EDeviceUnavailable("No serial device is set.");
    const std::string device = SerialPort->DevicePath();
    port_ = std::make_shared<ModemLinePort>(open_modem_lines_ ? open_modem_lines_(device)
                                                              : std::make_unique<TtyModemLines>(device));
    port_->PortOut(PortAdress, 255);
    black_open_ = true;
    return;
  } catch (const Exception& error) {
    text += std::string("\r") + error.what();
  }
  // Until the cable is open, every byte says why it cannot move.
  port_ = std::make_shared<UnopenedPort>(text);
  host_.MessageBox(text, MsgIcon::Error, MsgButtons::Ok);
}

void TTI92::OpenUsbCable() {
  if (!usb_) usb_ = std::make_unique<TSilverLink>();
  usb_->SetChoice(UsbCable);
  if (!usb_->Open()) host_.MessageBox(UsbOpenErrorText(), MsgIcon::Error, MsgButtons::Ok);
}

std::string TTI92::UsbOpenErrorText() const {
  return std::string(kUsbOpenErrorMessage) + "\r" + usb_->LastOpenError();
}

void TTI92::ClosePort() {
  if (usb_) usb_->Close();
  if (Cabletype == CableType::Black) {
    // Lets go of the device; the printer port access comes back as it was before.
    port_ = std::make_shared<PpdevPortIO>();
    black_open_ = false;
  }
  if (SerialPort != nullptr) SerialPort->Close();
  SerialPort = nullptr;
}

bool TTI92::CableOpen() const {
  if (Cabletype == CableType::Serial) return SerialPort != nullptr && SerialPort->IsOpen();
  if (Cabletype == CableType::Black) return black_open_;
  if (Cabletype == CableType::Usb) return usb_ && usb_->IsOpen();
  return Cabletype == CableType::Parallel;
}

ByteCable* TTI92::ByteLine() const {
  if (Cabletype == CableType::Serial) return SerialPort;
  if (Cabletype == CableType::Usb) return usb_.get();
  return nullptr;
}

void TTI92::CheckUsbOpened() const {
  // Until the cable is open, every byte says why it cannot move.
  if (Cabletype == CableType::Usb && usb_ && !usb_->IsOpen() && !usb_->LastOpenError().empty()) {
    throw EDeviceUnavailable(UsbOpenErrorText());
  }
}

const char* TTI92::LostMessage() const {
  return Cabletype == CableType::Usb ? kUsbLostMessage : kDeviceLostMessage;
}

void TTI92::ReleaseLines() {
  // Done at start-up whatever the cable; a machine without a printer port is normal.
  try {
    port_->PortOut(PortAdress, 255);
  } catch (const Exception&) {
  }
}

void TTI92::SetLines(std::uint8_t value) { port_->PortOut(PortAdress, value & 3); }

std::uint8_t TTI92::ReadLines() {
  const auto status_address = static_cast<std::uint16_t>(PortAdress + 1);
  const std::uint8_t first = port_->PortIn(status_address);
  const std::uint8_t second = port_->PortIn(status_address);
  const std::uint8_t value = first == second ? first : port_->PortIn(status_address);
  return static_cast<std::uint8_t>((value & kStatusMask) >> 4);
}

std::uint32_t TTI92::Elapsed(std::uint32_t start) { return host_.TickCount() - start; }

bool TTI92::TimedOut(std::uint32_t start) { return Elapsed(start) > TimeOut; }

void TTI92::CheckAbort() const {
  if (AbortRequested) throw EUserError(kAbortedMessage);
}

void TTI92::SendByte(std::uint8_t value) { SendBlock(std::span<const std::uint8_t>(&value, 1)); }

void TTI92::SendBlock(std::span<const std::uint8_t> bytes, const SendProgress& progress, WaitingInput input) {
  if (bytes.empty()) return;
  if (TwoLineCable()) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      SendByteParallel(bytes[i], host_.TickCount());
      if (progress) progress(i + 1);
    }
  } else if (ByteCableType()) {
    SendBlockSerial(bytes, progress, input);
  } else {
    throw ELinkError(kInvalidCableMessage);
  }
}

void TTI92::ThrowSendTimeout(int bits_sent) const {
  throw ELinkError(std::string(kSendTimeoutMessage) + std::to_string(bits_sent) + kSendTimeoutSuffix);
}

std::uint16_t TTI92::GetByte() {
  const std::uint32_t start = host_.TickCount();
  std::uint8_t value = 0;
  if (TwoLineCable()) {
    value = GetByteParallel(start);
  } else if (ByteCableType()) {
    value = GetByteSerial(start);
  } else {
    throw ELinkError(kInvalidCableMessage);
  }
  CheckAbort();
  return value;
}

void TTI92::SendByteParallel(std::uint8_t value, std::uint32_t start) {
  int counter = 0;
  WaitBackoff idle_wait;
  while (counter < 8) {
    if (ReadLines() == kIdle) {
      const bool one = (value & BitMask[static_cast<std::size_t>(counter)]) != 0;
      // A 1 pulls line A and is answered on line B; a 0 the reverse.
      const std::uint8_t pull = one ? 2 : 1;
      const std::uint8_t answer = one ? kLineB : kLineA;
      SetLines(pull);
      {
        WaitBackoff wait;
        while ((ReadLines() & answer) != 0 && !TimedOut(start)) wait.Pause();
      }
      SetLines(3);
      {
        WaitBackoff wait;
        while ((ReadLines() & answer) == 0 && !TimedOut(start)) wait.Pause();
      }
      ++counter;
      idle_wait = WaitBackoff();
    } else {
      idle_wait.Pause();
    }
    const bool timed_out = TimedOut(start);
    const std::uint32_t elapsed = Elapsed(start);
    if (elapsed > kPumpAfter && elapsed < kSendPumpUntil) host_.ProcessMessages();
    if (timed_out) {
      ThrowSendTimeout(counter - 1);
    }
    CheckAbort();
  }
}

std::uint8_t TTI92::GetByteParallel(std::uint32_t start) {
  const auto status_address = static_cast<std::uint16_t>(PortAdress + 1);
  std::uint8_t result = 0;
  bool timed_out = false;
  for (int round = 0; round < 8; ++round) {
    std::uint8_t status = port_->PortIn(status_address) & kStatusMask;
    WaitBackoff idle_wait;
    while (status == kStatusMask && !timed_out) {
      timed_out = TimedOut(start);
      status = port_->PortIn(status_address) & kStatusMask;
      if (Elapsed(start) > kPumpAfter) host_.ProcessMessages();
      if (status == kStatusMask) idle_wait.Pause();
    }
    if (timed_out) break;
    // Line A pulled alone is a 1; line B pulled (or both) is a 0.
    const bool one = status == kStatusB;
    const std::uint8_t answer_pull = one ? 1 : 2;
    const std::uint8_t released = one ? kStatusA : kStatusB;
    result = static_cast<std::uint8_t>((result >> 1) | (one ? 0x80 : 0));
    port_->PortOut(PortAdress, answer_pull);
    WaitBackoff wait;
    while ((port_->PortIn(status_address) & released) == 0) {
      timed_out = TimedOut(start);
      if (timed_out) break;
      wait.Pause();
    }
    port_->PortOut(PortAdress, 3);
  }
  if (timed_out) throw ELinkError(kReceiveTimeoutMessage);
  return result;
}

void TTI92::SendBlockSerial(std::span<const std::uint8_t> bytes, const SendProgress& progress,
                            WaitingInput input) {
  struct Send {
    std::uint32_t start;
    std::size_t size;
    const SendProgress& progress;
  } const send{host_.TickCount(), bytes.size(), progress};
  CheckUsbOpened();
  if (ByteCable* line = ByteLine(); line != nullptr) {
    if (input == WaitingInput::Purge) line->PurgeInput();
    // Two captures keep the watch within std::function's own storage: no allocation a packet.
    line->SendData(bytes.data(), bytes.size(), [this, &send](std::size_t sent) {
      if (Elapsed(send.start) > kPumpAfter) host_.ProcessMessages();
      if (send.progress) send.progress(sent);
      CheckPacketBudget(send.start, send.size);
    });
    // The pump may have closed the cable meanwhile (Kestrel's window).
    if (ByteCable* after = ByteLine(); after != nullptr && after->Lost()) throw EDeviceUnavailable(LostMessage());
  }
  CheckPacketBudget(send.start, send.size);
}

void TTI92::CheckPacketBudget(std::uint32_t start, std::size_t size) {
  // TimeOut is read at each check: a window that closes sets it to 0 to end the wait.
  if (Elapsed(start) > std::uint64_t{TimeOut} * size) ThrowSendTimeout(-1);
  CheckAbort();
}

std::uint8_t TTI92::GetByteSerial(std::uint32_t start) {
  CheckUsbOpened();
  if (ByteCable* line = ByteLine(); line != nullptr) line->PurgeOutput();
  int value = -1;
  bool timed_out = false;
  for (;;) {
    // Looked up each time: the pump may close the cable (Kestrel's window).
    ByteCable* line = ByteLine();
    value = line != nullptr ? line->ReadByte() : -1;
    // An unplugged cable says so at once rather than as a missing byte after the time-out.
    if (value < 0 && line != nullptr && line->Lost()) throw EDeviceUnavailable(LostMessage());
    timed_out = TimedOut(start);
    const std::uint32_t elapsed = Elapsed(start);
    if (elapsed > kPumpAfter) host_.ProcessMessages();
    if (value >= 0 || timed_out) break;
    // Wait on the cable rather than spin; a closed one has nothing to wait on.
    const std::uint32_t left = TimeOut >= elapsed ? TimeOut - elapsed + 1 : 1;
    const int slice = static_cast<int>(std::min<std::uint32_t>(left, kSerialWaitSlice));
    line = ByteLine();
    if (line == nullptr || !line->IsOpen()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(slice));
    } else {
      line->WaitForInput(slice);
    }
  }
  if (timed_out) throw ELinkError(kReceiveTimeoutMessage);
  return static_cast<std::uint8_t>(value);
}

void TTI92::SendControl(std::uint8_t command) {
  const std::array<std::uint8_t, 4> packet{HostMachineId, command, 0x00, 0x00};
  SendBlock(packet);
}

void TTI92::SendAck() { SendControl(kAck); }
void TTI92::SendReadyCheck() { SendControl(kReady); }
void TTI92::SendCts() { SendControl(kCts); }

bool TTI92::FindCalcMachineId() {
  std::uint8_t found = 0;
  return FindMachineId(std::span(&CalcMachineId, 1), found);
}

bool TTI92::FindMachineId(std::span<const std::uint8_t> ids, std::uint8_t& found) {
  const std::uint32_t start = host_.TickCount();
  const auto wanted = [&](std::uint16_t value) {
    return std::find(ids.begin(), ids.end(), value) != ids.end();
  };
  std::uint16_t value = 0;
  do {
    value = GetByte();
  } while (!wanted(value) && Elapsed(start) <= kControlWait);
  found = static_cast<std::uint8_t>(value);
  return Elapsed(start) < kControlWait && wanted(value);
}

bool TTI92::FindReplyFrom(std::span<const std::uint8_t> ids, std::uint8_t& id, std::uint8_t& command) {
  if (!FindMachineId(ids, id)) return false;
  command = static_cast<std::uint8_t>(GetByte());
  return true;
}

bool TTI92::FindReply(std::uint8_t& command) {
  if (!FindCalcMachineId()) return false;
  command = static_cast<std::uint8_t>(GetByte());
  return true;
}

bool TTI92::GetAck() {
  last_ack_status_ = 0;
  std::uint8_t command = 0;
  if (!FindReply(command)) return false;
  const std::uint16_t low = GetByte();
  const std::uint16_t high = GetByte();
  if (command == kAck) last_ack_status_ = static_cast<std::uint16_t>(low | high << 8);
  return command == kAck || command == kCts;
}

bool TTI92::GetCts() {
  std::uint8_t command = 0;
  if (!FindReply(command) || command != kCts) return false;
  GetByte();
  GetByte();
  return true;
}

void TTI92::SendString(std::string_view bytes) {
  SendBlock(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string TTI92::SendWord(std::uint16_t value) {
  const auto low = static_cast<std::uint8_t>(value % 256);
  const auto high = static_cast<std::uint8_t>(value / 256);
  const std::array<std::uint8_t, 2> word{low, high};
  SendBlock(word);
  return std::string{static_cast<char>(low), static_cast<char>(high)};
}

void TTI92::DropBrokenExchange(std::uint16_t probe) {
  if (!CableOpen()) return;
  // Bounded: a line that never goes quiet is met by the exchange that follows.
  constexpr std::size_t kMostBytes = std::size_t{1} << 20;
  constexpr std::size_t kPumpEvery = 256;
  const std::uint16_t timeout = TimeOut;
  TimeOut = probe;
  try {
    GetByte();
    TimeOut = timeout;
    for (std::size_t i = 1; i < kMostBytes; ++i) {
      // Bytes that keep coming are never slow enough for GetByte's own pump: an abort is looked
      // for here.
      if (i % kPumpEvery == 0) host_.ProcessMessages();
      GetByte();
    }
  } catch (const std::exception&) {
    // Quiet (the time-out), an abort or a cable gone: the next exchange meets the latter two.
  }
  TimeOut = timeout;
}

bool TTI92::CheckReady() {
  bool ok = false;
  try {
    if (FirstReadyCheck) {
      const std::function<bool()> check = std::move(FirstReadyCheck);
      FirstReadyCheck = nullptr;
      ok = check();
      last_ack_status_ = 0;
    } else {
      SendReadyCheck();
      ok = GetAck();
    }
    // A calculator that answers with a refusing status (busy, for one) cannot take part now.
    if (ok && last_ack_status_ != 0) throw ELinkError(kBusyMessage);
    // No pause after it: the calculator takes the next packet at once.
    if (ok && CalcReadyIndicator != nullptr) CalcReadyIndicator->SetBrushColor(kReadyGreen);
  } catch (const EDeviceUnavailable&) {
    // The cause the user must act on is kept: no printer port, or a device that is gone.
    if (CalcReadyIndicator != nullptr) CalcReadyIndicator->SetBrushColor(kNotReadyRed);
    throw;
  } catch (const ELinkError& error) {
    if (CalcReadyIndicator != nullptr) CalcReadyIndicator->SetBrushColor(kNotReadyRed);
    // A busy calculator is told apart from a silent one: the person acts on each differently.
    if (std::string_view(error.what()) == kBusyMessage) throw;
    throw ELinkError(kNotReadyMessage);
  } catch (...) {
    if (CalcReadyIndicator != nullptr) CalcReadyIndicator->SetBrushColor(kNotReadyRed);
    throw ELinkError(kNotReadyMessage);
  }
  return ok;
}

}  // namespace vantora
