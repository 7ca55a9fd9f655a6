/*
 * Wires a virtual calculator to a real link object over the chosen simulated cable. In each case
 * the transport comes first, then the server that answers on it, then the link's own setup.
 */
#include "support/sim_cable.h"

#include "support/sim_modem_lines.h"
#include "support/sim_silverlink.h"

namespace vantora::test {

SimCable::SimCable(Cable cable, HostServices& host, sim::CalcModel model)
    : cable_(cable), calculator_(model), link_(host) {
  link_.TimeOut = 2000;
  link_.SerialPort = &serial_;
  if (cable == Cable::Serial) {
    pty_ = std::make_unique<sim::PtyLink>();
    server_ = std::make_unique<sim::SimCalculator>(*pty_, calculator_);
    serial_.SetDevice(pty_->SlavePath());
    link_.Cabletype = CableType::Serial;
    link_.OpenPort();
  } else if (cable == Cable::Usb) {
    // The first TI USB cable found, opened through libusb as the programs open it.
    usb_testbed_ = std::make_unique<UsbTestbed>();
    // The device must exist before OpenPort, which looks for it through libusb.
    silver_link_ = std::make_unique<SimSilverLink>(*usb_testbed_, 1, 2);
    server_ = std::make_unique<sim::SimCalculator>(*silver_link_, calculator_);
    link_.Cabletype = CableType::Usb;
    link_.OpenPort();
  } else {
    parallel_ = std::make_shared<sim::SimParallelPort>(LptAddresses[0]);
    server_ = std::make_unique<sim::SimCalculator>(*parallel_, calculator_);
    link_.PortAdress = LptAddresses[0];
    if (cable == Cable::Black) {
      // Opened as the programs open it, on a serial device whose modem lines are simulated.
      link_.SetModemLinesOpener([this](const std::string&) {
        auto lines = std::make_unique<SimModemLines>(*parallel_);
        // The link takes ownership of the lines, so this pointer is just a view for the test. The
        // opener ignores the path it is given.
        modem_lines_ = lines.get();
        return lines;
      });
      serial_.SetDevice("/dev/ttyS0");
      link_.Cabletype = CableType::Black;
      link_.OpenPort();
    } else {
      link_.SetPortIO(parallel_);
      link_.ReleaseLines();
      link_.Cabletype = CableType::Parallel;
    }
  }
}

SimCable::~SimCable() {
  // Only the plain parallel cable skipped OpenPort. The server goes next, while the transport and
  // calculator it refers to still exist.
  if (cable_ != Cable::Parallel) link_.ClosePort();
  server_.reset();
}

}  // namespace vantora::test
