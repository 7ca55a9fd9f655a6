#include "support/sim_cable.h"

namespace vantora::test {

SimCable::SimCable(Cable cable, HostServices& host) : cable_(cable), link_(host) {
  link_.TimeOut = 2000;
  link_.SerialPort = &serial_;
  if (cable == Cable::Serial) {
    pty_ = std::make_unique<sim::PtyLink>();
    server_ = std::make_unique<sim::SimCalculator>(*pty_, calculator_);
    serial_.SetDevice(pty_->SlavePath());
    link_.Cabletype = kCableSerial;
    link_.OpenPort();
  } else {
    parallel_ = std::make_shared<sim::SimParallelPort>(LptAddresses[0]);
    server_ = std::make_unique<sim::SimCalculator>(*parallel_, calculator_);
    link_.SetPortIO(parallel_);
    link_.ReleaseLines();
    link_.PortAdress = LptAddresses[0];
    link_.Cabletype = kCableParallel;
  }
}

SimCable::~SimCable() {
  if (cable_ == Cable::Serial) link_.ClosePort();
  server_.reset();
}

}  // namespace vantora::test
