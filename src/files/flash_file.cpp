/*
 * Reads, checks and builds Flash files, and decides whether their parts may go to a calculator.
 * Both readers end in one walk over the parts, either from memory with the data kept or from an
 * open file with only headers and first bytes read, so a listing and a full read apply the same
 * checks. The walk stops at the first fault with an exception, and no partial list is returned.
 * The refusal functions work on headers already parsed and return the reason as text instead of
 * throwing, the file check asking the part check about the parts that are sent.
 */
#include "files/flash_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <limits>

#include "files/bounded_read.h"
#include "files/file_errors.h"
#include "files/file_family.h"
#include "files/message_name.h"
#include "files/posix_file.h"

namespace vantora {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature{'*', '*', 'T', 'I', 'F', 'L', '*', '*'};
// Offsets count from the start of a part, not of the file.
constexpr std::size_t kRevisionMajorOffset = 8;
constexpr std::size_t kRevisionMinorOffset = 9;
constexpr std::size_t kNameLengthOffset = 16;
constexpr std::size_t kNameOffset = 17;
constexpr std::size_t kDeviceOffset = 48;
constexpr std::size_t kTypeOffset = 49;
constexpr std::size_t kHardwareOffset = 73;
// Four bytes, least significant first, at 74 to 77, which ends the 78-byte header.
constexpr std::size_t kSizeOffset = 74;

using Header = std::array<std::uint8_t, kFlashHeaderSize>;

std::string Quoted(const std::string& what) { return "\"" + what + "\""; }

EFileFormatError NotFlash(const std::string& what) { return EFileFormatError(Quoted(what) + " is not a Flash file"); }

EFileFormatError Damaged(const std::string& what, const std::string& reason) {
  return EFileFormatError("Flash file " + Quoted(what) + ": " + reason);
}

std::string TooLarge(const std::filesystem::path& file) {
  return Quoted(file.string()) + " is larger than " + std::to_string(kMaxFlashFileSize / (1024 * 1024)) +
         " MB, more than any Flash file";
}

std::string Hex(std::uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(byte));
  return text;
}

