#include "protocol/flash_transfer.h"

#include <algorithm>

#include "files/file_errors.h"
#include "files/message_name.h"
#include "link/tti92.h"
#include "protocol/calc_model.h"
#include "protocol/exceptions.h"
#include "protocol/packet_reader.h"
#include "protocol/skip_reason.h"

namespace vantora {

namespace {

// Named in messages: "the application "chem"", "the operating system".
std::string ItemText(const FlashItem& item) {
  switch (item.type) {
    case kTypeOperatingSystem: return "the operating system";
    case kTypeCertificate: return "the certificate \"" + MessageName(item.name) + "\"";
    default: return "the application \"" + MessageName(item.name) + "\"";
  }
}

std::string HowFar(std::size_t done, std::size_t total) {
  return std::to_string(done) + " of " + std::to_string(total) + " bytes had gone";
}

// The answer to the announcement or to a CNT: ACK, then CTS for the next block. A SKIP in
// place of the CTS refuses the item, its reason at byte 2 of its data (7: not for this model).
void AwaitClearToSend(TTI92& link, const CalcModel& model, const std::string& what, std::size_t done,
                      std::size_t total) {
  if (!GetAcceptingAck(link)) {
    throw ECalculatorError("The calculator did not take " + what + " (" + HowFar(done, total) + ").");
  }
  std::uint8_t reply = 0;
  if (!link.FindReply(reply)) {
    throw ECalculatorError("The calculator stopped answering while taking " + what + " (" + HowFar(done, total) +
                           ").");
  }
  const Packet packet = ReadPacketAfter(link, model.calc_id, reply);
  if (packet.command == cmd::SKIP) {
    link.SendAck();
    const bool other_model = packet.data.size() > 2 && packet.data[2] == 7;
    if (other_model) throw ECalculatorError("The calculator refused " + what + ": it is not for this model.");
    const std::string reason = SkipReasonText(packet.data);
    throw ECalculatorError("The calculator refused " + what + " (" + (reason.empty() ? "" : reason + "; ") +
                           HowFar(done, total) + ").");
  }
  if (packet.command != cmd::CTS) ThrowUnexpected("The calculator's go-ahead for " + what, packet);
}

}  // namespace

Bytes FlashAnnouncement(const CalcModel& model, const FlashItem& item) {
  Bytes data = EncodeVariableHeader({static_cast<std::uint32_t>(item.data.size()), item.type,
                                     item.type == kTypeOperatingSystem ? std::string() : item.name});
  const bool long_form = model.kind == ModelKind::Ti89Titanium || model.kind == ModelKind::Voyage200;
  if (item.type == kTypeOperatingSystem && long_form) {
    data.insert(data.end(), {0x08, 0x00, item.hardware_id});
  } else {
    data.push_back(0x00);
  }
  return packets::WithData(model, cmd::RTS, data);
}

void SendFlashItem(TTI92& link, const CalcModel& model, const FlashItem& item, const FlashProgress& progress) {
  const std::string what = ItemText(item);
  const std::size_t total = item.data.size();
  // A block is never empty, so an item without data cannot go at all.
  if (total == 0) throw EFileFormatError("Cannot send " + what + ": it holds no data. Nothing was sent.");
  SendPacket(link, FlashAnnouncement(model, item));
  std::size_t done = 0;
  while (done < total) {
    AwaitClearToSend(link, model, what, done, total);
    link.SendAck();
    const std::size_t size = std::min(kFlashBlockSize, total - done);
    const std::size_t before = done;
    link.SendBlock(BuildPacket(model.pc_id, cmd::DATA, {item.data.subspan(done, size)}), [&](std::size_t sent) {
      constexpr std::size_t kHeader = 4;
      if (progress && sent > kHeader) progress(before + std::min(size, sent - kHeader));
    });
    done += size;
    if (!link.GetAck()) {
      throw ECalculatorError("The calculator did not confirm a block of " + what + " (" + HowFar(before, total) +
                             ").");
    }
    SendPacket(link, packets::Control(model, done < total ? cmd::CNT : cmd::EOT));
  }
  if (!link.GetAck()) {
    throw ECalculatorError("The calculator did not confirm the end of " + what + " (all " + std::to_string(total) +
                           " bytes had gone).");
  }
}

std::size_t LargestApplication(const CalcModel& model) {
  constexpr std::size_t kMiB = 1024 * 1024;
  // The whole Flash chip: 2 MB on the TI-89 and TI-92 Plus, 4 MB on the TI-89 Titanium and
  // Voyage 200. An application is smaller still, as the system takes its part of it.
  const bool large = model.kind == ModelKind::Ti89Titanium || model.kind == ModelKind::Voyage200;
  return (large ? 4 : 2) * kMiB;
}

Bytes ReceiveFlashApplication(TTI92& link, const CalcModel& model, const std::string& name,
                              const FlashReceiveProgress& progress) {
  const std::string what = "The application \"" + MessageName(name) + "\"";
  SendPacket(link, packets::Request(model, kTypeApplication, name));
  if (!GetAcceptingAck(link)) {
    throw ECalculatorError("The calculator did not send the application \"" + MessageName(name) +
                           "\": it does not have it or will not send it.");
  }
  const Packet header = ReadWholePacket(link, what + "'s header");
  if (header.command != cmd::VAR) ThrowUnexpected(what + "'s header", header);
  const VariableHeader announced = DecodeVariableHeader(header, what + "'s header", kFlashHeaderFlag);
  if (announced.type != kTypeApplication) {
    throw ECalculatorError(what + " came as type " + TypeCodeText(announced.type) + ". Nothing of it was kept.");
  }
  if (announced.size > LargestApplication(model)) {
    // Read no further: the calculator's part of the exchange ends with the PC's silence.
    throw ECalculatorError(what + " was announced with " + std::to_string(announced.size) +
                           " bytes, more than the Flash memory of a " + std::string(model.name) +
                           " holds. Nothing of it was kept.");
  }
  // Grown as the blocks come, never reserved from the announcement alone.
  Bytes data;
  if (progress) progress(0, announced.size);
  for (;;) {
    SendPacket(link, packets::AckAndCts(model));
    if (!link.GetAck()) throw ECalculatorError(what + " stopped after " + std::to_string(data.size()) + " bytes.");
    const std::size_t before = data.size();
    const Packet block = ReadFlashBlock(link, what, [&](std::span<const std::uint8_t> so_far) {
      if (progress) progress(before + so_far.size(), announced.size);
    });
    if (block.data.size() > announced.size - data.size()) {
      ThrowImpossibleLength(what, data.size() + block.data.size());
    }
    data.insert(data.end(), block.data.begin(), block.data.end());
    link.SendAck();
    const Packet next = ReadWholePacket(link, what + "'s next block");
    if (next.command == cmd::EOT) break;
    if (next.command != cmd::CNT) ThrowUnexpected(what + "'s next block", next);
  }
  link.SendAck();
  if (data.size() != announced.size) {
    throw ECalculatorError(what + " came with " + std::to_string(data.size()) + " of the " +
                           std::to_string(announced.size) + " bytes it announced. Nothing of it was kept.");
  }
  // Every application begins with its own header, whose first byte is 0x81; a file without it
  // could never be sent back.
  if (data.empty() || data.front() != kFlashApplicationDataStart) {
    throw ECalculatorError(what + " does not begin as an application does (its first byte is " +
                           TypeCodeText(data.empty() ? 0 : data.front()) + ", not 0x81). Nothing of it was kept.");
  }
  return data;
}

FlashPart ReceiveApplicationPart(TTI92& link, const CalcModel& model, const std::string& name,
                                 const FlashReceiveProgress& progress) {
  FlashPart part;
  part.data = ReceiveFlashApplication(link, model, name, progress);
  part.header.name = name;
  part.header.device = model.calc_id;
  part.header.type = kFlashApplication;
  return part;
}

}  // namespace vantora
