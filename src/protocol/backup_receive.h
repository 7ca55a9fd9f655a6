#pragma once

#include <string>

#include "files/temp_receive_files.h"

namespace vantora {

struct TransferContext;

// The calculator's ROM version, from the name of its first backup header. Raises on
// every failure; the caller reports.
std::string GetRomVer(TransferContext& context);

// Receives a complete memory backup into the temporary files and reports its own
// errors. True when the whole backup arrived.
bool ReceiveBackup(TransferContext& context, const TempFilePaths& temp);

}  // namespace vantora
