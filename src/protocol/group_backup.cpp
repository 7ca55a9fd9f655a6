/*
 * Filters a calculator's listing down to what a group backup holds, and restores such a backup by
 * erasing the memory and refilling it. The restore has two stages: the first may refuse the job
 * and ends with the erase exchange, the second is an ordinary send job for the same file. The
 * erase makes no ready check of its own, so its caller has to make one first.
 */
#include "protocol/group_backup.h"

#include <exception>
#include <string>

#include "files/file_errors.h"
#include "link/exceptions.h"
#include "link/host_services.h"
#include "link/link_messages.h"
#include "link/tti92.h"
#include "protocol/calc_model.h"
#include "protocol/exceptions.h"
#include "protocol/packet.h"
#include "protocol/packet_reader.h"
#include "protocol/send_job.h"
#include "protocol/transfer.h"

namespace vantora {

namespace {

constexpr const char* kRestoreActivity = "restoring the backup";

}  // namespace

std::vector<VariableRow> GroupBackupRows(const std::vector<VariableRow>& listed) {
  std::vector<VariableRow> rows;
  for (const VariableRow& row : listed) {
    if (IsVariableType(row.type)) rows.push_back(row);
  }
  return rows;
}

void EraseCalculatorMemory(TransferContext& context) {
  TTI92& link = context.link;
  const CalcModel& model = ModelOf(link);
  ShowStatus(context, "Erasing the calculator's memory");
  // A backup header of size 0 named "main"; unlike a variable's VAR it carries no flag byte.
  SendPacket(link, packets::WithData(model, cmd::VAR, EncodeVariableHeader({0, kTypeBackup, "main"})));
  // The exchange runs header, ACK, CTS, ACK, EOT, ACK; a refusal at this first step ends it before
  // the calculator has been told to go on.
  if (!GetAcceptingAck(link)) {
    throw ECalculatorError("The calculator did not take the request to erase its memory. Nothing was erased.");
  }
  const Packet answer = ReadWholePacket(link, "The answer to the erase request");
  if (answer.command != cmd::CTS) ThrowUnexpected("The answer to the erase request", answer);
  link.SendAck();
  // No data blocks come between CTS and EOT, since the header announced size 0.
  SendPacket(link, packets::Control(model, cmd::EOT));
  if (!link.GetAck()) throw ECalculatorError("The calculator did not confirm that its memory was erased.");
}

bool RestoreGroupBackup(TransferContext& context, const SendJobSettings& settings, LibraryQuestion& question,
                        const std::filesystem::path& file) {
  TTI92& link = context.link;
  {
    // This scope closes with the inner block, so it has ended before SendFileList starts.
    TransferModeScope busy(context);
    try {
      if (!link.CheckReady()) throw ELinkError(kNotReadyMessage);
      const CalcModel& model = ModelOf(link);
      const std::string quoted = "\"" + file.filename().string() + "\"";
      if (!model.flash) {
        throw ECalculatorError("Cannot restore " + quoted + ": the calculator is a " + std::string(model.name) +
                             ", whose backups are memory images (.92b); send the backup file to restore it. "
                             "Nothing was erased.");
      }
      // The file is judged before the erase, because afterwards a refusal would leave the
      // calculator empty with nothing to refill it.
      std::optional<std::string> refusal;
      try {
        refusal = RestoreRefusal(file, model);
      } catch (const EFileFormatError& damaged) {
        throw EFileFormatError(std::string(damaged.what()) + " Nothing was erased.");
      }
      if (refusal) throw EFileFormatError("Cannot restore " + quoted + ": " + *refusal + ". Nothing was erased.");
      EraseCalculatorMemory(context);
      context.view.AddReportLine("The calculator's memory was erased.");
    } catch (const std::exception& error) {
      ShowErrorReport(context.host, kRestoreActivity, error);
      ShowStatus(context, kIdleStatus);
      return false;
    }
  }
  // Reached only once the erase was confirmed; a false from here means the memory was erased but
  // not every variable went back.
  return SendFileList(context, settings, question, {file}).All();
}

}  // namespace vantora
