/*
 * Keeps a settings file in memory as a list of lines and hands out typed values from it. The
 * constructor reads the file and Parse sorts its lines into section headers, values and plain
 * text, holding on to their wording so that comments survive a save. Reads and writes both find
 * their line through FindValue, ignoring ASCII case, and numbers that cannot be used are gathered
 * for ProblemTexts. Writes change only the list in memory; nothing reaches the disk until Save
 * replaces the whole file by way of a temporary one.
 */
#include "settings/ini_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "settings/user_paths.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBlanks = " \t";

// Text of blanks alone gives an empty view. The result points into the caller's text and must not
// outlive it.
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// Folds ASCII letters alone, whatever the locale, so the other bytes of a UTF-8 name must match
// exactly.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// A carriage return counts too: Parse drops one at the end of a line, so such a text would not
// read back as written.
bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Takes the whole text or nothing: "12abc" and numbers beyond 32 bits give nullopt. "0x1F" gives
// 31, while "-0x10" fails because the decimal branch stops at the x.
std::optional<std::int32_t> ParseInteger(std::string_view text) {
  text = Trim(text);
  int base = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
    // from_chars would take a sign here; hexadecimal has none.
    if (text.empty() || !IsHexDigit(text.front())) return std::nullopt;
  } else {
    // A digit must follow the sign; otherwise "+-5" would pass as -5 once the plus is removed.
    const std::size_t sign = (!text.empty() && (text.front() == '+' || text.front() == '-')) ? 1 : 0;
    if (text.size() <= sign || !IsDigit(text[sign])) return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);  // from_chars knows '-' but not '+'.
  }
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

std::string UsedText(std::int32_t value, std::string_view meaning) {
  std::string text = std::to_string(value);
  if (!meaning.empty()) text += " (" + std::string(meaning) + ")";
  return text;
}

// Length of the well-formed UTF-8 sequence at `at` that is no control character, or 0.
std::size_t PrintableSequence(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                                                            : 0;
  if (length == 0) return 0;
  // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. C3 A9
  // starts with 3, and the loop makes it (3 << 6) | 0x29 = 0xE9.
  std::uint32_t code = lead & (0x7FU >> length);
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0U) != 0x80U) return 0;
    code = (code << 6) | (byte(at + i) & 0x3FU);
  }
  // Indexed by length, this turns away overlong forms: E0 80 AF decodes to 0x2F, below the 0x800
  // that three bytes start at. Surrogates go the same way.
  const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return code <= 0x9F ? 0 : length;  // U+0080..U+009F are the C1 controls
}

// A value from the file as a message shows it: control bytes, C1 controls, bytes that are no
// UTF-8 and the backslash escaped, so that the line cannot steer a terminal.
std::string Shown(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Doubled, so that a backslash typed in the file cannot be mistaken for the start of an escape
    // made below.
    if (c == '\\') {
      shown += "\\\\";
      ++i;
    } else if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
      ++i;
    } else if (const std::size_t length = c >= 0x80 ? PrintableSequence(text, i) : 0; length > 0) {
      shown.append(text.substr(i, length));
      i += length;
    } else {
      // Only one byte is escaped before the scan goes on, so a rejected sequence comes out byte by
      // byte: C2 85 is shown as \xC2\x85.
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 0x0FU];
      ++i;
    }
  }
  return shown;
}

// The code comes in as an argument so that errno is read at the failing call, before building the
// message can change it.
[[noreturn]] void ThrowSaveError(int code, const fs::path& file) {
  throw std::system_error(code, std::generic_category(), "Cannot save the settings file " + Quoted(file));
}

// A descriptor closed on every path; the temporary file is removed unless it was committed.
class FileHandle {
 public:
  explicit FileHandle(int fd, std::string temporary = {}) : fd_(fd), temporary_(std::move(temporary)) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
  }
  int fd() const { return fd_; }
  // Returns the errno of a failed close, 0 on success.
  int Close() {
    // The descriptor is given up even when close fails; the destructor would otherwise close the
    // same number again, which may by then belong to another file.
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0 ? 0 : errno;
  }
  // To be called only after the rename: an empty name tells the destructor that there is nothing
  // left to unlink.
  void Commit() { temporary_.clear(); }

 private:
  int fd_;
  std::string temporary_;
};

