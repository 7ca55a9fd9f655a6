#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "files/save_as_92g.h"
#include "files/ti92_file_format.h"

namespace vantora {

inline constexpr std::uint8_t kTextType = 0x0B;
// What can be sent: the image holds the length word, five bytes of framing and the text.
inline constexpr std::size_t kMaxConvertedTextLength = kTi92LargestSendableImage - 2 - 5;
// Sources beyond this are not read on: no text that fits a variable is this long.
inline constexpr std::size_t kLargestTextSource = 16 * 1024 * 1024;
// For a source whose name has no letters: "text" itself is a calculator command.
inline constexpr const char* kFallbackTextName = "textfile";
inline constexpr const char* kTemporaryTextComment = "Temporary converted textfile";

// A character of a PC text that the calculator's set has no byte for, and the lines (from 1)
// it stands in.
struct UnknownCharacter {
  char32_t code_point = 0;
  std::vector<std::size_t> lines;
  friend bool operator==(const UnknownCharacter&, const UnknownCharacter&) = default;
};

// One line per character: "€ (U+20AC) in lines 3, 7"; a long list ends with how many more.
std::vector<std::string> UnknownCharacterLines(const std::vector<UnknownCharacter>& unknown);

// The question before "?" is written in their place: the characters and their lines, lines
// broken with carriage returns as in message texts.
std::string UnknownCharactersQuestion(const std::string& source_name, const std::vector<UnknownCharacter>& unknown);

// The convert page's progress bar (ConvertBar), which the transfer view does not have, and its
// question about characters without a byte.
class ConvertProgress {
 public:
  virtual ~ConvertProgress() = default;
  virtual void SetConvertMax(std::int64_t maximum) = 0;
  virtual void SetConvertPosition(std::int64_t position) = 0;
  // The text of `source_name` holds characters the calculator cannot store. True: write "?"
  // in their place; false: write nothing.
  virtual bool ReplaceUnknownCharacters(const std::string& source_name,
                                        const std::vector<UnknownCharacter>& unknown) = 0;
};

// For callers without a convert page: characters without a byte are replaced only when the
// caller said so beforehand.
class NoConvertProgress final : public ConvertProgress {
 public:
  explicit NoConvertProgress(bool replace_unknown = false) : replace_unknown_(replace_unknown) {}
  void SetConvertMax(std::int64_t) override {}
  void SetConvertPosition(std::int64_t) override {}
  bool ReplaceUnknownCharacters(const std::string&, const std::vector<UnknownCharacter>&) override {
    return replace_unknown_;
  }

 private:
  bool replace_unknown_;
};

// The file name without folder, cut at its first dot, its first 8 characters (UTF-8
// sequences count once), of which only the letters A-Z and a-z are kept. May be empty.
std::string TextVariableName(const std::filesystem::path& source);

// Turns the text file `source` into the single text-variable file `dest`: builds the variable
// in the temporary files of `settings` and lets SaveAs92g write it. The source is UTF-8 (with
// or without a byte-order mark) or UTF-16 with one; anything else is read as Latin-1 with a
// warning in the report. Characters become the calculator's bytes; for characters it has no
// byte for, `progress` is asked whether to write "?" in their place. An empty comment is
// asked for. The outcome goes to the finish report. A text over kMaxConvertedTextLength bytes
// after conversion is refused before anything is written; a name without letters becomes
// kFallbackTextName.
enum class ConvertResult {
  Failed,    // the text could not be converted (reported)
  Refused,   // it holds characters without a byte and "?" was not wanted (reported)
  NotSaved,  // converted, but the writer did not write `dest` (shown by the writer)
  Written,
};
// `dest_shown` names what was written in the report ("a TI-89 text variable" for a file that is
// only a step on the way); dest's own name when empty.
// The variable is named after the source, or after dest where the person chose dest's name.
// A dest that is the source itself (the same file, through a link too) is refused before
// anything is read. Control characters left out of the text (tab, escape ...) are named in
// the report.
enum class TextNameFrom { Source, Dest };
ConvertResult Txtto92g(const FileWriterContext& context, const FileSaveSettings& settings, ConvertProgress& progress,
                       const std::filesystem::path& source, const std::filesystem::path& dest,
                       const std::string& comment, const std::string& dest_shown = {},
                       TextNameFrom name_from = TextNameFrom::Source);

// "TAB (U+0009)", "ESC (U+001B)": a control character by its short name and code.
std::string ControlCharacterName(char32_t code_point);

}  // namespace vantora
