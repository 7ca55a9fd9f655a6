#include "terminal/kestrel_terminal.h"

#include <span>
#include <string>
#include <utility>

#include "link/exceptions.h"
#include "link/link_messages.h"
#include "terminal/speed_report.h"

namespace vantora {

namespace {
// Longest the monitor waits on a silent line before it lets the window handle its events.
constexpr std::uint32_t kMonitorSliceMs = 20;
constexpr const char* kFileOutputStopped =
    "\rFile output has stopped; the bytes that follow are not written. Choose \"File:\" again to write to a file.";
}  // namespace

KestrelTerminal::KestrelTerminal(HostServices& host, TerminalView& view)
    : host_(host), view_(view), link_(host), output_(view, file_) {}

KestrelTerminal::~KestrelTerminal() {
  if (!closed_ && CableNeedsOpening(link_.Cabletype)) link_.ClosePort();
}

void KestrelTerminal::Start(const TerminalSettings& settings) {
  SetUpTerminalLink(link_, serial_, settings);
  local_echo = settings.local_echo;
  view_.SetStatusText(kCablePanel, CableStatusText(settings));
  view_.SetStatusText(kModelPanel, ModelStatusText(settings));
  if (!settings.cable_chosen) {
    const std::vector<UsbLinkFound> found = find_usb_links ? find_usb_links() : std::vector<UsbLinkFound>{};
    host_.MessageBox(NoCableText(settings, found), MsgIcon::Information, MsgButtons::Ok);
  }
}

void KestrelTerminal::Monitor() {
  MonitorStop = false;
  if (monitor_running_ || closed_) return;
  monitor_running_ = true;
  while (!MonitorStop && !closed_) {
    ReceiveOne();
    host_.ProcessMessages();
  }
  monitor_running_ = false;
}

void KestrelTerminal::ReceiveOne() {
  // Nothing can arrive without a cable or an open port: wait without spinning.
  if (!link_.CableOpen()) {
    host_.Sleep(kMonitorSliceMs);
    return;
  }
  // On a byte cable (serial, USB), wait for a byte in short slices so the window stays
  // responsive; GetByte then takes it at once. The two-line wait is the link's own.
  if (ByteCable* line = link_.ByteLine(); line != nullptr) {
    const std::uint32_t start = host_.TickCount();
    if (!line->WaitForInput(static_cast<int>(kMonitorSliceMs))) {
      // A device that hung up wakes the wait at once; do not spin on it.
      const std::uint32_t waited = host_.TickCount() - start;
      if (waited < kMonitorSliceMs) host_.Sleep(kMonitorSliceMs - waited);
      return;
    }
  }
  std::uint16_t byte = 0;
  try {
    byte = link_.GetByte();
  } catch (const Exception&) {
    return;  // timeouts and aborts: try again
  }
  ShowReceived(static_cast<std::uint8_t>(byte));
}

void KestrelTerminal::ShowReceived(std::uint8_t byte) {
  if (!write_incoming) return;
  try {
    Output(byte);
  } catch (const EOutputFileError&) {
    // "File:" without a file: the byte is lost.
  }
}

void KestrelTerminal::Output(std::uint8_t byte) {
  try {
    output_.OutputByte(byte);
  } catch (const EOutputFileError& error) {
    if (!file_.IsOpen()) throw;
    // A full disk must not go unnoticed while the bytes keep coming.
    file_.Close();
    host_.MessageBox(error.what() + std::string(kFileOutputStopped), MsgIcon::Error, MsgButtons::Ok);
  }
}

void KestrelTerminal::TakeWaiting() {
  ByteCable* line = link_.ByteLine();
  if (line == nullptr) return;
  while (line->WaitingBytes() > 0) {
    const int byte = line->ReadByte();
    if (byte < 0) return;
    ShowReceived(static_cast<std::uint8_t>(byte));
  }
}

void KestrelTerminal::KeyPress(std::uint8_t character) {
  Send(std::string_view(reinterpret_cast<const char*>(&character), 1));
  if (local_echo) Output(character);
}

void KestrelTerminal::SendString(std::string_view text) { Send(text); }

void KestrelTerminal::Send(std::string_view bytes) {
  if (sending_) {
    // The window works while a long string goes out; what is typed or sent meanwhile follows it.
    queued_.append(bytes);
    return;
  }
  struct SendingScope {
    KestrelTerminal& terminal;
    explicit SendingScope(KestrelTerminal& owner) : terminal(owner) { terminal.sending_ = true; }
    ~SendingScope() {
      terminal.sending_ = false;
      terminal.queued_.clear();  // after a failure the rest is not sent
    }
  } scope(*this);
  std::string next(bytes);
  try {
    while (!next.empty()) {
      SendNow(next);
      next = std::exchange(queued_, std::string());
    }
  } catch (const Exception&) {
    if (closed_) return;  // closing the window ends a send quietly
    throw;
  }
}

void KestrelTerminal::SendNow(std::string_view bytes) {
  const std::span<const std::uint8_t> block(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (link_.ByteLine() == nullptr) {
    link_.SendBlock(block);
    return;
  }
  // The link's own send empties the input first, which would lose what the calculator sent
  // meanwhile (its echo of a long string); here it is shown instead, as the monitor would.
  TakeWaiting();
  link_.SendBlock(block, [this](std::size_t) { TakeWaiting(); }, TTI92::WaitingInput::Keep);
}

void KestrelTerminal::SelectWindowOutput() {
  Options().target = OutputTarget::Window;
  file_.Close();
}

void KestrelTerminal::SelectFileOutput() { Options().target = OutputTarget::File; }

void KestrelTerminal::OpenOutputFile(const std::filesystem::path& path) { file_.Create(path); }

void KestrelTerminal::SpeedTest() {
  MonitorStop = true;
  host_.MessageBox(kSpeedStartMessage, MsgIcon::Information, MsgButtons::Ok);
  if (closed_) return;
  if (observer_ != nullptr) observer_->StartConfirmed();
  try {
    view_.SetStatusText(kProgressPanel, kWaitingFirstByteText);
    link_.GetByte();  // not counted
    view_.SetStatusText(kProgressPanel, kReceivingText);
    const std::uint32_t t0 = host_.TickCount();
    std::uint64_t received = 0;
    do {
      link_.GetByte();
      ++received;
    } while (host_.TickCount() - t0 <= speed_test_ms_);
    const std::uint32_t milliseconds = host_.TickCount() - t0;
    host_.MessageBox(SpeedReport(received, milliseconds), MsgIcon::Information, MsgButtons::Ok);
  } catch (const Exception&) {
    if (closed_) return;
    throw;
  }
  host_.MessageBox(kSpeedStopMessage, MsgIcon::Warning, MsgButtons::Ok);
  if (observer_ != nullptr) observer_->StopConfirmed();
  if (closed_) return;
  view_.SetStatusText(kProgressPanel, "");
  if (ByteCable* line = link_.ByteLine(); line != nullptr) line->PurgeInput();
  Monitor();
}

void KestrelTerminal::Close() {
  if (closed_) return;
  closed_ = true;
  if (Options().target == OutputTarget::File) file_.Close();
  MonitorStop = true;
  // A GetByte waiting in a pump ends at its next check.
  link_.AbortRequested = true;
  link_.TimeOut = 0;
  host_.ProcessMessages();
  if (CableNeedsOpening(link_.Cabletype)) link_.ClosePort();
}

}  // namespace vantora
