#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "protocol/transfer.h"

namespace vantora {

inline constexpr const char* kSendNotReady = "Calculator not ready. Transfer aborted.";
inline constexpr const char* kSendVariableRefused = "Did not get OK to send variable! Memory full? Transfer aborted.";
inline constexpr const char* kSendCtsMissing = "Did not get the REQUESTION ACK! Transfer aborted.";
inline constexpr const char* kSendDataAckMissing = "Did not get the DATA ACK! Transfer aborted.";

// Reads a variable or group file and checks its entry table as Send92g does before it sends
// anything: EFileFormatError when it would be refused.
void CheckSendableFile(const std::filesystem::path& file_name);

// Sends every variable of a single-variable or group file, one after another, each into
// its folder. Runs inside the send job's transfer mode; job_offset is where the job's
// progress bar stood when this file began. A file whose entry table does not fit its
// bytes is refused (EFileFormatError) before anything is sent. A variable the calculator
// refuses (SKIP: memory full, locked or archived) is named in the finish report and the next
// one follows. Everything else that goes wrong is raised for the job to report; the variables
// sent before stay on the calculator. True when the calculator took every variable.
// One ready check before the first variable, unless the job has run it. The report names the
// file `shown` (a text file converted on the way), else file_name's own name.
bool Send92g(TransferContext& context, const std::filesystem::path& file_name, std::int64_t job_offset,
             ReadyCheck ready = ReadyCheck::Run, const std::string& shown = {});

}  // namespace vantora