// Where the parts are read from: memory, or an open file read at offsets.
class Source {
 public:
  virtual ~Source() = default;
  virtual std::uint64_t Size() const = 0;
  // The range must lie within Size(): the memory source copies without checking, so callers test
  // the remaining length first.
  virtual void Read(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

class MemorySource final : public Source {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  void Read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

class FileSource final : public Source {
 public:
  explicit FileSource(const std::filesystem::path& path) : path_(path), handle_(OpenRegularFile(path)) {
    struct stat info {};
    if (::fstat(handle_.Get(), &info) != 0) throw ReadError(path_, errno);
    size_ = static_cast<std::uint64_t>(info.st_size);
  }
  std::uint64_t Size() const override { return size_; }
  void Read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    // pread may return fewer bytes than asked, so it is repeated from where it stopped until `out`
    // is full; a call interrupted by a signal (EINTR) is just tried again. The offset is passed on
    // each call, so no file position is kept.
    while (done < out.size()) {
      const auto got =
          ::pread(handle_.Get(), out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw ReadError(path_, errno);
      // The file shrank since it was opened.
      if (got == 0) throw ReadPastEndError(path_);
      done += static_cast<std::size_t>(got);
    }
  }

 private:
  std::filesystem::path path_;
  FileHandle handle_;
  std::uint64_t size_ = 0;
};

bool SignatureAt(Source& source, std::uint64_t offset) {
  // Sizes are unsigned, so `offset` must not exceed Size(); a larger one would wrap to a huge
  // remainder. Fewer than 8 bytes left counts as no signature, which also covers empty input.
  if (source.Size() - offset < kSignature.size()) return false;
  std::array<std::uint8_t, kSignature.size()> start{};
  source.Read(offset, start);
  return start == kSignature;
}

// Builds the value from the highest byte down: bytes 00 01 00 00 give 0x00000100, that is 256.
std::uint32_t Le32(const Header& header, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = value << 8 | header[offset + i];
  return value;
}

// The header's fields, checked for what makes sense without the data.
FlashHeader CheckedHeader(const Header& bytes, std::size_t part, const std::string& what) {
  const std::string its = "its part " + std::to_string(part);
  FlashHeader header;
  header.revision_major = bytes[kRevisionMajorOffset];
  header.revision_minor = bytes[kRevisionMinorOffset];
  header.device = bytes[kDeviceOffset];
  header.type = bytes[kTypeOffset];
  header.hardware_id = bytes[kHardwareOffset];
  header.data_size = Le32(bytes, kSizeOffset);
  if (header.device != kFlashDeviceTi89 && header.device != kFlashDeviceTi92Plus) {
    throw Damaged(what, its + " is for device " + Hex(header.device) + ", not a " + FlashDeviceName(kFlashDeviceTi89) +
                            " nor a " + FlashDeviceName(kFlashDeviceTi92Plus));
  }
  if (header.type != kFlashOs && header.type != kFlashApplication && header.type != kFlashCertificate &&
      header.type != kFlashLicence) {
    throw Damaged(what, its + " has data type " + Hex(header.type) +
                            ", which is no operating system, application, certificate or licence");
  }
  // 0 means every model of the device; any other id must be one of the device's two.
  if (header.hardware_id != 0 && DeviceOfHardware(header.hardware_id) != header.device) {
    throw Damaged(what, its + " is for the " + FlashDeviceName(header.device) + " but names hardware " +
                            std::to_string(header.hardware_id) + ", which is none of theirs");
  }
  // Checked before the copy: a length byte can say up to 255, and 17 + 255 lies far beyond the
  // 78-byte header array.
  const std::size_t name_length = bytes[kNameLengthOffset];
  if (name_length > kFlashNameSize) {
    throw Damaged(what, its + " gives its name " + std::to_string(name_length) + " characters; a header holds " +
                            std::to_string(kFlashNameSize));
  }
  header.name.assign(bytes.begin() + kNameOffset, bytes.begin() + static_cast<std::ptrdiff_t>(kNameOffset + name_length));
  return header;
}

// `first` is empty exactly when the part has no data. A certificate needs at least one byte but
// may start with any value; a licence passes even when empty.
void CheckDataStart(const FlashHeader& header, std::size_t part, const std::string& what,
                    std::optional<std::uint8_t> first) {
  if (!header.IsSent()) return;
  if (!first) throw Damaged(what, "its part " + std::to_string(part) + " holds no data");
  if (header.type == kFlashOs && *first != kFlashOsDataStart) {
    throw Damaged(what, "an operating system's data must start with " + Hex(kFlashOsDataStart) + " (part " +
                            std::to_string(part) + " starts with " + Hex(*first) + ")");
  }
  if (header.type == kFlashApplication && *first != kFlashApplicationDataStart) {
    throw Damaged(what, "an application's data must start with " + Hex(kFlashApplicationDataStart) + " (part " +
                            std::to_string(part) + " starts with " + Hex(*first) + ")");
  }
}

// Walks the parts; with `data` set, each part's data is read into it.
std::vector<FlashHeader> Walk(Source& source, const std::string& what, std::vector<FlashPart>* data) {
  // Tested apart from the loop so that a foreign or empty file is reported as no Flash file, while
  // the same fault further on means a damaged one.
  if (!SignatureAt(source, 0)) throw NotFlash(what);
  std::vector<FlashHeader> headers;
  std::uint64_t offset = 0;
  for (std::size_t part = 1; offset < source.Size(); ++part) {
    const std::uint64_t left = source.Size() - offset;
    if (!SignatureAt(source, offset)) {
      throw Damaged(what, "after its part " + std::to_string(part - 1) + " come " + std::to_string(left) +
                              " bytes that are no Flash part");
    }
    // The signature takes only 8 bytes, so a part with 8 to 77 bytes left gets this far and is
    // caught here before the header is read.
    if (left < kFlashHeaderSize) {
      throw Damaged(what, "its part " + std::to_string(part) + " is cut short: the file ends " +
                              std::to_string(left) + " bytes into its " + std::to_string(kFlashHeaderSize) +
                              "-byte header");
    }
    Header bytes{};
    source.Read(offset, bytes);
    FlashHeader header = CheckedHeader(bytes, part, what);
    const std::uint64_t available = left - kFlashHeaderSize;
    // Must come before the buffer is allocated: the header can claim up to 4 GB, and past this
    // check the claim is bounded by what the source holds. With 178 bytes left, 100 are available,
    // so a size of 101 is refused.
    if (header.data_size > available) {
      throw Damaged(what, "its part " + std::to_string(part) + " says " + std::to_string(header.data_size) +
                              " bytes but the file ends after " + std::to_string(available));
    }
    const std::uint64_t start = offset + kFlashHeaderSize;
    std::optional<std::uint8_t> first;
    // Both branches leave the first data byte in `first`, so the start check below does not depend
    // on whether the data was wanted.
    if (data != nullptr) {
      std::vector<std::uint8_t> content(header.data_size);
      source.Read(start, content);
      if (!content.empty()) first = content.front();
      data->push_back({header, std::move(content)});
    } else if (header.data_size > 0) {
      std::array<std::uint8_t, 1> byte{};
      source.Read(start, byte);
      first = byte[0];
    }
    CheckDataStart(header, part, what, first);
    // Each round moves on by at least 78 bytes, so the loop ends even with empty parts, and the
    // size check keeps `offset` from passing the end. A part at 0 with 100 data bytes puts the
    // next at 178.
    offset = start + header.data_size;
    headers.push_back(std::move(header));
  }
  return headers;
}

std::string CalculatorText(const FlashTarget& calculator) {
  if (calculator.hardware_id && DeviceOfHardware(*calculator.hardware_id) == calculator.device) {
    return "a " + HardwareName(*calculator.hardware_id) + " (hardware " + std::to_string(*calculator.hardware_id) +
           ")";
  }
  return "a " + FlashDeviceName(calculator.device);
}

}  // namespace

std::string FlashHeader::RevisionText() const {
  char text[16];
  // The minor number is padded to two digits, so 2 and 9 read 2.09 and stay apart from 2 and 90,
  // which read 2.90. The longest text, 255.255, fits the buffer.
  std::snprintf(text, sizeof text, "%u.%02u", static_cast<unsigned>(revision_major),
                static_cast<unsigned>(revision_minor));
  return text;
}

std::string FlashTypeText(std::uint8_t type) {
  switch (type) {
    case kFlashOs: return "operating system";
    case kFlashApplication: return "application";
    case kFlashCertificate: return "certificate";
    case kFlashLicence: return "licence";
    default: break;
  }
  return "Flash part of type " + Hex(type);
}

bool HasFlashSignature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kSignature.size() && std::equal(kSignature.begin(), kSignature.end(), bytes.begin());
}

std::vector<FlashPart> ParseFlashFile(std::span<const std::uint8_t> bytes, const std::string& what) {
  MemorySource source(bytes);
  std::vector<FlashPart> parts;
  Walk(source, what, &parts);
  return parts;
}

std::vector<FlashPart> ReadFlashFile(const std::filesystem::path& file) {
  const auto bytes = ReadRegularFileUpTo(file, kMaxFlashFileSize, TooLarge(file));
  return ParseFlashFile(bytes, file.string());
}

std::vector<FlashHeader> ReadFlashHeaders(const std::filesystem::path& file) {
  FileSource source(file);
  // Listed as the reader takes it: a file too large to send is no Flash file here either.
  if (source.Size() > kMaxFlashFileSize) throw EFileFormatError(TooLarge(file));
  return Walk(source, file.string(), nullptr);
}

std::vector<std::uint8_t> FlashFileBytes(const std::vector<FlashPart>& parts) {
  std::vector<std::uint8_t> out;
  for (const FlashPart& part : parts) {
    if (part.header.name.size() > kFlashNameSize) {
      throw EFileFormatError("The Flash name \"" + MessageName(part.header.name) + "\" is longer than " +
                             std::to_string(kFlashNameSize) + " characters");
    }
    if (part.data.size() > std::numeric_limits<std::uint32_t>::max()) {
      throw EFileFormatError("A Flash part of " + std::to_string(part.data.size()) +
                             " bytes is more than its header can say");
    }
    // Starts as all zeros, so bytes without a field here and the rest of a short name are written
    // as 0. Header bytes that FlashHeader has no field for are therefore not carried over from a
    // file that was read.
    Header header{};
    std::copy(kSignature.begin(), kSignature.end(), header.begin());
    header[kRevisionMajorOffset] = part.header.revision_major;
    header[kRevisionMinorOffset] = part.header.revision_minor;
    header[kNameLengthOffset] = static_cast<std::uint8_t>(part.header.name.size());
    std::copy(part.header.name.begin(), part.header.name.end(), header.begin() + kNameOffset);
    header[kDeviceOffset] = part.header.device;
    header[kTypeOffset] = part.header.type;
    header[kHardwareOffset] = part.header.hardware_id;
    // Taken from the data, not from header.data_size, so a caller may change the data without
    // updating that field. 256 bytes are written as 00 01 00 00, the order Le32 reads.
    const auto size = static_cast<std::uint32_t>(part.data.size());
    for (std::size_t i = 0; i < 4; ++i) header[kSizeOffset + i] = static_cast<std::uint8_t>(size >> (8 * i));
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), part.data.begin(), part.data.end());
  }
  return out;
}