// Hand-managed configurations often link the file elsewhere; replace the file the link
// points to rather than the link itself.
fs::path WriteTarget(const fs::path& file) {
  // If the path cannot be examined or resolved, the name as given is used.
  std::error_code error;
  if (!fs::is_symlink(file, error)) return file;
  fs::path resolved = fs::weakly_canonical(file, error);
  return error ? file : resolved;
}

void ValidateSection(std::string_view section) {
  // Parse trims a section name and ends it at the first ']', so "a]b" would come back as "a" and
  // the section would not be found again.
  if (section.empty() || Trim(section) != section || HasLineBreak(section) ||
      section.find(']') != std::string_view::npos) {
    throw std::invalid_argument("Section name cannot be stored: \"" + std::string(section) + "\"");
  }
}

// Far beyond any settings file the programs write; anything larger is not one.
constexpr std::size_t kLargestSettingsFile = 1024 * 1024;

void ValidateName(std::string_view name) {
  // The same round trip for names: "a=b" would come back as the name "a", and a leading ';', '#'
  // or '[' would turn the line into a comment or a header.
  if (name.empty() || Trim(name) != name || HasLineBreak(name) ||
      name.find('=') != std::string_view::npos || name.front() == ';' || name.front() == '#' ||
      name.front() == '[') {
    throw std::invalid_argument("Value name cannot be stored: \"" + std::string(name) + "\"");
  }
}

}  // namespace

IniStore::IniStore(fs::path file) : file_(std::move(file)) {
  auto fail = [this](int code) {
    throw std::system_error(code, std::generic_category(), "Cannot read the settings file " + Quoted(file_));
  };
  // Without waiting on a FIFO; only a regular file of sane size is settings.
  const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // The store stays empty, so reads give their defaults and a later Save can create the file.
    if (errno == ENOENT || errno == ENOTDIR) return;  // never written yet
    fail(errno);
  }
  FileHandle handle(fd);
  struct stat info {};
  if (::fstat(handle.fd(), &info) != 0) fail(errno);
  if (!S_ISREG(info.st_mode)) {
    throw std::runtime_error("Cannot read the settings file " + Quoted(file_) + ": it is not a regular file");
  }
  if (static_cast<std::uintmax_t>(info.st_size) > kLargestSettingsFile) fail(EFBIG);
  std::string content;
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(handle.fd(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    if (got == 0) break;
    // Counted again while reading, since the file can grow after fstat gave its size.
    if (content.size() + static_cast<std::size_t>(got) > kLargestSettingsFile) fail(EFBIG);
    content.append(buffer, static_cast<std::size_t>(got));
  }
  Parse(content);
}

void IniStore::Parse(std::string_view content) {
  // Byte-order marks left by editors would hide the first section header. All of them go:
  // a mark kept behind the first would only be dropped by the next save and change what
  // the file says.
  while (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  while (!content.empty()) {
    // The last line may lack its newline: end is then npos, substr takes all that is left and the
    // loop finishes.
    const auto end = content.find('\n');
    std::string_view text = content.substr(0, end);
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    // Save ends lines with '\n' alone, so a file with "\r\n" endings is converted by the first
    // save.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);

    Line line;
    line.text = std::string(text);
    const std::string_view trimmed = Trim(text);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') {
      // kept as it stands
    } else if (trimmed.front() == '[') {
      // Even a malformed "[]" header ends the section above it.
      if (const auto close = trimmed.find(']'); close != std::string_view::npos) {
        // Whatever follows the bracket is ignored: "[Link] ; note" names the section "Link". A
        // header without ']' stays plain text and leaves the section above it open.
        line.kind = LineKind::kSection;
        line.name = std::string(Trim(trimmed.substr(1, close - 1)));
      }
    } else if (const auto equals = text.find('='); equals != std::string_view::npos) {
      // The first '=' splits the line, so "a=b=c" is the name "a" with the value "b=c". Blanks
      // around the value are kept here and trimmed by the readers.
      const std::string_view name = Trim(text.substr(0, equals));
      if (!name.empty()) {
        line.kind = LineKind::kValue;
        line.name = std::string(name);
        line.value = std::string(text.substr(equals + 1));
      }
    }
    lines_.push_back(std::move(line));
  }
}

