/*
 * Turns the calculator's variables and backup into files and keeps a directory in step with them.
 * The two Build functions lay a file out in memory: a shared header with a table of one entry,
 * then the data block and its checksum. MemoryDump::Write compares the new list with its record of
 * the last one, has changed or new variables written, and removes the files of those that are
 * gone. Files go out through WriteWhole, which uses a temporary name and a rename. The records are
 * updated only after the writes they describe.
 */
#include "sim/sim_dump.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>

#include "sim/calc_link.h"

namespace vantora::sim {

namespace {

constexpr std::size_t kNameSize = 8;
// The comment is left as 40 zero bytes and ends where the entry count starts: 0x12 + 40 = 0x3A.
constexpr std::size_t kCommentAt = 0x12;
constexpr std::size_t kEntryCountAt = 0x3A;
// The count ends at 0x3C; 16 bytes of entry, 4 of end offset and 2 of marker follow, and 60 + 22 =
// 82 = 0x52.
constexpr std::size_t kFirstBlockAt = 0x52;

void PutLe16(Bytes& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void PutLe32(Bytes& out, std::size_t value) {
  PutLe16(out, value & 0xFFFF);
  PutLe16(out, (value >> 16) & 0xFFFF);
}

// Fills exactly eight bytes: "main" gets four zeros after it, a longer name is cut, and one of
// eight characters has no zero at its end.
void PutName(Bytes& out, const std::string& name) {
  for (std::size_t i = 0; i < kNameSize; ++i) {
    out.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : std::uint8_t{0});
  }
}

// Runs to the end of the buffer, so it has to be called before the checksum itself is appended.
// The sum wraps at 16 bits: 300 bytes of 0xFF add up to 76500 and give 10964.
std::uint16_t Sum(const Bytes& bytes, std::size_t from) {
  unsigned long sum = 0;
  for (std::size_t i = from; i < bytes.size(); ++i) sum += bytes[i];
  return static_cast<std::uint16_t>(sum & 0xFFFF);
}

// Header and the table of one entry; the block follows at 0x52.
Bytes OneEntryHeader(const std::string& folder, const std::string& name, std::uint8_t type,
                     std::size_t block_size, const std::string& signature = "**TI92**",
                     std::uint8_t attribute = 0) {
  // The signature must be eight characters long, or the folder name after it would not start at
  // 0x0A.
  Bytes out(signature.begin(), signature.end());
  out.insert(out.end(), {0x01, 0x00});
  PutName(out, folder);
  out.resize(kCommentAt + 40, 0);
  out.resize(kEntryCountAt, 0);
  PutLe16(out, 1);
  PutLe32(out, kFirstBlockAt);
  PutName(out, name);
  out.push_back(type);
  out.push_back(attribute);
  PutLe16(out, 0);
  // The end offset, which is also the size of the finished file: a block of 18 bytes gives 82 + 18
  // = 100.
  PutLe32(out, kFirstBlockAt + block_size);
  out.push_back(0xA5);
  out.push_back(0x5A);
  return out;
}

// A name as a file name: no path separators, no "." or "..".
std::string SafeFileName(const std::string& name) {
  std::string safe = name;
  for (char& c : safe) {
    if (c == '/' || c == '\0') c = '_';
  }
  // A bare ".." used as a folder would lead out of the dump directory. It becomes "_..", and an
  // empty name becomes "_".
  if (safe.empty() || safe == "." || safe == "..") safe = "_" + safe;
  return safe;
}

void WriteWhole(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::path temporary = path;
  // The temporary file sits beside its target, so the rename stays within one file system and
  // replaces the old file in one step.
  temporary += ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the check, because buffered bytes may fail to reach the disk only when they
    // are flushed.
    out.close();
    if (!out) throw SimError("cannot write " + temporary.string() + ": " + std::strerror(errno));
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    throw SimError("cannot write " + path.string());
  }
}

}  // namespace

std::string ExtensionOfType(std::uint8_t type, CalcModel model) {
  std::string prefix = ".92";
  if (model == CalcModel::Ti89 || model == CalcModel::Ti89Titanium) prefix = ".89";
  if (model == CalcModel::Ti92Plus) prefix = ".9x";
  if (model == CalcModel::Voyage200) prefix = ".v2";
  const bool flash = InfoOf(model).flash;
  switch (type) {
    case 0x00: return prefix + "e";
    case 0x04: return prefix + "l";
    case 0x06: return prefix + "m";
    case 0x0A: return prefix + "c";
    case 0x0B: return prefix + "t";
    case 0x0C: return prefix + "s";
    case 0x0D: return prefix + "d";
    case 0x0E: return prefix + "a";
    case 0x10: return prefix + "i";
    case 0x12: return prefix + "p";
    case 0x13: return prefix + "f";
    case 0x14: return prefix + "x";
    // This type and 0x21 have a letter only on the Flash models: 0x21 gives ".9xz" on a TI-92 Plus
    // but ".92g" on a TI-92.
    case 0x1C: return prefix + (flash ? "y" : "g");
    case 0x21: return prefix + (flash ? "z" : "g");
    default: return prefix + "g";
  }
}

