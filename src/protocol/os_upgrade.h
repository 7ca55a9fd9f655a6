#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "link/cable_type.h"
#include "protocol/flash_transfer.h"

namespace vantora {

class TTI92;
struct TransferContext;

// What a calculator shows after an operating system transfer broke off, and how to go on.
inline constexpr const char* kWaitingForOs =
    "If the calculator shows \"Waiting to receive\", it waits for an operating system and takes nothing else: "
    "start the upgrade again with the same file (as for a calculator in boot mode, without a ready check).";

// How long `bytes` take on this cable, where its speed is known before anything is sent: the
// grey serial cable runs at 9600 baud, ten bits a byte. Nothing for the other cables, whose
// speed shows only as they go.
std::optional<double> ExpectedSeconds(CableType cable, std::size_t bytes);
// "about 18 minutes", "about 40 seconds".
std::string DurationText(double seconds);

// Before an OS transfer starts again: what the calculator still sends of the one that broke off
// (a late answer) is read and dropped until the line has been quiet for the link's time-out, so
// that it is not taken for an answer to the new one.
void LetTheLineSettle(TTI92& link);

// Sends an operating system: a ready check first unless the calculator waits for one (boot
// mode, which answers no ready check), then the blocks, with the bars and the time left in the
// status line. Reports its own errors; after a failure or an abort the report says that the
// calculator waits for an operating system. True when the whole of it was taken.
bool SendOperatingSystem(TransferContext& context, const FlashItem& os, bool boot_mode);

}  // namespace vantora
