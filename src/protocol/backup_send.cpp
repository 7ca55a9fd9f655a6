/*
 * Sends a memory backup file to the calculator: the file is read and checked, its data size and
 * ROM version are announced in a header, and the bytes between the file's header and its closing
 * checksum go out in blocks. Each block is an exchange of its own, announced by another header and
 * acknowledged both before and after its data, and EOT ends the transfer. A standard exception
 * from any of these steps reaches one handler that shows it, so the caller gets false and a report
 * line instead of the exception.
 */
#include "protocol/backup_send.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>

#include "files/backup_file.h"
#include "files/ti92_file_format.h"
#include "link/exceptions.h"
#include "link/host_services.h"
#include "link/tti92.h"
#include "protocol/exceptions.h"
#include "protocol/packet.h"
#include "protocol/packet_reader.h"
#include "protocol/transfer.h"
#include "protocol/transfer_view.h"

namespace vantora {

namespace {

// The file's header and its closing checksum are the PC's, not part of the memory image.
constexpr std::size_t kBackupHeaderSize = kTi92BackupHeaderSize;
constexpr std::size_t kBackupChecksumSize = 2;

std::string BlocksSent(int acknowledged) { return std::to_string(acknowledged) + " block was sent."; }

// An acknowledgement with a status other than 0 declines the backup; it must not count as taken.
void CheckAccepted(const TTI92& link, int acknowledged) {
  if (link.LastAckStatus() == 0) return;
  throw ECalculatorError("The calculator refused the backup (it answered with status " +
                         AckStatusText(link.LastAckStatus()) + "). " +
                         BlocksSent(acknowledged));
}

}  // namespace

bool SendBackup(TransferContext& context, const std::filesystem::path& file_name, std::int64_t job_offset,
                ReadyCheck ready) {
  TTI92& link = context.link;
  TransferView& view = context.view;
  link.AbortRequested = false;
  const std::string quoted_name = "\"" + file_name.filename().string() + "\"";
  std::string report_line;
  bool sent = false;
  int blocks = 0;
  try {
    const Bytes bytes = ReadCheckedBackupFile(file_name);
    // Positions count from the start of the file, so sending begins behind the header and must
    // stop here, not at the file's end, or the checksum would go out as memory.
    const std::size_t data_end = bytes.size() - kBackupChecksumSize;
    const std::size_t data_size = data_end - kBackupHeaderSize;
    std::size_t position = kBackupHeaderSize;
    const std::string rom_version = BackupRomVersion(bytes);
    if (ready == ReadyCheck::Run) link.CheckReady();
    // Looked up after the ready check, which may be what settles the ids this goes by; the block
    // size and the packets below depend on it.
    const CalcModel& model = ModelOf(link);
    ShowStatus(context, "Sending header");
    SendPacket(link, packets::BackupHeader(model, static_cast<std::uint32_t>(data_size), rom_version));
    if (!link.GetAck()) throw ECalculatorError(kBackupHeaderAckMissing);
    CheckAccepted(link, 0);

    const auto maximum = static_cast<std::int64_t>(data_size);
    view.SetProgressMax(ProgressBar::Variable, maximum);
    ShowStatus(context, "Sending backup (" + std::to_string(data_size) + " bytes)");
    do {
      ++blocks;
      // With 2500 bytes and blocks of 1024, the lengths are 1024, 1024 and 452. The variable bar
      // shows 0, 1024 and 2048 before them and reaches 2500 only after EOT.
      const std::size_t remaining = data_end - position;
      view.SetProgressPosition(ProgressBar::Variable, maximum - static_cast<std::int64_t>(remaining));
      // Unlike the variable bar, this one includes the file's header, because position starts
      // behind it.
      view.SetProgressPosition(ProgressBar::Total, job_offset + static_cast<std::int64_t>(position));
      const std::size_t length = std::min(remaining, model.backup_block);
      context.host.ProcessMessages();
      SendPacket(link, packets::BackupHeader(model, static_cast<std::uint32_t>(length), rom_version));
      // The current block is already counted, so one less is the number confirmed: a failure in
      // the third block reports 2.
      if (!link.GetAck()) throw ECalculatorError("Did not got block ACK! " + BlocksSent(blocks - 1));
      CheckAccepted(link, blocks - 1);
      ReadPacket(link);  // the calculator's CTS
      link.SendAck();
      link.SendBlock(BuildPacket(model.pc_id, cmd::DATA, {std::span(bytes).subspan(position, length)}));
      position += length;
      if (!link.GetAck()) throw ECalculatorError("Did not got final ACK! " + BlocksSent(blocks - 1));
      CheckAccepted(link, blocks - 1);
    } while (position < data_end);

    SendPacket(link, packets::Control(model, cmd::EOT));
    ShowStatus(context, "Backup sent completely!");
    report_line = "Backup (" + quoted_name + ") was successfully sent.";
    view.SetProgressPosition(ProgressBar::Variable, maximum);
    sent = true;
  } catch (const std::exception& error) {
    ShowErrorReport(context.host, "sending the backup", error);
    report_line =
        std::string("An error (") + ExceptionClassName(error) + ") occured while sending " + quoted_name + ".";
  }
  view.AddReportLine(report_line);
  ShowStatus(context, kIdleStatus);
  return sent;
}

}  // namespace vantora
