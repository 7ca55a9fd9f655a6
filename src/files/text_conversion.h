#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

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

// The convert page's progress bar (ConvertBar), which the transfer view does not have.
class ConvertProgress {
 public:
  virtual ~ConvertProgress() = default;
  virtual void SetConvertMax(std::int64_t maximum) = 0;
  virtual void SetConvertPosition(std::int64_t position) = 0;
};

// For callers without a convert page.
class NoConvertProgress final : public ConvertProgress {
 public:
  void SetConvertMax(std::int64_t) override {}
  void SetConvertPosition(std::int64_t) override {}
};

// The file name without folder, cut at its first dot, its first 8 characters (UTF-8
// sequences count once), of which only the letters A-Z and a-z are kept. May be empty.
std::string TextVariableName(const std::filesystem::path& source);

// Turns the text file `source` into the single text-variable file `dest`: builds the variable
// in the temporary files of `settings` and lets SaveAs92g write it. An empty comment is asked
// for. The outcome goes to the finish report. A text over kMaxConvertedTextLength bytes after
// conversion is refused before anything is written; a name without letters becomes
// kFallbackTextName.
enum class ConvertResult {
  Failed,    // the text could not be converted (reported)
  NotSaved,  // converted, but the writer did not write `dest` (shown by the writer)
  Written,
};
ConvertResult Txtto92g(const FileWriterContext& context, const FileSaveSettings& settings, ConvertProgress& progress,
                       const std::filesystem::path& source, const std::filesystem::path& dest,
                       const std::string& comment);

}  // namespace vantora
