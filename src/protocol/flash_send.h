#pragma once

#include <cstdint>
#include <filesystem>

#include "protocol/transfer.h"

namespace vantora {

// Sends the applications and certificates of a Flash file, part by part, inside the send job's
// transfer mode; job_offset is where the job's bar stood when the file began. The file has been
// checked against the calculator (the job's refusals). Raises what the exchange raises; writes
// the finish-report line when every part went.
void SendFlashFile(TransferContext& context, const std::filesystem::path& file, std::int64_t job_offset,
                   ReadyCheck ready);

}  // namespace vantora
