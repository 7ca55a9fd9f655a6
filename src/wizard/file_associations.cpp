/*
 * Registers the program with the desktop as the handler of calculator files, asking the user
 * first. AssociationCheck is the entry at startup: it tests the files on disk with
 * AssociationsInPlace and, on a Yes, calls WriteFileAssociations. That writes the MIME package,
 * the desktop entries, the icon and the defaults, then refreshes the MIME database.
 * RegisteredFileTypes feeds the package, the program entry and the defaults, so these three name
 * the same types.
 */
#include "wizard/file_associations.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "files/file_family.h"
#include "files/posix_file.h"
#include "link/host_services.h"
#include "settings/ini_store.h"
#include "settings/user_paths.h"
#include "wizard/web_address.h"

extern char** environ;

namespace vantora {
namespace {

namespace fs = std::filesystem;

// WriteFileAssociations writes under this group and AssociationsInPlace reads it back, so both
// must use the same name.
constexpr const char* kDefaultSection = "Default Applications";
constexpr const char* kTextMimeType = "text/plain";

fs::path MimePackageFile(const AssociationPaths& paths) { return paths.data_home / "mime" / "packages" / "vantora.xml"; }
fs::path ApplicationsFolder(const AssociationPaths& paths) { return paths.data_home / "applications"; }
fs::path MimeAppsFile(const AssociationPaths& paths) { return paths.config_home / "mimeapps.list"; }

// Missing parent folders are created first, as a fresh account may lack them. Commit comes after
// the whole text is written, so a half-written file never takes the target's place.
void WriteTextFile(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  ReplacingFileWriter writer(file);
  writer.Out().Write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(content.data()),
                                                   content.size()));
  writer.Commit();
}

// The type's texts go into the XML as they are, so extensions, MIME types and comments must hold
// no &, < or double quote.
std::string MimePackage() {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const RegisteredFileType& type : RegisteredFileTypes()) {
    // Only ASCII a to z change, whatever the locale: "92g" gives "92G", and the type matches *.92g
    // and *.92G.
    std::string upper = type.extension;
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    xml += "  <mime-type type=\"" + type.mime_type + "\">\n";
    xml += "    <comment>" + type.comment + "</comment>\n";
    // Lower or upper case as a whole: the spellings calculators and file systems use.
    xml += "    <glob pattern=\"*." + type.extension + "\" case-sensitive=\"true\"/>\n";
    xml += "    <glob pattern=\"*." + upper + "\" case-sensitive=\"true\"/>\n";
    xml += "  </mime-type>\n";
  }
  xml += "</mime-info>\n";
  return xml;
}

// %f is the field code the desktop replaces with one file path. It stays outside
// DesktopExecArgument, which would double the percent sign and turn it into plain text.
std::string Exec(const fs::path& program, const char* verb) {
  return DesktopExecArgument(program.string()) + " " + verb + " %f";
}

std::string ProgramEntry(const fs::path& program) {
  std::string mime_types;
  // Each type brings its own semicolon, the last one too, as in
  // "application/x-ti92-group;application/x-ti92-expression;".
  for (const RegisteredFileType& type : RegisteredFileTypes()) mime_types += type.mime_type + ";";
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Vantora\n"
         "Icon=vantora\n"
         "Exec=" + Exec(program, "SEND") + "\n"
         "Terminal=false\n"
         // Started from a menu, "SEND" would come without a file and be refused: the menu
         // shows a launcher of its own instead.
         "NoDisplay=true\n"
         "MimeType=" + mime_types + "\n"
         "Actions=Send;\n"
         "\n"
         "[Desktop Action Send]\n"
         "Name=Send to calculator\n"
         "Exec=" + Exec(program, "SEND") + "\n";
}

// Name and verb are inserted unescaped, so callers must pass fixed texts without line breaks or
// percent signs.
std::string TextEntry(const fs::path& program, const char* name, const char* verb) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + std::string(name) + "\n"
         "Icon=vantora\n"
         "Exec=" + Exec(program, verb) + "\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "MimeType=" + kTextMimeType + ";\n";
}

// Blank items vanish and the order stays: "a.desktop; b.desktop;" gives two items, ";;" gives
// none. AssociationsInPlace relies on this when it takes the front item as the effective default.
std::vector<std::string> SplitList(std::string_view list) {
  std::vector<std::string> items;
  while (!list.empty()) {
    const auto end = list.find(';');
    std::string_view item = list.substr(0, end);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (!item.empty()) items.emplace_back(item);
    // Without a semicolon the whole rest is removed, which ends the loop; npos + 1 would wrap to 0
    // and remove nothing.
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
  }
  return items;
}

// The child's file actions, released on every path.
class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  // A copy would have the same actions destroyed twice.
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

}  // namespace

// The MIME type joins the lower-case family tag and the type's word: "TI92" and "program" give
// "application/x-ti92-program" with the comment "TI92-file". kProgramMimeType must stay among the
// results, because AssociationsInPlace judges by its default and would otherwise report false
// after every write.
std::vector<RegisteredFileType> RegisteredFileTypes() {
  std::vector<RegisteredFileType> types;
  for (const FileFamily family : kFileFamilies) {
    std::string stem = FamilyTag(family);
    for (char& c : stem) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const FamilyFileType& type : FamilyFileTypes(family)) {
      types.push_back({type.extension, "application/x-" + stem + "-" + type.word, FamilyTag(family) + "-file"});
    }
  }
  return types;
}

