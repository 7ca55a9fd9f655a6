#include "files/file_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "files/file_errors.h"
#include "files/flash_file.h"
#include "files/pc_text.h"
#include "files/posix_file.h"
#include "files/ti_charset.h"
#include "files/ti92_file_format.h"

namespace vantora {
namespace {

constexpr std::size_t kTextCommentLength = 30;
// Enough bytes for that many characters of any encoding, and a byte-order mark.
constexpr std::size_t kTextHeadLength = 4 * kTextCommentLength + 4;
constexpr std::uint8_t kFargoNameEnd = 0x81;
// Fargo tables are addressed by 16-bit offsets; a text running longer than they reach is damage,
// and stopping there keeps a hostile file from filling memory.
constexpr std::size_t kMaxFargoText = 65536;

// Reads single bytes and short runs at any offset of an open file, through a small window so that
// names read byte by byte cost one system call per window. Every read is checked against the
// size the file had when it was opened; a read outside it is EInOutError.
class FileBytes {
 public:
  explicit FileBytes(const std::filesystem::path& path) : path_(path) {
    // Non-blocking so that a FIFO given by name cannot hang the open.
    handle_ = FileHandle(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!handle_.IsOpen()) throw OpenError(path, errno);
    struct stat status {};
    if (::fstat(handle_.Get(), &status) != 0) throw OpenError(path, errno);
    if (S_ISDIR(status.st_mode)) throw OpenError(path, EISDIR);
    // Devices and pipes report no size, so nothing is ever read from them.
    size_ = S_ISREG(status.st_mode) ? static_cast<std::uint64_t>(status.st_size) : 0;
  }

  std::uint64_t Size() const { return size_; }

  std::uint8_t At(std::uint64_t offset) {
    if (offset >= size_) throw ReadPastEndError(path_);
    if (offset < window_start_ || offset >= window_start_ + window_.size()) Fill(offset);
    return window_[static_cast<std::size_t>(offset - window_start_)];
  }

  std::uint16_t BeWord(std::uint64_t offset) {
    const auto high = At(offset);
    return static_cast<std::uint16_t>(high << 8 | At(offset + 1));
  }

  // Stops at the first byte that differs, so a short file is only read as far as it matches.
  bool Matches(std::uint64_t offset, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (At(offset + i) != static_cast<std::uint8_t>(text[i])) return false;
    }
    return true;
  }

  // `length` bytes, cut at the first zero byte.
  std::string Padded(std::uint64_t offset, std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      const auto byte = At(offset + i);
      if (byte == 0) break;
      text.push_back(static_cast<char>(byte));
    }
    return text;
  }

  std::string Name(std::uint64_t offset) {
    const std::string field = Run(offset, kTi92NameSize);
    return Ti92NameField(Span(field), 0);
  }

  // The 16-bit entry count; EInOutError when its table does not fit in the file.
  std::uint16_t EntryCount() {
    const std::string header = Run(0, kTi92EntryTableOffset);
    const Ti92EntryCount field = ReadTi92EntryCount(Span(header), size_);
    if (!field.fits) {
      throw EInOutError("\"" + path_.string() + "\" is damaged: " + Ti92EntryTableMisfit(field.count) + ".");
    }
    return field.count;
  }

  static std::span<const std::uint8_t> Span(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  }

  std::string Run(std::uint64_t offset, std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>(At(offset + i)));
    return text;
  }

  // A Fargo string: up to a 0x00 or 0x81, which is not part of it. `next` is just past that end.
  std::string FargoString(std::uint64_t offset, std::uint64_t& next) {
    std::string text;
    for (;;) {
      const auto byte = At(offset++);
      if (byte == 0 || byte == kFargoNameEnd) break;
      if (text.size() == kMaxFargoText) throw EInOutError("Unended Fargo text in \"" + path_.string() + "\"");
      text.push_back(static_cast<char>(byte));
    }
    next = offset;
    return text;
  }

 private:
  void Fill(std::uint64_t offset) {
    constexpr std::size_t kWindow = 4096;
    window_start_ = offset;
    window_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, size_ - offset)));
    std::size_t done = 0;
    while (done < window_.size()) {
      const auto got = ::pread(handle_.Get(), window_.data() + done, window_.size() - done,
                               static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        window_.clear();
        throw ReadError(path_, errno);
      }
      if (got == 0) {
        // The file shrank since it was opened.
        window_.clear();
        throw ReadPastEndError(path_);
      }
      done += static_cast<std::size_t>(got);
    }
  }

  std::filesystem::path path_;
  FileHandle handle_;
  std::uint64_t size_ = 0;
  std::uint64_t window_start_ = 0;
  std::vector<std::uint8_t> window_;
};

