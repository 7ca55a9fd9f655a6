#pragma once

#include <cstdint>
#include <filesystem>

namespace vantora {

struct TransferContext;

inline constexpr const char* kBackupHeaderAckMissing = "Did not got header ACK!";

// Sends a memory backup file block by block. Runs inside the send job's transfer mode;
// job_offset is where the job's progress bar stood when this file began. Reports its own
// errors and writes the finish-report line either way. True when the whole backup went through.
bool SendBackup(TransferContext& context, const std::filesystem::path& file_name, std::int64_t job_offset);

}  // namespace vantora
