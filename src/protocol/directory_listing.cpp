#include "protocol/directory_listing.h"

#include <span>

#include "link/host_services.h"
#include "link/tti92.h"
#include "protocol/exceptions.h"
#include "protocol/flash_directory_listing.h"
#include "protocol/packet.h"
#include "protocol/packet_reader.h"
#include "protocol/receive_messages.h"
#include "protocol/transfer.h"
#include "protocol/transfer_view.h"

namespace vantora {

namespace {

struct Entry {
  std::string name;
  std::uint8_t type = 0;
  std::uint32_t size = 0;
};

Entry ReadEntry(TTI92& link, const CalcModel& model, const std::string& folder) {
  const Packet packet = ReadPacket(link);
  if (packet.command != cmd::DATA) ThrowUnexpected("A directory entry", packet);
  if (packet.data.size() != model.directory_entry_data) {
    ThrowImpossibleLength("A directory entry", packet.data.size());
  }
  // 4 bytes, then the name (zero-padded), type, attribute and little-endian size.
  const auto entry_bytes = std::span(packet.data).subspan(4);
  // Only the zeros at the end are padding; one inside belongs to the name.
  std::size_t length = 8;
  while (length > 0 && entry_bytes[length - 1] == 0) --length;
  const std::string name(entry_bytes.begin(), entry_bytes.begin() + static_cast<std::ptrdiff_t>(length));
  Entry entry;
  entry.type = entry_bytes[8];
  entry.name = entry.type == kTypeFolder ? name : folder + "\\" + name;
  for (std::size_t i = 0; i < 4; ++i) entry.size |= static_cast<std::uint32_t>(entry_bytes[10 + i]) << (8 * i);
  if (!packet.checksum_ok) ThrowDamaged("The directory entry \"" + entry.name + "\"");
  return entry;
}

// The TI-92 lists every folder and variable, one entry a DATA packet.
void ListTi92Directory(TransferContext& context, const CalcModel& model, bool ready) {
  TTI92& link = context.link;
  if (ready) {
    ShowStatus(context, "Requesting directorylist");
    SendPacket(link, packets::DirectoryRequest(model));
  }
  // Unanswered, the listing would end with an empty list and no word of why.
  if (!GetAcceptingAck(link)) throw ECalculatorError(kDirectoryRequestUnanswered);
  ShowStatus(context, "Receiving header");
  const Packet header = ReadWholePacket(link, "The directory's header");
  if (header.command != cmd::VAR) ThrowUnexpected("The directory's header", header);
  DecodeVariableHeader(header, "The directory's header");
  std::string folder;
  const Bytes next_please = packets::AckAndCts(model, packets::kDirectoryCtsLength);
  for (std::size_t entries = 1;; ++entries) {
    if (entries > kLargestDirectory) throw ECalculatorError(kDirectoryTooLong);
    SendPacket(link, next_please);
    // A listing that goes on without the calculator's consent would repeat stale rows.
    if (!link.GetAck()) throw ECalculatorError(kListingCtsRefused);
    ShowStatus(context, "Receiving data");
    const Entry entry = ReadEntry(link, model, folder);
    if (entry.type == kTypeFolder) folder = entry.name;
    link.SendAck();
    // CNT announces the next entry; anything but EOT is taken as doing so.
    const std::uint8_t next = ReadPacket(link).command;
    if (entry.type != kTypeFolder) {
      context.view.AddDirectoryRow(
          {entry.name, link.TypeName(entry.type), std::to_string(entry.size), entry.type});
    }
    if (next == cmd::EOT) break;
    ShowStatus(context, "Received, more to get");
  }
  link.SendAck();
}

}  // namespace

bool FetchDirectoryList(TransferContext& context) {
  TTI92& link = context.link;
  bool result = false;
  {
    TransferModeScope busy(context);
    context.view.ClearDirectoryList();
    try {
      const bool ready = link.CheckReady();
      // Taken after the ready check, which may be the one that finds the model.
      const CalcModel& model = ModelOf(link);
      if (model.flash) {
        if (!ready) throw ECalculatorError(kDirectoryRequestUnanswered);
        ListFlashDirectory(
            link, model,
            [&](const FlashEntry& entry) {
              context.view.AddDirectoryRow({entry.name, link.TypeName(entry.type), std::to_string(entry.size),
                                            entry.type, entry.attribute});
            },
            [&](const std::string& text) { ShowStatus(context, text); });
      } else {
        ListTi92Directory(context, model, ready);
      }
      result = true;
    } catch (const std::exception& error) {
      ShowErrorReport(context.host, "receiving directorylist", error);
      result = false;
    }
  }
  ShowStatus(context, kIdleStatus);
  return result;
}

}  // namespace vantora
