#include "link/tty_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace vantora {

bool SetTtyCustomSpeed(int fd, unsigned rate) {
  termios2 tio{};
  if (ioctl(fd, TCGETS2, &tio) != 0) return false;
  // The input speed follows the output speed (zero CIBAUD bits mean "same").
  tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  tio.c_cflag |= BOTHER;
  tio.c_ospeed = rate;
  tio.c_ispeed = rate;
  return ioctl(fd, TCSETS2, &tio) == 0;
}

unsigned TtyOutputSpeed(int fd) {
  termios2 tio{};
  if (ioctl(fd, TCGETS2, &tio) != 0) return 0;
  return tio.c_ospeed;
}

}  // namespace vantora
