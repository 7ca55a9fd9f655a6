#include "terminal/ui/kestrel_demo.h"

namespace vantora::kestrel {

KestrelDemo::KestrelDemo() = default;

TerminalSettings KestrelDemo::Settings() const {
  TerminalSettings settings;
  settings.cable = CableType::Serial;
  settings.port = 0;
  settings.serial_device = pty_.SlavePath();
  // The demo's calculator is a TI-92.
  settings.model = "ti92";
  // It echoes what is typed: a local echo as well would show every character twice.
  settings.local_echo = false;
  return settings;
}

}  // namespace vantora::kestrel
