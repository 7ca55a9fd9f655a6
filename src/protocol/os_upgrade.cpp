#include "protocol/os_upgrade.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "link/exceptions.h"
#include "link/host_services.h"
#include "link/link_messages.h"
#include "link/tti92.h"
#include "protocol/calc_model.h"
#include "protocol/transfer.h"

namespace vantora {

namespace {

constexpr double kSerialBytesPerSecond = 9600.0 / 10.0;
constexpr const char* kOsActivity = "sending the operating system";

}  // namespace

std::optional<double> ExpectedSeconds(CableType cable, std::size_t bytes) {
  if (cable != CableType::Serial) return std::nullopt;
  return static_cast<double>(bytes) / kSerialBytesPerSecond;
}

std::string DurationText(double seconds) {
  if (seconds < 90) return "about " + std::to_string(std::max(1L, std::lround(seconds))) + " seconds";
  return "about " + std::to_string(std::lround(seconds / 60)) + " minutes";
}

void LetTheLineSettle(TTI92& link) { link.DropBrokenExchange(link.TimeOut); }

bool SendOperatingSystem(TransferContext& context, const FlashItem& os, bool boot_mode) {
  TTI92& link = context.link;
  TransferView& view = context.view;
  TransferModeScope busy(context);
  const std::size_t total = os.data.size();
  view.SetLabel(TransferLabel::JobTitle, "Operating system");
  view.SetProgressMax(ProgressBar::Total, static_cast<std::int64_t>(total));
  view.SetProgressMax(ProgressBar::Variable, static_cast<std::int64_t>(total));
  bool sent = false;
  std::size_t done = 0;
  bool started = false;
  try {
    if (!boot_mode && !link.CheckReady()) throw ELinkError(kNotReadyMessage);
    started = true;
    const CalcModel& model = ModelOf(link);
    const std::uint32_t start = context.host.TickCount();
    std::uint32_t shown = start;
    ShowStatus(context, "Sending the operating system");
    const FlashProgress progress = [&](std::size_t so_far) {
      done = so_far;
      view.SetProgressPosition(ProgressBar::Variable, static_cast<std::int64_t>(so_far));
      view.SetProgressPosition(ProgressBar::Total, static_cast<std::int64_t>(so_far));
      const std::uint32_t now = context.host.TickCount();
      // The time left follows the pace so far; once a second is enough to read it.
      if (now - shown >= 1000 && so_far > 0) {
        shown = now;
        const double rate = static_cast<double>(so_far) / (static_cast<double>(now - start) / 1000.0);
        view.SetLabel(TransferLabel::TransferState,
                      std::to_string(so_far) + " of " + std::to_string(total) + " bytes, " +
                          DurationText(static_cast<double>(total - so_far) / rate) + " left");
      }
      context.host.ProcessMessages();
    };
    try {
      SendFlashItem(link, model, os, progress);
    } catch (const ELinkError&) {
      // A calculator waiting for an OS may still hold the broken packet of the transfer that was
      // cut off and take the announcement as part of it; its own time-out, shorter than ours,
      // has dropped that by now, so the announcement goes once more.
      if (!boot_mode || done > 0 || link.AbortRequested) throw;
      SendFlashItem(link, model, os, progress);
    }
    sent = true;
    view.SetLabel(TransferLabel::TransferState, "The operating system was sent.");
    view.AddReportLine("The operating system (" + std::to_string(total) +
                       " bytes) was sent; the calculator installs it and starts again.");
  } catch (const std::exception& error) {
    ShowErrorReport(context.host, kOsActivity, error);
    view.AddReportLine("The operating system was not sent whole (" + std::to_string(done) + " of " +
                       std::to_string(total) + " bytes went).");
    // Whether the calculator still has its old OS depends on how far it came; it says so itself.
    if (started) view.AddReportLine(kWaitingForOs);
  }
  ShowStatus(context, kIdleStatus);
  return sent;
}

}  // namespace vantora
