#include "link/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "link/tty_attributes.h"
#include "link/tty_open_error.h"
#include "link/tty_speed.h"

namespace vantora {

unsigned BaudRateValue(TBaudRate rate) {
  switch (rate) {
    case TBaudRate::br110: return 110;
    case TBaudRate::br300: return 300;
    case TBaudRate::br600: return 600;
    case TBaudRate::br1200: return 1200;
    case TBaudRate::br2400: return 2400;
    case TBaudRate::br4800: return 4800;
    case TBaudRate::br9600: return 9600;
    case TBaudRate::br14400: return 14400;
    case TBaudRate::br19200: return 19200;
    case TBaudRate::br38400: return 38400;
    case TBaudRate::br56000: return 56000;
    case TBaudRate::br128000: return 128000;
    case TBaudRate::br256000: return 256000;
  }
  return 9600;
}

std::string CommPortDevice(TCommPort port) {
  return "/dev/ttyS" + std::to_string(static_cast<int>(port));
}

TSerialPort::TSerialPort() = default;

TSerialPort::~TSerialPort() { Close(); }

std::string TSerialPort::DevicePath() const {
  return device_.empty() ? CommPortDevice(comm_port_) : device_;
}

bool TSerialPort::Open() {
  Close();
  const std::string path = DevicePath();
  // O_NONBLOCK: do not wait for carrier on open; reads never block anyway.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    last_open_error_ = OpenErrorText(path, errno);
    return false;
  }
  // Exclusive use; this also refuses anything that is not a terminal.
  if (ioctl(fd, TIOCEXCL) != 0) {
    const int error = errno;
    ::close(fd);
    last_open_error_ = OpenErrorText(path, error);
    return false;
  }
  fd_ = fd;
  lost_ = false;
  last_open_error_.clear();
  ApplySettings();
  return true;
}

bool TSerialPort::Close() {
  // Like closing an invalid handle: fails and changes nothing.
  if (fd_ < 0) return false;
  PurgeOutput();
  PurgeInput();
  // The exclusive flag outlives our descriptor on some drivers (a pty while its
  // master is open), which would lock out the next non-root open.
  ioctl(fd_, TIOCNXCL);
  const int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0;
}

void TSerialPort::ApplySettings() {
  if (fd_ < 0) return;
  termios reported{};
  if (tcgetattr(fd_, &reported) != 0) return;
  const termios wanted = SerialAttributes(*this, reported);
  tcsetattr(fd_, TCSANOW, &wanted);
  if (StandardSpeed(baud_rate_) == B0) SetTtyCustomSpeed(fd_, BaudRateValue(baud_rate_));
}

void TSerialPort::SendData(const std::uint8_t* data, std::size_t count, const TWriteWatch& watch) {
  if (fd_ < 0) return;
  const auto as_text = [data, count] {
    std::size_t length = 0;
    while (length < count && data[length] != 0) ++length;
    if (length == 0) return std::string();
    return std::string(reinterpret_cast<const char*>(data), length);
  };
  if (OnTransmit) OnTransmit(*this, as_text());
  try {
    WriteAndDrain(data, count, watch);
  } catch (...) {
    // Stopped mid-write: the rest must not reach the calculator later.
    if (fd_ >= 0) tcflush(fd_, TCOFLUSH);
    output_queued_ = false;
    throw;
  }
  if (AfterTransmit) AfterTransmit(*this, as_text());
}

void TSerialPort::WriteAndDrain(const std::uint8_t* data, std::size_t count, const TWriteWatch& watch) {
  output_queued_ = true;
  const auto report = [&](std::size_t written) {
    if (!watch) return;
    const auto queued = static_cast<std::size_t>(std::max(OutputQueued(), 0));
    watch(written - std::min(queued, written));
  };
  std::size_t done = 0;
  while (done < count) {
    const ssize_t written = ::write(fd_, data + done, count - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
      if (done < count) report(done);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The driver's buffer is full; it takes more as the line sends.
      pollfd waiter{fd_, POLLOUT, 0};
      if (poll(&waiter, 1, kWriteSliceMs) < 0 && errno != EINTR) {
        lost_ = true;
        return;
      }
      if ((waiter.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        lost_ = true;
        return;
      }
      report(done);
      continue;
    }
    lost_ = true;  // the device is gone
    return;
  }
  // Wait for the driver's queue in short sleeps rather than one drain, so the watch keeps
  // its say; the drain then waits only for the few bytes in the hardware. What fits a
  // UART's transmit FIFO leaves within a few milliseconds: drained at once.
  constexpr std::size_t kFifoBytes = 16;
  const std::chrono::nanoseconds character = CharacterTime();
  for (int queued = count > kFifoBytes ? OutputQueued() : 0; queued > 0; queued = OutputQueued()) {
    const auto time_left = character * queued;
    std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(time_left, std::chrono::milliseconds(kWriteSliceMs)));
    report(count);
  }
  while (tcdrain(fd_) != 0) {
    if (errno == EINTR) continue;
    if (errno == EIO || errno == ENXIO || errno == ENODEV) lost_ = true;
    break;
  }
  output_queued_ = false;
  if (watch) watch(count);
}

