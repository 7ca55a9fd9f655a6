#include "protocol/backup_receive.h"

#include <span>

#include "files/ti92_file_format.h"
#include "link/host_services.h"
#include "link/tti92.h"
#include "protocol/exceptions.h"
#include "protocol/packet.h"
#include "protocol/packet_reader.h"
#include "protocol/receive_messages.h"
#include "protocol/transfer.h"
#include "protocol/transfer_view.h"

namespace vantora {

std::string GetRomVer(TransferContext& context) {
  TTI92& link = context.link;
  std::string version;
  TransferModeScope busy(context);
  try {
    link.CheckReady();
    // Taken after the ready check, which may be the one that finds the model.
    const CalcModel& model = ModelOf(link);
    ShowStatus(context, "Requesting backup");
    SendPacket(link, packets::RomVersionRequest(model));
    if (!GetAcceptingAck(link)) throw ECalculatorError(kRequestAckMissing);
    ShowStatus(context, "Receiving versionnumber");
    const Packet header = ReadWholePacket(link, "The ROM version");
    if (header.command != cmd::VAR) ThrowUnexpected("The ROM version", header);
    version = DecodeVariableHeader(header, "The ROM version").name;
    // The version is all that was wanted: ERR ends the request, and the calculator is ready at once.
    SendPacket(link, packets::Control(model, cmd::ERR));
    ShowStatus(context, "Versionnumber received");
  } catch (...) {
    ShowStatus(context, kIdleStatus);
    throw;
  }
  ShowStatus(context, kIdleStatus);
  return version;
}

bool ReceiveBackup(TransferContext& context, const TempFilePaths& temp) {
  TTI92& link = context.link;
  TransferView& view = context.view;
  bool whole = false;
  {
    TransferModeScope busy(context);
    try {
      view.SetLabel(TransferLabel::JobTitle, "Thing to get");
      view.SelectJobLine(0);
      TempReceiveWriter files(temp, true);
      TempIndexRecord record{"", files.DataPosition(), 0, 0, kTypeBackup};
      link.CheckReady();
      const CalcModel& model = ModelOf(link);
      view.SetLabel(TransferLabel::TransferState,
                    "Getting memory-backup (Size is unknown, so progressbar is not enabled!)");
      ShowStatus(context, "Requesting backup");
      SendPacket(link, packets::BackupRequest(model));
      if (!GetAcceptingAck(link)) throw ECalculatorError(kRequestAckMissing);
      ShowStatus(context, "Receiving backup");
      const Bytes next_please = packets::AckAndCts(model, packets::BackupCtsLength(model));
      std::size_t image_size = 0;
      // Blocks of a few bytes each would never reach the size bound: their number is bounded too.
      const std::size_t most_blocks = kTi92LargestBackupImage / model.backup_block + 1;
      Packet header = ReadPacket(link);
      for (std::size_t blocks = 1;; ++blocks) {
        if (blocks > most_blocks) {
          throw ECalculatorError("The backup goes on past " + std::to_string(most_blocks) + " blocks, more than a " +
                                 std::string(model.name) + "'s memory can hold. Transfer aborted.");
        }
        const std::string block = "Block " + std::to_string(blocks) + " of the backup";
        if (header.command != cmd::VAR) ThrowUnexpected(block, header);
        if (!header.checksum_ok) ThrowDamaged(block);
        const VariableHeader block_header = DecodeVariableHeader(header, block);
        // Every block names the ROM version; the first one is kept.
        if (blocks == 1) record.name = block_header.name.substr(0, kTempNameCapacity);
        ShowStatus(context, "Receiving block " + std::to_string(blocks) + " ROM v" + record.name);
        SendPacket(link, next_please);
        if (!link.GetAck()) throw ECalculatorError(kBlockHeaderAckMissing);
        std::size_t pumped = 0;
        const Packet data = ReadPacket(link, [&](std::span<const std::uint8_t> so_far) {
          if (so_far.size() - pumped >= 1000) {
            pumped = so_far.size();
            context.host.ProcessMessages();
          }
        });
        if (data.command != cmd::DATA) ThrowUnexpected(block, data);
        // A damaged block gets the backup no index record, so it is never saved as if it were whole.
        if (!data.checksum_ok) ThrowDamaged(block);
        // 4 bytes that are not part of the memory, then the block's bytes.
        if (data.data.size() < 4) ThrowImpossibleLength(block, data.data.size());
        image_size += data.data.size() - 4;
        // A TI-92's memory is bounded; a stream that goes on past it is not a backup.
        if (image_size > kTi92LargestBackupImage) throw ECalculatorError(kBackupTooLarge);
        files.WriteData(std::span(data.data).subspan(4));
        link.SendAck();
        // Anything but EOT after a block announces the next one.
        header = ReadPacket(link);
        if (header.command == cmd::EOT) break;
      }
      link.SendAck();
      record.end = files.DataPosition();
      // Every byte the blocks carried belongs to the memory image; a restore needs them all.
      record.size = record.end - record.start;
      // A calculator's memory is never empty; saved, such a backup would replace a good file with nothing.
      if (record.size == 0) throw ECalculatorError(kBackupEmpty);
      ShowStatus(context, "Backup received!(" + std::to_string(record.size) + " bytes)");
      view.SetLabel(TransferLabel::TransferState,
                    "Backup is successfully received. (" + std::to_string(record.size) + " bytes)");
      files.AddRecord(record);
      files.Close();
      whole = true;
    } catch (const std::exception& error) {
      ShowErrorReport(context.host, "receiving the backup", error);
    }
    ShowStatus(context, kIdleStatus);
  }
  return whole;
}

}  // namespace vantora
