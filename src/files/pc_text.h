#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantora {

// How a PC text file is written: UTF-8 with or without a byte-order mark, UTF-16 with one;
// anything that is none of these is read as Latin-1, one character per byte.
enum class PcTextEncoding { Utf8, Utf16LittleEndian, Utf16BigEndian, Latin1 };

PcTextEncoding DetectPcTextEncoding(std::string_view bytes);

// The characters of a PC text file one at a time, without its byte-order mark.
class PcTextReader {
 public:
  explicit PcTextReader(std::string_view bytes);

  PcTextEncoding Encoding() const { return encoding_; }
  // The next character; false at the end.
  bool Next(char32_t& code_point);
  // Bytes of the file read so far.
  std::size_t Offset() const { return at_; }

 private:
  std::string_view bytes_;
  PcTextEncoding encoding_;
  std::size_t at_ = 0;
};

// The whole file as UTF-8.
std::string PcTextToUtf8(std::string_view bytes);

// The first `characters` characters of a file as UTF-8, from `head`, its first bytes (at least
// four per character and the mark); a character cut at the end of `head` is left out. `more`:
// `head` holds more than that.
struct PcTextStart {
  std::string text;
  bool more = false;
};
PcTextStart PcTextStartToUtf8(std::string_view head, std::size_t characters);

}  // namespace vantora