AssociationPaths UserAssociationPaths() {
  // Both functions name a file or folder one level below the base folder.
  return {UserDataFolder().parent_path().parent_path(), SettingsFilePath().parent_path().parent_path()};
}

std::string DesktopExecArgument(const std::string& argument) {
  // Exec quoting: the whole argument in double quotes, with ", `, $ and \ escaped by a
  // backslash; a literal % is written %% so it is no field code.
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';

  // Then the escapes of a string value, which a reader undoes first.
  std::string escaped;
  // Backslashes from the first pass double here: a $ in the path becomes \$ and then \\$, and a
  // single backslash ends up as four.
  for (char c : quoted) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\t': escaped += "\\t"; break;
      case '\r': escaped += "\\r"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

void WriteFileAssociations(const AssociationPaths& paths, const fs::path& program_path) {
  // The desktop may start the entry from another working folder, where a relative path would not
  // lead to the program.
  const fs::path program = fs::absolute(program_path);
  WriteTextFile(MimePackageFile(paths), MimePackage());
  WriteTextFile(ApplicationsFolder(paths) / kDesktopFileName, ProgramEntry(program));
  WriteTextFile(ApplicationsFolder(paths) / kTextSendDesktopFileName,
                TextEntry(program, "Send to calculator", "SEND"));
  WriteTextFile(ApplicationsFolder(paths) / kTextConvertDesktopFileName,
                TextEntry(program, "Convert to TI92-file", "CONVERT"));

  // The icon the entries name, from the data shipped beside the program, when it is there.
  const fs::path icon = SharedDataFolder(program) / kIconPath;
  // With the error_code overload a missing icon gives false instead of an exception, and the
  // associations are still written.
  std::error_code missing;
  if (fs::is_regular_file(icon, missing)) {
    std::ifstream in(icon, std::ios::binary);
    const std::string svg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    WriteTextFile(paths.data_home / kIconPath, svg);
  }

  // Saved after the desktop entries exist, so the defaults do not point to entries still to be
  // written. The value is one entry, so an earlier default list of the same type is not kept.
  IniStore mimeapps(MimeAppsFile(paths));
  for (const RegisteredFileType& type : RegisteredFileTypes()) {
    mimeapps.WriteString(kDefaultSection, type.mime_type, std::string(kDesktopFileName) + ";");
  }
  mimeapps.Save();

  // The result is dropped: without the tool, the files written above still stand.
  RunMimeDatabaseUpdate(paths.data_home / "mime");
}

bool RunMimeDatabaseUpdate(const fs::path& mime_folder, const std::string& program) {
  SpawnActions actions;
  ::posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(actions.Get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // Its notes are for a terminal user; the person sees nothing of this step.
  ::posix_spawn_file_actions_addopen(actions.Get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  // argv wants writable char pointers, so both texts are copied into locals that live until the
  // call returns.
  std::string name = program;
  std::string folder = mime_folder.string();
  char* argv[] = {name.data(), folder.data(), nullptr};
  pid_t pid = -1;
  // posix_spawnp searches PATH and returns its error number directly. A program that cannot be run
  // may instead show up as exit status 127, which the last line also turns into false.
  if (::posix_spawnp(&pid, name.c_str(), actions.Get(), nullptr, argv, environ) != 0) return false;

  int status = 0;
  // A signal can interrupt the wait; giving up on EINTR would lose the result and leave the child
  // unreaped.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // The exit status has a meaning only after a normal exit, so a child ended by a signal counts as
  // failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool AssociationsInPlace(const AssociationPaths& paths) noexcept {
  try {
    std::error_code error;
    if (!fs::is_regular_file(ApplicationsFolder(paths) / kDesktopFileName, error)) return false;
    if (!fs::is_regular_file(MimePackageFile(paths), error)) return false;
    const IniStore mimeapps(MimeAppsFile(paths));
    const std::vector<std::string> defaults = SplitList(mimeapps.ReadString(kDefaultSection, kProgramMimeType, ""));
    // Only the first entry counts: "vantora.desktop;other.desktop;" is in place,
    // "other.desktop;vantora.desktop;" is not.
    return !defaults.empty() && defaults.front() == kDesktopFileName;
  } catch (...) {
    return false;
  }
}

// False covers a switched-off check, associations already in place, a No and an error alike; a
// caller cannot tell them apart.
bool AssociationCheck(HostServices& host, const AssociationPaths& paths, const fs::path& program_path,
                      bool check_registry) noexcept {
  if (!check_registry) return false;
  try {
    if (AssociationsInPlace(paths)) return false;
    if (host.MessageBox(kAssociationQuestion, MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes) return false;
    WriteFileAssociations(paths, program_path);
    return true;
  } catch (...) {
    // The program starts anyway.
    return false;
  }
}

}  // namespace vantora
