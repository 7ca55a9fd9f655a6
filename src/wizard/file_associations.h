#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace vantora {

class HostServices;

// The base folders the desktop reads associations from.
struct AssociationPaths {
  std::filesystem::path data_home;    // $XDG_DATA_HOME: mime/packages, applications
  std::filesystem::path config_home;  // $XDG_CONFIG_HOME: mimeapps.list
};

// From the environment, with the XDG defaults.
AssociationPaths UserAssociationPaths();

struct Ti92FileType {
  const char* extension;
  const char* mime_type;
};

inline constexpr std::array<Ti92FileType, 14> kTi92FileTypes{{
    {"92g", "application/x-ti92-group"},
    {"92e", "application/x-ti92-expression"},
    {"92l", "application/x-ti92-list"},
    {"92m", "application/x-ti92-matrix"},
    {"92c", "application/x-ti92-data"},
    {"92t", "application/x-ti92-text"},
    {"92s", "application/x-ti92-string"},
    {"92d", "application/x-ti92-gdb"},
    {"92a", "application/x-ti92-figure"},
    {"92i", "application/x-ti92-picture"},
    {"92p", "application/x-ti92-program"},
    {"92f", "application/x-ti92-function"},
    {"92x", "application/x-ti92-macro"},
    {"92b", "application/x-ti92-backup"},
}};

// A type the desktop learns: application/x-<family>-<type word>, the TI-92's as kTi92FileTypes.
struct RegisteredFileType {
  std::string extension;
  std::string mime_type;
  std::string comment;  // "TI92-file", "TI89-file", ...
  friend bool operator==(const RegisteredFileType&, const RegisteredFileType&) = default;
};

// Every extension of every family: the TI-92's 14 first, then the TI-92 Plus's, the Voyage
// 200's and the TI-89's.
std::vector<RegisteredFileType> RegisteredFileTypes();

inline constexpr const char* kProgramMimeType = "application/x-ti92-program";
inline constexpr const char* kDesktopFileName = "vantora.desktop";
// Below the shipped data folder and below $XDG_DATA_HOME alike.
inline constexpr const char* kIconPath = "icons/hicolor/scalable/apps/vantora.svg";
inline constexpr const char* kTextSendDesktopFileName = "vantora-text-send.desktop";
inline constexpr const char* kTextConvertDesktopFileName = "vantora-text-convert.desktop";
inline constexpr const char* kAssociationQuestion =
    "Vantora is not associated with correct file-types!\rDo you want to correct this?";

// One argument of an Exec line as it is written into a desktop file: always quoted, with the
// quoting and percent rules of Exec and then the escapes of a string value applied, so that
// any path reaches the program unchanged and no character in it acts on the command.
std::string DesktopExecArgument(const std::string& argument);

// Writes the MIME package <data>/mime/packages/vantora.xml, <data>/applications/vantora.desktop
// (open = SEND), the two text-file entries (SEND, CONVERT), makes vantora.desktop the default
// for every registered type in <config>/mimeapps.list (its other lines stay). The text entries only
// offer themselves for text/plain: opening a text file stays as it was. Every file is
// replaced atomically. Then refreshes
// the MIME database when update-mime-database is installed. Throws the file errors.
void WriteFileAssociations(const AssociationPaths& paths, const std::filesystem::path& program_path);

// Runs `program` on `mime_folder` without a shell and waits for it. False when it is not
// installed or does not succeed.
bool RunMimeDatabaseUpdate(const std::filesystem::path& mime_folder,
                           const std::string& program = "update-mime-database");

// The default application of the .92p type in <config>/mimeapps.list is vantora.desktop, and
// the entry and the MIME package are there. Any read error counts as not in place.
bool AssociationsInPlace(const AssociationPaths& paths) noexcept;

// At the first paint, when `check_registry` is set: asks kAssociationQuestion unless the
// associations are in place and writes them on Yes. Any error is ignored; returns true
// when they were written.
bool AssociationCheck(HostServices& host, const AssociationPaths& paths, const std::filesystem::path& program_path,
                      bool check_registry) noexcept;

}  // namespace vantora
