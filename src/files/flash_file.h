#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantora {

// A Flash file (application, operating system, certificate) is one or more parts, each a
// 78-byte header starting "**TIFL**" and then its data.
inline constexpr std::size_t kFlashHeaderSize = 78;
// An operating system is a few MB; a larger file is refused before it is read.
inline constexpr std::size_t kMaxFlashFileSize = 8u * 1024 * 1024;
inline constexpr std::size_t kFlashNameSize = 8;

inline constexpr std::uint8_t kFlashOs = 0x23;
inline constexpr std::uint8_t kFlashApplication = 0x24;
inline constexpr std::uint8_t kFlashCertificate = 0x25;
inline constexpr std::uint8_t kFlashLicence = 0x3E;

// The first data byte the calculator expects of an operating system and of an application.
inline constexpr std::uint8_t kFlashOsDataStart = 0x80;
inline constexpr std::uint8_t kFlashApplicationDataStart = 0x81;

struct FlashHeader {
  std::string name;  // at most 8 characters
  std::uint8_t revision_major = 0;
  std::uint8_t revision_minor = 0;
  std::uint8_t device = 0;  // 0x98 or 0x88
  std::uint8_t type = 0;    // kFlashOs, kFlashApplication, kFlashCertificate or kFlashLicence
  // The model the part is made for. An operating system always names one; an application,
  // certificate or licence may carry 0, for every model of its device.
  std::uint8_t hardware_id = 0;
  std::uint32_t data_size = 0;  // as the header says; what the writer puts there is the data's size

  // "2.09" for 2 and 9.
  std::string RevisionText() const;
  // A licence stays in the file and is never sent.
  bool IsSent() const { return type != kFlashLicence; }
  friend bool operator==(const FlashHeader&, const FlashHeader&) = default;
};

struct FlashPart {
  FlashHeader header;
  std::vector<std::uint8_t> data;
};

// "operating system", "application", "certificate", "licence"; "Flash part of type 0xNN" otherwise.
std::string FlashTypeText(std::uint8_t type);

// The parts of a Flash file held in memory; `what` names it in the messages. EFileFormatError
// with the reason when it is not a Flash file or a part is damaged or unknown: a header or its
// data cut short, bytes after the last part, a device other than 0x98 and 0x88, an unknown data
// type, a hardware id that is not one of its device's two models, a name longer than 8
// characters, a part to be sent without data, OS data not starting with 0x80 or application
// data not starting with 0x81. A hardware id of 0 is read for every kind of part (application
// files carry it); FlashPartRefusal keeps an operating system without one from being sent.
std::vector<FlashPart> ParseFlashFile(std::span<const std::uint8_t> bytes, const std::string& what);

// The whole file read and checked as ParseFlashFile does; EFileFormatError for a file larger than
// kMaxFlashFileSize, EFOpenError / EInOutError when it cannot be read.
std::vector<FlashPart> ReadFlashFile(const std::filesystem::path& file);

// The same checks, reading only the headers and each part's first byte: for listing a folder
// without reading operating systems whole.
std::vector<FlashHeader> ReadFlashHeaders(const std::filesystem::path& file);

// Whether the bytes begin with "**TIFL**".
bool HasFlashSignature(std::span<const std::uint8_t> bytes);

// The bytes of a Flash file of these parts, each header's length being its data's size.
// EFileFormatError for a name longer than 8 characters or data larger than a header can say.
std::vector<std::uint8_t> FlashFileBytes(const std::vector<FlashPart>& parts);
// Writes them in place of `file` once complete (a failed write leaves an old file as it was).
void WriteFlashFile(const std::filesystem::path& file, const std::vector<FlashPart>& parts);

// The calculator a part is to go to: its device byte (0x89 TI-92, 0x88, 0x98) and, where the
// version request told it, its hardware id.
struct FlashTarget {
  std::uint8_t device = 0;
  std::optional<std::uint8_t> hardware_id;
};

// Why the part may not go to the calculator, nothing when it may. An operating system only to
// the very model it names; an application or certificate to either model of its device (the
// TI-92 Plus and Voyage 200 share them, so do the TI-89 and TI-89 Titanium); a licence never.
std::optional<std::string> FlashPartRefusal(const FlashHeader& part, const FlashTarget& calculator);

// The first refusal among the parts to be sent.
std::optional<std::string> FlashFileRefusal(const std::vector<FlashPart>& parts, const FlashTarget& calculator);

}  // namespace vantora
