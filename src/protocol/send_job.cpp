#include "protocol/send_job.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>

#include "files/backup_file.h"
#include "files/bounded_read.h"
#include "files/ti92_file_format.h"
#include "files/file_errors.h"
#include "files/find_ignoring_case.h"
#include "files/posix_file.h"
#include "files/file_info.h"
#include "files/flash_file.h"
#include "files/message_name.h"
#include "files/text_conversion.h"
#include "link/exceptions.h"
#include "link/host_services.h"
#include "link/tti92.h"
#include "protocol/calc_model.h"
#include "protocol/backup_receive.h"
#include "protocol/backup_send.h"
#include "protocol/packet.h"
#include "protocol/exceptions.h"
#include "protocol/flash_send.h"
#include "protocol/transfer.h"
#include "protocol/transfer_view.h"
#include "protocol/variable_send.h"

namespace vantora {

namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kBackupKind = fkSingle + 0x1D;
constexpr const char* kLibraryExtension = ".92p";
constexpr const char* kCopySuffix = ".copying~";

enum class LibraryAnswer { Ask, AlwaysYes, AlwaysNo };

// Why a listed file cannot go to the calculator; the job names it and goes on.
class NotSendable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

bool IsBackupFileName(const fs::path& file) {
  std::string extension = file.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".92b";
}

bool IsFargoProgram(std::uint8_t kind) { return kind == fkFargo1Program || kind == fkFargo2Program; }

// 0 for a file that cannot be read: the job names it when its turn comes and goes on.
std::int64_t FileSizeOf(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return info.st_size;
}

// Written beside the target and renamed over it, so a copy that breaks off leaves the
// library folder's old file as it was. Only a regular file is replaced.
void CopyLibrary(const fs::path& source, const fs::path& target) {
  CheckReplaceableTarget(target);
  fs::path partial = target;
  partial += kCopySuffix;
  try {
    fs::copy_file(source, partial, fs::copy_options::overwrite_existing);
    fs::rename(partial, target);
  } catch (...) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    throw;
  }
}

// Copies a Fargo library met in the list into its folder unless the folder holds a copy at
// least as new.
void CollectLibrary(TransferView& view, const fs::path& file, const std::string& folder, const char* folder_text) {
  const fs::path target = folder + file.filename().string();
  std::error_code missing;
  const auto target_time = fs::last_write_time(target, missing);
  if (!missing && fs::last_write_time(file) <= target_time) return;
  CopyLibrary(file, target);
  view.AddReportLine(file.filename().string() + " was copied to " + folder_text + " library-directory.");
}

// False when the calculator refused a variable of the file (named in the finish report);
// the job goes on with the next file, since the link is in step.
bool SendOne(TransferContext& context, const fs::path& file, std::uint8_t kind, std::int64_t offset,
             ReadyCheck ready, const std::string& shown) {
  if (kind == kBackupKind) {
    if (!SendBackup(context, file, offset, ready)) throw EAbort("bTransfer aborted!");
  } else if (IsFlashKind(kind)) {
    SendFlashFile(context, file, offset, ready);
  } else if (kind >= fkFargo2Library) {
    return Send92g(context, file, offset, ready, shown);
  }
  return true;
}

// An assembly program is machine code for its own calculators; elsewhere it would crash the
// calculator when run.
std::optional<std::string> ProgramRefusal(const fs::path& file, FileFamily family, const CalcModel& model) {
  if (RunsSamePrograms(family, model.file_family)) return std::nullopt;
  const TypeNameTable no_names{};
  for (const IncludedVariable& variable : ListIncludedVariables(file, no_names)) {
    if (variable.Type != kTypeAssemblyProgram) continue;
    return "the assembly program " + MessageName(variable.Name) + " is made for the " + FamilyName(family) +
           " and does not run on the " + std::string(model.name);
  }
  return std::nullopt;
}

