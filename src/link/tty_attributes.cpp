#include "link/tty_attributes.h"

namespace vantora {

speed_t StandardSpeed(TBaudRate rate) {
  switch (rate) {
    case TBaudRate::br110: return B110;
    case TBaudRate::br300: return B300;
    case TBaudRate::br600: return B600;
    case TBaudRate::br1200: return B1200;
    case TBaudRate::br2400: return B2400;
    case TBaudRate::br4800: return B4800;
    case TBaudRate::br9600: return B9600;
    case TBaudRate::br19200: return B19200;
    case TBaudRate::br38400: return B38400;
    case TBaudRate::br14400:
    case TBaudRate::br56000:
    case TBaudRate::br128000:
    case TBaudRate::br256000: break;
  }
  return B0;
}

termios SerialAttributes(const TSerialPort& port, const termios& reported) {
  termios tio = reported;

  // Raw: the data is binary, so no line editing, echo, signals, translation or
  // stripping; without this, 0x0D, 0x03, 0x11, 0x13 ... would be eaten or changed.
  tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC |
                                         IXON | IXOFF | IXANY | IMAXBEL | INPCK);
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tio.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOPRT | ECHOKE |
                                         ISIG | IEXTEN | XCASE);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
  tio.c_cflag |= CLOCAL | CREAD;

  switch (port.ParityType()) {
    case TParityType::pcNone: break;
    case TParityType::pcEven: tio.c_cflag |= PARENB; break;
    case TParityType::pcOdd: tio.c_cflag |= PARENB | PARODD; break;
    case TParityType::pcMark: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case TParityType::pcSpace: tio.c_cflag |= PARENB | CMSPAR; break;
  }
  // Without INPCK a byte with a bad parity bit is delivered as received. The
  // kernel can only replace such a byte by 0 or mark it with 0xFF 0x00, never
  // by ErrorChar, so ParityErrorReplacement and ErrorChar stay settings only.
  if (port.ParityErrorChecking()) tio.c_iflag |= INPCK;

  // There is no setting for one and a half stop bits: two is the closest, and a
  // 16550 sends 1.5 when asked for two with 5-bit words anyway.
  if (port.StopBits() != TStopBits::sbOne) tio.c_cflag |= CSTOPB;

  switch (port.DataBits()) {
    case TDataBits::db4:  // no 4-bit words on Linux: the smallest there is
    case TDataBits::db5: tio.c_cflag |= CS5; break;
    case TDataBits::db6: tio.c_cflag |= CS6; break;
    case TDataBits::db7: tio.c_cflag |= CS7; break;
    case TDataBits::db8: tio.c_cflag |= CS8; break;
  }

  // DSR/DTR handshaking has no termios flag and runs like fcNone. Nor is there
  // a way to drop received NUL bytes, so StripNullChars stays a setting only.
  switch (port.FlowControl()) {
    case TFlowControl::fcNone:
    case TFlowControl::fsDSR_DTR: break;
    case TFlowControl::fcXON_XOFF: tio.c_iflag |= IXON | IXOFF; break;
    case TFlowControl::fcRTS_CTS: tio.c_cflag |= CRTSCTS; break;
  }

  tio.c_cc[VSTART] = port.XONChar();
  tio.c_cc[VSTOP] = port.XOFFChar();
  if (port.EOFChar() != 0) tio.c_cc[VEOF] = port.EOFChar();
  // After VEOF: some architectures share its slot with VMIN.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;

  if (const speed_t speed = StandardSpeed(port.BaudRate()); speed != B0) {
    // A separate input rate left by someone else would outlive ours.
    tio.c_cflag &= ~static_cast<tcflag_t>(CIBAUD);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
  }
  return tio;
}

}  // namespace vantora
