#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vantora {

// The bytes of a backup file (.92b) whose header agrees with it: one backup entry, its data
// right after the header, the stored end offset equal to the file's size, and the checksum
// matching the memory image. A backup replaces the calculator's whole memory, so a file that
// does not agree is refused before anything is sent: EFileFormatError "\"name\" is a damaged
// backup file: <why>. Nothing was sent." File errors as they come.
std::vector<std::uint8_t> ReadCheckedBackupFile(const std::filesystem::path& file);

// The ROM version a checked backup file was made on: the name of its one entry.
std::string BackupRomVersion(const std::vector<std::uint8_t>& checked_bytes);

}  // namespace vantora
