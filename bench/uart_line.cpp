// While a paced line is installed, the serial port's writes and drains go through it, so
// its drain waits for the wire as a UART's does; everything else reaches the C library.
#include <dlfcn.h>
#include <unistd.h>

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
