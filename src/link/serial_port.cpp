#include "link/serial_port.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "link/tty_attributes.h"
#include "link/tty_speed.h"

namespace vantora {

namespace {

std::string GroupName(gid_t gid) {
  std::vector<char> buffer(1024);
  group entry{};
  group* found = nullptr;
  int result = 0;
  while ((result = getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (result == 0 && found != nullptr && found->gr_name != nullptr) return found->gr_name;
  return std::to_string(gid);
}

std::string OpenErrorText(const std::string& path, int error) {
  std::string text = path + "\r" + std::strerror(error);
  switch (error) {
    case EACCES:
    case EPERM: {
      struct stat info {};
      if (stat(path.c_str(), &info) == 0) {
        const std::string owner = GroupName(info.st_gid);
        text += "\rThe device belongs to the group \"" + owner + "\". Add your user to the group \"" +
                owner + "\" (sudo usermod -aG " + owner + " $USER), then log in again.";
      } else {
        text += "\rCheck the access rights of the device.";
      }
      break;
    }
    case ENOENT:
      text += "\rThe device does not exist. Check the cable and the \"Serial device\" setting.";
      break;
    case EBUSY:
      text += "\rThe device is in use by another program.";
      break;
    case ENOTTY:
      text += "\rThe device is not a serial port.";
      break;
    default:
      break;
  }
  return text;
}

}  // namespace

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

void TSerialPort::SendData(const std::uint8_t* data, std::size_t count) {
  if (fd_ < 0) return;
  const auto as_text = [data, count] {
    std::size_t length = 0;
    while (length < count && data[length] != 0) ++length;
    if (length == 0) return std::string();
    return std::string(reinterpret_cast<const char*>(data), length);
  };
  if (OnTransmit) OnTransmit(*this, as_text());

  std::size_t done = 0;
  while (done < count) {
    const ssize_t written = ::write(fd_, data + done, count - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd waiter{fd_, POLLOUT, 0};
      if (poll(&waiter, 1, -1) < 0 && errno != EINTR) break;
      if ((waiter.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        lost_ = true;
        break;
      }
      continue;
    }
    lost_ = true;  // the device is gone
    break;
  }
  tcdrain(fd_);

  if (AfterTransmit) AfterTransmit(*this, as_text());
}

int TSerialPort::ReadByte() {
  if (WaitingBytes() <= 0) return -1;
  std::uint8_t byte = 0;
  ssize_t got = 0;
  do {
    got = ::read(fd_, &byte, 1);
  } while (got < 0 && errno == EINTR);
  // End of file on a terminal, or an I/O error: the line hung up.
  if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) lost_ = true;
  return got == 1 ? byte : -1;
}

int TSerialPort::WaitingBytes() const {
  if (fd_ < 0) return 0;
  int waiting = 0;
  if (ioctl(fd_, FIONREAD, &waiting) != 0) {
    if (errno == EIO || errno == ENXIO || errno == ENODEV) lost_ = true;
    return 0;
  }
  return waiting;
}

bool TSerialPort::WaitForInput(int timeout_ms) const {
  if (fd_ < 0) return false;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  while (WaitingBytes() == 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd waiter{fd_, POLLIN, 0};
    const int ready = poll(&waiter, 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) return false;
    // A hang-up wakes poll for good; report what waits instead of spinning.
    if ((waiter.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      const bool waiting = WaitingBytes() > 0;
      if (!waiting) lost_ = true;
      return waiting;
    }
  }
  return true;
}

void TSerialPort::PurgeInput() {
  if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

void TSerialPort::PurgeOutput() {
  if (fd_ < 0) return;
  // Writes return only after tcdrain, so normally nothing is queued here. On a
  // pseudo-terminal, TCOFLUSH would also discard what the other side has not
  // read yet (the bytes we just sent), so flush only what the driver still holds.
  int queued = 0;
  if (ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0) tcflush(fd_, TCOFLUSH);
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
