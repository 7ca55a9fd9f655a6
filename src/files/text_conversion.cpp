#include "files/text_conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <exception>
#include <system_error>
#include <vector>

#include "files/bounded_read.h"
#include "files/file_errors.h"
#include "files/pc_text.h"
#include "files/posix_file.h"
#include "files/temp_receive_files.h"
#include "files/ti_charset.h"
#include "files/utf8.h"
#include "link/exceptions.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kNameLength = 8;
// The progress bar moves before every this many source bytes.
constexpr std::int64_t kBytesPerStep = 1000;
constexpr std::uint8_t kCarriageReturn = 0x0D;
// Each line of a text variable opens with a command byte; a space is a plain line.
constexpr std::uint8_t kLineCommand = 0x20;
constexpr std::uint8_t kTextTag = 0xE0;
// Before the text: 0x00 0x01 and the first command byte; after it: 0x00 and the tag.
constexpr std::size_t kFramingLength = 5;
// The data file opens with four zero bytes, as a receive leaves it; the record starts after them.
constexpr std::int32_t kRecordStart = 4;

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

constexpr char32_t kCarriageReturnPoint = 0x0D;
constexpr char32_t kLineFeedPoint = 0x0A;
constexpr std::uint8_t kReplacement = '?';
// Listed one by one; beyond this many the list says how many more there are.
constexpr std::size_t kListedCharacters = 20;
constexpr std::size_t kListedLines = 10;

struct ConvertedText {
  std::vector<std::uint8_t> bytes;
  bool too_long = false;
  PcTextEncoding encoding = PcTextEncoding::Utf8;
  std::vector<UnknownCharacter> unknown;
  // Control characters that have no place in a text variable, with their lines.
  std::vector<UnknownCharacter> dropped;

  void Add(std::uint8_t byte) {
    if (bytes.size() == kMaxConvertedTextLength) {
      too_long = true;
      return;
    }
    bytes.push_back(byte);
  }

  void AddUnknown(char32_t code_point, std::size_t line) {
    Note(unknown, code_point, line);
    Add(kReplacement);
  }

  static void Note(std::vector<UnknownCharacter>& list, char32_t code_point, std::size_t line) {
    const auto known = std::find_if(list.begin(), list.end(),
                                    [code_point](const UnknownCharacter& c) { return c.code_point == code_point; });
    UnknownCharacter& entry = known != list.end() ? *known : list.emplace_back(UnknownCharacter{code_point, {}});
    if (entry.lines.empty() || entry.lines.back() != line) entry.lines.push_back(line);
  }
};

std::string ReadWholeSource(const FileHandle& handle, const fs::path& source, std::size_t size) {
  std::string bytes;
  bytes.reserve(size);
  std::array<char, 64 * 1024> chunk{};
  for (;;) {
    const ssize_t got = ::read(handle.Get(), chunk.data(), chunk.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      throw ReadError(source, errno);
    }
    if (got == 0) break;
    bytes.append(chunk.data(), static_cast<std::size_t>(got));
    if (bytes.size() > kLargestTextSource) break;
  }
  return bytes;
}

// The characters of the source as the calculator's bytes. A line ends at CR LF, at a lone LF
// (Linux) and at a lone CR (old Macs); other control characters (tab, zero) have no place in
// a text variable. A character without a byte is written as "?" and listed with its lines, so
// the caller can refuse the text. Reading stops as soon as the text cannot fit.
ConvertedText ConvertSource(const fs::path& source, ConvertProgress& progress) {
  const FileHandle handle = OpenRegularFile(source);
  struct stat info {};
  if (::fstat(handle.Get(), &info) != 0) throw ReadError(source, errno);
  const std::int64_t size = info.st_size;
  if (static_cast<std::uintmax_t>(size) > kLargestTextSource) return ConvertedText{{}, true, {}, {}, {}};
  progress.SetConvertMax(size);
  progress.SetConvertPosition(0);

  const std::string bytes = ReadWholeSource(handle, source, static_cast<std::size_t>(size));
  if (bytes.size() > kLargestTextSource) return ConvertedText{{}, true, {}, {}, {}};
  PcTextReader reader(bytes);
  ConvertedText text;
  text.encoding = reader.Encoding();
  // The progress bar moves before the source bytes numbered 1, 1001, 2001 ...
  std::int64_t next_step = 1;
  const auto show_progress = [&] {
    const auto read = static_cast<std::int64_t>(reader.Offset());
    while (next_step <= read) {
      progress.SetConvertPosition(next_step);
      next_step += kBytesPerStep;
    }
  };
  std::size_t line = 1;
  char32_t point = 0;
  bool have = reader.Next(point);
  while (have && !text.too_long) {
    show_progress();
    char32_t next = 0;
    bool have_next = reader.Next(next);
    if (point == kCarriageReturnPoint || point == kLineFeedPoint) {
      if (point == kCarriageReturnPoint && have_next && next == kLineFeedPoint) have_next = reader.Next(next);
      text.Add(kCarriageReturn);
      text.Add(kLineCommand);
      ++line;
    } else if (have_next && next == kCombiningOverline && TiOverlinedByte(point)) {
      text.Add(*TiOverlinedByte(point));
      have_next = reader.Next(next);
    } else if (point < 0x20) {
      // A text variable has no place for control characters: they are left out and named.
      ConvertedText::Note(text.dropped, point, line);
    } else if (const auto byte = TiByteFor(point)) {
      text.Add(*byte);
    } else {
      text.AddUnknown(point, line);
    }
    point = next;
    have = have_next;
  }
  progress.SetConvertPosition(size);
  return text;
}

