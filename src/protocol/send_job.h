#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/save_as_92g.h"

namespace vantora {

struct CalcModel;
struct TransferContext;

inline constexpr const char* kTemporaryTextFile = "~tmp.92t";
inline constexpr const char* kSendJobActivity = "sending the file(s)";

// The Fargo libraries question. Its answer code: units digit 1 = send them, 2 = do not;
// tens digit 0 = ask again, 1 = always yes from now on, 2 = always no.
// The transfer view has no such question, so the send job takes it separately.
class LibraryQuestion {
 public:
  virtual ~LibraryQuestion() = default;
  // caption: "Send <n> Fargo libraries?"
  virtual int AskFargoLibraries(const std::string& caption) = 0;
};

// Asked before a backup of another ROM version than the calculator's replaces its memory.
class RomVersionQuestion {
 public:
  virtual ~RomVersionQuestion() = default;
  // True: send it all the same.
  virtual bool SendOtherRomVersion(const std::string& file_name, const std::string& backup_version,
                                   const std::string& calculator_version) = 0;
};

struct SendJobSettings {
  bool autocollect_libraries = true;
  // A file's path in a library folder is the folder text followed directly by its name,
  // so both end with a separator.
  std::string fargo1_library_dir;
  std::string fargo2_library_dir;
  // Where text files are converted to kTemporaryTextFile.
  std::filesystem::path temp_folder;
  // The temporary receive files the text conversion builds its variable in.
  FileSaveSettings save;
  // Asks the calculator's ROM version before a backup goes and puts the question when it
  // differs; none: not asked (the Fargo installation picks its backup by ROM version).
  RomVersionQuestion* rom_version_question = nullptr;
};

// What a send job did; the caller decides what follows (the wizard moves on when All()).
struct SendJobResult {
  std::size_t listed = 0;
  std::vector<std::filesystem::path> sent;      // taken whole by the calculator
  std::vector<std::filesystem::path> not_sent;  // could not go, or the calculator refused a variable of it
  std::size_t libraries_sent = 0;
  std::string failure;                          // the error that stopped the job (reported); empty: it ran to its end
  bool All() const { return failure.empty() && listed > 0 && sent.size() == listed; }
  explicit operator bool() const { return All(); }
};

// Sends the files one after another by their kind: text files converted first, backups with
// SendBackup, everything else from the Fargo libraries upward with Send92g; one ready check for
// the whole job, before the first file that goes out; a Fargo program's
// libraries follow from its library folder when the question says so. Reports its own errors
// and writes the finish line. A file it refused a variable of is named in the report and not
// counted as sent, and the job goes on with the next.
SendJobResult SendFileList(TransferContext& context, const SendJobSettings& settings, LibraryQuestion& question,
                           const std::vector<std::filesystem::path>& files);

// Why `file` cannot go to `model`, by the checks the send job makes before anything goes out;
// nothing when it can. A damaged entry table raises EFileFormatError with the whole message,
// an unreadable file the file errors.
std::optional<std::string> SendRefusal(const std::filesystem::path& file, const CalcModel& model);

// Why `file` cannot restore a Flash model: a restore takes only a backup, a group file of the
// model's family holding at least one variable, and every check of the send must pass, since
// the calculator is erased before anything goes. Nothing when it can; raises as SendRefusal.
std::optional<std::string> RestoreRefusal(const std::filesystem::path& file, const CalcModel& model);

// The file page's send: the selected captions in `folder`. Nothing selected: does nothing (an
// empty result). Raises, for the caller to report, when one of them is not a file.
SendJobResult SendFiles(TransferContext& context, const SendJobSettings& settings, LibraryQuestion& question,
                        const std::string& folder, const std::vector<std::string>& selected);

}  // namespace vantora