int TSerialPort::OutputQueued() const {
  int queued = 0;
  if (fd_ < 0 || ioctl(fd_, TIOCOUTQ, &queued) != 0) return 0;
  return queued;
}

std::chrono::nanoseconds TSerialPort::CharacterTime() const {
  // Start bit, data bits, parity, stop bits; in half bits for the one and a half stop bits.
  int half_bits = 2 * (1 + static_cast<int>(data_bits_) + 4);
  if (parity_type_ != TParityType::pcNone) half_bits += 2;
  half_bits += stop_bits_ == TStopBits::sbOne ? 2 : stop_bits_ == TStopBits::sbOnePtFive ? 3 : 4;
  const long long rate = std::max(BaudRateValue(baud_rate_), 1u);
  return std::chrono::nanoseconds(half_bits * 500'000'000LL / rate);
}

int TSerialPort::ReadByte() {
  if (input_begin_ == input_end_ && !FillInput()) return -1;
  return input_[input_begin_++];
}

bool TSerialPort::FillInput() {
  if (WaitingInDriver() <= 0) return false;
  ssize_t got = 0;
  do {
    got = ::read(fd_, input_.data(), input_.size());
  } while (got < 0 && errno == EINTR);
  // End of file on a terminal, or an I/O error: the line hung up.
  if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) lost_ = true;
  if (got <= 0) return false;
  input_begin_ = 0;
  input_end_ = static_cast<std::size_t>(got);
  return true;
}

int TSerialPort::WaitingInDriver() const {
  if (fd_ < 0) return 0;
  int waiting = 0;
  if (ioctl(fd_, FIONREAD, &waiting) != 0) {
    if (errno == EIO || errno == ENXIO || errno == ENODEV) lost_ = true;
    return 0;
  }
  return waiting;
}

int TSerialPort::WaitingBytes() {
  if (fd_ < 0) return 0;
  return static_cast<int>(input_end_ - input_begin_) + WaitingInDriver();
}

bool TSerialPort::WaitForInput(int timeout_ms) {
  if (fd_ < 0) return false;
  if (input_begin_ != input_end_) return true;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  while (WaitingInDriver() == 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd waiter{fd_, POLLIN, 0};
    const int ready = poll(&waiter, 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) return false;
    // A hang-up wakes poll for good; report what waits instead of spinning.
    if ((waiter.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      const bool waiting = WaitingInDriver() > 0;
      if (!waiting) lost_ = true;
      return waiting;
    }
  }
  return true;
}

void TSerialPort::PurgeInput() {
  input_begin_ = input_end_ = 0;
  if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

void TSerialPort::PurgeOutput() {
  // Writes return only after their drain, so mostly nothing can be queued and the driver
  // need not be asked (the link purges before every byte it reads).
  if (fd_ < 0 || !output_queued_) return;
  // On a pseudo-terminal, TCOFLUSH would also discard what the other side has not
  // read yet, so flush only what the driver still holds.
  if (OutputQueued() > 0) tcflush(fd_, TCOFLUSH);
}

template <typename T>
void TSerialPort::Assign(T& field, T value) {
  if (field == value) return;
  field = value;
  ApplySettings();
}

void TSerialPort::SetCommPort(TCommPort value) { Assign(comm_port_, value); }
void TSerialPort::SetBaudRate(TBaudRate value) { Assign(baud_rate_, value); }
void TSerialPort::SetParityType(TParityType value) { Assign(parity_type_, value); }
void TSerialPort::SetParityErrorChecking(bool value) { Assign(parity_error_checking_, value); }
void TSerialPort::SetParityErrorChar(std::uint8_t value) { Assign(parity_error_char_, value); }
void TSerialPort::SetParityErrorReplacement(bool value) { Assign(parity_error_replacement_, value); }
void TSerialPort::SetStopBits(TStopBits value) { Assign(stop_bits_, value); }
void TSerialPort::SetDataBits(TDataBits value) { Assign(data_bits_, value); }
void TSerialPort::SetXONChar(std::uint8_t value) { Assign(xon_char_, value); }
void TSerialPort::SetXOFFChar(std::uint8_t value) { Assign(xoff_char_, value); }
void TSerialPort::SetXONLim(std::uint16_t value) { Assign(xon_lim_, value); }
void TSerialPort::SetXOFFLim(std::uint16_t value) { Assign(xoff_lim_, value); }
void TSerialPort::SetErrorChar(std::uint8_t value) { Assign(error_char_, value); }
void TSerialPort::SetFlowControl(TFlowControl value) { Assign(flow_control_, value); }
void TSerialPort::SetStripNullChars(bool value) { Assign(strip_null_chars_, value); }
void TSerialPort::SetEOFChar(std::uint8_t value) { Assign(eof_char_, value); }

}  // namespace vantora
