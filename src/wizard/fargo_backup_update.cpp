/*
 * Checks the file given at start-up before anything is sent. A newer preinstalled Fargo backup is
 * copied into the program's folder, and a file that seems temporary can be copied to a chosen
 * place. Both use CopyFileReplacing, which also carries over the modification time that the backup
 * check compares. A successful installation empties the command set and first file, so the
 * temporary check that follows finds nothing to do.
 */
#include "wizard/fargo_backup_update.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <span>
#include <system_error>

#include "files/file_errors.h"
#include "files/posix_file.h"
#include "link/host_services.h"
#include "wizard/save_file_question.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 names pass through
// unchanged.
char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerChar(c);
  return lower;
}

std::string FileNameOf(const std::string& file) { return fs::path(file).filename().string(); }

// Under `folder` itself or below it, both taken with their links resolved.
bool IsUnder(const fs::path& file, const fs::path& folder) {
  // Only the folder is resolved here; the caller must pass `file` already resolved, or the
  // comparison by path parts would be misled by links.
  std::error_code error;
  const fs::path real_folder = fs::weakly_canonical(folder, error);
  if (error || real_folder.empty()) return false;
  // Against /tmp, the file /tmp/a/b gives "a/b" and counts as under it, while /tmpfiles/x gives
  // "../tmpfiles/x" and does not. An empty result means that no relative path could be formed.
  const fs::path relative = file.lexically_relative(real_folder);
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

bool IsFargoBackupName(std::string_view name) {
  // Keeps index 6 and the last three characters within the name. "FARGO2-x.92b" passes: "-" stands
  // at index 6 and the name ends in "92b". The sixth character may be anything.
  if (name.size() < 7) return false;
  const std::string lower = Lower(name);
  return lower.starts_with("fargo") && lower[6] == '-' && lower.compare(lower.size() - 3, 2, "92") == 0;
}

void CopyFileReplacing(const fs::path& source, const fs::path& target) {
  FileHandle in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.IsOpen()) throw OpenError(source, errno);
  ReplacingFileWriter writer(target);
  std::array<std::uint8_t, 64 * 1024> chunk{};
  for (;;) {
    const ssize_t got = ::read(in.Get(), chunk.data(), chunk.size());
    if (got < 0) {
      // A signal interrupted the read before any data came; the same read is tried again.
      if (errno == EINTR) continue;
      throw ReadError(source, errno);
    }
    if (got == 0) break;
    writer.Out().Write(std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(got)));
  }
  // Buffered bytes must reach the working file before its date is set, since a later write would
  // change the date to the present.
  writer.Out().Flush();
  // The copy keeps the original's date, so the next start sees both as equally new.
  std::error_code error;
  const auto stamp = fs::last_write_time(source, error);
  // A date that cannot be read or set does not stop the copy. It goes onto the working file, so
  // the target has its final date as soon as Commit puts it in place.
  if (!error) fs::last_write_time(writer.WorkingPath(), stamp, error);
  writer.Commit();
}

bool FargoBackupUpdate(ParamCommandsType& params, HostServices& host, const fs::path& own_folder) {
  if (!params.commands.Contains(cmdSend) || params.first_file.empty()) return false;
  const std::string name = FileNameOf(params.first_file);
  if (!IsFargoBackupName(name)) return false;

  // The Fargo installation asks for the lower-case name, and names differ by case here.
  const fs::path target = own_folder / Lower(name);
  std::error_code error;
  if (fs::exists(target, error)) {
    const auto installed = fs::last_write_time(target);
    const auto offered = fs::last_write_time(params.first_file);
    // Equal dates count as up to date, which is why the copy has to keep its source's date:
    // otherwise the comparison would rest on when the copy was made.
    if (installed >= offered) return false;
  }

  CopyFileReplacing(params.first_file, target);
  const std::string expanded = fs::absolute(params.first_file).lexically_normal().string();
  host.MessageBox("The file \"" + expanded + "\" has been copied to\r\"" + own_folder.string() + "\".",
                  MsgIcon::Information, MsgButtons::Ok);
  // Only a backup proper, ending in "92b", brings the advice about libraries; other accepted names
  // get just the copy message.
  if (Lower(name).ends_with("92b")) host.MessageBox(kFargoBackupUpdatedText, MsgIcon::Information, MsgButtons::Ok);

  params.commands.Clear();
  params.first_file.clear();
  return true;
}

std::vector<fs::path> SystemTemporaryFolders() {
  std::vector<fs::path> folders{"/tmp", "/var/tmp"};
  std::error_code error;
  fs::path configured = fs::temp_directory_path(error);
  // The configured folder goes first. It may repeat /tmp, which costs only a second comparison.
  if (!error && !configured.empty()) folders.insert(folders.begin(), std::move(configured));
  return folders;
}

bool LooksTemporary(const std::string& file, const std::vector<fs::path>& temporary_folders) {
  const fs::path absolute = fs::absolute(file).lexically_normal();
  // This looks at the whole path, folders included, so /data/Templates/a.92p matches through
  // "Templates".
  if (Lower(absolute.string()).find("temp") != std::string::npos) return true;
  std::error_code error;
  // Resolving links lets a path that leads into a temporary folder through a link be recognized.
  const fs::path real = fs::weakly_canonical(absolute, error);
  if (error) return false;
  for (const fs::path& folder : temporary_folders) {
    if (IsUnder(real, folder)) return true;
  }
  return false;
}

SaveDialogSetup TemporaryCopyDialogSetup(const std::string& file, const std::string& initial_folder) {
  // The extension is looked for in the file's own name: a dot in a folder name says nothing
  // about the file's type.
  const std::string name = FileNameOf(file);
  const auto dot = name.find('.');
  // The cut counts characters after the first dot, later dots included: "x.92b" gives "92b" and
  // "a.tar.gz" gives "tar.g".
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1, 5);

  SaveDialogSetup setup;
  setup.default_extension = ext;
  setup.filter = ext + "-files|*." + ext;
  setup.file_name = name;
  setup.initial_folder = initial_folder;
  return setup;
}

bool TemporaryFolderCheck(const ParamCommandsType& params, HostServices& host, SaveFileQuestion& save_question,
                          const std::string& history_folder, const std::vector<fs::path>& temporary_folders) {
  if (!params.commands.Contains(cmdSend) || params.first_file.empty()) return false;
  if (!LooksTemporary(params.first_file, temporary_folders)) return false;
  if (host.MessageBox(kTemporaryFolderQuestion, MsgIcon::Information, MsgButtons::YesNo) != MsgAnswer::Yes) {
    return false;
  }
  const auto chosen = save_question.AskSaveFileName(TemporaryCopyDialogSetup(params.first_file, history_folder));
  if (!chosen) return false;
  try {
    CopyFileReplacing(params.first_file, *chosen);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void StartupFileChecks(ParamCommandsType& params, HostServices& host, SaveFileQuestion& save_question,
                       const fs::path& own_folder, const std::string& history_folder,
                       const std::vector<fs::path>& temporary_folders) noexcept {
  try {
    // Both checks share one try, so an exception from this one also skips the temporary-folder
    // check.
    FargoBackupUpdate(params, host, own_folder);
    TemporaryFolderCheck(params, host, save_question, history_folder, temporary_folders);
  } catch (...) {
    // A failed check must not keep the program from starting.
  }
}

}  // namespace vantora
