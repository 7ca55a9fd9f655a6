#include "cli/cli_app.h"

#include <ostream>

#include "cli/cli_options.h"
#include "cli/console_host.h"
#include "cli/link_setup.h"
#include "link/exceptions.h"
#include "link/serial_port.h"
#include "link/tti92.h"
#include "wizard/ini_store.h"
#include "wizard/user_paths.h"

namespace vantora {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The link and its serial port, set up for one run and closed on every path.
class CliLink {
 public:
  CliLink(HostServices& host, const CableChoice& choice) : link_(host) {
    link_.SerialPort = &serial_;
    link_.TimeOut = static_cast<std::uint16_t>(choice.timeout);
    if (choice.serial) {
      serial_.SetCommPort(static_cast<TCommPort>(choice.port));
      serial_.SetDevice(choice.device);
      link_.Cabletype = kCableSerial;
      link_.OpenPort();
    } else {
      link_.ReleaseLines();
      link_.PortAdress = LptAddresses[static_cast<std::size_t>(choice.port)];
      link_.Cabletype = kCableParallel;
    }
  }
  ~CliLink() {
    if (link_.Cabletype == kCableSerial) link_.ClosePort();
  }
  CliLink(const CliLink&) = delete;
  CliLink& operator=(const CliLink&) = delete;

  TTI92& Link() { return link_; }
  bool Usable() const { return link_.Cabletype != kCableSerial || serial_.IsOpen(); }

 private:
  TSerialPort serial_;
  TTI92 link_;
};

int RunReady(CliLink& cable, std::ostream& out, std::ostream& err) {
  if (!cable.Link().CheckReady()) {
    err << "The calculator answered, but not with an acknowledgement.\n";
    return kExitFailure;
  }
  out << "The calculator is ready.\n";
  return kExitOk;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CliOptions options;
  try {
    options = ParseCliOptions(args);
  } catch (const CliUsageError& usage) {
    err << "vantora-cli: " << usage.message << "\n\n" << CliUsage();
    return kExitUsage;
  }
  if (options.help) {
    out << CliUsage();
    return kExitOk;
  }
  if (options.command != "ready") {
    err << "vantora-cli: Unknown command \"" << options.command << "\".\n\n" << CliUsage();
    return kExitUsage;
  }
  if (!options.arguments.empty()) {
    err << "vantora-cli: ready takes no arguments.\n\n" << CliUsage();
    return kExitUsage;
  }

  try {
    const IniStore settings(SettingsFilePath());
    ConsoleHost host(err);
    CliLink cable(host, ChooseCable(options, settings));
    if (!cable.Usable()) return kExitFailure;
    return RunReady(cable, out, err);
  } catch (const std::exception& error) {
    err << TerminalText(error.what()) << '\n';
    return kExitFailure;
  }
}

}  // namespace vantora
