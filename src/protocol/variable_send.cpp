#include "protocol/variable_send.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "files/bounded_read.h"
#include "files/file_errors.h"
#include "files/message_name.h"
#include "files/ti92_file_format.h"
#include "link/exceptions.h"
#include "link/host_services.h"
#include "link/tti92.h"
#include "protocol/exceptions.h"
#include "protocol/packet.h"
#include "protocol/packet_reader.h"
#include "protocol/skip_reason.h"
#include "protocol/transfer.h"
#include "protocol/transfer_view.h"

namespace vantora {

namespace {

// An 8-character folder, the backslash and an 8-character name: cutting this to 16 would
// give the variable another name on the calculator.
constexpr std::size_t kMaxSentNameLength = 17;
constexpr auto kLargestImage = static_cast<std::int64_t>(kTi92LargestSendableImage);
constexpr std::size_t kCountFieldEnd = kTi92EntryCountOffset + 2;

struct SendEntry {
  std::size_t number = 0;  // from 1
  std::string name;
  std::uint8_t type = 0;
  std::uint8_t attribute = 0;  // as in the entry table
  std::int64_t start = 0;  // the first data byte after the image's length word
  std::int64_t end = 0;    // where the entry's checksum lies
  std::int64_t size() const { return end - start + 2; }
  bool IsFolder() const { return type == kTypeFolder; }
};

struct SendPlan {
  std::string default_folder;
  std::vector<SendEntry> entries;
};


[[noreturn]] void Refuse(const std::string& file, const std::string& reason) {
  throw EFileFormatError("Cannot send \"" + file + "\": " + reason + ". Nothing was sent.");
}

std::string SentName(const std::string& prefix, const SendEntry& entry) {
  return (prefix + entry.name).substr(0, kMaxSentNameLength);
}

std::string EntryText(const SendEntry& entry) {
  return "its entry " + std::to_string(entry.number) + " (\"" + MessageName(entry.name) + "\")";
}

// Reads the entry table with its full 16-bit count and 32-bit offsets and checks that every
// variable it names lies in the file, so that a damaged file sends nothing at all.
SendPlan ReadPlan(const Bytes& bytes, const std::string& file) {
  const auto file_size = static_cast<std::int64_t>(bytes.size());
  if (bytes.size() < kCountFieldEnd) Refuse(file, "it is too short for a TI-92 file");
  const Ti92EntryCount count_field = ReadTi92EntryCount(bytes, bytes.size());
  if (!count_field.fits) Refuse(file, Ti92EntryTableMisfit(count_field.count));
  const std::size_t count = count_field.count;
  const std::size_t table_end = kTi92EntryTableOffset + kTi92EntrySize * count;
  const auto data_begin = static_cast<std::int64_t>(table_end + 4);

  SendPlan plan;
  plan.default_folder = Ti92NameField(bytes, kTi92DefaultFolderOffset);
  std::int64_t start = static_cast<std::int64_t>(Ti92Le32(bytes, kTi92EntryTableOffset)) + 6;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t at = kTi92EntryTableOffset + kTi92EntrySize * k;
    SendEntry entry;
    entry.number = k + 1;
    entry.name = Ti92NameField(bytes, at + 4);
    entry.type = bytes[at + 12];
    entry.attribute = bytes[at + 13];
    entry.start = start;
    entry.end = static_cast<std::int64_t>(Ti92Le32(bytes, at + kTi92EntrySize)) - 2;
    if (!entry.IsFolder()) {
      // Announced to the calculator, a backup entry would replace its whole memory.
      if (!IsVariableType(entry.type)) {
        Refuse(file, EntryText(entry) + " is not a variable (type " + TypeCodeText(entry.type) +
                         "); only a backup file (.92b) can restore a calculator's memory");
      }
      if (entry.start - 2 < data_begin || entry.end > file_size) {
        Refuse(file, EntryText(entry) + " points outside the file");
      }
      if (entry.size() < 2) Refuse(file, EntryText(entry) + " has no room for a variable");
      if (entry.size() > kLargestImage) {
        Refuse(file, EntryText(entry) + " holds " + std::to_string(entry.size()) +
                         " bytes, more than a variable can have");
      }
      start = entry.end + 8;
    }
    plan.entries.push_back(std::move(entry));
  }
  return plan;
}

Bytes ReadSendFile(const std::filesystem::path& file_name) {
  return ReadRegularFileUpTo(file_name, kTi92LargestFile,
                             "Cannot send \"" + file_name.filename().string() +
                                 "\": it is larger than any TI-92 file can be. Nothing was sent.");
}

constexpr std::uint16_t kLongestSkipData = 16;

// The Flash models keep a variable locked or archived when it is announced so; the TI-92 has
// neither and takes the type itself.
std::uint8_t AnnouncedType(const CalcModel& model, const SendEntry& entry) {
  if (!model.flash) return entry.type;
  if (IsArchivedAttribute(entry.attribute)) return kTypeArchivedAnnounce;
  if (IsLockedAttribute(entry.attribute)) return kTypeLockedAnnounce;
  return entry.type;
}

bool Declined(TransferContext& context, const std::string& name, std::uint16_t status) {
  ShowStatus(context, "Variable refused by the calculator");
  context.view.AddReportLine("The calculator refused the variable " + MessageName(name) + " (it answered with status " +
                             AckStatusText(status) + ").");
  return false;
}

// The calculator's last word on a variable: it has the variable by then, so a word that
// does not come is worth a warning, not a failure.
void ReadFinalAck(TransferContext& context, const std::string& name, std::size_t handled) {
  try {
    if (context.link.GetAck()) ShowStatus(context, std::to_string(handled) + " variable(s) was sent!");
  } catch (const EDeviceUnavailable&) {
    throw;
  } catch (const ELinkError&) {
    context.view.AddReportLine("The calculator did not confirm the end of " + MessageName(name) +
                               "; it had taken the variable, so it is counted as sent.");
  }
}

// Sends one variable entry. False when the calculator refused it with SKIP; raises when it
// does not answer as it should.
bool SendVariable(TransferContext& context, const Bytes& bytes, const SendEntry& entry, const std::string& prefix,
                  std::int64_t job_offset) {
  TTI92& link = context.link;
  TransferView& view = context.view;
  const CalcModel& model = ModelOf(link);

  ShowStatus(context, "Sending header");
  const std::string name = SentName(prefix, entry);
  const std::int64_t size = entry.size();
  Bytes header = EncodeVariableHeader({static_cast<std::uint32_t>(size), AnnouncedType(model, entry), name});
  // The Flash models take a variable announced with RTS, its header ending in a zero byte.
  if (model.flash) header.push_back(0x00);
  SendPacket(link, packets::WithData(model, model.flash ? cmd::RTS : cmd::VAR, header));
  if (!link.GetAck()) throw ECalculatorError(kSendVariableRefused);
  // An acknowledgement with a status other than 0 declines the variable and ends the exchange.
  if (link.LastAckStatus() != 0) return Declined(context, name, link.LastAckStatus());
  // In place of CTS a calculator that will not take the variable (memory full, locked or
  // archived) sends SKIP.
  std::uint8_t reply = 0;
  if (!link.FindReply(reply)) throw ECalculatorError(kSendCtsMissing);
  if (reply == cmd::SKIP) {
    // Its reason, then the acknowledgement that ends the variable and keeps the link in step.
    const Packet skip = ReadPacketAfter(link, model.calc_id, reply);
    // A SKIP always gives its reason; one without or with more than a code is none of a calculator.
    if (skip.data.empty() || skip.length > kLongestSkipData) throw ECalculatorError(kSendCtsMissing);
    link.SendAck();
    ShowStatus(context, "Variable refused by the calculator");
    const std::string reason = SkipReasonText(skip.data);
    context.view.AddReportLine("The calculator refused the variable " + MessageName(name) + " (" +
                               (reason.empty() ? "memory full, or the variable is locked or archived" : reason) +
                               ").");
    return false;
  }
  if (reply != cmd::CTS) throw ECalculatorError(kSendCtsMissing);
  ReadPacketAfter(link, model.calc_id, reply);

  ShowStatus(context, "Sending dataheader");
  link.SendAck();
  // The DATA packet's data is four zero bytes, then the variable's image.
  const auto image_start = static_cast<std::ptrdiff_t>(entry.start - 2);
  constexpr std::array<std::uint8_t, 4> kZeros{};
  const Bytes packet = BuildPacket(
      model.pc_id, cmd::DATA,
      {kZeros, std::span(bytes).subspan(static_cast<std::size_t>(image_start), static_cast<std::size_t>(size))});
  constexpr std::int64_t kBeforeImage = 8;  // id, command, length word, four zeros

  view.SetProgressMax(ProgressBar::Variable, size - 3);
  view.SetProgressPosition(ProgressBar::Variable, 0);
  const std::int64_t step = std::max<std::int64_t>(1, (size / 100) * 2);
  std::int64_t last_mark = 0;
  ShowStatus(context, "Sending data for " + MessageName(name) + " (" + std::to_string(size) + " bytes)");
  link.SendBlock(packet, [&](std::size_t sent) {
    // The bars stop at the bytes j with j mod step = 1 (none when step is 1), at the last one
    // gone, however many the link reports at once.
    const std::int64_t done = std::clamp<std::int64_t>(static_cast<std::int64_t>(sent) - kBeforeImage, 0, size);
    if (step == 1 || done < 1) return;
    const std::int64_t mark = done - (done - 1) % step;
    if (mark <= last_mark) return;
    last_mark = mark;
    view.SetProgressPosition(ProgressBar::Variable, mark);
    view.SetProgressPosition(ProgressBar::Total, job_offset + image_start + mark);
    context.host.ProcessMessages();
  });
  view.SetProgressPosition(ProgressBar::Variable, size - 3);
  if (!link.GetAck()) throw ECalculatorError(kSendDataAckMissing);
  if (link.LastAckStatus() != 0) return Declined(context, name, link.LastAckStatus());
  ShowStatus(context, "Variable sent successfully!");
  SendPacket(link, packets::Control(model, cmd::EOT));
  return true;
}

// True when every entry was handled.
bool SendEntries(TransferContext& context, const std::filesystem::path& file_name, std::int64_t job_offset,
                 ReadyCheck ready, const std::string& shown) {
  ShowStatus(context, "Opening file");
  const Bytes bytes = ReadSendFile(file_name);
  const SendPlan plan = ReadPlan(bytes, file_name.filename().string());
  // Without a default folder the bare name goes to the calculator's current folder; "\name"
  // would be refused.
  std::string prefix =
      plan.entries.size() == 1 && !plan.default_folder.empty() ? plan.default_folder + "\\" : "";
  std::size_t handled = 0;
  for (const SendEntry& entry : plan.entries) {
    context.host.ProcessMessages();
    ShowStatus(context, "Reading header");
    if (entry.IsFolder()) {
      prefix = entry.name + "\\";
      ++handled;
      continue;
    }
    // One ready check for the file: variables go back to back, as the calculator takes them.
    if (ready == ReadyCheck::Run) {
      if (!context.link.CheckReady()) throw ECalculatorError(kSendNotReady);
      ready = ReadyCheck::AlreadyDone;
    }
    // A refused variable ends there; the next one goes on at once.
    if (!SendVariable(context, bytes, entry, prefix, job_offset)) continue;
    ++handled;
    ReadFinalAck(context, SentName(prefix, entry), handled);
  }
  const std::string quoted = "\"" + (shown.empty() ? file_name.filename().string() : shown) + "\"";
  const bool all = handled == plan.entries.size();
  context.view.AddReportLine(all ? quoted + " was successfully sent." : quoted + " was not sent completely.");
  return all;
}

}  // namespace

void CheckSendableFile(const std::filesystem::path& file_name) {
  ReadPlan(ReadSendFile(file_name), file_name.filename().string());
}

bool Send92g(TransferContext& context, const std::filesystem::path& file_name, std::int64_t job_offset,
             ReadyCheck ready, const std::string& shown) {
  context.link.AbortRequested = false;
  bool all = false;
  try {
    all = SendEntries(context, file_name, job_offset, ready, shown);
  } catch (...) {
    ShowStatus(context, kIdleStatus);
    throw;
  }
  ShowStatus(context, kIdleStatus);
  return all;
}

}  // namespace vantora
