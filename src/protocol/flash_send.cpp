/*
 * Sends the parts of a Flash file one after another, moving one progress bar for the current part
 * and one for the whole job. Exceptions pass through to the caller, so the report line is written
 * only when no part failed.
 */
#include "protocol/flash_send.h"

#include <string>

#include "files/flash_file.h"
#include "files/message_name.h"
#include "link/host_services.h"
#include "link/tti92.h"
#include "protocol/calc_model.h"
#include "protocol/exceptions.h"
#include "protocol/flash_transfer.h"
#include "protocol/variable_send.h"

namespace vantora {

void SendFlashFile(TransferContext& context, const std::filesystem::path& file, std::int64_t job_offset,
                   ReadyCheck ready) {
  TransferView& view = context.view;
  // Read before the link is used, so a file that cannot be read raises before anything is sent.
  const std::vector<FlashPart> parts = ReadFlashFile(file);
  if (ready == ReadyCheck::Run && !context.link.CheckReady()) throw ECalculatorError(kSendNotReady);
  const CalcModel& model = ModelOf(context.link);
  std::int64_t offset = job_offset;
  for (const FlashPart& part : parts) {
    // A part left out here does not advance offset either, so the total bar counts only the bytes
    // of sent parts.
    if (!part.header.IsSent()) continue;
    const auto size = static_cast<std::int64_t>(part.data.size());
    view.SetProgressMax(ProgressBar::Variable, size);
    view.SetProgressPosition(ProgressBar::Variable, 0);
    ShowStatus(context, "Sending " + FlashTypeText(part.header.type) + " " + MessageName(part.header.name) + " (" +
                            std::to_string(size) + " bytes)");
    const FlashItem item{part.header.type, part.header.name, part.header.hardware_id, part.data};
    SendFlashItem(context.link, model, item, [&](std::size_t done) {
      view.SetProgressPosition(ProgressBar::Variable, static_cast<std::int64_t>(done));
      // The count restarts with each part, so offset adds the finished ones: from a job offset of
      // 1000, after a part of 300 bytes, 50 bytes into the next shows 1350.
      view.SetProgressPosition(ProgressBar::Total, offset + static_cast<std::int64_t>(done));
      context.host.ProcessMessages();
    });
    offset += size;
  }
  context.view.AddReportLine("\"" + file.filename().string() + "\" was successfully sent.");
}

}  // namespace vantora
