#include "protocol/backup_receive.h"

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

namespace {

constexpr std::uint32_t kRomVersionPause = 5000;

std::string ReadText(TTI92& link, std::size_t length) {
  const Bytes bytes = ReadBytes(link, length);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::string GetRomVer(TransferContext& context) {
  TTI92& link = context.link;
  std::string version;
  TransferModeScope busy(context);
  try {
    link.CheckReady();
    ShowStatus(context, "Requesting backup");
    SendFixed(link, fixed::BackupRequest);
    if (!GetAcceptingAck(link)) throw ECalculatorError(kRequestAckMissing);
    ReadBytes(link, 2);
    ShowStatus(context, "Receiving versionnumber");
    const Bytes header = ReadBytes(link, 8);
    version = ReadText(link, header[7]);
    ShowStatus(context, "Versionnumber received");
    // The calculator is left waiting for an acknowledgement that never comes; give it time to give up.
    context.host.Sleep(kRomVersionPause);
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
      std::string version;
      link.CheckReady();
      view.SetLabel(TransferLabel::TransferState,
                    "Getting memory-backup (Size is unknown, so progressbar is not enabled!)");
      ShowStatus(context, "Requesting backup");
      SendFixed(link, fixed::BackupRequest);
      int blocks = 0;
      if (!GetAcceptingAck(link)) throw ECalculatorError(kRequestAckMissing);
      ReadBytes(link, 2);
      ShowStatus(context, "Receiving backup");
      for (;;) {
        ++blocks;
        ReadBytes(link, 2 + 5);
        version += ReadText(link, link.GetByte());
        if (blocks == 1) record.name = version.substr(0, kTempNameCapacity);
        ShowStatus(context, "Receiving block " + std::to_string(blocks) + " ROM v" + record.name);
        ReadBytes(link, 2);
        link.SendAck();
        SendFixed(link, fixed::BackupCts);
        if (!link.GetAck()) throw ECalculatorError(kBlockHeaderAckMissing);
        const Bytes data_header = ReadBytes(link, 4);
        const int length = data_header[2] | (data_header[3] << 8);
        ChecksumReader data(link);
        // A TI-92's memory is bounded; a stream that goes on past it is not a backup.
        if (static_cast<std::size_t>(files.DataPosition() - record.start) + static_cast<std::size_t>(length) >
            kTi92LargestBackupImage + 4) {
          throw ECalculatorError(kBackupTooLarge);
        }
        for (int i = 1; i <= length; ++i) {
          const std::uint8_t byte = data.Byte();
          if (i > 4) files.WriteData(byte);
          if (i % 1000 == 1) context.host.ProcessMessages();
        }
        // A damaged block gets the backup no index record, so it is never saved as if it were whole.
        if (!data.ChecksumMatches()) ThrowDamaged("Block " + std::to_string(blocks) + " of the backup");
        link.SendAck();
        if (ReadBytes(link, 2)[1] == cmd::EOT) break;
      }
      ReadBytes(link, 2);
      link.SendAck();
      record.end = files.DataPosition();
      // Every byte the blocks carried belongs to the memory image; a restore needs them all.
      record.size = record.end - record.start;
      ShowStatus(context, "Backup received!(" + std::to_string(record.size) + " bytes)");
      view.SetLabel(TransferLabel::TransferState,
                    "Backup is successfully received. (" + std::to_string(record.size) + " bytes)");
      files.AddRecord(record);
      files.Close();
      whole = true;
      view.ClickNextButton();
    } catch (const std::exception& error) {
      ShowErrorReport(context.host, "receiving the backup", error);
    }
    ShowStatus(context, kIdleStatus);
  }
  return whole;
}

}  // namespace vantora
