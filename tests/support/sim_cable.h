#pragma once

#include <memory>
#include <string>

#include "link/serial_port.h"
#include "link/tti92.h"
#include "sim/virtual_ti92.h"
#include "sim/sim_parallel_port.h"
#include "sim/pty_link.h"

namespace vantora::test {

enum class Cable { Serial, Parallel, Black, Usb };

inline std::string CableName(Cable cable) {
  switch (cable) {
    case Cable::Serial: return "Serial";
    case Cable::Parallel: return "Parallel";
    case Cable::Black: return "Black";
    case Cable::Usb: return "Usb";
  }
  return "?";
}

class SimModemLines;
class SimSilverLink;
class UsbTestbed;

// A virtual TI-92 on the chosen cable and a link set up the way the programs set theirs up.
class SimCable {
 public:
  // The calculator plays `model`; the link speaks as a TI-92 until told otherwise.
  SimCable(Cable cable, HostServices& host, sim::CalcModel model = sim::CalcModel::Ti92);
  ~SimCable();
  SimCable(const SimCable&) = delete;
  SimCable& operator=(const SimCable&) = delete;

  TTI92& link() { return link_; }
  sim::VirtualTi92& calculator() { return calculator_; }
  Cable cable() const { return cable_; }
  // The calculator's two lines: on the parallel and the black cable.
  sim::SimParallelPort* parallel() { return parallel_.get(); }
  // Only on the black cable.
  SimModemLines* modem_lines() { return modem_lines_; }
  // Only on the serial cable.
  sim::PtyLink* pty() { return pty_.get(); }
  TSerialPort& serial() { return serial_; }
  // Only on the USB cable.
  SimSilverLink* silver_link() { return silver_link_.get(); }

 private:
  Cable cable_;
  sim::VirtualTi92 calculator_;
  std::unique_ptr<sim::PtyLink> pty_;
  std::shared_ptr<sim::SimParallelPort> parallel_;
  SimModemLines* modem_lines_ = nullptr;
  std::unique_ptr<UsbTestbed> usb_testbed_;
  std::unique_ptr<SimSilverLink> silver_link_;
  std::unique_ptr<sim::SimCalculator> server_;
  TSerialPort serial_;
  TTI92 link_;
};

}  // namespace vantora::test
