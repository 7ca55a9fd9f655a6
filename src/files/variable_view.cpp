/*
 * Reads a text or picture variable, either from a TI-92 file or from the temporary receive files,
 * and puts it into the matching viewer. Both sources are read through RangedFile, which checks
 * each range against the file's size, and both produce a VariableView that Show routes by its
 * type. The readers report trouble by throwing; ExtractData and ViewReceivedItem catch Exception,
 * show its message in a box and return false. Names and lines stay in the calculator's bytes until
 * a viewer or Status turns them into UTF-8.
 */
#include "files/variable_view.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/file_errors.h"
#include "files/posix_file.h"
#include "files/ti92_file_format.h"
#include "files/ti_charset.h"
#include "link/host_services.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;

// An open file read in pieces; every piece must lie inside the file.
class RangedFile {
 public:
  explicit RangedFile(fs::path path) : path_(std::move(path)) {
    // Non-blocking, so that a FIFO named by mistake cannot hang the open.
    handle_ = FileHandle(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!handle_.IsOpen()) throw OpenError(path_, errno);
    struct stat info {};
    if (::fstat(handle_.Get(), &info) != 0) throw ReadError(path_, errno);
    // Opening a directory or a FIFO for reading can succeed, but the range checks need a real file
    // size, so anything but a regular file is refused here.
    if (!S_ISREG(info.st_mode)) throw EFOpenError("Cannot open file \"" + path_.string() + "\": not a regular file");
    size_ = static_cast<std::uint64_t>(info.st_size);
  }

  std::uint64_t Size() const { return size_; }

  std::vector<std::uint8_t> Read(std::uint64_t offset, std::uint64_t count) const {
    // Written as a subtraction so that a huge offset plus count cannot wrap around and pass. It
    // also runs before the buffer is allocated, so a damaged count cannot ask for more memory than
    // the file is long.
    if (offset > size_ || count > size_ - offset) throw ReadPastEndError(path_);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    std::size_t done = 0;
    while (done < bytes.size()) {
      // pread may deliver less than asked, hence the loop. It leaves the file position alone, so
      // reads are independent of each other's order.
      const ssize_t got = ::pread(handle_.Get(), bytes.data() + done, bytes.size() - done,
                                  static_cast<off_t>(offset + done));
      if (got < 0) {
        if (errno == EINTR) continue;
        throw ReadError(path_, errno);
      }
      if (got == 0) throw ReadPastEndError(path_);  // shrank while we read
      done += static_cast<std::size_t>(got);
    }
    return bytes;
  }

  std::uint16_t BigEndianWord(std::uint64_t offset) const {
    const auto bytes = Read(offset, 2);
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
  }

 private:
  fs::path path_;
  FileHandle handle_;
  std::uint64_t size_ = 0;
};


// A count worked out from a stored length; a damaged length below the fixed part reads nothing.
std::uint64_t CountAfter(std::int64_t length, std::int64_t fixed) {
  // The length is compared before subtracting, because the result is unsigned: length 20 with a
  // fixed part of 5 gives 15, while length 3 gives 0 instead of a huge count.
  return length > fixed ? static_cast<std::uint64_t>(length - fixed) : 0;
}

// Height and width at `dimensions`, then `bitmap_count` bitmap bytes at `dimensions` + 4.
MonoPicture ReadPicture(const RangedFile& in, std::uint64_t dimensions, std::uint64_t bitmap_count) {
  const int height = in.BigEndianWord(dimensions);
  const int width = in.BigEndianWord(dimensions + 2);
  // Tested before the bitmap is read, so impossible dimensions are reported as such and not as a
  // read past the end. DecodePicture repeats the test for callers that come to it directly.
  if (!MonoPicture::Fits(width, height)) {
    throw EFileFormatError("The picture is " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels, too large to show");
  }
  return DecodePicture(width, height, in.Read(dimensions + 4, bitmap_count));
}

struct TableEntry {
  std::uint32_t data_offset = 0;
  std::string name;
  std::uint8_t type = 0;
};

struct EntryTable {
  std::vector<TableEntry> entries;
  std::size_t variables = 0;
};

EntryTable ReadEntryTable(const RangedFile& in, const fs::path& file) {
  const std::uint64_t size = in.Size();
  if (size < kTi92MinimumFileSize) {
    throw EFileFormatError("Not a TI-92 file: \"" + file.string() + "\" has only " + std::to_string(size) +
                           " bytes");
  }
  const auto header = in.Read(0, kTi92EntryTableOffset);
  if (!FamilyOfSignature(header)) {
    throw EFileFormatError("Not a TI-92 file: \"" + file.string() + "\" does not begin with \"**TI92**\"");
  }
  const Ti92EntryCount count_field = ReadTi92EntryCount(header, size);
  if (!count_field.fits) {
    throw EFileFormatError("Not a TI-92 file: \"" + file.string() + "\": " + Ti92EntryTableMisfit(count_field.count));
  }
  const std::size_t count = count_field.count;
  // The count has to be checked before this read. From here on offsets are relative to the table,
  // not to the file: in each 16-byte entry the data offset is at 0, the name at 4 and the type at
  // 12.
  const auto table = in.Read(kTi92EntryTableOffset, kTi92EntrySize * count);
  EntryTable result;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kTi92EntrySize * i;
    TableEntry entry{Ti92Le32(table, at), Ti92NameField(table, at + 4), table[at + 12]};
    if (entry.type != kFolderType) ++result.variables;
    result.entries.push_back(std::move(entry));
  }
  return result;
}

