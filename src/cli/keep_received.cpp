/*
 * Saves received data into a newly made folder, first beside the output path and, if that fails,
 * under the user's data folder. KeepInNewFolder walks through these places and hands each folder
 * to a write callback; KeepReceived supplies one that saves a backup as a single file and anything
 * else variable by variable. A place counts only when the whole write succeeds, otherwise its
 * folder is removed again.
 */
#include "cli/keep_received.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <exception>
#include <set>
#include <span>
#include <vector>

#include "files/save_as_92g.h"
#include "files/ti_charset.h"
#include "files/ti92_file_format.h"
#include "link/tti92.h"
#include "protocol/calc_model.h"
#include "protocol/transfer.h"
#include "settings/user_paths.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;

// A folder of that name, or with "-2", "-3" ... when the name is taken; nothing when none can be made.
std::optional<fs::path> MakeNewFolder(const fs::path& wanted, mode_t mode) {
  for (int attempt = 1; attempt < 100; ++attempt) {
    const fs::path folder = attempt == 1 ? wanted : fs::path(wanted.string() + "-" + std::to_string(attempt));
    // mkdir fails on a name that exists, so a folder already there is never reused; the names
    // tried run from the plain one to "-99".
    if (::mkdir(folder.c_str(), mode) == 0) return folder;
    // Another error, such as a missing permission, would most likely meet the next suffix too.
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// Local time to the second; two folders of the same second are told apart by MakeNewFolder's
// suffix.
std::string Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32] = "";
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

std::optional<fs::path> DataFolderPlace(const fs::path& output) {
  try {
    const fs::path parent = UserDataFolder() / "received";
    CreatePrivateFolders(parent);
    return MakeNewFolder(parent / (output.filename().string() + "-" + Now()), 0700);
  } catch (const std::exception&) {
    // KeepInNewFolder calls the places outside its try block, so a throw from here would escape
    // it.
    return std::nullopt;
  }
}

// "main\abc" of type text: "main.abc.92t"; a name never leaves its folder or hides.
std::string KeptFileName(const TempIndexRecord& record, FileFamily family, std::set<std::string>& used) {
  std::string base = TiToUtf8(record.name);
  for (char& c : base) {
    if (c == '\\') {
      c = '.';
    } else if (c == '/' || static_cast<unsigned char>(c) < 0x20) {
      c = '_';
    }
  }
  // A variable without a folder, "\abc", has become ".abc" by now and ends as "_.abc".
  if (base.empty() || base.front() == '.') base.insert(base.begin(), '_');
  const std::string extension = "." + SingleFileExtension(record.type, family).value_or(GroupExtension(family));
  std::string name = base + extension;
  // Different variables can end up with one name; the second "main.abc.92t" becomes
  // "main.abc-2.92t".
  for (int n = 2; !used.insert(name).second; ++n) name = base + "-" + std::to_string(n) + extension;
  return name;
}

bool SaveEachVariable(TransferContext& context, const TempFilePaths& temp, const fs::path& folder,
                      const std::string& comment, const fs::path& scratch) {
  const std::vector<TempIndexRecord> records = ReadTempIndex(temp);
  const std::vector<std::uint8_t> data = ReadTempData(temp);
  const TempFilePaths one{scratch / "~keep-data", scratch / "~keep-index"};
  const FileFamily family = ModelOf(context.link).file_family;
  std::set<std::string> used;
  for (const TempIndexRecord& record : records) {
    // The signs are tested before the casts, since a negative value would turn into a huge one.
    // With 100 bytes of data, start 90 and size 20 reach 110 and the save is given up.
    const bool fits = record.start >= 0 && record.size >= 0 &&
                      static_cast<std::size_t>(record.start) + static_cast<std::size_t>(record.size) <= data.size();
    if (!fits) return false;
    {
      // The scratch pair is written anew for each record, and the writer is closed and gone before
      // SaveAs92g reads it.
      TempReceiveWriter writer(one, true);
      writer.WriteData(std::span(data).subspan(static_cast<std::size_t>(record.start),
                                               static_cast<std::size_t>(record.size)));
      writer.AddRecord({record.name, 0, record.size, record.size, record.type, record.attribute});
      writer.Close();
    }
    if (!SaveAs92g(context, {true, one, family}, folder / KeptFileName(record, family, used), false, comment, false)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<fs::path> KeepInNewFolder(const fs::path& output, const std::function<bool(const fs::path&)>& write) {
  // Functions rather than paths, so the second folder is made only after the first place has
  // failed.
  const std::function<std::optional<fs::path>()> places[] = {
      [&] { return MakeNewFolder(output.string() + ".received", 0777); },
      [&] { return DataFolderPlace(output); },
  };
  for (const auto& place : places) {
    const std::optional<fs::path> folder = place();
    if (!folder) continue;
    bool written = false;
    try {
      written = write(*folder);
    } catch (const std::exception&) {
      written = false;
    }
    if (written) return folder;
    std::error_code ignored;
    // Drops a partial result; an error in the removal is ignored so that the next place still gets
    // its turn.
    fs::remove_all(*folder, ignored);
  }
  return std::nullopt;
}

std::optional<fs::path> KeepReceived(TransferContext& context, const TempFilePaths& temp, const fs::path& output,
                                     bool backup, const std::string& comment, const fs::path& scratch) {
  return KeepInNewFolder(output, [&](const fs::path& folder) {
    const FileFamily family = ModelOf(context.link).file_family;
    if (backup) return SaveAs92g(context, {true, temp, family}, folder / output.filename(), true, comment, false);
    return SaveEachVariable(context, temp, folder, comment, scratch);
  });
}

}  // namespace vantora
