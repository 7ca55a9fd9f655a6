#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/mono_picture.h"
#include "files/temp_receive_files.h"

namespace vantora {

class HostServices;

inline constexpr std::uint8_t kTextVariableType = 0x0B;
inline constexpr std::uint8_t kPictureVariableType = 0x10;

inline constexpr const char* kSeveralVariablesMessage = "You can only view single-text- or single-imagefiles!";
inline constexpr const char* kNothingToViewMessage = "No image- or textvariable was found!";

// A text variable's bytes from the first line's command byte on, as lines of the calculator's
// bytes. The command byte is kept as a character, so ordinary lines begin with a space;
// control bytes other than the line end are left out.
std::vector<std::string> DecodeTextLines(std::span<const std::uint8_t> bytes);

// Paints the set bits of a picture variable's bitmap onto `picture`, whose width is the
// variable's width; a row ends once it has reached that width. Clear bits paint nothing.
void PaintPictureBitmap(std::span<const std::uint8_t> bitmap, MonoPicture& picture);

// A width x height white picture with the bitmap painted on it. EFileFormatError when the
// size is beyond MonoPicture::kMaxPixels.
MonoPicture DecodePicture(int width, int height, std::span<const std::uint8_t> bitmap);

// A text or picture variable read for the viewers.
struct VariableView {
  std::uint8_t type = 0;
  std::string name;                // the calculator's bytes
  std::int64_t size = 0;           // the variable image: data length + 2
  std::vector<std::string> lines;  // text, the calculator's bytes
  MonoPicture picture;             // picture, at its own size
  // "Viewing abc (12 bytes)", in UTF-8
  std::string Status() const;
};

// Variable entries (not folder entries) of a TI-92 file's entry table: the rows of its
// included-variables list.
std::size_t IncludedVariableCount(const std::filesystem::path& file);

// The text or picture variable of a file holding at most one variable; nothing when it
// holds several. Throws the file errors (EFOpenError, EInOutError for a part beyond the
// end, EFileFormatError for a file that is not a TI-92 file) and Exception with
// kNothingToViewMessage when there is no text or picture variable.
std::optional<VariableView> ReadSingleFileVariable(const std::filesystem::path& file);

// The received item `row` of the temporary files when it is a text or picture variable;
// nothing for another type. Throws the file errors for a missing row or a record that
// points outside the data file.
std::optional<VariableView> ReadReceivedVariable(const TempFilePaths& paths, std::size_t row);

// What the text window shows, in UTF-8. A view adds lines below what is there; loading a
// companion text file replaces them. Both show the window.
struct TextViewer {
  static constexpr const char* kCaption = "Textviewer";
  bool visible = false;
  std::string status = "Viewing text";
  std::vector<std::string> lines;

  void Show() { visible = true; }
  void Hide() { visible = false; }
  void Add(const VariableView& view);
  void Load(std::vector<std::string> file_lines, std::string new_status);
};

// What the picture window shows. Its image turns white whenever the window becomes
// visible; a view then sizes the image and paints only black pixels onto it, while
// loading a companion picture replaces the image. Both show the window.
struct PictureViewer {
  static constexpr const char* kCaption = "Pictureviewer";
  bool visible = false;
  std::string status = "Viewing picture";
  MonoPicture image;

  void Show();
  void Hide() { visible = false; }
  void Add(const VariableView& view);
  void Load(MonoPicture picture, std::string new_status);
};

// The "&View" button of the file page for `file`: the refusal for several variables is an
// information box, any error an error box with the error's message. True when shown.
bool ExtractData(const std::filesystem::path& file, HostServices& host, TextViewer& text, PictureViewer& picture);

// The "&View" button of the save page: shows the received item of the selected row (none
// selected: nothing) when it is a text or picture variable. Errors go to an error box.
// True when shown.
bool ViewReceivedItem(const TempFilePaths& paths, std::optional<std::size_t> selected_row, HostServices& host,
                      TextViewer& text, PictureViewer& picture);

}  // namespace vantora