// Lays the variable into the temporary files exactly as a received one would lie there.
void WriteTemporaryVariable(const TempFilePaths& temp, const std::string& name, const std::vector<std::uint8_t>& text) {
  const auto length = static_cast<std::uint16_t>(text.size() + kFramingLength);
  TempReceiveWriter writer(temp, true);
  writer.WriteData(std::array<std::uint8_t, 4>{});
  writer.WriteData(std::array<std::uint8_t, 5>{static_cast<std::uint8_t>(length >> 8),
                                               static_cast<std::uint8_t>(length), 0x00, 0x01, kLineCommand});
  writer.WriteData(text);
  writer.WriteData(std::array<std::uint8_t, 2>{0x00, kTextTag});
  const std::int32_t end = writer.DataPosition();
  writer.AddRecord({name, kRecordStart, end, end - kRecordStart, kTextType});
  writer.Close();
}

// Characters that would not show, or would rearrange the line around them, are named by
// their code only.
bool ShowsAsItself(char32_t c) {
  return c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && !(c >= 0x0300 && c <= 0x036F) && c != 0x00AD &&
         !(c >= 0x200B && c <= 0x200F) && !(c >= 0x2028 && c <= 0x202E) && !(c >= 0x2060 && c <= 0x206F) &&
         c != 0xFEFF && !(c >= 0xFFF9 && c <= 0xFFFB) && !(c >= 0xD800 && c <= 0xDFFF);
}

std::string LineList(const std::vector<std::size_t>& lines) {
  std::string text = lines.size() == 1 ? "line " : "lines ";
  for (std::size_t i = 0; i < lines.size() && i < kListedLines; ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(lines[i]);
  }
  if (lines.size() > kListedLines) text += " and " + std::to_string(lines.size() - kListedLines) + " more";
  return text;
}

std::string EncodingWarning(const std::string& source_name) {
  return source_name + " is neither UTF-8 nor UTF-16 text with a byte-order mark; it was read as Latin-1.";
}

std::string DroppedLine(const std::string& source_name, const std::vector<UnknownCharacter>& dropped) {
  std::string line = "In " + source_name + ", these control characters were left out: ";
  for (std::size_t i = 0; i < dropped.size(); ++i) {
    line += (i > 0 ? "; " : "") + ControlCharacterName(dropped[i].code_point) + " in " + LineList(dropped[i].lines);
  }
  return line + ".";
}

std::string UnknownHeadline(const std::string& source_name) {
  return "\"" + source_name + "\" holds characters that the calculator's character set does not have:";
}

std::string ReplacedLine(const std::string& source_name, const std::vector<UnknownCharacter>& unknown) {
  std::string line = "In " + source_name + ", \"?\" was written in place of: ";
  const std::vector<std::string> listed = UnknownCharacterLines(unknown);
  for (std::size_t i = 0; i < listed.size(); ++i) line += (i > 0 ? "; " : "") + listed[i];
  return line + ".";
}

}  // namespace

std::string ControlCharacterName(char32_t code_point) {
  static constexpr std::array<const char*, 32> kNames{
      "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",  "VT",  "FF", "CR",  "SO",  "SI",
      "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS", "GS",  "RS",  "US"};
  const std::string code = CodePointName(code_point);
  if (code_point < kNames.size()) return std::string(kNames[code_point]) + " (" + code + ")";
  return code;
}

