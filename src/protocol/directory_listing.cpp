#include "protocol/directory_listing.h"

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

struct Entry {
  std::string name;
  std::uint8_t type = 0;
  std::uint32_t size = 0;
};

Entry ReadEntry(TTI92& link, const std::string& folder) {
  ChecksumReader data(link);
  ReadBytes(link, 4);  // the DATA packet's header
  for (int i = 0; i < 4; ++i) data.Byte();
  Entry entry;
  std::string name;
  for (int i = 0; i < 8; ++i) {
    const std::uint8_t c = data.Byte();
    if (c != 0) name += static_cast<char>(c);
  }
  entry.type = data.Byte();
  entry.name = entry.type == kTypeFolder ? name : folder + "\\" + name;
  data.Byte();  // attribute
  for (int shift = 0; shift < 32; shift += 8) entry.size |= static_cast<std::uint32_t>(data.Byte()) << shift;
  if (!data.ChecksumMatches()) ThrowDamaged("The directory entry \"" + entry.name + "\"");
  return entry;
}

}  // namespace

bool FetchDirectoryList(TransferContext& context) {
  TTI92& link = context.link;
  bool result = false;
  {
    TransferModeScope busy(context);
    context.view.ClearDirectoryList();
    try {
      if (link.CheckReady()) {
        ShowStatus(context, "Requesting directorylist");
        SendFixed(link, fixed::DirectoryRequest);
      }
      // Unanswered, the listing would end with an empty list and no word of why.
      if (!GetAcceptingAck(link)) throw ECalculatorError(kDirectoryRequestUnanswered);
      ShowStatus(context, "Receiving header");
      const Bytes header = ReadBytes(link, 10);
      ReadBytes(link, header[9] + 2u);  // name and checksum
      std::string folder;
      for (std::size_t entries = 1;; ++entries) {
        if (entries > kLargestDirectory) throw ECalculatorError(kDirectoryTooLong);
        SendFixed(link, fixed::Acknowledge);
        SendFixed(link, fixed::DirectoryCts);
        // A listing that goes on without the calculator's consent would repeat stale rows.
        if (!link.GetAck()) throw ECalculatorError(kListingCtsRefused);
        ShowStatus(context, "Receiving data");
        const Entry entry = ReadEntry(link, folder);
        if (entry.type == kTypeFolder) folder = entry.name;
        link.SendAck();
        const std::uint8_t next = ReadBytes(link, 4)[1];
        if (entry.type != kTypeFolder) {
          context.view.AddDirectoryRow(
              {entry.name, link.TypeName(entry.type), std::to_string(entry.size), entry.type});
        }
        if (next == cmd::EOT) break;
        ShowStatus(context, "Received, more to get");
      }
      link.SendAck();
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