// Why a classified file cannot go (`listed` as the person named it, the file itself in `info`);
// the model is asked for only when it matters, since finding it may take the job's ready check.
std::optional<std::string> RefusalFor(const fs::path& listed, const VariableFileType& info,
                                      const std::function<const CalcModel&()>& model) {
  if (IsFlashKind(info.Kind)) {
    // An operating system replaces the calculator's: it goes only through the upgrade, which
    // checks it against the calculator and asks first.
    if (info.Kind == fkFlashOs) {
      return "it holds an operating system, which goes only through an OS upgrade (the window's \"OS upgrade!\" "
             "task or vantora-cli os FILE)";
    }
    const CalcModel& calculator = model();
    return FlashFileRefusal(ReadFlashFile(info.FileName), FlashTarget{calculator.calc_id, std::nullopt});
  }
  if (info.Kind < fkFargo2Library) {
    return info.Unrecognized.empty() ? std::string("it is neither a TI-92 file nor a text file") : info.Unrecognized;
  }
  if (IsFargoProgram(info.Kind) || info.Kind == fkFargo1Library || info.Kind == fkFargo2Library) {
    const CalcModel& calculator = model();
    if (calculator.kind != ModelKind::Ti92) {
      return "it is a Fargo " + std::string(IsFargoProgram(info.Kind) ? "program" : "library") +
             ", which runs on a TI-92 only, and the calculator is a " + std::string(calculator.name);
    }
  }
  if (info.Family) {
    if (auto refusal = ProgramRefusal(info.FileName, *info.Family, model())) return refusal;
  }
  if (info.Kind == kBackupKind) {
    // Only a file made and named as a backup may replace the calculator's whole memory.
    if (!IsBackupFileName(listed)) {
      return "it holds a memory backup but is not a backup file (.92b); rename it to send it as one";
    }
    const CalcModel& calculator = model();
    if (calculator.flash) {
      return "it is a TI-92's memory backup, and the calculator is a " + std::string(calculator.name) +
             ", whose backups are group files (." + GroupExtension(calculator.file_family) + ")";
    }
  }
  return std::nullopt;
}

class SendJob {
 public:
  SendJob(TransferContext& context, const SendJobSettings& settings, LibraryQuestion& question)
      : context_(context), view_(context.view), settings_(settings), question_(question) {}

  void Run(const std::vector<fs::path>& files) {
    view_.ClearJobList();
    view_.SetLabel(TransferLabel::JobTitle, "File(s) to send");
    std::int64_t total = 0;
    for (current_ = 0; current_ < files.size(); ++current_) {
      view_.AddJobLine(files[current_].filename().string());
      total += FileSizeOf(files[current_]);
    }
    view_.SetProgressMax(ProgressBar::Total, total);
    view_.SetProgressPosition(ProgressBar::Total, 0);
    std::int64_t position = 0;
    for (current_ = 0; current_ < files.size(); ++current_) {
      view_.SelectJobLine(current_);
      position = SendListed(files[current_], position);
    }
  }

  std::size_t current_ = 0;
  std::vector<fs::path> sent_;
  std::vector<fs::path> not_sent_;
  std::size_t libraries_sent_ = 0;

 private:
  fs::path ConvertText(const fs::path& file) {
    const fs::path converted = settings_.temp_folder / kTemporaryTextFile;
    // A stale copy from an earlier job must never go out in place of this file.
    std::error_code ignored;
    fs::remove(converted, ignored);
    NoConvertProgress progress;
    FileSaveSettings save = settings_.save;
    save.family = CalculatorModel().file_family;
    // With folders stored the file names none, and the text goes to the calculator's current
    // folder; without, to main.
    // A text that would arrive altered is not sent: the person chooses the replacement when
    // converting it by hand.
    // The converted file is only a step on the way: the report names the text file.
    const std::string shown = "a " + std::string(CalculatorModel().name) + " text variable";
    switch (Txtto92g(context_, save, progress, file, converted, kTemporaryTextComment, shown)) {
      case ConvertResult::Written:
        break;
      case ConvertResult::Refused:
        throw NotSendable(
            "it holds characters the calculator does not have (listed above); convert it first, which offers to "
            "write \"?\" in their place");
      case ConvertResult::Failed:
      case ConvertResult::NotSaved:
        throw NotSendable("it could not be converted (the reason is above)");
    }
    return converted;
  }

  bool SendLibrariesNow(const VariableFileType& info) {
    if (!IsFargoProgram(info.Kind)) return false;
    switch (answer_) {
      case LibraryAnswer::AlwaysYes:
        return true;
      case LibraryAnswer::AlwaysNo:
        return false;
      case LibraryAnswer::Ask:
        break;
    }
    const int code =
        question_.AskFargoLibraries("Send " + std::to_string(info.Libraries.size()) + " Fargo libraries?");
    const bool send = code % 10 == 1;
    if (code > 20) {
      answer_ = LibraryAnswer::AlwaysNo;
    } else if (code >= 11 && code <= 19) {
      answer_ = LibraryAnswer::AlwaysYes;
    }
    return send;
  }

  void SendLibraries(const VariableFileType& info, const fs::path& program) {
    const std::string& folder =
        info.Kind == fkFargo1Program ? settings_.fargo1_library_dir : settings_.fargo2_library_dir;
    for (const std::string& name : info.Libraries) {
      // Libraries made elsewhere often carry upper-case names (MYLIB.92P for "mylib").
      const std::optional<fs::path> found = FindFileIgnoringCase(fs::path(folder), name + kLibraryExtension);
      const fs::path library = found ? *found : fs::path(folder + name + kLibraryExtension);
      if (found) {
        // Only exactly this name: "lib" is another library than "mylib".
        if (sent_libraries_.contains(name)) continue;
        // Where the bar stands stays with the program; the libraries were not counted in it.
        if (Send92g(context_, library, position_after_program_, ReadyCheck::AlreadyDone)) {
          sent_libraries_.insert(name);
          ++libraries_sent_;
        }
      } else if (name != "tios" && name != "kernel") {
        context_.host.MessageBox("Cannot find the required library \"" + folder + name + kLibraryExtension +
                                     "\"!\rYou need this file to run " + program.string() + ".",
                                 MsgIcon::Warning, MsgButtons::Ok);
      }
    }
  }