Bytes BuildVariableFile(const SimVariable& variable, CalcModel model) {
  const std::size_t length = variable.data.size();
  std::string signature = "**TI92**";
  if (model == CalcModel::Ti89 || model == CalcModel::Ti89Titanium) signature = "**TI89**";
  if (model == CalcModel::Ti92Plus || model == CalcModel::Voyage200) signature = "**TI92P*";
  // The TI-92's files keep no attribute.
  const auto attribute = InfoOf(model).flash ? static_cast<std::uint8_t>(variable.attribute) : std::uint8_t{0};
  // The 8 extra bytes are four zeros, the two length bytes and the two checksum bytes.
  Bytes out = OneEntryHeader(variable.folder, variable.name, variable.type, length + 8, signature, attribute);
  out.insert(out.end(), {0, 0, 0, 0});
  const std::size_t image_at = out.size();
  // High byte first, unlike the other numbers in the file: 300 bytes are stored as 01 2C. The
  // field has 16 bits, so the data may be at most 65535 bytes. The checksum covers these two bytes
  // as well.
  out.push_back(static_cast<std::uint8_t>((length >> 8) & 0xFF));
  out.push_back(static_cast<std::uint8_t>(length & 0xFF));
  out.insert(out.end(), variable.data.begin(), variable.data.end());
  PutLe16(out, Sum(out, image_at));
  return out;
}

Bytes BuildBackupFile(const Bytes& image, const std::string& rom_version) {
  // A backup block has no zero bytes or length field in front, only the checksum behind, so its
  // size follows from the offsets alone: an image of 100 bytes gives an end offset of 82 + 102 =
  // 184.
  Bytes out = OneEntryHeader("main", rom_version, kTypeBackup, image.size() + 2);
  const std::size_t image_at = out.size();
  out.insert(out.end(), image.begin(), image.end());
  PutLe16(out, Sum(out, image_at));
  return out;
}

MemoryDump::MemoryDump(std::filesystem::path dir, CalcModel model) : dir_(std::move(dir)), model_(model) {
  std::error_code error;
  std::filesystem::create_directories(dir_, error);
  if (error) throw SimError("cannot make " + dir_.string() + ": " + error.message());
}

MemoryDump::Written MemoryDump::WriteVariable(const SimVariable& variable, const Written* earlier) const {
  std::filesystem::path folder = dir_;
  if (!variable.folder.empty()) folder /= SafeFileName(variable.folder);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw SimError("cannot make " + folder.string() + ": " + error.message());
  std::filesystem::path file = folder / (SafeFileName(variable.name) + ExtensionOfType(variable.type, model_));
  WriteWhole(file, BuildVariableFile(variable, model_));
  // The old file goes only after the new one is in place, so a failed write loses nothing. A
  // failure to remove it is ignored.
  if (earlier != nullptr && earlier->file != file) std::filesystem::remove(earlier->file, error);
  return {std::move(file), variable};
}

void MemoryDump::RemoveFile(const std::filesystem::path& file) const {
  // Errors are dropped on purpose of the second removal: a directory that still holds something
  // cannot be removed, and that failure is what keeps it. The dump directory itself is not tried.
  std::error_code error;
  std::filesystem::remove(file, error);
  // A folder left empty goes with its last variable; one holding anything else stays.
  if (file.parent_path() != dir_) std::filesystem::remove(file.parent_path(), error);
}

void MemoryDump::Write(const std::vector<SimVariable>& variables, const std::optional<Bytes>& backup,
                       const std::string& rom_version) {
  // A send of thousands of variables calls this at each one, so the files of those that did
  // not change are left alone and found without a search: the calculator replaces a variable
  // in place and adds a new one at the end, so the last list and this one usually go side by side.
  const auto same_name = [](const Written& written, const SimVariable& variable) {
    return written.variable.name == variable.name && written.variable.folder == variable.folder;
  };
  // The size test has to come first, since std::equal reads as many variables as there are
  // records. With records a, b the list a, b, c passes and only c is new; the list a, c fails and
  // is matched by name.
  const bool side_by_side = written_.size() <= variables.size() &&
                            std::equal(written_.begin(), written_.end(), variables.begin(), same_name);
  if (side_by_side) {
    for (std::size_t i = 0; i < written_.size(); ++i) {
      // Each record is replaced as soon as its file is written, so if a later write throws, the
      // finished ones are still recorded correctly.
      if (!(written_[i].variable == variables[i])) written_[i] = WriteVariable(variables[i], &written_[i]);
    }
    for (std::size_t i = written_.size(); i < variables.size(); ++i) {
      written_.push_back(WriteVariable(variables[i], nullptr));
    }
  } else {
    // One gone, or a restore: matched by name. A copy, so that a write that fails leaves the
    // record of the files as it was.
    std::map<std::pair<std::string, std::string>, Written> earlier;
    for (const Written& written : written_) {
      earlier.emplace(std::pair{written.variable.folder, written.variable.name}, written);
    }
    std::vector<Written> now;
    now.reserve(variables.size());
    for (const SimVariable& variable : variables) {
      const auto held = earlier.find({variable.folder, variable.name});
      if (held == earlier.end()) {
        now.push_back(WriteVariable(variable, nullptr));
        continue;
      }
      now.push_back(held->second.variable == variable ? std::move(held->second)
                                                      : WriteVariable(variable, &held->second));
      // Whatever is left in the map after this loop is a variable the calculator no longer holds.
      earlier.erase(held);
    }
    for (const auto& [key, gone] : earlier) RemoveFile(gone.file);
    written_ = std::move(now);
  }
  // No backup means nothing to do: a backup.92b written earlier stays.
  if (backup && (!backup_written_ || backup_written_->first != *backup || backup_written_->second != rom_version)) {
    WriteWhole(dir_ / "backup.92b", BuildBackupFile(*backup, rom_version));
    // Recorded after the write, so a write that failed is tried again at the next call.
    backup_written_.emplace(*backup, rom_version);
  }
}

}  // namespace vantora::sim
