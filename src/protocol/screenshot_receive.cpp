#include "protocol/screenshot_receive.h"

#include <span>

#include "link/exceptions.h"
#include "link/host_services.h"
#include "link/link_messages.h"
#include "link/tti92.h"
#include "protocol/packet.h"
#include "protocol/packet_reader.h"
#include "protocol/receive_messages.h"
#include "protocol/screen_picture.h"
#include "protocol/transfer.h"
#include "protocol/transfer_view.h"

namespace vantora {

ScreenshotResult ReceiveScreenshot(TransferContext& context, ScreenPicture& picture) {
  TTI92& link = context.link;
  std::string report_line;
  bool checksum_ok = true;
  bool failed = false;
  {
    TransferModeScope busy(context);
    try {
      picture.FillWhite();
      // The request carries the model's machine id: a model still to be found is found first.
      if (link.FirstReadyCheck && !link.CheckReady()) throw ELinkError(kNotReadyMessage);
      ShowStatus(context, "Sending request");
      const CalcModel& model = ModelOf(link);
      picture.SetShownSize(model.screen_width, model.screen_height);
      SendPacket(link, packets::ScreenshotRequest(model));
      if (!GetAcceptingAck(link)) throw ELinkError(kScreenshotAckMissing);
      ShowStatus(context, "Receiving screenshot");
      context.host.ProcessMessages();
      // Rows are drawn as they arrive, so a dump that breaks off shows what came.
      const auto draw_rows = [&](std::span<const std::uint8_t> so_far) {
        const std::size_t k = so_far.size() - 1;
        if (k >= static_cast<std::size_t>(ScreenPicture::kImageBytes)) return;
        const std::uint8_t bits = so_far[k];
        const int row = static_cast<int>(k) / ScreenPicture::kBytesPerRow;
        const int x = 8 * (static_cast<int>(k) % ScreenPicture::kBytesPerRow);
        for (int bit = 0; bit < 8; ++bit) {
          if ((bits & (0x80 >> bit)) != 0) picture.SetBlack(x + bit, row);
        }
        if ((k + 1) % ScreenPicture::kBytesPerRow == 0) context.host.ProcessMessages();
      };
      const Packet dump = ReadPacket(link, draw_rows);
      if (dump.command != cmd::DATA) ThrowUnexpected("The screenshot", dump);
      if (dump.data.size() != model.screen_bytes) ThrowImpossibleLength("The screenshot", dump.data.size());
      // Some calculators send a dump whose checksum never matches: it is acknowledged all the
      // same, so the calculator is not left waiting, and shown with a warning.
      checksum_ok = dump.checksum_ok;
      context.host.ProcessMessages();
      link.SendAck();
      ShowStatus(context, checksum_ok ? "Screenshot completed" : "Screenshot completed, but it may be damaged");
    } catch (const std::exception& error) {
      failed = true;
      ShowErrorReport(context.host, "receiving the screenshot", error);
      report_line = std::string("A screenshot was grabbed but aborted by an error (") + ExceptionClassName(error) + ").";
    }
  }
  ScreenshotResult result = ScreenshotResult::Failed;
  if (!failed) {
    report_line = checksum_ok ? "A screenshot was grabbed." : kScreenshotMayBeDamaged;
    result = checksum_ok ? ScreenshotResult::Whole : ScreenshotResult::ChecksumMismatch;
  }
  ShowStatus(context, kIdleStatus);
  context.view.AddReportLine(report_line);
  return result;
}

}  // namespace vantora