std::optional<std::size_t> IniStore::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == LineKind::kSection && SameName(lines_[i].name, section)) return i;
  }
  return std::nullopt;
}

// The first of several equal names wins, for reads and writes alike. Values above the first
// section header are not found.
std::optional<std::size_t> IniStore::FindValue(std::string_view section, std::string_view name) const {
  // A section header repeated by a hand edit continues the same section.
  bool inside = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    if (line.kind == LineKind::kSection) {
      inside = SameName(line.name, section);
    } else if (inside && line.kind == LineKind::kValue && SameName(line.name, name)) {
      return i;
    }
  }
  return std::nullopt;
}

// A value that is present but empty gives an empty string, not def.
std::string IniStore::ReadString(std::string_view section, std::string_view name, std::string_view def) const {
  const auto found = FindValue(section, name);
  // Blanks around a device path or a folder come from hand edits and would make it unusable.
  return found ? std::string(Trim(lines_[*found].value)) : std::string(def);
}

// A missing or empty value gives def silently; one that is no number gives def and is noted as a
// problem.
std::int32_t IniStore::ReadInteger(std::string_view section, std::string_view name, std::int32_t def,
                                   std::string_view meaning) const {
  const auto found = FindValue(section, name);
  if (!found || Trim(lines_[*found].value).empty()) return def;
  const auto value = ParseInteger(lines_[*found].value);
  if (!value) NoteProblem(section, name, UsedText(def, meaning));
  return value.value_or(def);
}

std::int32_t IniStore::ReadInteger(std::string_view section, std::string_view name, std::int32_t def,
                                   std::int32_t low, std::int32_t high, std::string_view meaning) const {
  const std::int32_t value = ReadInteger(section, name, def, meaning);
  if (value >= low && value <= high) return value;
  NoteProblem(section, name, UsedText(def, meaning));
  return def;
}

// Keeps one problem per value, the first, however often it is read. The const readers add to
// problems_ through here, so reading from several threads needs a lock outside.
void IniStore::NoteProblem(std::string_view section, std::string_view name, std::string used) const {
  const auto found = FindValue(section, name);
  if (!found) return;
  for (const SettingsProblem& problem : problems_) {
    if (SameName(problem.section, section) && SameName(problem.name, name)) return;
  }
  problems_.push_back(SettingsProblem{std::string(section), lines_[*found].name,
                                      std::string(Trim(lines_[*found].value)), std::move(used)});
}

// The name, value and path are escaped by Shown; the used text comes from UsedText, not from the
// file.
std::vector<std::string> IniStore::ProblemTexts() const {
  std::vector<std::string> texts;
  for (const SettingsProblem& problem : problems_) {
    texts.push_back("\"" + Shown(problem.name) + "\" in " + Shown(file_.string()) + " is \"" + Shown(problem.value) +
                    "\"; using " + problem.used + ".");
  }
  return texts;
}

// Any number but 0 is true. A word such as "yes" is no number, so it gives def and is noted as a
// problem.
bool IniStore::ReadBool(std::string_view section, std::string_view name, bool def) const {
  return ReadInteger(section, name, def ? 1 : 0) != 0;
}