// Every byte the character set gives a character, control codes aside.
bool IsTextCharacter(std::uint8_t byte) { return byte == 0x0B || byte >= 0x0E; }

void ShowError(HostServices& host, const Exception& error) {
  host.MessageBox(error.Message(), MsgIcon::Error, MsgButtons::Ok);
}

// Any type but text goes to the picture viewer. This relies on both readers returning a view for
// text and picture variables alone.
void Show(const VariableView& view, TextViewer& text, PictureViewer& picture) {
  if (view.type == kTextVariableType) {
    text.Add(view);
  } else {
    picture.Add(view);
  }
}

}  // namespace

std::vector<std::string> DecodeTextLines(std::span<const std::uint8_t> bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (const std::uint8_t byte : bytes) {
    if (byte == 0x0D) {
      lines.push_back(std::move(line));
      // A moved-from string has no specified content, so it is cleared before the next line is
      // collected.
      line.clear();
    } else if (IsTextCharacter(byte)) {
      line.push_back(static_cast<char>(byte));
    }
  }
  // The last line has no line end after it and is added here. Empty input therefore gives one
  // empty line, and input ending in 0x0D gets an empty line at the end.
  lines.push_back(std::move(line));
  return lines;
}

void PaintPictureBitmap(std::span<const std::uint8_t> bitmap, MonoPicture& picture) {
  const int width = picture.Width();
  int x = 0;
  int y = 0;
  for (const std::uint8_t byte : bitmap) {
    // Each row starts on a fresh byte. With a width of 10, the first two bytes paint from x = 0
    // and x = 8; then x is 16 and the third byte starts the next row. Set padding bits reach
    // SetBlack with an x beyond the width.
    if (x >= width) {
      x = 0;
      ++y;
    }
    for (int bit = 0; bit < 8; ++bit) {
      // The highest bit is the leftmost pixel of the eight.
      if ((byte & (0x80u >> bit)) != 0) picture.SetBlack(x + bit, y);
    }
    x += 8;
  }
}

