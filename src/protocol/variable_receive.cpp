#include "protocol/variable_receive.h"

#include <algorithm>
#include <charconv>

#include "files/message_name.h"
#include "link/exceptions.h"
#include "link/flash_type_names.h"
#include "link/host_services.h"
#include "link/link_messages.h"
#include "link/tti92.h"
#include "protocol/exceptions.h"
#include "protocol/packet.h"
#include "protocol/packet_reader.h"
#include "protocol/transfer.h"

namespace vantora {

namespace {

// After sending a variable the calculator needs a moment before it takes the next request;
// PC software has always left it 250 ms.
constexpr std::uint32_t kPauseAfterVariable = 250;

std::int64_t SizeOfRow(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

std::string TypeText(const TTI92& link, std::uint8_t type) {
  const std::string name = type < link.TypeNames.size() || FlashTypeName(type) ? link.TypeName(type) : "";
  return "type " + TypeCodeText(type) + (name.empty() ? "" : " (" + name + ")");
}

}  // namespace

bool ReceiveVariable(TransferContext& context, const TempFilePaths& temp, bool create, const std::string& name,
                     std::uint8_t asked_type, std::uint8_t attribute, ReceiveJobProgress& progress) {
  TTI92& link = context.link;
  TransferView& view = context.view;
  const CalcModel& model = ModelOf(link);
  TransferModeScope busy(context);
  ShowStatus(context, "Opening temporary files");
  TempReceiveWriter files(temp, create);

  const std::string what = "The variable \"" + MessageName(name) + "\"";
  const Packet header_packet = ReadWholePacket(link, what + "'s header");
  // Anything but a VAR where the header belongs ends the variable: nothing arrived.
  if (header_packet.command != cmd::VAR) return false;
  ShowStatus(context, "Getting header");
  const VariableHeader header =
      DecodeVariableHeader(header_packet, what + "'s header", model.flash ? kFlashHeaderFlag : 0);
  const std::uint8_t type = header.type;
  // Kept under the asked-for type, a backup header would make a file that replaces a
  // calculator's whole memory when sent; a folder or listing header, a broken file.
  if (type != asked_type || !IsVariableType(type)) {
    throw ECalculatorError(what + " came as " + TypeText(link, type) + ", not as the " + TypeText(link, asked_type) +
                           " that was asked for. Nothing of it was saved. Transfer aborted.");
  }
  const std::string record_name = (name.empty() ? header.name : name).substr(0, kTempNameCapacity);
  SendPacket(link, packets::AckAndCts(model));
  if (!link.GetAck()) throw ECalculatorError(what + " did not follow its header. Transfer aborted.");

  const std::int64_t job_offset = progress.total_position;
  std::int64_t length = 0;
  std::int64_t step = 1;
  std::size_t announced = 0;
  // The data is 4 bytes, the image's big-endian length, then the bytes; the bars follow them.
  const auto on_data = [&](std::span<const std::uint8_t> so_far) {
    const std::size_t have = so_far.size();
    if (have == 6 && announced == 0) {
      announced = 6;
      length = so_far[4] * 256 + so_far[5];
      view.AddReceivedRow({record_name, link.TypeName(type), std::to_string(length + 2), type});
      view.SetProgressMax(ProgressBar::Variable, length);
      view.SetProgressPosition(ProgressBar::Variable, 0);
      ShowStatus(context, "Getting " + std::to_string(length) + " bytes of data..");
      step = std::max<std::int64_t>(1, (length / 100) * 2);
      return;
    }
    const auto i = static_cast<std::int64_t>(have) - 6;
    if (i >= 1 && i % step == 1) {
      view.SetProgressPosition(ProgressBar::Variable, i);
      view.SetProgressPosition(ProgressBar::Total, job_offset + i);
      context.host.ProcessMessages();
    }
  };
  const Packet data = ReadPacket(link, on_data);
  // Anything but DATA where the data belongs: the variable did not arrive.
  if (data.command != cmd::DATA) return false;
  // Nothing damaged reaches the temporary files, so it is never saved as if it were whole.
  if (!data.checksum_ok) ThrowDamaged(what);
  if (data.data.size() < 6 || data.data.size() != 6 + static_cast<std::size_t>(length)) {
    ThrowImpossibleLength(what, data.data.size());
  }
  link.SendAck();
  ReadPacket(link);  // the calculator's EOT
  link.SendAck();

  const std::int32_t start = files.DataPosition();
  files.WriteData(std::span(data.data).subspan(4));
  ShowStatus(context, "Data completed!");
  view.SetProgressPosition(ProgressBar::Variable, length);
  view.SetProgressPosition(ProgressBar::Total, job_offset + length);
  progress.total_position = job_offset + length;
  const std::int32_t end = files.DataPosition();
  files.AddRecord({record_name, start, end, static_cast<std::int32_t>(length + 2), type, attribute});
  files.Close();
  return true;
}

ReceiveJobResult ReceiveAll(TransferContext& context, const TempFilePaths& temp,
                            const std::optional<std::vector<VariableRow>>& job) {
  TTI92& link = context.link;
  TransferView& view = context.view;
  TransferModeScope busy(context);
  std::string report_line;
  std::string current_name;
  ReceiveJobResult result;
  try {
    view.SetLabel(TransferLabel::JobTitle, "Variables to get");
    // Every job starts from empty files, so nothing of an earlier job can be saved with it.
    ClearTempFiles(temp);
    view.ClearReceivedList();
    // One ready check for the job: the calculator stays ready between the variables.
    if (!link.CheckReady()) throw ELinkError(kNotReadyMessage);
    const CalcModel& model = ModelOf(link);
    std::vector<VariableRow> entries;
    if (job) {
      ShowStatus(context, "Calc OK, creating variable list");
      std::int64_t total = 0;
      view.SetProgressMax(ProgressBar::Total, 0);
      view.SetProgressPosition(ProgressBar::Total, 0);
      for (const VariableRow& row : *job) {
        entries.push_back(row);
        total += SizeOfRow(row.size);
      }
      view.SetProgressMax(ProgressBar::Total, total);
    }
    result.chosen = entries.size();
    ReceiveJobProgress progress;
    for (std::size_t j = 0; j < entries.size(); ++j) {
      const VariableRow& entry = entries[j];
      current_name = entry.name;
      if (j > 0) context.host.Sleep(kPauseAfterVariable);
      // A request of such a type could start a backup or another exchange than a variable's.
      if (!IsVariableType(entry.type)) {
        view.AddReportLine(MessageName(entry.name) + " has " + TypeText(link, entry.type) +
                           ", which is not a variable's; it was not requested.");
        result.refused.push_back(entry.name);
        continue;
      }
      ShowStatus(context, "Calculator ready, requesting variable");
      SendPacket(link, packets::Request(model, entry.type, entry.name));
      // Nothing follows a refusal, so the job goes on at once; the report names what is missing.
      if (!link.GetAck()) {
        view.AddReportLine("The calculator did not acknowledge the request for " + MessageName(entry.name) + ".");
        result.refused.push_back(entry.name);
        continue;
      }
      if (link.LastAckStatus() != 0) {
        view.AddReportLine("The calculator did not send " + MessageName(entry.name) +
                           ": it does not have this variable or will not send it.");
        result.refused.push_back(entry.name);
        continue;
      }
      ShowStatus(context, "Request accepted");
      view.SetLabel(TransferLabel::TransferState, "Transfer in progress.. (" + entry.name + ")");
      view.SelectJobLine(j);
      if (ReceiveVariable(context, temp, false, entry.name, entry.type, entry.attribute, progress)) {
        result.arrived.push_back(entry.name);
        view.SetLabel(TransferLabel::TransferState,
                      "Transfer completed.. (#" + std::to_string(result.arrived.size()) + ")");
      } else {
        result.refused.push_back(entry.name);
      }
      ShowStatus(context, kIdleStatus);
    }
    report_line = std::to_string(result.arrived.size()) + " of " + std::to_string(result.chosen) +
                  " item(s) were received.";
  } catch (const std::exception& error) {
    ShowErrorReport(context.host, "receiving " + MessageName(current_name), error);
    report_line = std::string(" An error (") + ExceptionClassName(error) + ") occured while receiving variable(s).";
    result.failure = error.what();
    if (result.failure.empty()) result.failure = ExceptionClassName(error);
  }
  view.AddReportLine(report_line);
  return result;
}

}  // namespace vantora