  // The model on the other end; a program still to find it does so with the job's ready check.
  const CalcModel& CalculatorModel() {
    if (context_.link.FirstReadyCheck && !ready_checked_) {
      if (!context_.link.CheckReady()) throw ECalculatorError(kSendNotReady);
      ready_checked_ = true;
    }
    return ModelOf(context_.link);
  }

  // A memory image belongs to the ROM version it was made on.
  void CheckRomVersion(const fs::path& file, const Bytes& backup) {
    if (settings_.rom_version_question == nullptr) return;
    const std::string backup_version = BackupRomVersion(backup);
    const std::string calculator_version = GetRomVer(context_);
    ready_checked_ = true;
    if (backup_version == calculator_version) return;
    if (!settings_.rom_version_question->SendOtherRomVersion(file.filename().string(), backup_version,
                                                             calculator_version)) {
      throw NotSendable("it is a backup of ROM version " + backup_version + " and the calculator has ROM version " +
                        calculator_version);
    }
  }

  std::int64_t SendListed(const fs::path& listed, std::int64_t position) {
    std::error_code unknown_size;
    const auto size = fs::file_size(listed, unknown_size);
    const std::int64_t after = position + (unknown_size ? 0 : static_cast<std::int64_t>(size));
    try {
      return SendFile(listed, position);
    } catch (const NotSendable& reason) {
      Skip(listed, reason.what());
    } catch (const EFileFormatError& error) {
      // Raised before anything went out: the file is read whole and checked first.
      view_.AddReportLine(error.what());
    } catch (const EFOpenError& error) {
      Skip(listed, error.what());
    } catch (const EInOutError& error) {
      Skip(listed, error.what());
    }
    not_sent_.push_back(listed);
    view_.SetProgressPosition(ProgressBar::Total, after);
    return after;
  }

  void Skip(const fs::path& file, const std::string& reason) {
    view_.AddReportLine("Cannot send \"" + file.filename().string() + "\": " + reason + ". Nothing was sent.");
  }

  std::int64_t SendFile(const fs::path& listed, std::int64_t position) {
    // A FIFO or a device could block the job or never end.
    std::error_code unknown;
    const fs::file_status status = fs::status(listed, unknown);
    if (status.type() == fs::file_type::not_found) throw NotSendable("there is no such file");
    if (status.type() != fs::file_type::regular) throw NotSendable("it is not a regular file");
    fs::path file = listed;
    VariableFileType info;
    info.FileName = file;
    ReadFileInfo(info);
    if (info.Kind == fkText) {
      file = ConvertText(listed);
      info = VariableFileType{};
      info.FileName = file;
      ReadFileInfo(info);
    }
    if (auto refusal = RefusalFor(listed, info, [this]() -> const CalcModel& { return CalculatorModel(); })) {
      throw NotSendable(*refusal);
    }
    // A damaged backup must not replace the calculator's memory: checked before anything goes out.
    if (info.Kind == kBackupKind) CheckRomVersion(file, ReadCheckedBackupFile(file));
    if (settings_.autocollect_libraries) {
      if (info.Kind == fkFargo2Library) CollectLibrary(view_, file, settings_.fargo2_library_dir, "Fargo2");
      if (info.Kind == fkFargo1Library) CollectLibrary(view_, file, settings_.fargo1_library_dir, "Fargo");
    }
    const std::string about = info.Description.empty() ? info.Comment : info.Description + "*";
    view_.SetLabel(TransferLabel::TransferState, "Transferring " + listed.filename().string() + " ~ " + about);
    context_.host.ProcessMessages();

    const bool send_libraries = SendLibrariesNow(info);
    const bool taken =
        SendOne(context_, file, info.Kind, position, ready_checked_ ? ReadyCheck::AlreadyDone : ReadyCheck::Run,
                listed.filename().string());
    ready_checked_ = true;
    position_after_program_ = position + info.FileSize;
    view_.SetProgressPosition(ProgressBar::Total, position_after_program_);
    (taken ? sent_ : not_sent_).push_back(listed);
    if (send_libraries && !info.Libraries.empty()) SendLibraries(info, listed);
    return position_after_program_;
  }

