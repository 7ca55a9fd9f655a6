#pragma once

#include <cstdint>
#include <filesystem>

#include "protocol/transfer.h"

namespace vantora {

inline constexpr const char* kBackupHeaderAckMissing = "Did not got header ACK!";

// Sends a memory backup file block by block. Runs inside the send job's transfer mode;
// job_offset is where the job's progress bar stood when this file began. Reports its own
// errors and writes the finish-report line either way. True when the whole backup went through.
// The header and every block header name the ROM version stored in the file.
bool SendBackup(TransferContext& context, const std::filesystem::path& file_name, std::int64_t job_offset,
                ReadyCheck ready = ReadyCheck::Run);

}  // namespace vantora
