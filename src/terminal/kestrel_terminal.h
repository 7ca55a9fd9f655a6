#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>
#include <string>
#include <string_view>

#include "link/host_services.h"
#include "link/serial_port.h"
#include "link/tti92.h"
#include "link/usb_link_finder.h"
#include "terminal/output_file.h"
#include "terminal/output_rules.h"
#include "terminal/terminal_settings.h"
#include "terminal/terminal_view.h"

namespace vantora {

// Told when the person has confirmed the speed test's messages: the first one asks to
// start "romdump1" on the calculator, the last one to stop it. The demo plays that part.
class SpeedTestObserver {
 public:
  virtual ~SpeedTestObserver() = default;
  virtual void StartConfirmed() = 0;
  virtual void StopConfirmed() = 0;
};

// Kestrel without its window: the link, the output rules, the monitor loop, typing,
// the speed test and closing. Runs on the user-interface thread and reaches the window
// through TerminalView and HostServices.
class KestrelTerminal {
 public:
  KestrelTerminal(HostServices& host, TerminalView& view);
  ~KestrelTerminal();
  KestrelTerminal(const KestrelTerminal&) = delete;
  KestrelTerminal& operator=(const KestrelTerminal&) = delete;

  // Sets up the link from the settings and shows the cable and the model setting in the status bar.
  // Settings that name no cable open nothing and say so, with what is plugged in by USB.
  void Start(const TerminalSettings& settings);
  // What is plugged in by USB; libusb unless replaced.
  std::function<std::vector<UsbLinkFound>()> find_usb_links = FindUsbLinks;

  TTI92& Link() { return link_; }
  TSerialPort& SerialPort1() { return serial_; }
  TerminalOutput& Output() { return output_; }
  OutputOptions& Options() { return output_.options; }

  bool write_incoming = true;  // "Write incoming"
  bool local_echo = true;      // "Local echo "
  bool MonitorStop = false;

  // Receives and shows bytes until MonitorStop is set, pumping events in between. Entered
  // while it already runs (from inside its own pump) it only clears MonitorStop.
  void Monitor();
  bool MonitorRunning() const { return monitor_running_; }

  // A typed character: sent, and shown when local echo is on. Link errors propagate.
  // Bytes that arrived before it are shown first, never dropped.
  void KeyPress(std::uint8_t character);
  // Every byte in order, no line end, no echo. Link errors propagate. Bytes that arrive
  // meanwhile are shown (or written to the file) as the monitor would.
  void SendString(std::string_view text);

  // "Window" chosen: the file is closed.
  void SelectWindowOutput();
  // "File:" chosen; no file is open until OpenOutputFile succeeds.
  void SelectFileOutput();
  // Throws EOutputFileError when the file cannot be created; the output stays without a file.
  // A later failed write closes the file and says so in a message box.
  void OpenOutputFile(const std::filesystem::path& path);
  void WindowCleared() { output_.WindowCleared(); }

  // The ten-second receive-speed test with its three messages, then the monitor again.
  // A receive timeout ends it with the link's error; closing ends it quietly.
  void SpeedTest();
  void SetSpeedTestObserver(SpeedTestObserver* observer) { observer_ = observer; }
  // For tests: how long the speed test counts bytes, instead of 10000 ms.
  void SetSpeedTestDuration(std::uint32_t milliseconds) { speed_test_ms_ = milliseconds; }

  // The window closes: file closed, monitor and any pending byte wait stopped, port closed.
  void Close();
  bool Closed() const { return closed_; }

 private:
  void ReceiveOne();
  // A received byte, unless "Write incoming" is off; lost quietly when "File:" has no file.
  void ShowReceived(std::uint8_t byte);
  // Shows or records a byte; a failed file write ends file output and tells the person.
  void Output(std::uint8_t byte);
  // Shows every byte that waits on the serial line.
  void TakeWaiting();
  // Bytes in order as one block on the serial line; sent after the current send if one runs.
  void Send(std::string_view bytes);
  void SendNow(std::string_view bytes);

  HostServices& host_;
  TerminalView& view_;
  TSerialPort serial_;
  TTI92 link_;
  OutputFile file_;
  TerminalOutput output_;
  SpeedTestObserver* observer_ = nullptr;
  std::uint32_t speed_test_ms_ = 10000;
  bool monitor_running_ = false;
  bool closed_ = false;
  bool sending_ = false;
  std::string queued_;
};

}  // namespace vantora
