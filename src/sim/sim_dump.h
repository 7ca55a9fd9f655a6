#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/calc_state.h"

// Writes what the calculator holds as TI-92 files, so a person can look at what arrived.
namespace vantora::sim {

// ".92t" for a text variable and so on; ".92g" for a type without an extension of its own.
std::string ExtensionOfType(std::uint8_t type);

// A single-variable file: default folder = the variable's folder, one entry, a normal block.
Bytes BuildVariableFile(const SimVariable& variable);
// A backup file: one entry of type 0x1D named with the ROM version, a raw block.
Bytes BuildBackupFile(const Bytes& image, const std::string& rom_version);

// Keeps DIR in step with the calculator: DIR/folder/name.92x for every variable (DIR/name.92x
// for one without a folder) and DIR/backup.92b for the last backup received. Files it wrote
// earlier for variables the calculator no longer holds are removed. Each file is replaced
// only once written whole. Throws SimError when the folder cannot be written.
class MemoryDump {
 public:
  explicit MemoryDump(std::filesystem::path dir);
  void Write(const std::vector<SimVariable>& variables, const std::optional<Bytes>& backup,
             const std::string& rom_version);

 private:
  std::filesystem::path dir_;
  std::set<std::filesystem::path> written_;
};

}  // namespace vantora::sim
