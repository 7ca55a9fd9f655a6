#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "files/flash_file.h"
#include "protocol/packet.h"

namespace vantora {

struct CalcModel;
class TTI92;

// What goes to a Flash model in blocks: an application, an operating system, a certificate.
struct FlashItem {
  std::uint8_t type = 0;                // 0x23 OS, 0x24 application, 0x25 certificate
  std::string name;                     // none for an operating system
  std::uint8_t hardware_id = 0;         // an OS names it to the TI-89 Titanium and Voyage 200
  std::span<const std::uint8_t> data;   // the part's data, not owned
};

inline constexpr std::uint8_t kTypeOperatingSystem = 0x23;
inline constexpr std::uint8_t kTypeCertificate = 0x25;

// Told how many bytes of the item have gone so far.
using FlashProgress = std::function<void(std::size_t done)>;
// Told how many bytes of an item have come so far, of the `total` announced.
using FlashReceiveProgress = std::function<void(std::size_t done, std::size_t total)>;

// The RTS that announces the item: size, type, name length, name, then 0x00; an operating system
// goes without a name, and to the TI-89 Titanium and Voyage 200 in the form that ends with the
// hardware id (00 08 00 <hardware id> after the type).
Bytes FlashAnnouncement(const CalcModel& model, const FlashItem& item);

// Sends the item: its announcement, then blocks of at most 65536 bytes, each taken with ACK
// and CTS and followed by CNT, the last by EOT. Raises ECalculatorError saying how far it came
// when the calculator refuses or stops answering. The link is ready (its check done).
void SendFlashItem(TTI92& link, const CalcModel& model, const FlashItem& item, const FlashProgress& progress = {});

// The most bytes an application can have on the model: what its Flash memory holds.
std::size_t LargestApplication(const CalcModel& model);

// Asks for a Flash application by name and receives its data, block by block, told in
// `progress` (where the caller also looks for an abort). Raises ECalculatorError when the
// calculator does not have it, stops answering, announces more than its Flash holds or sends
// data that is no application (one not starting with 0x81).
Bytes ReceiveFlashApplication(TTI92& link, const CalcModel& model, const std::string& name,
                              const FlashReceiveProgress& progress = {});
// The same, as the part of a Flash file: the link tells no revision, so its header says 0.00;
// either model of the device takes it.
FlashPart ReceiveApplicationPart(TTI92& link, const CalcModel& model, const std::string& name,
                                 const FlashReceiveProgress& progress = {});

}  // namespace vantora
