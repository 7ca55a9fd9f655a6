// While a paced line is installed, the serial port's writes, drains and output queue
// queries go through it, so they see the wire as a UART's driver does; everything else
// reaches the C library.
#include <dlfcn.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdarg>

#include "uart_line.h"

namespace {

using UartLine = vantora::bench::UartLine;

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t count) {
  static const auto real_write = Real<UartLine::WriteFunction>("write");
  UartLine* const line = UartLine::Installed().load();
  if (line != nullptr && line->IsPcSide(fd)) return line->Write(fd, data, count, real_write);
  return real_write(fd, data, count);
}

extern "C" int tcdrain(int fd) {
  static const auto real_tcdrain = Real<int (*)(int)>("tcdrain");
  UartLine* const line = UartLine::Installed().load();
  if (line == nullptr || !line->IsPcSide(fd)) return real_tcdrain(fd);
  line->Drain();
  return 0;
}

// Every request carries at most one pointer, which goes through untouched.
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
  static const auto real_ioctl = Real<int (*)(int, unsigned long, ...)>("ioctl");
  va_list arguments;
  va_start(arguments, request);
  void* const argument = va_arg(arguments, void*);
  va_end(arguments);
  if (request == TIOCOUTQ && argument != nullptr) {
    UartLine* const line = UartLine::Installed().load();
    if (line != nullptr && line->IsPcSide(fd)) {
      *static_cast<int*>(argument) = line->QueuedForOutput();
      return 0;
    }
  }
  return real_ioctl(fd, request, argument);
}
