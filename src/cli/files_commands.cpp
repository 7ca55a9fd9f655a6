/*
 * Lists a folder and describes single files, with results on one stream and errors on the other.
 * Both commands take the type names from a link object that is never opened, and pass names and
 * comments through the escaping functions so that one value stays one field. Unusable arguments
 * leave as CommandUsageError; other failures become the return value 1. ls stops at its first
 * error, while info goes on to the next file and remembers the failure.
 */
#include "cli/files_commands.h"

#include <exception>
#include <ostream>
#include <string_view>

#include "cli/console_host.h"
#include "cli/escaped_text.h"
#include "cli/link_setup.h"
#include "cli/receive_commands.h"
#include "files/file_info.h"
#include "files/file_list.h"
#include "link/exceptions.h"
#include "link/tti92.h"
#include "settings/ini_store.h"
#include "settings/user_paths.h"

namespace vantora {
namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;

// The type names live in the link; nothing is opened by making one.
TypeNameTable LinkTypeNames(std::ostream& err) {
  ConsoleHost host(err);
  const TTI92 link(host);
  return link.TypeNames;
}

// An exception's text may carry control characters; newlines and tabs stay, so a message of
// several lines keeps its shape.
std::string ErrorText(const std::exception& error) {
  return TerminalText(error.what());
}

}  // namespace

std::string FilesCommandsUsage() {
  return "  ls [FOLDER]        list FOLDER (default: the folder it runs in) as the file page\n"
         "                     does, with its show-files settings: name, TAB, comment, TAB, type, TAB, size;\n"
         "                     \"(no files to show)\" with empty fields when nothing is listed\n"
         "  info FILE...       describe TI-92, Fargo, Flash and text files, a block each, blank line between:\n"
         "                       File: PATH\n"
         "                       Type: TEXT (KIND CODE)\n"
         "                       Comment: TEXT\n"
         "                       Description: TEXT          (Fargo programs)\n"
         "                       Size: BYTES\n"
         "                       Entries: N\n"
         "                       Included variables: N      then a line per variable: TAB folder\\name TAB type\n"
         "                       Required libraries: N      then a line per library: TAB name\n"
         "                       Parts: N                   (Flash files, for the included variables)\n"
         "                                                  then a line per part: TAB name TAB kind\n"
         "                     Texts of ls and info write control bytes (tab and line breaks too,\n"
         "                     0x80-0x9F as well) and a backslash in a name as \\xNN; the backslash\n"
         "                     between folder and name stays as it is.\n";
}

int RunLs(std::ostream& out, std::ostream& err, const std::vector<std::string>& args) {
  // Thrown ahead of the try block, so a usage error is not reported as a listing error.
  if (args.size() > 1) throw CommandUsageError{"ls takes at most one folder."};
  try {
    const IniStore store(SettingsFilePath());
    const FileListSettings settings = LoadFileListSettings(store);
    // As ls does: without a folder, the one it runs in.
    const std::filesystem::path folder = args.empty() ? std::filesystem::path(".") : std::filesystem::path(args[0]);
    // Printed before the folder test, so they are seen even when the folder is missing.
    PrintSettingsProblems(store, err);
    std::error_code error;
    // Only a folder known to be absent is reported here; when the test itself fails, error is set
    // and ListFiles gets to try the folder.
    if (!std::filesystem::exists(folder, error) && !error) {
      err << "The folder \"" << EscapedFileName(folder.string()) << "\" does not exist.\n";
      return kFailed;
    }
    // The rows are complete before the first is printed, so a listing that throws leaves out
    // empty.
    const auto rows = ListFiles(folder, settings, LinkTypeNames(err));
    for (const auto& row : rows) {
      // A tab inside a name, comment or type comes out as \x09, so the row keeps its four columns.
      out << EscapedFileName(row.FileName) << '\t' << EscapedUtf8Field(row.Comment) << '\t' << EscapedName(row.Type)
          << '\t' << row.Size << '\n';
    }
    return kOk;
  } catch (const std::exception& error) {
    err << "Error while listing directory!\n" << ErrorText(error) << '\n';
    return kFailed;
  }
}

int RunInfo(std::ostream& out, std::ostream& err, const std::vector<std::string>& args) {
  if (args.empty()) throw CommandUsageError{"info needs at least one file."};
  const TypeNameTable type_names = LinkTypeNames(err);
  int status = kOk;
  // Cleared only once a block is about to be printed: when the first file fails and the second is
  // readable, no blank line stands before the second's block.
  bool first = true;
  for (const auto& name : args) {
    VariableFileType info;
    info.FileName = name;
    try {
      ReadFileInfo(info);
    } catch (const std::exception& error) {
      err << ErrorText(error) << '\n';
      status = kFailed;
      continue;
    }
    // A file it does not understand gets one line saying why, not a block of empty fields.
    if (info.Kind == fkUnrecognized && !info.LicenceOnly) {
      err << "Cannot read \"" << EscapedFileName(name) << "\": " << info.Unrecognized << ".\n";
      status = kFailed;
      continue;
    }
    if (!first) out << '\n';
    first = false;
    out << "File: " << EscapedFileName(name) << '\n'
        << "Type: " << FileKindText(info.Kind, type_names) << " (" << static_cast<unsigned>(info.Kind) << ")\n"
        << "Comment: " << EscapedUtf8Field(info.Comment) << '\n';
    // Left out when empty, unlike the Comment line, which is printed even without a text.
    if (!info.Description.empty()) out << "Description: " << EscapedUtf8Field(info.Description) << '\n';
    out << "Size: " << info.FileSize << '\n' << "Entries: " << info.EntryCount << '\n';
    const bool flash = IsFlashKind(info.Kind) || info.LicenceOnly;
    // In effect only fkText skips the listing, because an unrecognized file without LicenceOnly
    // has already left this pass of the loop.
    if (info.Kind != fkText && (info.Kind != fkUnrecognized || info.LicenceOnly)) {
      try {
        // Read before the heading is written, so that a failure can put "unreadable" where the
        // count would stand.
        const auto variables = ListIncludedVariables(info.FileName, type_names);
        out << (flash ? "Parts: " : "Included variables: ") << variables.size() << '\n';
        for (const auto& variable : variables) {
          // As get takes it: a variable of a file without a folder (a backup's ROM version too) is
          // named bare, not "\name".
          const std::string_view shown =
              variable.Name.starts_with('\\') ? std::string_view(variable.Name).substr(1) : variable.Name;
          // Only the first backslash stays as the separator; a further one is written as \x5C.
          out << '\t' << EscapedCalcVariableName(shown) << '\t' << EscapedName(variable.TypeName) << '\n';
        }
      } catch (const std::exception& error) {
        out << (flash ? "Parts" : "Included variables") << ": unreadable\n";
        err << ErrorText(error) << '\n';
        status = kFailed;
      }
    }
    // The libraries come from info, not from the listing above, so they are printed even when that
    // was unreadable.
    if (info.Kind == fkFargo1Program || info.Kind == fkFargo2Program) {
      out << "Required libraries: " << info.Libraries.size() << '\n';
      for (const auto& library : info.Libraries) out << '\t' << EscapedCalcName(library) << '\n';
    }
  }
  return status;
}

}  // namespace vantora
