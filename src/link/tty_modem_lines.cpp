/*
 * Opens a serial device solely for its modem control lines. The constructor claims the device and
 * checks that the lines can be read, Drive then sets the outputs RTS and DTR, and Sense reads the
 * inputs CTS and DSR. They share one descriptor, stored once nothing in the constructor can throw
 * any more.
 */
#include "link/tty_modem_lines.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "link/exceptions.h"
#include "link/link_messages.h"
#include "link/tty_open_error.h"

namespace vantora {

namespace {

[[noreturn]] void ThrowLost() { throw EDeviceUnavailable(kDeviceLostMessage); }

}  // namespace

TtyModemLines::TtyModemLines(const std::string& path) {
  // O_NONBLOCK: no wait for a carrier; no byte is ever read or written here.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw EDeviceUnavailable(OpenErrorText(path, errno));
  int lines = 0;
  if (ioctl(fd, TIOCEXCL) != 0 || ioctl(fd, TIOCMGET, &lines) != 0) {
    // Saved first because close may overwrite errno. The close has to be explicit, since a
    // throwing constructor never runs the destructor.
    const int error = errno;
    ::close(fd);
    if (error == EINVAL || error == ENOTTY) {
      throw EDeviceUnavailable(path + "\rThis device has no modem control lines (RTS, DTR, CTS, DSR), which the "
                                      "black cable needs. Use a built-in serial port or a USB-serial adapter that "
                                      "carries them.");
    }
    throw EDeviceUnavailable(OpenErrorText(path, error));
  }
  // Modem status lines must not hang the port up, and closing must not drop the lines.
  termios settings{};
  if (tcgetattr(fd, &settings) == 0) {
    settings.c_cflag |= CLOCAL;
    settings.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    tcsetattr(fd, TCSANOW, &settings);
  }
  fd_ = fd;
}

TtyModemLines::~TtyModemLines() {
  if (fd_ >= 0) ::close(fd_);
}

void TtyModemLines::Drive(bool rts, bool dtr) {
  const int set = (rts ? TIOCM_RTS : 0) | (dtr ? TIOCM_DTR : 0);
  // Each line lands in exactly one mask: Drive(true, false) sets RTS, then clears DTR in a second
  // call, so mixed levels do not change at the same instant.
  const int clear = (rts ? 0 : TIOCM_RTS) | (dtr ? 0 : TIOCM_DTR);
  if ((set != 0 && ioctl(fd_, TIOCMBIS, &set) != 0) || (clear != 0 && ioctl(fd_, TIOCMBIC, &clear) != 0)) {
    ThrowLost();
  }
}

ModemLines::Sensed TtyModemLines::Sense() {
  int lines = 0;
  if (ioctl(fd_, TIOCMGET, &lines) != 0) ThrowLost();
  return {(lines & TIOCM_CTS) != 0, (lines & TIOCM_DSR) != 0};
}

}  // namespace vantora
