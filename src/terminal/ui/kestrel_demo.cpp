#include "terminal/ui/kestrel_demo.h"

namespace vantora::kestrel {

KestrelDemo::KestrelDemo() = default;

TerminalSettings KestrelDemo::Settings() const {
  TerminalSettings settings;
  settings.cable = CableType::Serial;
  settings.port = 0;
  settings.serial_device = pty_.SlavePath();
  return settings;
}

}  // namespace vantora::kestrel