std::string UpperAscii(std::string text) {
  for (auto& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

void ReadFargoLibraries(FileBytes& file, std::uint64_t first_name, std::uint8_t declared,
                        VariableFileType& info) {
  std::uint64_t offset = first_name;
  for (std::uint8_t i = 0; i < declared; ++i) {
    info.Libraries.push_back(file.FargoString(offset, offset));
    info.LibraryCount = static_cast<std::uint8_t>(info.Libraries.size());
  }
}

// The single-variable part of the classification; throws on the first read outside the file.
void ClassifySingle(FileBytes& file, const FargoFilter& filter, VariableFileType& info, bool& result) {
  info.Kind = static_cast<std::uint8_t>(fkSingle + file.At(0x48));
  const auto second_data_byte = file.At(89);
  if (second_data_byte == 'P') {
    result = filter.ShowFargo1;
    info.Kind = fkFargo1Program;
    const std::uint64_t table = file.BeWord(94) + 89u;
    ReadFargoLibraries(file, table + 1, file.At(table), info);
    std::uint64_t end = 0;
    info.Description = TiToUtf8(file.FargoString(file.BeWord(100) + 88u, end));
  }
  if (second_data_byte == 'L') {
    result = filter.ShowFargo1;
    info.Kind = fkFargo1Library;
  }
  if (file.Matches(90, "EXE")) {
    result = filter.ShowFargo2;
    if (file.Matches(94, "APPL")) {
      info.Kind = fkFargo2Program;
      const std::uint64_t table = file.BeWord(104) + 86u;
      const auto declared = static_cast<std::uint8_t>(file.BeWord(table) & 0xFFu);
      // A file that is both kinds at once (a 'P' and "EXE") ends up with the v2.x names only.
      info.Libraries.clear();
      info.LibraryCount = 0;
      ReadFargoLibraries(file, file.BeWord(table + 2) + 86u, declared, info);
      std::uint64_t end = 0;
      info.Description = TiToUtf8(file.FargoString(file.BeWord(108) + 86u, end));
    } else if (file.Matches(94, "DLL")) {
      info.Kind = fkFargo2Library;
      info.Description.clear();
    }
  }
}

constexpr std::string_view kFlashSignature = "**TIFL**";

bool IsFlashFile(FileBytes& file) { return file.Size() >= kFlashSignature.size() && file.Matches(0, kFlashSignature); }

// The part a Flash file is named after: an operating system, else an application, else a certificate.
const FlashHeader* MainPart(const std::vector<FlashHeader>& parts) {
  for (const std::uint8_t type : {kFlashOs, kFlashApplication, kFlashCertificate}) {
    for (const FlashHeader& part : parts) {
      if (part.type == type) return &part;
    }
  }
  return nullptr;
}

void ClassifyFlash(VariableFileType& info) {
  const std::vector<FlashHeader> parts = ReadFlashHeaders(info.FileName);
  info.EntryCount = static_cast<std::int32_t>(parts.size());
  const FlashHeader* main = MainPart(parts);
  if (main == nullptr) {
    info.Comment = "(licence only)";
    info.Unrecognized = "it holds only a licence, which is never sent";
    info.LicenceOnly = true;
    return;
  }
  info.Kind = main->type == kFlashOs ? fkFlashOs : main->type == kFlashApplication ? fkFlashApp : fkFlashCertificate;
  if (main->device == kFlashDeviceTi89) {
    info.Family = FileFamily::Ti89;
  } else {
    info.Family = main->hardware_id == kHardwareVoyage200 ? FileFamily::Voyage200
                                                          : FamilyOfFile(FileFamily::Ti92Plus, info.Extension);
  }
  const std::string model = main->hardware_id != 0 ? HardwareName(main->hardware_id) : FlashDeviceName(main->device);
  info.Comment = (main->name.empty() ? "" : main->name + " ") + main->RevisionText() + " (" + model + ")";
}

}  // namespace

bool ReadFileInfo(VariableFileType& Info, const FargoFilter& filter) {
  bool result = true;
  Info.Extension = DottedExtension(Info.FileName);
  if (!Info.Extension.empty()) Info.Extension = Info.Extension.substr(1, 3);
  Info.Comment.clear();
  Info.Description.clear();
  Info.Libraries.clear();
  Info.LibraryCount = 0;
  Info.EntryCount = 0;
  Info.Kind = fkUnrecognized;
  Info.Family.reset();
  Info.Unrecognized.clear();
  Info.LicenceOnly = false;

  FileBytes file(Info.FileName);
  Info.FileSize = static_cast<std::int64_t>(file.Size());
  if (IsFlashFile(file)) {
    ClassifyFlash(Info);
    return result;
  }
  std::optional<FileFamily> family;
  if (file.Size() >= kTi92MinimumFileSize) {
    const std::string start = file.Run(0, FileSignature{}.size());
    family = FamilyOfSignature(std::span(reinterpret_cast<const std::uint8_t*>(start.data()), start.size()));
  }
  if (!family) {
    if (UpperAscii(Info.Extension) == "TXT") {
      Info.Kind = fkText;
      // Its first characters, in whichever way the file is written.
      const std::size_t head = std::min<std::size_t>(static_cast<std::size_t>(file.Size()), kTextHeadLength);
      const PcTextStart start = PcTextStartToUtf8(file.Run(0, head), kTextCommentLength);
      Info.Comment = start.text;
      if (start.more || head < file.Size()) Info.Comment += "...";
    } else {
      Info.Kind = fkUnrecognized;
      Info.Comment = "(corrupted)";
      Info.Unrecognized = file.Size() == 0 ? "it is empty" : "it is neither a TI-92 file nor a text file";
    }
    return result;
  }

  Info.Family = FamilyOfFile(*family, Info.Extension);
  Info.Comment = TiToUtf8(file.Padded(kTi92CommentOffset, kTi92MaxCommentLength));
  Info.EntryCount = file.EntryCount();
  if (Info.EntryCount != 1) {
    Info.Kind = fkGroup;
    return result;
  }
  try {
    if (*Info.Family == FileFamily::Ti92) {
      ClassifySingle(file, filter, Info, result);
    } else {
      Info.Kind = static_cast<std::uint8_t>(fkSingle + file.At(0x48));
    }
  } catch (const EInOutError&) {
    Info.Comment += "**";
  }
  return result;
}

std::string FileKindText(std::uint8_t kind, const TypeNameTable& type_names) {
  switch (kind) {
    case fkUnrecognized:
      return "-";
    case fkText:
      return "Textfile";
    case fkFlashApp:
      return "Flash application";
    case fkFlashOs:
      return "Operating system";
    case fkFlashCertificate:
      return "Certificate";
    case fkFargo2Library:
      return "Fargo v2.x library";
    case fkFargo2Program:
      return "Fargo v2.x program";
    case fkFargo1Library:
      return "Fargo v1.x library";
    case fkFargo1Program:
      return "Fargo v1.x program";
    case fkGroup:
      return "Groupfile";
    default:
      break;
  }
  if (kind < fkSingle) return "unknown";
  const auto type = static_cast<std::uint8_t>(kind - fkSingle);
  if (type <= kLastNamedSingleType && !type_names[type].empty()) return "Single (" + type_names[type] + ")";
  if (const auto name = FlashTypeName(type)) return "Single (" + *name + ")";
  if (type <= kLastNamedSingleType) return "Single ()";
  return "unknown";
}

std::string IncludedTypeName(std::uint8_t type, const TypeNameTable& type_names) {
  if (type < type_names.size() && !type_names[type].empty()) return type_names[type];
  if (const auto name = FlashTypeName(type)) return *name;
  if (type < type_names.size()) return type_names[type];
  char text[24];
  std::snprintf(text, sizeof text, "unknown (0x%02X)", static_cast<unsigned>(type));
  return text;
}

std::vector<IncludedVariable> ListIncludedVariables(const std::filesystem::path& FileName,
                                                    const TypeNameTable& type_names) {
  constexpr std::size_t kMaxShownName = 16;
  FileBytes file(FileName);
  std::vector<IncludedVariable> list;
  if (IsFlashFile(file)) {
    for (const FlashHeader& part : ReadFlashHeaders(FileName)) {
      list.push_back({part.name.empty() ? "(no name)" : part.name, FlashTypeText(part.type), part.type, 0});
    }
    return list;
  }
  const std::uint16_t count = file.EntryCount();
  std::string prefix;
  if (count == 1) prefix = file.Name(kTi92DefaultFolderOffset) + "\\";
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t entry = kTi92EntryTableOffset + kTi92EntrySize * i;
    const auto name = file.Name(entry + 4);
    const auto type = file.At(entry + 12);
    if (type == kFolderType) {
      prefix = name + "\\";
      continue;
    }
    list.push_back(
        {(prefix + name).substr(0, kMaxShownName), IncludedTypeName(type, type_names), type, file.At(entry + 13)});
  }
  return list;
}

std::string DottedExtension(const std::filesystem::path& file) {
  const auto name = file.filename().string();
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string SizeText(std::int64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " b";
  if (bytes < 1048576) return std::to_string(bytes / 1024) + " kb";
  return std::to_string(bytes / 1048576) + " mb";
}

}  // namespace vantora
