#pragma once

#include "sim/pty_link.h"
#include "sim/terminal_calculator.h"
#include "terminal/kestrel_terminal.h"
#include "terminal/terminal_settings.h"

namespace vantora::kestrel {

// The demo's calculator: a virtual TI-92 on a pseudo-terminal for this run that echoes
// what is typed, and starts and stops "romdump1" when the speed test asks the person to.
class KestrelDemo : public SpeedTestObserver {
 public:
  KestrelDemo();

  // The serial cable on the calculator's pseudo-terminal; the settings file is not read.
  TerminalSettings Settings() const;

  void StartConfirmed() override { calculator_.StartRomdump(); }
  void StopConfirmed() override { calculator_.StopRomdump(); }

  sim::TerminalCalculator& Calculator() { return calculator_; }

 private:
  sim::PtyLink pty_;
  sim::TerminalCalculator calculator_{pty_};
};

}  // namespace vantora::kestrel