std::vector<std::string> UnknownCharacterLines(const std::vector<UnknownCharacter>& unknown) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < unknown.size() && i < kListedCharacters; ++i) {
    const UnknownCharacter& character = unknown[i];
    std::string line;
    if (ShowsAsItself(character.code_point)) {
      AppendUtf8(line, character.code_point);
      line += " (" + CodePointName(character.code_point) + ")";
    } else {
      line = CodePointName(character.code_point);
    }
    lines.push_back(line + " in " + LineList(character.lines));
  }
  if (unknown.size() > kListedCharacters) {
    lines.push_back("and " + std::to_string(unknown.size() - kListedCharacters) + " other characters");
  }
  return lines;
}

std::string UnknownCharactersQuestion(const std::string& source_name, const std::vector<UnknownCharacter>& unknown) {
  std::string question = UnknownHeadline(source_name) + "\r";
  for (const std::string& line : UnknownCharacterLines(unknown)) question += line + "\r";
  return question + "\rWrite \"?\" in their place? (No: nothing is written.)";
}

std::string TextVariableName(const fs::path& source) {
  const std::string file = source.filename().string();
  const std::string stem = file.substr(0, file.find('.'));
  std::string name;
  std::size_t characters = 0;
  for (const char c : stem) {
    const auto byte = static_cast<unsigned char>(c);
    // A UTF-8 continuation byte belongs to the character before it.
    if ((byte & 0xC0) == 0x80) continue;
    if (++characters > kNameLength) break;
    if (IsLetter(byte)) name.push_back(c);
  }
  return name;
}

ConvertResult Txtto92g(const FileWriterContext& context, const FileSaveSettings& settings, ConvertProgress& progress,
                       const fs::path& source, const fs::path& dest, const std::string& comment,
                       const std::string& dest_shown, TextNameFrom name_from) {
  FileWriterView& view = context.view;
  const std::string source_name = source.filename().string();
  const std::string dest_name = dest_shown.empty() ? dest.filename().string() : dest_shown;
  bool fallback_name = false;
  bool written = false;
  ConvertedText text;
  // Written over its own source, the text would be gone before it was read.
  std::error_code not_there;
  if (std::filesystem::equivalent(source, dest, not_there)) {
    view.AddReportLine("Cannot convert " + source_name + " into " + dest_name +
                       ": it is the same file, and writing it would destroy the text. Nothing was written.");
    return ConvertResult::Failed;
  }
  try {
    std::string name = TextVariableName(name_from == TextNameFrom::Dest ? dest : source);
    if (name.empty()) {
      name = kFallbackTextName;
      fallback_name = true;
    }
    text = ConvertSource(source, progress);
    if (text.too_long) {
      throw EFileFormatError("The text of \"" + source_name +
                             "\" is too long: a TI-92 text variable that can be sent holds at most " +
                             std::to_string(kMaxConvertedTextLength) + " bytes after conversion. Nothing was written.");
    }
    if (text.encoding == PcTextEncoding::Latin1) view.AddReportLine(EncodingWarning(source_name));
    if (!text.unknown.empty() && !progress.ReplaceUnknownCharacters(source_name, text.unknown)) {
      view.AddReportLine(UnknownHeadline(source_name));
      for (const std::string& line : UnknownCharacterLines(text.unknown)) view.AddReportLine(line);
      view.AddReportLine("Nothing was written.");
      return ConvertResult::Refused;
    }
    WriteTemporaryVariable(settings.temp, name, text.bytes);
    std::string used_comment = comment;
    if (used_comment.empty()) used_comment = AskComment(view, dest, std::time(nullptr));
    written = SaveAs92g(context, settings, dest, false, used_comment, false);
  } catch (const std::exception& error) {
    view.AddReportLine(std::string("An error (") + ExceptionClassName(error) + ") occured while converting " +
                       source_name + " to " + dest_name + ".");
    // No message box on this path, so the report is the only place to say why.
    view.AddReportLine(error.what());
    return ConvertResult::Failed;
  }
  if (written) {
    std::string line = source_name + " was successfully converted to " + dest_name + ".";
    if (fallback_name) {
      const fs::path& named_after = name_from == TextNameFrom::Dest ? dest : source;
      line += " The name of " + named_after.filename().string() + " has no letters A to Z, so the variable is called \"" +
              kFallbackTextName + "\".";
    }
    view.AddReportLine(line);
    if (!text.unknown.empty()) view.AddReportLine(ReplacedLine(source_name, text.unknown));
    if (!text.dropped.empty()) view.AddReportLine(DroppedLine(source_name, text.dropped));
  }
  return written ? ConvertResult::Written : ConvertResult::NotSaved;
}

}  // namespace vantora
