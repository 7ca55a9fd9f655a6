#include "protocol/model_detection.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "link/exceptions.h"
#include "link/link_messages.h"
#include "link/tti92.h"
#include "protocol/packet.h"
#include "protocol/packet_reader.h"

namespace vantora {

namespace {

// OS 2, 9 reads "2.09".
std::string VersionText(std::uint8_t major, std::uint8_t minor) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%02u", static_cast<unsigned>(major), static_cast<unsigned>(minor));
  return text;
}

constexpr std::size_t kVersionReplyBytes = 14;
constexpr std::array<std::uint8_t, 3> kCalculatorIds{0x89, 0x88, 0x98};

// The link's time-out for one try, given back on every path.
class WaitScope {
 public:
  WaitScope(TTI92& link, std::uint16_t wait) : link_(link), kept_(link.TimeOut) { link.TimeOut = wait; }
  ~WaitScope() { link_.TimeOut = kept_; }
  WaitScope(const WaitScope&) = delete;
  WaitScope& operator=(const WaitScope&) = delete;

 private:
  TTI92& link_;
  std::uint16_t kept_;
};

// The ready check sent as pc_id, each byte awaited at most `wait` ms: the id the calculator
// answered with, or nothing when it stayed silent.
std::optional<std::uint8_t> ReadyAs(TTI92& link, std::uint8_t pc_id, std::uint16_t wait) {
  link.HostMachineId = pc_id;
  const WaitScope scope(link, wait);
  try {
    SendPacket(link, BuildControlPacket(pc_id, cmd::RDY));
    std::uint8_t id = 0;
    std::uint8_t command = 0;
    if (!link.FindReplyFrom(kCalculatorIds, id, command)) return std::nullopt;
    const std::uint16_t low = link.GetByte();
    const std::uint16_t high = link.GetByte();
    if (command != cmd::ACK && command != cmd::CTS) return std::nullopt;
    // A calculator that answers with a refusing status (busy, for one) cannot take part now.
    if (command == cmd::ACK && (low | high << 8) != 0) throw ELinkError(kBusyMessage);
    return id;
  } catch (const EDeviceUnavailable&) {
    throw;
  } catch (const ELinkError& error) {
    if (std::string(error.what()) == kBusyMessage) throw;
    return std::nullopt;
  }
}

std::uint8_t OtherPcId(std::uint8_t pc_id) {
  return pc_id == kTi92Model.pc_id ? kTi92PlusModel.pc_id : kTi92Model.pc_id;
}

std::uint16_t FirstTryWait(const TTI92& link) { return std::min(link.TimeOut, kFirstTryWait); }

}  // namespace

std::string FoundModel::Describe() const {
  if (model == nullptr) return "";
  if (!exact) {
    std::string pair;
    for (const CalcModel* member : kModels) {
      if (member->calc_id != model->calc_id) continue;
      pair += (pair.empty() ? "" : " or ") + std::string(member->name);
    }
    return pair;
  }
  std::string text(model->name);
  if (version) text += " (OS " + version->os_version + ")";
  return text;
}

std::optional<VersionReply> AskVersion(TTI92& link, const CalcModel& model) {
  try {
    SendPacket(link, packets::Control(model, cmd::VER));
    if (!GetAcceptingAck(link)) return std::nullopt;
    SendPacket(link, packets::Control(model, cmd::CTS));
    if (!GetAcceptingAck(link)) return std::nullopt;
    const Packet reply = ReadWholePacket(link, "The calculator's version");
    if (reply.command != cmd::DATA) ThrowUnexpected("The calculator's version", reply);
    link.SendAck();
    if (reply.data.size() < kVersionReplyBytes) ThrowImpossibleLength("The calculator's version", reply.data.size());
    VersionReply version;
    version.os_version = VersionText(reply.data[0], reply.data[1]);
    version.boot_version = VersionText(reply.data[2], reply.data[3]);
    version.battery_low = reply.data[4] == 1;
    version.hardware_id = reply.data[13];
    return version;
  } catch (const EDeviceUnavailable&) {
    throw;
  } catch (const ELinkError&) {
    // Silence: an OS that does not know the request.
    return std::nullopt;
  }
}

std::optional<FoundModel> FindModel(TTI92& link, const CalcModel& first) {
  const std::array<std::uint8_t, 2> tried{first.pc_id, OtherPcId(first.pc_id)};
  for (std::size_t attempt = 0; attempt < tried.size(); ++attempt) {
    const std::uint8_t pc_id = tried[attempt];
    const std::optional<std::uint8_t> calc_id = ReadyAs(link, pc_id, attempt == 0 ? FirstTryWait(link) : link.TimeOut);
    if (!calc_id) continue;
    FoundModel found;
    found.model = ModelByIds(*calc_id, 0);
    // A late answer to the short first try is as good as one to this try.
    const auto asked_end = tried.begin() + static_cast<std::ptrdiff_t>(attempt) + 1;
    if (found.model == nullptr || std::find(tried.begin(), asked_end, found.model->pc_id) == asked_end) continue;
    UseModel(link, *found.model);
    if (found.model->flash) {
      found.version = AskVersion(link, *found.model);
      const CalcModel* exact = found.version ? ModelByIds(*calc_id, found.version->hardware_id) : nullptr;
      found.exact = exact != nullptr && exact->hardware_id == found.version->hardware_id;
      // Without the version the model set or seen last is the best guess within the pair.
      if (found.exact) {
        found.model = exact;
      } else if (first.calc_id == *calc_id) {
        found.model = &first;
      }
      UseModel(link, *found.model);
    }
    return found;
  }
  // Speaking as the model tried first again, the next attempt starts where this one did.
  UseModel(link, first);
  return std::nullopt;
}

std::string WrongModelText(const CalcModel& set, const CalcModel& answered, const std::string& how_to_set) {
  return "A calculator answered, but as a " + FoundModel{&answered, false, std::nullopt}.Describe() + ", not as the " +
         std::string(set.name) + " that is set.\r" + how_to_set;
}

bool ReadyAsSetModel(TTI92& link, const CalcModel& set, const WrongModelAdvice& how_to_set) {
  std::optional<std::uint8_t> calc_id;
  try {
    calc_id = ReadyAs(link, set.pc_id, link.TimeOut);
    // Silence may be another model that does not listen to these ids: asked once, briefly.
    if (!calc_id) calc_id = ReadyAs(link, OtherPcId(set.pc_id), FirstTryWait(link));
  } catch (...) {
    UseModel(link, set);
    throw;
  }
  UseModel(link, set);
  if (!calc_id) return false;
  if (*calc_id == set.calc_id) return true;
  const CalcModel* answered = ModelByIds(*calc_id, 0);
  if (answered == nullptr) return false;
  throw EWrongModel(WrongModelText(set, *answered, how_to_set(*answered)), *answered);
}

}  // namespace vantora