  TransferContext& context_;
  TransferView& view_;
  const SendJobSettings& settings_;
  LibraryQuestion& question_;
  LibraryAnswer answer_ = LibraryAnswer::Ask;
  std::set<std::string> sent_libraries_;
  std::int64_t position_after_program_ = 0;
  bool ready_checked_ = false;
};

}  // namespace

SendJobResult SendFileList(TransferContext& context, const SendJobSettings& settings, LibraryQuestion& question,
                           const std::vector<fs::path>& files) {
  TransferModeScope mode(context);
  TransferView& view = context.view;
  SendJob job(context, settings, question);
  const std::string listed = std::to_string(files.size());
  std::string finish;
  SendJobResult result;
  result.listed = files.size();
  try {
    job.Run(files);
    const std::string done = std::to_string(job.sent_.size());
    view.SetLabel(TransferLabel::TransferState, done + " files were sent successfully!");
    const std::string done_text = "Totally " + done + " of " + listed + " selected file(s)";
    finish = job.libraries_sent_ > 0
                 ? done_text + " + " + std::to_string(job.libraries_sent_) + " libraries were sent."
                 : done_text + " were sent.";
  } catch (const std::exception& error) {
    ShowErrorReport(context.host, kSendJobActivity, error);
    const std::string class_name = ExceptionClassName(error);
    const std::string current = job.current_ < files.size() ? files[job.current_].filename().string() : "";
    finish = job.sent_.empty()
                 ? "An error (" + class_name + ") occured while sending " + current + ". "
                 : std::to_string(job.sent_.size()) + " of " + listed + " files were sent when an error (" +
                       class_name + ") occured. The error happend while sending " + current + ". ";
    result.failure = error.what();
    if (result.failure.empty()) result.failure = class_name;
  }
  view.AddReportLine(finish);
  result.sent = std::move(job.sent_);
  result.not_sent = std::move(job.not_sent_);
  result.libraries_sent = job.libraries_sent_;
  return result;
}

std::optional<std::string> SendRefusal(const fs::path& file, const CalcModel& model) {
  VariableFileType info;
  info.FileName = file;
  ReadFileInfo(info);
  if (info.Kind == fkText) return std::nullopt;
  if (auto refusal = RefusalFor(file, info, [&]() -> const CalcModel& { return model; })) return refusal;
  CheckSendableFile(file);
  return std::nullopt;
}

std::optional<std::string> RestoreRefusal(const fs::path& file, const CalcModel& model) {
  VariableFileType info;
  info.FileName = file;
  ReadFileInfo(info);
  const std::string backups = "a " + std::string(model.name) + " is restored from a backup, the group file (." +
                              GroupExtension(model.file_family) + ") its backup makes";
  if (info.Kind != fkGroup) return "it is not a backup: " + backups;
  if (!info.Family || !RunsSamePrograms(*info.Family, model.file_family)) {
    const std::string whose = info.Family ? "the " + FamilyName(*info.Family) : "another calculator";
    return "it is a group file of " + whose + ", and " + backups;
  }
  if (auto refusal = SendRefusal(file, model)) return refusal;
  // The send leaves names to the calculator, which refuses what it cannot hold one by one;
  // here that would come after the erase.
  const Bytes bytes = ReadRegularFileUpTo(file, kTi92LargestFile, "Cannot restore \"" + file.filename().string() +
                                                                      "\": it is larger than any group file can be.");
  const std::size_t count = Ti92Le16(bytes, kTi92EntryCountOffset);
  bool any_variable = false;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t at = kTi92EntryTableOffset + kTi92EntrySize * k;
    const std::string name = Ti92TextField(bytes, at + 4, kTi92NameSize);
    const std::string entry = "its entry " + std::to_string(k + 1);
    const bool folder = bytes[at + 12] == kTypeFolder;
    if (name.empty()) return entry + " has no name";
    if (name.find('\\') != std::string::npos) {
      return entry + " (\"" + name + "\") has a backslash in its " + (folder ? "folder " : "") +
             "name, which no name on a calculator has";
    }
    any_variable = any_variable || !folder;
  }
  if (!any_variable) return count == 0 ? "it holds no entries at all" : "it holds folders only, no variable";
  return std::nullopt;
}

SendJobResult SendFiles(TransferContext& context, const SendJobSettings& settings, LibraryQuestion& question,
                        const std::string& folder, const std::vector<std::string>& selected) {
  if (selected.empty()) return {};
  std::string prefix = folder;
  if (prefix.empty() || prefix.back() != '/') prefix += '/';
  std::vector<fs::path> files;
  for (const std::string& caption : selected) {
    const fs::path path = prefix + caption;
    if (!fs::is_regular_file(path)) throw Exception("File does not exists:\r" + prefix + caption);
    files.push_back(path);
  }
  return SendFileList(context, settings, question, files);
}

}  // namespace vantora
