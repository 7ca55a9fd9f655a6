#pragma once

namespace vantora {

// The modem control lines of a serial port, which the black cable's two link lines hang on:
// the PC drives RTS and DTR and reads CTS and DSR.
class ModemLines {
 public:
  struct Sensed {
    bool cts = false;
    bool dsr = false;
  };

  virtual ~ModemLines() = default;
  // true asserts the line.
  virtual void Drive(bool rts, bool dtr) = 0;
  virtual Sensed Sense() = 0;
};

}  // namespace vantora