// All checks come before the first change, so a refused call leaves the lines as they were.
void IniStore::WriteString(std::string_view section, std::string_view name, std::string_view value) {
  ValidateSection(section);
  ValidateName(name);
  if (HasLineBreak(value)) {
    throw std::invalid_argument("Value \"" + std::string(name) + "\" contains a line break");
  }

  if (const auto found = FindValue(section, name)) {
    Line& line = lines_[*found];
    line.value = std::string(value);
    // The spelling of the name found in the file is kept, but blanks around it and the '=' are
    // lost.
    line.text = line.name + "=" + line.value;
    return;
  }

  Line line{LineKind::kValue, std::string(name) + "=" + std::string(value), std::string(name),
            std::string(value)};
  if (const auto header = FindSection(section)) {
    // After the section's last value, so comments and blank lines that lead into the
    // next section stay with it.
    std::size_t at = *header + 1;
    // With "[A]", "x=1", a blank line and "[B]", at moves from 1 to 2 and the new value lands
    // right below "x=1". A section without values gets it directly under its header.
    for (std::size_t i = at; i < lines_.size() && lines_[i].kind != LineKind::kSection; ++i) {
      if (lines_[i].kind == LineKind::kValue) at = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    return;
  }

  // A new section is set off by one blank line, unless the file is empty or already ends in one.
  if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back(Line{});
  lines_.push_back(Line{LineKind::kSection, "[" + std::string(section) + "]", std::string(section), {}});
  lines_.push_back(std::move(line));
}

void IniStore::WriteInteger(std::string_view section, std::string_view name, std::int32_t value) {
  WriteString(section, name, std::to_string(value));
}

void IniStore::WriteBool(std::string_view section, std::string_view name, bool value) {
  WriteString(section, name, value ? "1" : "0");
}

bool IniStore::SectionExists(std::string_view section) const { return FindSection(section).has_value(); }

bool IniStore::ValueExists(std::string_view section, std::string_view name) const {
  return FindValue(section, name).has_value();
}

// The old file stays untouched until the rename; a failure before it throws, and the handle
// removes the temporary file.
void IniStore::Save() {
  const fs::path target = WriteTarget(file_);
  fs::path folder = target.parent_path();
  // A bare file name has no parent path, yet the folder must be opened by name for the sync at the
  // end.
  if (folder.empty()) folder = ".";

  try {
    CreatePrivateFolders(folder);
  } catch (const fs::filesystem_error& error) {
    throw std::system_error(error.code(), "Cannot save the settings file " + Quoted(file_) +
                                              ": cannot create the folder " + Quoted(error.path1()));
  }

  std::string content;
  for (const Line& line : lines_) {
    content += line.text;
    content += '\n';
  }

  // The temporary file sits beside the target so that the rename stays on one file system.
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  // mkostemp writes the name it chose over the X's, so the handle may copy temporary only after
  // this call.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) ThrowSaveError(errno, file_);
  FileHandle handle(fd, temporary);

  // Sets owner-only access whatever the umask; the saved file has this mode even if the one it
  // replaces had another.
  if (::fchmod(handle.fd(), 0600) != 0) ThrowSaveError(errno, file_);
  std::string_view rest = content;
  // write may take only part of the data, so the loop goes on with what is left.
  while (!rest.empty()) {
    const ssize_t written = ::write(handle.fd(), rest.data(), rest.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      ThrowSaveError(errno, file_);
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  // The data must be on disk before the rename; a crash could otherwise leave the settings name on
  // an incomplete file.
  if (::fsync(handle.fd()) != 0) ThrowSaveError(errno, file_);
  // Closed by hand because some file systems report a write error only here, and the destructor
  // would drop it.
  if (const int error = handle.Close(); error != 0) ThrowSaveError(error, file_);
  if (::rename(temporary.c_str(), target.c_str()) != 0) ThrowSaveError(errno, file_);
  handle.Commit();

  // Make the rename itself durable.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new content is already in place by now, so an error from here on does not mean that the
  // old settings remain.
  if (dir < 0) ThrowSaveError(errno, file_);
  FileHandle folder_handle(dir);
  // EINVAL means that the file system cannot sync a folder, which is no reason to fail the save.
  if (::fsync(folder_handle.fd()) != 0 && errno != EINVAL) ThrowSaveError(errno, file_);
}

}  // namespace vantora
