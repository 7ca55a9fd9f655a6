#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "link/cable_type.h"
#include "link/host_services.h"
#include "link/indicator.h"
#include "link/modem_lines.h"
#include "link/port_io.h"

namespace vantora {

class ByteCable;
class TSerialPort;
class TSilverLink;

inline constexpr std::array<std::uint16_t, 4> LptAddresses{0x378, 0x278, 0x3BC, 0x2BC};
inline constexpr std::array<std::uint8_t, 8> BitMask{1, 2, 4, 8, 16, 32, 64, 128};

// The link to the calculator: single bytes over the parallel, the serial, the black or the USB cable,
// a time budget per byte, the user's abort, the control packets and the ready check.
class TTI92 {
 public:
  explicit TTI92(HostServices& host);
  ~TTI92();
  TTI92(const TTI92&) = delete;
  TTI92& operator=(const TTI92&) = delete;

  std::uint16_t TimeOut = 1500;
  std::uint16_t PortAdress = 888;
  std::uint8_t HostMachineId = 0x09;
  std::uint8_t CalcMachineId = 0x89;
  // The hardware id the calculator's version reply gave (or its model has); 0: none.
  std::uint8_t HardwareId = 0;
  Indicator* CalcReadyIndicator = nullptr;
  bool AbortRequested = false;
  CableType Cabletype = CableType::None;
  // Not owned; ClosePort lets go of it.
  TSerialPort* SerialPort = nullptr;
  // Which USB cable OpenPort opens (see ParseUsbCableChoice); empty: the first one.
  std::string UsbCable;
  std::array<std::string, 32> TypeNames;

  std::int32_t Calculator() const { return calculator_; }
  void SetCalculator(std::int32_t model);

  // The printer port's registers; defaults to the parport device interface.
  void SetPortIO(std::shared_ptr<PortIO> port) { port_ = std::move(port); }
  // Opens the modem lines of a serial device for the black cable; defaults to the device's own.
  // Tests put a simulated cable here.
  using ModemLinesOpener = std::function<std::unique_ptr<ModemLines>(const std::string& device)>;
  void SetModemLinesOpener(ModemLinesOpener opener) { open_modem_lines_ = std::move(opener); }
  PortIO& Port() { return *port_; }

  // The serial cable: opens SerialPort. The black cable: opens the modem lines of
  // SerialPort's device as the two-line port. The USB cable: opens the cable UsbCable names.
  // A failure is shown, not raised.
  void OpenPort();
  void ClosePort();
  // Whether bytes can move: the cable's device is open; the parallel cable always (its port
  // is reached on first use).
  bool CableOpen() const;
  // The cable that carries whole bytes (serial or USB), null on the two-line cables.
  ByteCable* ByteLine() const;
  void ReleaseLines();

  // What a send does with bytes received and not read yet.
  enum class WaitingInput { Purge, Keep };
  // Told how many bytes of a block have gone so far.
  using SendProgress = std::function<void(std::size_t sent)>;

  void SendByte(std::uint8_t value);
  // Sends bytes that belong together (a packet) in order. On the serial cable they go out as
  // one write with one drain, the waiting input purged once before (unless kept); the time
  // budget is TimeOut for each byte. On the parallel cable each byte is handshaken as
  // SendByte does. Long blocks pump the event queue after 700 ms, and an abort stops them.
  void SendBlock(std::span<const std::uint8_t> bytes, const SendProgress& progress = {},
                 WaitingInput input = WaitingInput::Purge);
  std::uint16_t GetByte();
  void SendAck();
  void SendReadyCheck();
  void SendCts();
  bool GetAck();
  bool GetCts();
  // The status an ACK carries in its length field, from the last GetAck: 0 accepts, anything
  // else refuses (0 after a CTS taken as an acknowledgement).
  std::uint16_t LastAckStatus() const { return last_ack_status_; }
  // Searches the calculator's machine id as GetAck does and reads the command id after it;
  // false when the id did not come within the search time.
  bool FindReply(std::uint8_t& command);
  // The same for a calculator that may answer as any of `ids`: tells which one did.
  bool FindReplyFrom(std::span<const std::uint8_t> ids, std::uint8_t& id, std::uint8_t& command);
  void SendString(std::string_view bytes);
  std::string SendWord(std::uint16_t value);
  bool CheckReady();
  // When set, the next CheckReady calls this in place of its own ready check, once: a program
  // finds the calculator's model there, just before the first exchange. True when ready.
  std::function<bool()> FirstReadyCheck;

  // Name for a type code: the table's, else a Flash model's type name; other codes outside the
  // table read as "unknown (0xNN)".
  std::string TypeName(unsigned type_code) const;

  // What a calculator still sends of an exchange that broke off (the program before was ended
  // in the middle of it) is read and dropped until the line has been quiet for TimeOut, so
  // that the next exchange does not take it for its answer. Returns at once, after `probe`
  // milliseconds, when no byte comes; failures are left to the exchange that follows.
  void DropBrokenExchange(std::uint16_t probe);

 private:
  bool TwoLineCable() const { return Cabletype == CableType::Parallel || Cabletype == CableType::Black; }
  bool ByteCableType() const { return Cabletype == CableType::Serial || Cabletype == CableType::Usb; }
  void SetLines(std::uint8_t value);
  std::uint8_t ReadLines();
  std::uint32_t Elapsed(std::uint32_t start);
  bool TimedOut(std::uint32_t start);
  void CheckAbort() const;
  void SendControl(std::uint8_t command);
  void OpenBlackCable();
  void OpenUsbCable();
  const char* LostMessage() const;
  void CheckUsbOpened() const;
  std::string UsbOpenErrorText() const;
  bool FindCalcMachineId();
  bool FindMachineId(std::span<const std::uint8_t> ids, std::uint8_t& found);

  void SendByteParallel(std::uint8_t value, std::uint32_t start);
  std::uint8_t GetByteParallel(std::uint32_t start);
  void SendBlockSerial(std::span<const std::uint8_t> bytes, const SendProgress& progress, WaitingInput input);
  [[noreturn]] void ThrowSendTimeout(int bits_sent) const;
  // The send time-out of a packet of `size` bytes begun at `start`, then the abort check.
  void CheckPacketBudget(std::uint32_t start, std::size_t size);
  std::uint8_t GetByteSerial(std::uint32_t start);

  HostServices& host_;
  std::shared_ptr<PortIO> port_;
  std::int32_t calculator_ = 92;
  std::uint16_t last_ack_status_ = 0;
  bool black_open_ = false;
  ModemLinesOpener open_modem_lines_;
  std::unique_ptr<TSilverLink> usb_;
};

}  // namespace vantora
