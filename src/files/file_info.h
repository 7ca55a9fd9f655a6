#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/file_family.h"

namespace vantora {

// The names of the type codes 0 to 31, as TTI92::TypeNames holds them.
using TypeNameTable = std::array<std::string, 32>;

// What a file is. Single-variable files are fkSingle + their type code, taken modulo 256
// (so a backup file is 129); that is why `Kind` is a byte and not this enum.
enum FileKind : std::uint8_t {
  fkUnrecognized = 0,
  fkText = 1,
  // Flash files, named by the part they are for (an operating system before an application
  // before a certificate); kept below the kinds the variable send takes.
  fkFlashApp = 2,
  fkFlashOs = 3,
  fkFlashCertificate = 4,
  fkFargo2Library = 95,
  fkFargo2Program = 96,
  fkFargo1Library = 97,
  fkFargo1Program = 98,
  fkGroup = 99,
  fkSingle = 100,
};

// The highest type code whose single files are named after their type; above it they read "unknown".
inline constexpr std::uint8_t kLastNamedSingleType = 30;
// A Fargo program names its libraries behind a count byte, so there are never more than this.
inline constexpr std::size_t kMaxFargoLibraries = 255;

struct VariableFileType {
  std::filesystem::path FileName;  // set by the caller
  std::string Extension;           // up to 3 characters, without the dot
  std::string Comment;
  std::string Description;  // Fargo programs only
  std::int64_t FileSize = 0;
  std::int32_t EntryCount = 0;
  std::uint8_t Kind = fkUnrecognized;
  // Whose file it is, for files with a calculator's signature: the signature's family, a
  // "**TI92P*" file with a Voyage 200 extension being the Voyage 200's.
  std::optional<FileFamily> Family;
  // Every library a Fargo program requires, in file order (all of them, up to kMaxFargoLibraries).
  std::vector<std::string> Libraries;
  // Always Libraries.size(): a damaged table that ends early counts only the names it holds.
  std::uint8_t LibraryCount = 0;
  // Why a file is fkUnrecognized ("it is empty", "it holds only a licence, ..."); empty otherwise.
  std::string Unrecognized;
  // A Flash file of licences only: read whole, but nothing in it is ever sent.
  bool LicenceOnly = false;
};

inline constexpr bool IsFlashKind(std::uint8_t kind) {
  return kind == fkFlashApp || kind == fkFlashOs || kind == fkFlashCertificate;
}

// Which Fargo families the caller wants; a file of a family that is off is classified anyway
// but ReadFileInfo returns false for it.
struct FargoFilter {
  bool ShowFargo1 = true;
  bool ShowFargo2 = true;
};

// Classifies Info.FileName and fills the rest of Info. Fargo programs and libraries are
// TI-92 files only. A file that cannot be opened throws
// EFOpenError; a TI-92 file too short for its comment and entry count throws EInOutError.
// A Flash file ("**TIFL**") has its headers checked as ReadFlashHeaders does (EFileFormatError
// with the reason when damaged); its comment is the main part's name, version and model, its
// entry count the number of parts, its family the main part's device; one that holds only a
// licence is fkUnrecognized. The entry count of a TI-92 file is checked against the file's size
// (EInOutError when its table does not fit).
// A single-variable file whose Fargo tables lead outside the file keeps what was read and
// gets "**" after its comment. Returns false only for a Fargo file whose family is off.
bool ReadFileInfo(VariableFileType& Info, const FargoFilter& filter = {});

// "Textfile", "Groupfile", "Single (text)", ... for a `Kind` code; the Flash models' types
// are named where the table has no name for them.
std::string FileKindText(std::uint8_t kind, const TypeNameTable& type_names);

// The type column of the included variables: the table's name, else the name of a Flash
// model's type, or "unknown (0xNN)" past the table's end.
std::string IncludedTypeName(std::uint8_t type, const TypeNameTable& type_names);

struct IncludedVariable {
  std::string Name;  // folder\name, cut to 16 characters
  std::string TypeName;
  std::uint8_t Type = 0;
  std::uint8_t Attribute = 0;  // as in the entry table
  friend bool operator==(const IncludedVariable&, const IncludedVariable&) = default;
};

// The variables of a TI-92 file, with folder entries turned into name prefixes and a single
// file's default folder put in front of its one name; the parts of a Flash file (name, and
// the part's kind as type name). EFOpenError when the file cannot be
// opened, EInOutError when the entry table reaches past the end of the file.
std::vector<IncludedVariable> ListIncludedVariables(const std::filesystem::path& FileName,
                                                    const TypeNameTable& type_names);

// The file name's extension with its dot: from the last dot on ("" without a dot; ".txt" for ".txt";
// "." for "a.").
std::string DottedExtension(const std::filesystem::path& file);

// "1023 b", "1 kb", "1 mb".
std::string SizeText(std::int64_t bytes);

}  // namespace vantora
