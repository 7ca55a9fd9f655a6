#include "protocol/flash_directory_listing.h"

#include <span>
#include <vector>

#include "link/tti92.h"
#include "protocol/calc_model.h"
#include "protocol/exceptions.h"
#include "protocol/packet.h"
#include "protocol/packet_reader.h"
#include "protocol/receive_messages.h"

namespace vantora {

namespace {

constexpr std::size_t kListingHead = 4;

FlashEntry DecodeEntry(std::span<const std::uint8_t> bytes) {
  FlashEntry entry;
  std::size_t end = 8;
  // Only the zero padding at the end is no part of the name.
  while (end > 0 && bytes[end - 1] == 0) --end;
  entry.name.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end));
  entry.type = bytes[8];
  entry.attribute = bytes[9];
  entry.size = bytes[10] | static_cast<std::uint32_t>(bytes[11]) << 8 | static_cast<std::uint32_t>(bytes[12]) << 16;
  return entry;
}

// The size of the listing's entries: the model's, else (for a model known only by its pair, when
// an older OS did not answer the version request) the other member's of its pair, whichever fits
// the data; 0 when none does.
std::size_t EntrySize(const CalcModel& model, std::size_t data_size) {
  if (data_size < kListingHead) return 0;
  const auto fits = [&](const CalcModel& candidate) {
    return (data_size - kListingHead) % (candidate.directory_entry_data - kListingHead) == 0;
  };
  if (fits(model)) return model.directory_entry_data - kListingHead;
  for (const CalcModel* member : kModels) {
    if (member->calc_id == model.calc_id && fits(*member)) return member->directory_entry_data - kListingHead;
  }
  return 0;
}

// One listing exchange: request, VAR, (ACK, CTS), ACK, DATA, (ACK), EOT, (ACK).
std::vector<FlashEntry> ReadListing(TTI92& link, const CalcModel& model, const Bytes& request, const std::string& what) {
  SendPacket(link, request);
  if (!GetAcceptingAck(link)) throw ECalculatorError(kDirectoryRequestUnanswered);
  const Packet header = ReadWholePacket(link, what + "'s header");
  if (header.command != cmd::VAR) ThrowUnexpected(what + "'s header", header);
  DecodeVariableHeader(header, what + "'s header", kFlashHeaderFlag);
  SendPacket(link, packets::AckAndCts(model));
  if (!link.GetAck()) throw ECalculatorError(kListingCtsRefused);
  const Packet data = ReadWholePacket(link, what);
  if (data.command != cmd::DATA) ThrowUnexpected(what, data);
  const std::size_t entry_size = EntrySize(model, data.data.size());
  if (entry_size == 0) ThrowImpossibleLength(what, data.data.size());
  link.SendAck();
  const Packet end = ReadPacket(link);
  if (end.command != cmd::EOT) ThrowUnexpected("The end of " + what, end);
  link.SendAck();
  std::vector<FlashEntry> entries;
  for (std::size_t at = kListingHead; at < data.data.size(); at += entry_size) {
    entries.push_back(DecodeEntry(std::span(data.data).subspan(at, entry_size)));
  }
  return entries;
}

}  // namespace

void ListFlashDirectory(TTI92& link, const CalcModel& model, const std::function<void(const FlashEntry&)>& add,
                        const std::function<void(const std::string&)>& status) {
  status("Requesting folders");
  const std::vector<FlashEntry> folders = ReadListing(link, model, packets::FolderListRequest(model), "The folder list");
  std::size_t listed = folders.size();
  for (const FlashEntry& folder : folders) {
    // An older OS lists its Flash applications among the folders: a row of their own, no folder.
    if (folder.type == kTypeApplication) add(folder);
    if (folder.type != kTypeFolder) continue;
    status("Requesting folder " + folder.name);
    const std::vector<FlashEntry> entries =
        ReadListing(link, model, packets::VariableListRequest(model, folder.name), "The folder \"" + folder.name + "\"");
    listed += entries.size();
    if (listed > kLargestDirectory) throw ECalculatorError(kDirectoryTooLong);
    for (const FlashEntry& entry : entries) {
      // The listing starts with the folder itself.
      if (entry.type == kTypeFolder) continue;
      FlashEntry row = entry;
      row.name = folder.name + "\\" + entry.name;
      add(row);
    }
  }
}

}  // namespace vantora