MonoPicture DecodePicture(int width, int height, std::span<const std::uint8_t> bitmap) {
  if (!MonoPicture::Fits(width, height)) {
    throw EFileFormatError("The picture is " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels, too large to show");
  }
  MonoPicture picture(width, height);
  PaintPictureBitmap(bitmap, picture);
  return picture;
}

std::string VariableView::Status() const {
  return "Viewing " + TiToUtf8(name) + " (" + std::to_string(size) + " bytes)";
}

std::size_t IncludedVariableCount(const fs::path& file) {
  const RangedFile in(file);
  return ReadEntryTable(in, file).variables;
}

std::optional<VariableView> ReadSingleFileVariable(const fs::path& file) {
  const RangedFile in(file);
  const EntryTable table = ReadEntryTable(in, file);
  // A file without variables passes this test and ends in the exception after the loop.
  if (table.variables > 1) return std::nullopt;
  std::string prefix;
  for (const TableEntry& entry : table.entries) {
    if (entry.type == kFolderType) {
      // A folder entry names the folder for the entries after it, so "main" followed by "abc" is
      // shown as main\abc.
      prefix = entry.name + "\\";
      continue;
    }
    // The offsets are full 32-bit values, so the data may lie beyond 64 KB.
    const std::uint64_t content = std::uint64_t{entry.data_offset} + 6;
    // The block begins with four bytes and then the length word, so the word lies just before the
    // content: for data offset 0x52 it is at 0x56 and the content at 0x58.
    const std::int64_t length = in.BigEndianWord(content - 2);
    VariableView view;
    view.type = entry.type;
    view.name = prefix + entry.name;
    view.size = length + 2;
    if (entry.type == kTextVariableType) {
      // Skips two bytes before the first line and leaves out one byte at the end, three in all:
      // with length 20, 17 bytes are read.
      view.lines = DecodeTextLines(in.Read(content + 2, CountAfter(length, 3)));
      return view;
    }
    if (entry.type == kPictureVariableType) {
      // The five bytes taken off are the height and width words and one byte after the bitmap.
      view.picture = ReadPicture(in, content, CountAfter(length, 5));
      return view;
    }
  }
  throw Exception(kNothingToViewMessage);
}

std::optional<VariableView> ReadReceivedVariable(const TempFilePaths& paths, std::size_t row) {
  const RangedFile index(paths.index);
  const RangedFile data(paths.data);
  // A row beyond the end of the index makes this read throw.
  const auto bytes = index.Read(std::uint64_t{row} * kTempIndexRecordSize, kTempIndexRecordSize);
  const TempIndexRecord record =
      DecodeTempIndexRecord(std::span<const std::uint8_t, kTempIndexRecordSize>(bytes.data(), bytes.size()));
  if (record.type != kTextVariableType && record.type != kPictureVariableType) return std::nullopt;
  // Tested while still signed; the cast below would turn a negative start into an enormous offset.
  if (record.start < 0) {
    throw EInOutError("The received item \"" + record.name + "\" is listed at position " +
                      std::to_string(record.start) + " of \"" + paths.data.string() + "\"");
  }
  const auto start = static_cast<std::uint64_t>(record.start);
  VariableView view;
  view.type = record.type;
  view.name = record.name;
  view.size = record.size;
  if (record.type == kTextVariableType) {
    // Here start points at the length word itself, and the record's size counts that word too.
    // Hence 4 and 5 where the file reader has 2 and 3: size 22 means length 20, and again 17 bytes
    // are read.
    view.lines = DecodeTextLines(data.Read(start + 4, CountAfter(record.size, 5)));
  } else {
    const std::int64_t length = data.BigEndianWord(start);
    view.picture = ReadPicture(data, start + 2, CountAfter(length, 5));
  }
  return view;
}

void TextViewer::Add(const VariableView& view) {
  Show();
  status = view.Status();
  // The view's lines are still calculator bytes and are converted here, whereas Load takes its
  // lines as they are.
  for (const std::string& line : view.lines) lines.push_back(TiToUtf8(line));
}

void TextViewer::Load(std::vector<std::string> file_lines, std::string new_status) {
  Show();
  lines = std::move(file_lines);
  status = std::move(new_status);
}

void PictureViewer::Show() {
  // Whitens only on the change from hidden to visible, so a view added while the window is open
  // does not start from a cleared image.
  if (!visible) image.FillWhite();
  visible = true;
}

void PictureViewer::Add(const VariableView& view) {
  // Has to come before the painting, since showing a hidden window whitens the image.
  Show();
  status = view.Status();
  image.Resize(view.picture.Width(), view.picture.Height());
  image.PaintBlackFrom(view.picture);
}

void PictureViewer::Load(MonoPicture picture, std::string new_status) {
  // Shown first: becoming visible whitens the image, which must not wipe the loaded one.
  Show();
  image = std::move(picture);
  status = std::move(new_status);
}

bool ExtractData(const fs::path& file, HostServices& host, TextViewer& text, PictureViewer& picture) {
  try {
    // The variable is read completely before a viewer is touched, so a failed read leaves both
    // viewers as they were.
    const std::optional<VariableView> view = ReadSingleFileVariable(file);
    if (!view) {
      host.MessageBox(kSeveralVariablesMessage, MsgIcon::Information, MsgButtons::Ok);
      return false;
    }
    Show(*view, text, picture);
    return true;
  } catch (const Exception& error) {
    ShowError(host, error);
    return false;
  }
}

bool ViewReceivedItem(const TempFilePaths& paths, std::optional<std::size_t> selected_row, HostServices& host,
                      TextViewer& text, PictureViewer& picture) {
  if (!selected_row) return false;
  try {
    const std::optional<VariableView> view = ReadReceivedVariable(paths, *selected_row);
    // Another variable type is passed over without a message, unlike in ExtractData, where a file
    // without a text or picture variable brings up an error box.
    if (!view) return false;
    Show(*view, text, picture);
    return true;
  } catch (const Exception& error) {
    ShowError(host, error);
    return false;
  }
}

}  // namespace vantora
