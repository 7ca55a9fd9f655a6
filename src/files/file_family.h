#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/flash_type_names.h"

namespace vantora {

// The calculators whose files share the TI-92's layout, told apart by signature and extension.
// The TI-89 Titanium writes the TI-89's files; the Voyage 200 signs its files like the TI-92 Plus.
enum class FileFamily : std::uint8_t { Ti92, Ti92Plus, Voyage200, Ti89 };

inline constexpr std::array<FileFamily, 4> kFileFamilies{FileFamily::Ti92, FileFamily::Ti92Plus,
                                                          FileFamily::Voyage200, FileFamily::Ti89};

using FileSignature = std::array<std::uint8_t, 8>;

// What a family's files are signed with when written.
FileSignature FamilySignature(FileFamily family);
// "92", "9x", "v2", "89": the extension's first two characters.
std::string FamilyExtensionPrefix(FileFamily family);
// "TI-92", "TI-92 Plus", "Voyage 200", "TI-89".
std::string FamilyName(FileFamily family);
// "TI92", "TI92Plus", "V200", "TI89": the short form of file dialogs and the desktop's type comments.
std::string FamilyTag(FileFamily family);

// The family whose signature the bytes begin with: "**TI92P*" reads as the TI-92 Plus (the
// extension tells a Voyage 200 file apart), "**V200**" as the Voyage 200.
std::optional<FileFamily> FamilyOfSignature(std::span<const std::uint8_t> bytes);

// The family of a variable, group or backup file extension ("89p", ".V2G"; any case, dot or not);
// nothing when no family has it.
std::optional<FileFamily> FamilyOfExtension(std::string_view extension);

// The signature's family, narrowed by the extension where the signature is shared.
FileFamily FamilyOfFile(FileFamily signature_family, std::string_view extension);

// "92g", "89g", ...: where several variables, and a Flash model's backup, are saved.
std::string GroupExtension(FileFamily family);

// The extension proposed for a file holding one variable of this type ("89t" for a TI-89 text);
// nothing for types that go into a group file or that the family has no files for.
std::optional<std::string> SingleFileExtension(std::uint8_t type, FileFamily family = FileFamily::Ti92);

struct FamilyFileType {
  std::string extension;                // "89p"
  std::optional<std::uint8_t> type;     // none: the group file
  std::string word;                     // "program", "group": names the type on the desktop
  bool flash = false;                   // a Flash file (application, OS, certificate)
};

// Every extension of the family: the group file first, then one per type (the TI-92 ends with
// its backup file, the others with "other", assembly programs and their three Flash files:
// application, operating system, certificate).
std::vector<FamilyFileType> FamilyFileTypes(FileFamily family);

// "89k", "9xu", "v2q": the Flash file of an application (0x24), operating system (0x23) or
// certificate (0x25); nothing for other types and for the TI-92, which has no Flash memory.
// The TI-89 Titanium's files are the TI-89's.
std::optional<std::string> FlashFileExtension(std::uint8_t type, FileFamily family);

// The device byte of Flash files and of the calculators' replies, and the hardware ids that
// tell the two models of a device apart.
inline constexpr std::uint8_t kDeviceTi92 = 0x89;
inline constexpr std::uint8_t kFlashDeviceTi92Plus = 0x88;  // TI-92 Plus and Voyage 200
inline constexpr std::uint8_t kFlashDeviceTi89 = 0x98;      // TI-89 and TI-89 Titanium
inline constexpr std::uint8_t kHardwareTi92Plus = 1;
inline constexpr std::uint8_t kHardwareTi89 = 3;
inline constexpr std::uint8_t kHardwareVoyage200 = 8;
inline constexpr std::uint8_t kHardwareTi89Titanium = 9;

// "TI-89 Titanium" for 9, ...; "calculator of hardware 5" for an id no model has.
std::string HardwareName(std::uint8_t hardware_id);
// "TI-89 or TI-89 Titanium" for 0x98, "TI-92 Plus or Voyage 200" for 0x88, "TI-92" for 0x89,
// "device 0xNN" otherwise.
std::string FlashDeviceName(std::uint8_t device);
// The device whose calculators have this hardware id.
std::optional<std::uint8_t> DeviceOfHardware(std::uint8_t hardware_id);

// Whether an assembly program of one family runs on the other's calculators: the TI-92 Plus
// and the Voyage 200 run each other's, every other family only its own.
bool RunsSamePrograms(FileFamily a, FileFamily b);

// Entry table attributes: the Flash models archive with 3; a file with 2 is taken as archived too.
inline constexpr std::uint8_t kAttributeNone = 0;
inline constexpr std::uint8_t kAttributeLocked = 1;
inline constexpr std::uint8_t kAttributeArchived = 3;
inline constexpr bool IsArchivedAttribute(std::uint8_t attribute) { return attribute == 3 || attribute == 2; }
inline constexpr bool IsLockedAttribute(std::uint8_t attribute) { return attribute == kAttributeLocked; }
// What a writer puts into the entry table for an attribute it was given.
inline constexpr std::uint8_t WrittenAttribute(std::uint8_t attribute) {
  if (IsArchivedAttribute(attribute)) return kAttributeArchived;
  return IsLockedAttribute(attribute) ? kAttributeLocked : kAttributeNone;
}

}  // namespace vantora
