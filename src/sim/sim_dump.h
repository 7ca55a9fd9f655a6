#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/calc_model.h"
#include "sim/calc_state.h"

// Writes what the calculator holds as files of its model, so a person can look at what arrived.
namespace vantora::sim {

// ".92t" for a text variable and so on; ".92g" for a type without an extension of its own.
// The other models' files have their own first two letters (".89", ".9x", ".v2") and two more
// types of their own (0x1C "y", 0x21 "z").
std::string ExtensionOfType(std::uint8_t type, CalcModel model = CalcModel::Ti92);

// A single-variable file: default folder = the variable's folder, one entry, a normal block.
// The other models' files carry their signature and the variable's attribute.
Bytes BuildVariableFile(const SimVariable& variable, CalcModel model = CalcModel::Ti92);
// A backup file: one entry of type 0x1D named with the ROM version, a raw block.
Bytes BuildBackupFile(const Bytes& image, const std::string& rom_version);

// Keeps DIR in step with the calculator: DIR/folder/name.92x (the model's extension) for every variable (DIR/name.92x
// for one without a folder) and DIR/backup.92b for the last backup received. Files it wrote
// earlier for variables the calculator no longer holds are removed. Only what changed since the
// last Write is written again (a file changed or removed by hand meanwhile stays as it is until
// its variable changes), and each file is replaced only once written whole. Throws SimError
// when the folder cannot be written.
class MemoryDump {
 public:
  explicit MemoryDump(std::filesystem::path dir, CalcModel model = CalcModel::Ti92);
  void Write(const std::vector<SimVariable>& variables, const std::optional<Bytes>& backup,
             const std::string& rom_version);

 private:
  struct Written {
    std::filesystem::path file;
    SimVariable variable;
  };

  // Writes the variable's file; the file written for its earlier form, if any, goes when the
  // name differs (a new type).
  Written WriteVariable(const SimVariable& variable, const Written* earlier) const;
  void RemoveFile(const std::filesystem::path& file) const;

  std::filesystem::path dir_;
  CalcModel model_;
  // In the order of the variables of the last Write.
  std::vector<Written> written_;
  std::optional<std::pair<Bytes, std::string>> backup_written_;
};

}  // namespace vantora::sim
