#include "protocol/variable_receive.h"

#include <algorithm>
#include <charconv>

#include "link/exceptions.h"
#include "link/host_services.h"
#include "link/tti92.h"
#include "protocol/packet.h"
#include "protocol/packet_reader.h"
#include "protocol/transfer.h"

namespace vantora {

namespace {

constexpr std::uint32_t kPauseBetweenVariables = 200;

std::int64_t SizeOfRow(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

bool ReceiveVariable(TransferContext& context, const TempFilePaths& temp, bool create, const std::string& name,
                     ReceiveJobProgress& progress) {
  TTI92& link = context.link;
  TransferView& view = context.view;
  TransferModeScope busy(context);
  ShowStatus(context, "Opening temporary files");
  TempReceiveWriter files(temp, create);

  // Anything but a VAR where the header belongs ends the variable: nothing arrived.
  if (ReadBytes(link, 4)[1] != cmd::VAR) return false;
  ShowStatus(context, "Getting header");
  const Bytes header = ReadBytes(link, 6);
  const std::uint8_t type = header[4];
  const Bytes header_name = ReadBytes(link, header[5]);
  std::string record_name(header_name.begin(), header_name.end());
  if (!name.empty()) record_name = name;
  record_name = record_name.substr(0, kTempNameCapacity);
  ReadBytes(link, 2);
  link.SendAck();
  link.SendCts();

  const Bytes ack_and_data_header = ReadBytes(link, 8);
  const std::uint8_t data_command = ack_and_data_header[5];
  ChecksumReader data(link);
  for (int i = 0; i < 4; ++i) data.Byte();
  const std::int32_t start = files.DataPosition();
  const std::uint8_t high = data.Byte();
  files.WriteData(high);
  const std::uint8_t low = data.Byte();
  files.WriteData(low);
  const std::int64_t length = high * 256 + low;
  view.AddReceivedRow({record_name, link.TypeName(type), std::to_string(length + 2), type});

  view.SetProgressMax(ProgressBar::Variable, length);
  view.SetProgressPosition(ProgressBar::Variable, 0);
  ShowStatus(context, "Getting " + std::to_string(length) + " bytes of data..");
  const std::int64_t job_offset = progress.total_position;
  // Anything but DATA where the data belongs: the variable did not arrive.
  if (data_command != cmd::DATA) return false;

  const std::int64_t step = std::max<std::int64_t>(1, (length / 100) * 2);
  for (std::int64_t i = 1; i <= length; ++i) {
    files.WriteData(data.Byte());
    if (i % step == 1) {
      view.SetProgressPosition(ProgressBar::Variable, i);
      view.SetProgressPosition(ProgressBar::Total, job_offset + i);
      context.host.ProcessMessages();
    }
  }
  // A damaged variable gets no index record, so it is never saved as if it were whole.
  if (!data.ChecksumMatches()) ThrowDamaged("The variable \"" + record_name + "\"");
  link.SendAck();
  ReadBytes(link, 4);
  link.SendAck();

  ShowStatus(context, "Data completed!");
  view.SetProgressPosition(ProgressBar::Variable, length);
  view.SetProgressPosition(ProgressBar::Total, job_offset + length);
  progress.total_position = job_offset + length;
  const std::int32_t end = files.DataPosition();
  files.AddRecord({record_name, start, end, static_cast<std::int32_t>(length + 2), type});
  files.Close();
  return true;
}

bool ReceiveAll(TransferContext& context, const TempFilePaths& temp,
                const std::optional<std::vector<VariableRow>>& job, bool auto_next) {
  TTI92& link = context.link;
  TransferView& view = context.view;
  TransferModeScope busy(context);
  std::string report_line;
  std::string current_name;
  std::size_t received = 0;
  std::size_t chosen = 0;
  bool result = false;
  try {
    view.SetLabel(TransferLabel::JobTitle, "Variables to get");
    // Every job starts from empty files, so nothing of an earlier job can be saved with it.
    ClearTempFiles(temp);
    view.ClearReceivedList();
    link.CheckReady();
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
    chosen = entries.size();
    ReceiveJobProgress progress;
    for (std::size_t j = 0; j < entries.size(); ++j) {
      const VariableRow& entry = entries[j];
      current_name = entry.name;
      context.host.Sleep(kPauseBetweenVariables);
      if (!link.CheckReady()) continue;
      ShowStatus(context, "Calculator ready, requesting variable");
      SendPacket(link, cmd::REQ, EncodeVariableHeader({0, entry.type, entry.name}));
      // Nothing follows a refusal, so the job goes on at once; the report names what is missing.
      if (!link.GetAck()) {
        view.AddReportLine("The calculator did not acknowledge the request for " + entry.name + ".");
        continue;
      }
      if (link.LastAckStatus() != 0) {
        view.AddReportLine("The calculator did not send " + entry.name +
                           ": it does not have this variable or will not send it.");
        continue;
      }
      ShowStatus(context, "Request accepted");
      view.SetLabel(TransferLabel::TransferState, "Transfer in progress.. (" + entry.name + ")");
      view.SelectJobLine(j);
      if (ReceiveVariable(context, temp, false, entry.name, progress)) {
        ++received;
        view.SetLabel(TransferLabel::TransferState, "Transfer completed.. (#" + std::to_string(received) + ")");
      }
      ShowStatus(context, kIdleStatus);
    }
    result = received == chosen;
    if (result && auto_next) view.ClickNextButton();
    report_line = std::to_string(received) + " of " + std::to_string(chosen) + " item(s) were received.";
  } catch (const std::exception& error) {
    ShowErrorReport(context.host, "receiving " + current_name, error);
    report_line = std::string(" An error (") + ExceptionClassName(error) + ") occured while receiving variable(s).";
    result = false;
  }
  view.AddReportLine(report_line);
  return result;
}

}  // namespace vantora
