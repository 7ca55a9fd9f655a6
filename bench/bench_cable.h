#pragma once

#include <memory>
#include <string>

#include "link/host_services.h"
#include "link/tti92.h"
#include "sim/virtual_ti92.h"
#include "support/sim_cable.h"
#include "uart_line.h"

namespace vantora::bench {

// The virtual TI-92 on either cable, unpaced (baud 0) or paced. A paced serial line is the
// UART model in both directions (link uart_line.cpp), with the given driver model. The
// parallel and the black cable have no baud rate: their bytes go at the handshake's pace, so
// there only the calculator's own sends are paced. The black cable's modem lines are simulated
// (no serial driver in between).
class BenchCable {
 public:
  BenchCable(test::Cable cable, int baud, HostServices& host, LineModel model = LineModel::Ideal(),
             sim::CalcModel played = sim::CalcModel::Ti92) {
    if (cable == test::Cable::Serial && baud > 0) {
      paced_ = std::make_unique<UartCable>(host, baud, model, played);
    } else {
      plain_ = std::make_unique<test::SimCable>(cable, host, played);
      plain_->calculator().SetBaud(baud);
    }
  }

  TTI92& link() { return plain_ ? plain_->link() : paced_->link(); }
  sim::VirtualTi92& calculator() { return plain_ ? plain_->calculator() : paced_->calculator(); }

 private:
  std::unique_ptr<test::SimCable> plain_;
  std::unique_ptr<UartCable> paced_;
};

inline std::string CableText(test::Cable cable) {
  switch (cable) {
    case test::Cable::Serial: return "serial";
    case test::Cable::Parallel: return "parallel";
    case test::Cable::Black: return "black";
    case test::Cable::Usb: return "usb";
  }
  return "?";
}

inline std::string LineText(test::Cable cable, int baud, LineModel model = LineModel::Ideal()) {
  if (baud <= 0) return "unpaced";
  const std::string rate = std::to_string(baud) + " baud";
  if (cable != test::Cable::Serial) return "calculator at " + rate;
  return model.text.empty() ? rate : rate + ", " + std::string(model.text);
}

}  // namespace vantora::bench
