#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "link/byte_cable.h"

namespace vantora {

enum class TCommPort { cpCOM1, cpCOM2, cpCOM3, cpCOM4, cpCOM5, cpCOM6, cpCOM7, cpCOM8 };
enum class TBaudRate {
  br110, br300, br600, br1200, br2400, br4800, br9600, br14400, br19200, br38400, br56000,
  br128000, br256000
};
enum class TParityType { pcNone, pcEven, pcOdd, pcMark, pcSpace };
enum class TStopBits { sbOne, sbOnePtFive, sbTwo };
enum class TDataBits { db4, db5, db6, db7, db8 };
enum class TFlowControl { fcNone, fcXON_XOFF, fcRTS_CTS, fsDSR_DTR };

// Bit rate named by a TBaudRate member.
unsigned BaudRateValue(TBaudRate rate);
// Device for a port number when no explicit device is set: cpCOM1 -> /dev/ttyS0.
std::string CommPortDevice(TCommPort port);

// One serial port for the TI-GRAPH LINK cable, on a Linux terminal device: raw, no reader
// thread; the caller polls and keeps its own time. Received bytes are taken from the driver
// as many at a time as wait, so polling single bytes costs no system call each.
class TSerialPort final : public ByteCable {
 public:
  using TNotifyTXEvent = std::function<void(TSerialPort& sender, const std::string& data)>;

  TSerialPort();
  ~TSerialPort() override;
  TSerialPort(const TSerialPort&) = delete;
  TSerialPort& operator=(const TSerialPort&) = delete;

  // Closes first; opens the device exclusively and applies the settings.
  bool Open() override;
  // Purges both directions and closes; true when a descriptor was closed cleanly.
  bool Close() override;
  bool IsOpen() const override { return fd_ >= 0; }

  // Writes synchronously: returns once the bytes have left the port. The driver takes them in
  // as few writes as it allows and there is one drain at the end, so the line never idles
  // between bytes; meanwhile the watch is called at least every kWriteSliceMs.
  void SendData(const std::uint8_t* data, std::size_t count, const TWriteWatch& watch = {}) override;
  // One waiting byte as 0..255, or -1 at once when none waits (or the port is closed).
  int ReadByte() override;
  // Number of received bytes waiting to be read; 0 when closed.
  int WaitingBytes() override;
  // Blocks until a byte waits or the time is up (at most timeout_ms); true when one waits.
  bool WaitForInput(int timeout_ms) override;
  // True once the device hung up or failed (an unplugged USB-serial adapter): nothing will
  // come from it again until it is opened anew.
  bool Lost() const override { return lost_; }
  // Discards what was received and not read yet, the port's own buffer included.
  void PurgeInput() override;
  void PurgeOutput() override;
  void ApplySettings();
  // Time one character takes on the line with the current settings.
  std::chrono::nanoseconds CharacterTime() const;

  // The device actually opened: the explicit device if set, else CommPortDevice(CommPort).
  std::string DevicePath() const override;
  // Why the last Open failed: the device path and the system's reason on separate
  // lines (carriage returns), with advice for a permission problem. Empty after success.
  const std::string& LastOpenError() const override { return last_open_error_; }

  // Explicit device path ("Serial device" setting); empty means use CommPort.
  const std::string& Device() const { return device_; }
  void SetDevice(const std::string& path) { device_ = path; }

  TCommPort CommPort() const { return comm_port_; }
  void SetCommPort(TCommPort value);
  TBaudRate BaudRate() const { return baud_rate_; }
  void SetBaudRate(TBaudRate value);
  TParityType ParityType() const { return parity_type_; }
  void SetParityType(TParityType value);
  bool ParityErrorChecking() const { return parity_error_checking_; }
  void SetParityErrorChecking(bool value);
  std::uint8_t ParityErrorChar() const { return parity_error_char_; }
  void SetParityErrorChar(std::uint8_t value);
  bool ParityErrorReplacement() const { return parity_error_replacement_; }
  void SetParityErrorReplacement(bool value);
  TStopBits StopBits() const { return stop_bits_; }
  void SetStopBits(TStopBits value);
  TDataBits DataBits() const { return data_bits_; }
  void SetDataBits(TDataBits value);
  std::uint8_t XONChar() const { return xon_char_; }
  void SetXONChar(std::uint8_t value);
  std::uint8_t XOFFChar() const { return xoff_char_; }
  void SetXOFFChar(std::uint8_t value);
  std::uint16_t XONLim() const { return xon_lim_; }
  void SetXONLim(std::uint16_t value);
  std::uint16_t XOFFLim() const { return xoff_lim_; }
  void SetXOFFLim(std::uint16_t value);
  std::uint8_t ErrorChar() const { return error_char_; }
  void SetErrorChar(std::uint8_t value);
  TFlowControl FlowControl() const { return flow_control_; }
  void SetFlowControl(TFlowControl value);
  bool StripNullChars() const { return strip_null_chars_; }
  void SetStripNullChars(bool value);
  std::uint8_t EOFChar() const { return eof_char_; }
  void SetEOFChar(std::uint8_t value);

  TNotifyTXEvent OnTransmit;
  TNotifyTXEvent AfterTransmit;

 private:
  template <typename T>
  void Assign(T& field, T value);
  void WriteAndDrain(const std::uint8_t* data, std::size_t count, const TWriteWatch& watch);
  int OutputQueued() const;
  bool FillInput();
  int WaitingInDriver() const;

  int fd_ = -1;
  mutable bool lost_ = false;
  // Set while written bytes may still wait in the driver.
  bool output_queued_ = false;
  std::array<std::uint8_t, 4096> input_{};
  std::size_t input_begin_ = 0;
  std::size_t input_end_ = 0;
  std::string device_;
  std::string last_open_error_;
  TCommPort comm_port_ = TCommPort::cpCOM2;
  TBaudRate baud_rate_ = TBaudRate::br9600;
  TParityType parity_type_ = TParityType::pcNone;
  bool parity_error_checking_ = false;
  std::uint8_t parity_error_char_ = 0;
  bool parity_error_replacement_ = false;
  TStopBits stop_bits_ = TStopBits::sbOne;
  TDataBits data_bits_ = TDataBits::db8;
  std::uint8_t xon_char_ = 17;
  std::uint8_t xoff_char_ = 19;
  std::uint16_t xon_lim_ = 1024;
  std::uint16_t xoff_lim_ = 2048;
  std::uint8_t error_char_ = 0;
  TFlowControl flow_control_ = TFlowControl::fcNone;
  bool strip_null_chars_ = false;
  std::uint8_t eof_char_ = 0;
};

}  // namespace vantora