void WriteFlashFile(const std::filesystem::path& file, const std::vector<FlashPart>& parts) {
  // Built before the writer is opened, so a name or size that does not fit throws before anything
  // on disk is touched.
  const auto bytes = FlashFileBytes(parts);
  ReplacingFileWriter writer(file);
  writer.Out().Write(bytes);
  writer.Commit();
}

// The part's own type is judged first, then whether the calculator is one of the two devices with
// Flash memory, then the match between them. Later tests rely on earlier ones: past the device
// test the calculator is 0x88 or 0x98.
std::optional<std::string> FlashPartRefusal(const FlashHeader& part, const FlashTarget& calculator) {
  const std::string what =
      "the " + FlashTypeText(part.type) + (part.name.empty() ? "" : " \"" + MessageName(part.name) + "\"");
  if (!part.IsSent()) return what + " stays on the PC: a licence is never sent";
  if (part.type != kFlashOs && part.type != kFlashApplication && part.type != kFlashCertificate) {
    return what + " is nothing a calculator takes";
  }
  if (calculator.device != kFlashDeviceTi89 && calculator.device != kFlashDeviceTi92Plus) {
    return "the calculator is " + CalculatorText(calculator) + ", which has no Flash memory";
  }
  if (part.type != kFlashOs) {
    if (part.device == calculator.device) return std::nullopt;
    return what + " is made for the " + FlashDeviceName(part.device) + ", and the calculator is " +
           CalculatorText(calculator);
  }
  // A wrong operating system leaves the calculator waiting for another: only an exact match goes.
  if (part.hardware_id == 0) {
    return what + " names no model in its header, so it cannot be checked against the calculator";
  }
  const std::string made_for =
      what + " is made for the " + HardwareName(part.hardware_id) + " (hardware " + std::to_string(part.hardware_id) + ")";
  // An id that belongs to another device is treated like a missing one, since it contradicts the
  // device byte and names no usable model. After this test `hardware_id` holds a value, which the
  // comparison below dereferences.
  if (!calculator.hardware_id || DeviceOfHardware(*calculator.hardware_id) != calculator.device) {
    return made_for + ", and the calculator did not tell which model of the " + FlashDeviceName(calculator.device) +
           " it is";
  }
  if (part.device != calculator.device || part.hardware_id != *calculator.hardware_id) {
    return made_for + ", and the calculator is " + CalculatorText(calculator);
  }
  return std::nullopt;
}

// Stops at the first refusal, so one unfit part holds back the whole file. Licences are passed
// over rather than refused: a file with a fitting application and a licence can go, one with a
// licence alone cannot.
std::optional<std::string> FlashFileRefusal(const std::vector<FlashPart>& parts, const FlashTarget& calculator) {
  bool any = false;
  for (const FlashPart& part : parts) {
    if (!part.header.IsSent()) continue;
    any = true;
    if (auto refusal = FlashPartRefusal(part.header, calculator)) return refusal;
  }
  if (!any) return "it holds a licence only, and a licence is never sent";
  return std::nullopt;
}

}  // namespace vantora
