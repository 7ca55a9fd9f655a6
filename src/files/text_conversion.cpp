#include "files/text_conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <exception>
#include <vector>

#include "files/bounded_read.h"
#include "files/file_errors.h"
#include "files/posix_file.h"
#include "files/temp_receive_files.h"
#include "link/exceptions.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kNameLength = 8;
// The progress bar moves before every this many source bytes.
constexpr std::int64_t kBytesPerStep = 1000;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;
// Each line of a text variable opens with a command byte; a space is a plain line.
constexpr std::uint8_t kLineCommand = 0x20;
constexpr std::uint8_t kFirstKeptByte = 0x1F;
constexpr std::uint8_t kTextTag = 0xE0;
// Before the text: 0x00 0x01 and the first command byte; after it: 0x00 and the tag.
constexpr std::size_t kFramingLength = 5;
// The data file opens with four zero bytes, as a receive leaves it; the record starts after them.
constexpr std::int32_t kRecordStart = 4;

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

struct ConvertedText {
  std::vector<std::uint8_t> bytes;
  bool too_long = false;

  void Add(std::uint8_t byte) {
    if (bytes.size() == kMaxConvertedTextLength) {
      too_long = true;
      return;
    }
    bytes.push_back(byte);
  }
};

// A line ends at CR LF, at a lone LF (Linux) and at a lone CR (old Macs); from 0x1F up: the
// byte as it is; other control bytes (tab, zero) have no place in a text variable. Reading
// stops as soon as the text cannot fit.
ConvertedText ConvertSource(const fs::path& source, ConvertProgress& progress) {
  const FileHandle handle = OpenRegularFile(source);
  struct stat info {};
  if (::fstat(handle.Get(), &info) != 0) throw ReadError(source, errno);
  const std::int64_t size = info.st_size;
  if (static_cast<std::uintmax_t>(size) > kLargestTextSource) return ConvertedText{{}, true};
  progress.SetConvertMax(size);
  progress.SetConvertPosition(0);

  ConvertedText text;
  std::int64_t number = 0;
  bool after_carriage_return = false;
  std::array<std::uint8_t, 64 * 1024> chunk{};
  while (!text.too_long) {
    const ssize_t got = ::read(handle.Get(), chunk.data(), chunk.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      throw ReadError(source, errno);
    }
    if (got == 0) break;
    for (std::size_t i = 0; i < static_cast<std::size_t>(got) && !text.too_long; ++i) {
      ++number;
      if (number % kBytesPerStep == 1) progress.SetConvertPosition(number);
      const std::uint8_t byte = chunk[i];
      const bool line_feed_of_pair = byte == kLineFeed && after_carriage_return;
      after_carriage_return = byte == kCarriageReturn;
      if (line_feed_of_pair) continue;
      if (byte == kCarriageReturn || byte == kLineFeed) {
        text.Add(kCarriageReturn);
        text.Add(kLineCommand);
      } else if (byte >= kFirstKeptByte) {
        text.Add(byte);
      }
    }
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

}  // namespace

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
                       const fs::path& source, const fs::path& dest, const std::string& comment) {
  FileWriterView& view = context.view;
  const std::string source_name = source.filename().string();
  const std::string dest_name = dest.filename().string();
  bool fallback_name = false;
  bool written = false;
  try {
    std::string name = TextVariableName(source);
    if (name.empty()) {
      name = kFallbackTextName;
      fallback_name = true;
    }
    const ConvertedText text = ConvertSource(source, progress);
    if (text.too_long) {
      throw EFileFormatError("The text of \"" + source_name +
                             "\" is too long: a TI-92 text variable that can be sent holds at most " +
                             std::to_string(kMaxConvertedTextLength) + " bytes after conversion. Nothing was written.");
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
      line += std::string(" Its name has no letters A to Z, so the variable is called \"") + kFallbackTextName +
              "\".";
    }
    view.AddReportLine(line);
  }
  return written ? ConvertResult::Written : ConvertResult::NotSaved;
}

}  // namespace vantora
