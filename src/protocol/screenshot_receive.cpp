#include "protocol/screenshot_receive.h"

#include "link/exceptions.h"
#include "link/host_services.h"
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
      ShowStatus(context, "Sending request");
      SendFixed(link, fixed::ScreenshotRequest);
      if (!GetAcceptingAck(link)) throw ELinkError(kScreenshotAckMissing);
      ShowStatus(context, "Receiving screenshot");
      context.host.ProcessMessages();
      ReadBytes(link, 4);
      ChecksumReader data(link);
      for (int k = 0; k < ScreenPicture::kImageBytes; ++k) {
        const std::uint8_t bits = data.Byte();
        const int row = k / ScreenPicture::kBytesPerRow;
        const int x = 8 * (k % ScreenPicture::kBytesPerRow);
        for (int bit = 0; bit < 8; ++bit) {
          if ((bits & (0x80 >> bit)) != 0) picture.SetBlack(x + bit, row);
        }
        if ((k + 1) % ScreenPicture::kBytesPerRow == 0) context.host.ProcessMessages();
      }
      // Some calculators send a dump whose checksum never matches: it is acknowledged all the
      // same, so the calculator is not left waiting, and shown with a warning.
      checksum_ok = data.ChecksumMatches();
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
  // The wizard moves on after an error too, when it advances by itself.
  context.view.ClickNextButton();
  context.view.AddReportLine(report_line);
  return result;
}

}  // namespace vantora
