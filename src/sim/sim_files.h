#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sim/calc_state.h"

// The calculator's own small readers for what a user hands the virtual TI-92: variable
// files, backup files and screen pictures. Every failure is a SimError naming the file.
namespace vantora::sim {

struct VariableFileContent {
  std::vector<std::string> folders;  // every folder named or used, in order of first use
  std::vector<SimVariable> variables;
};

// A single-variable or group file of any model of the family (signed **TI92**, **TI89**,
// **TI92P* or **V200**); in all but the TI-92's, an entry's attribute byte 1 means locked, 2 or
// 3 archived. Each variable goes into the folder of the folder entry
// before it, else into the file's default folder, else into "main".
VariableFileContent ReadVariableFile(const std::filesystem::path& file);

// The memory image held in a backup file: its raw data block without the checksum.
Bytes ReadBackupFile(const std::filesystem::path& file);

// The applications of a Flash file (.89k, .9xk, .v2k): every part of type 0x24 (a 78-byte
// header signed **TIFL**, then its data), named as its header says. Parts of other types are
// passed over; a file for another device (byte 48 of a header) or holding no application fails.
std::vector<SimApplication> ReadFlashApplications(const std::filesystem::path& file, std::uint8_t device);

// 3840 raw screen bytes, or a 240 x 128 picture as PBM (P1, P4) or uncompressed BMP with 1,
// 24 or 32 bits per pixel. A pixel darker than half its full luminance becomes a set bit.
Screen DecodeScreen(const Bytes& content);
Screen ReadScreenFile(const std::filesystem::path& file);

}  // namespace vantora::sim
