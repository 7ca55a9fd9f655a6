/*
 * Maps between calculator families, file signatures, file extensions, variable types and hardware
 * ids. The extension functions all work from one table of type letters: an extension is the
 * family's two-character prefix plus a letter, and Has decides whether the family knows that
 * letter. The signature alone cannot tell a Voyage 200 file from a TI-92 Plus one, so
 * FamilyOfSignature gives a first answer and FamilyOfFile refines it by extension. Unknown input
 * yields an empty optional or, for names, a text with the number in it.
 */
#include "files/file_family.h"

#include <algorithm>
#include <cstdio>

namespace vantora {
namespace {

enum class Models : std::uint8_t { All, Ti92Only, FlashOnly };

// One row per extension letter. The group row has no type, and an empty optional equals no type
// byte, so type 0x00 finds the expression row and not the group. A row with neither single nor
// flash set is found by letter only, never by type.
struct TypeLetter {
  char letter;
  std::optional<std::uint8_t> type;
  const char* word;
  Models models;
  bool single;  // a file of one variable of this type; a backup is a file of its own kind
  bool flash = false;  // a Flash file of parts, not the variable layout
};

// In the order the file page has always listed the TI-92's extensions.
constexpr std::array<TypeLetter, 19> kTypeLetters{{
    {'g', std::nullopt, "group", Models::All, false},
    {'e', 0x00, "expression", Models::All, true},
    {'l', 0x04, "list", Models::All, true},
    {'m', 0x06, "matrix", Models::All, true},
    {'c', 0x0A, "data", Models::All, true},
    {'t', 0x0B, "text", Models::All, true},
    {'s', 0x0C, "string", Models::All, true},
    {'d', 0x0D, "gdb", Models::All, true},
    {'a', 0x0E, "figure", Models::All, true},
    {'i', 0x10, "picture", Models::All, true},
    {'p', 0x12, "program", Models::All, true},
    {'f', 0x13, "function", Models::All, true},
    {'x', 0x14, "macro", Models::All, true},
    // Flash models keep no memory image: their backup is a group file.
    {'b', 0x1D, "backup", Models::Ti92Only, false},
    {'y', 0x1C, "other", Models::FlashOnly, true},
    {'z', 0x21, "assembly", Models::FlashOnly, true},
    {'k', 0x24, "application", Models::FlashOnly, false, true},
    {'u', 0x23, "os", Models::FlashOnly, false, true},
    {'q', 0x25, "certificate", Models::FlashOnly, false, true},
}};

// FlashOnly means every family but the TI-92, so a family added to the enum would get the Flash
// letters without a change here.
bool Has(FileFamily family, const TypeLetter& letter) {
  switch (letter.models) {
    case Models::Ti92Only: return family == FileFamily::Ti92;
    case Models::FlashOnly: return family != FileFamily::Ti92;
    case Models::All: break;
  }
  return true;
}

// Changes A to Z only and does not depend on the locale.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The parameter takes literals of exactly eight characters plus the closing zero, which is not
// copied; a signature of another length does not compile.
FileSignature Signature(const char (&text)[9]) {
  FileSignature signature{};
  std::copy_n(text, signature.size(), signature.begin());
  return signature;
}

}  // namespace

FileSignature FamilySignature(FileFamily family) {
  switch (family) {
    case FileFamily::Ti92Plus:
    case FileFamily::Voyage200: return Signature("**TI92P*");
    case FileFamily::Ti89: return Signature("**TI89**");
    case FileFamily::Ti92: break;
  }
  return Signature("**TI92**");
}

std::string FamilyExtensionPrefix(FileFamily family) {
  switch (family) {
    case FileFamily::Ti92Plus: return "9x";
    case FileFamily::Voyage200: return "v2";
    case FileFamily::Ti89: return "89";
    case FileFamily::Ti92: break;
  }
  return "92";
}

std::string FamilyName(FileFamily family) {
  switch (family) {
    case FileFamily::Ti92Plus: return "TI-92 Plus";
    case FileFamily::Voyage200: return "Voyage 200";
    case FileFamily::Ti89: return "TI-89";
    case FileFamily::Ti92: break;
  }
  return "TI-92";
}

std::string FamilyTag(FileFamily family) {
  switch (family) {
    case FileFamily::Ti92Plus: return "TI92Plus";
    case FileFamily::Voyage200: return "V200";
    case FileFamily::Ti89: return "TI89";
    case FileFamily::Ti92: break;
  }
  return "TI92";
}

std::optional<FileFamily> FamilyOfSignature(std::span<const std::uint8_t> bytes) {
  // The comparison below reads eight bytes without looking at the length, so shorter input has to
  // leave here.
  if (bytes.size() < FileSignature{}.size()) return std::nullopt;
  const auto begins_with = [bytes](const FileSignature& signature) {
    return std::equal(signature.begin(), signature.end(), bytes.begin());
  };
  // The Voyage 200 is left out because its written signature is the TI-92 Plus's and could not be
  // told apart here. Its own "**V200**" is accepted below, though FamilySignature never gives it.
  for (const FileFamily family : {FileFamily::Ti92, FileFamily::Ti92Plus, FileFamily::Ti89}) {
    if (begins_with(FamilySignature(family))) return family;
  }
  if (begins_with(Signature("**V200**"))) return FileFamily::Voyage200;
  return std::nullopt;
}

std::optional<FileFamily> FamilyOfExtension(std::string_view extension) {
  // Drops one dot at most: ".V2G" becomes "V2G", then prefix "v2" and letter g, which is the
  // Voyage 200.
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  if (extension.size() != 3) return std::nullopt;
  const std::string prefix{LowerAscii(extension[0]), LowerAscii(extension[1])};
  const char letter = LowerAscii(extension[2]);
  for (const FileFamily family : kFileFamilies) {
    if (prefix != FamilyExtensionPrefix(family)) continue;
    for (const TypeLetter& known : kTypeLetters) {
      // A matching prefix is not enough: "92k" and "9xb" give nothing, since the TI-92 has no
      // application files and the TI-92 Plus no backup letter.
      if (known.letter == letter && Has(family, known)) return family;
    }
  }
  return std::nullopt;
}

// Only the shared signature gives way to the extension. A TI-92 Plus signature with "v2p" is a
// Voyage 200 file; with "89p" it stays a TI-92 Plus file.
FileFamily FamilyOfFile(FileFamily signature_family, std::string_view extension) {
  if (signature_family == FileFamily::Ti92Plus && FamilyOfExtension(extension) == FileFamily::Voyage200) {
    return FileFamily::Voyage200;
  }
  return signature_family;
}

std::string GroupExtension(FileFamily family) { return FamilyExtensionPrefix(family) + "g"; }

// Type 0x21 gives "89z" for the TI-89 but nothing for the TI-92. A backup, 0x1D, gives nothing for
// any family, as its row is not marked single.
std::optional<std::string> SingleFileExtension(std::uint8_t type, FileFamily family) {
  for (const TypeLetter& known : kTypeLetters) {
    if (known.single && known.type == type && Has(family, known)) return FamilyExtensionPrefix(family) + known.letter;
  }
  return std::nullopt;
}

// Keeps the table's order, so reordering the rows reorders this list: 14 entries for the TI-92, 18
// for each other family.
std::vector<FamilyFileType> FamilyFileTypes(FileFamily family) {
  std::vector<FamilyFileType> types;
  for (const TypeLetter& known : kTypeLetters) {
    if (Has(family, known)) {
      types.push_back({FamilyExtensionPrefix(family) + known.letter, known.type, known.word, known.flash});
    }
  }
  return types;
}

// Looks only at rows marked flash: 0x23 gives "89u" for the TI-89, while 0x21 gives nothing
// although it has an extension as a variable.
std::optional<std::string> FlashFileExtension(std::uint8_t type, FileFamily family) {
  for (const TypeLetter& known : kTypeLetters) {
    if (known.flash && known.type == type && Has(family, known)) return FamilyExtensionPrefix(family) + known.letter;
  }
  return std::nullopt;
}

std::string HardwareName(std::uint8_t hardware_id) {
  switch (hardware_id) {
    case kHardwareTi92Plus: return FamilyName(FileFamily::Ti92Plus);
    case kHardwareTi89: return FamilyName(FileFamily::Ti89);
    case kHardwareVoyage200: return FamilyName(FileFamily::Voyage200);
    case kHardwareTi89Titanium: return FamilyName(FileFamily::Ti89) + " Titanium";
    default: break;
  }
  return "calculator of hardware " + std::to_string(hardware_id);
}

std::string FlashDeviceName(std::uint8_t device) {
  switch (device) {
    case kFlashDeviceTi89: return HardwareName(kHardwareTi89) + " or " + HardwareName(kHardwareTi89Titanium);
    case kFlashDeviceTi92Plus: return FamilyName(FileFamily::Ti92Plus) + " or " + FamilyName(FileFamily::Voyage200);
    case kDeviceTi92: return FamilyName(FileFamily::Ti92);
    default: break;
  }
  char text[32];
  // A byte fills two hex digits at most, so the text, such as "device 0x05", fits the buffer with
  // room to spare.
  std::snprintf(text, sizeof text, "device 0x%02X", static_cast<unsigned>(device));
  return text;
}

// Two hardware ids share each device byte: 1 and 8 give 0x88, 3 and 9 give 0x98. Other ids, such
// as 5, give nothing.
std::optional<std::uint8_t> DeviceOfHardware(std::uint8_t hardware_id) {
  switch (hardware_id) {
    case kHardwareTi92Plus:
    case kHardwareVoyage200: return kFlashDeviceTi92Plus;
    case kHardwareTi89:
    case kHardwareTi89Titanium: return kFlashDeviceTi89;
    default: break;
  }
  return std::nullopt;
}

namespace {
// Folds the Voyage 200 into the TI-92 Plus, so that comparing two results answers RunsSamePrograms
// the same way in both directions.
FileFamily ProgramFamily(FileFamily family) {
  return family == FileFamily::Voyage200 ? FileFamily::Ti92Plus : family;
}
}  // namespace

bool RunsSamePrograms(FileFamily a, FileFamily b) { return ProgramFamily(a) == ProgramFamily(b); }

}  // namespace vantora
