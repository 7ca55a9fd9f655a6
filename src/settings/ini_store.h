#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantora {

// A value the file holds that cannot be used, and what the reader took instead.
struct SettingsProblem {
  std::string section;
  std::string name;
  std::string value;  // as read, trimmed
  std::string used;   // e.g. "0" or "1 (serial cable)"
};

// The settings store: an INI-style text file of [Section] headers and Name=Value lines,
// held in memory and written back whole. Kestrel and hand edits share the file, so
// every line we do not understand (comments, blank lines, unknown sections and values)
// is kept as it is. Section and value names compare without regard to ASCII case.
//
// Values are read without the blanks around them. A missing or empty value gives the
// default without a word; a value that is there but cannot be used is noted (the first time
// per name) so that each program can name it once.
class IniStore {
 public:
  // Loads `file` when it exists; a missing file is an empty store. An existing file
  // that cannot be read throws std::system_error naming it.
  explicit IniStore(std::filesystem::path file);

  const std::filesystem::path& File() const { return file_; }

  std::string ReadString(std::string_view section, std::string_view name, std::string_view def) const;
  // Decimal with optional sign, or hexadecimal after "0x"/"0X"; anything else gives `def`
  // (noted unless the value is missing or empty; `meaning` says what `def` stands for).
  std::int32_t ReadInteger(std::string_view section, std::string_view name, std::int32_t def,
                           std::string_view meaning = {}) const;
  // The same, and a number outside low..high also gives `def` and is noted.
  std::int32_t ReadInteger(std::string_view section, std::string_view name, std::int32_t def, std::int32_t low,
                           std::int32_t high, std::string_view meaning = {}) const;
  bool ReadBool(std::string_view section, std::string_view name, bool def) const;

  // Notes that the value `name` cannot be used and `used` stands in for it: for checks the
  // reader makes itself. Nothing is noted for a missing value or a name already noted.
  void NoteProblem(std::string_view section, std::string_view name, std::string used) const;
  const std::vector<SettingsProblem>& Problems() const { return problems_; }
  // One line per problem: "Port" in FILE is "99999"; using 0.
  std::vector<std::string> ProblemTexts() const;

  // A line break in a value, or a name that would not read back as itself, throws
  // std::invalid_argument.
  void WriteString(std::string_view section, std::string_view name, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view name, std::int32_t value);
  void WriteBool(std::string_view section, std::string_view name, bool value);

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view name) const;

  // Replaces the file atomically (temporary file, fsync, rename), mode 0600, creating
  // missing folders with mode 0700. Throws std::system_error naming the file.
  void Save();

 private:
  enum class LineKind { kOther, kSection, kValue };
  struct Line {
    LineKind kind = LineKind::kOther;
    std::string text;   // written back as it stands
    std::string name;   // section or value name, trimmed
    std::string value;  // kValue only
  };

  std::optional<std::size_t> FindSection(std::string_view section) const;
  std::optional<std::size_t> FindValue(std::string_view section, std::string_view name) const;
  void Parse(std::string_view content);

  std::filesystem::path file_;
  std::vector<Line> lines_;
  // Reading notes what it could not use; the lines themselves are never changed by it.
  mutable std::vector<SettingsProblem> problems_;
};

}  // namespace vantora
