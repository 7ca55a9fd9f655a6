/*
 * Turns the received items, an index and a block of data read from temporary files, into one
 * calculator file, and prepares the texts of the save and comment dialogs. SaveAs92g reads both
 * parts, passes them to WriteFile and tells the view how it went. WriteFile counts the folder
 * entries and plans the offsets before it creates a file, then writes header, entry table and
 * datapart in order and commits. Counting, planning and writing walk the same records under the
 * same rules, so a change to the folder runs or the block layout has to be made in each of them.
 */
#include "files/save_as_92g.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <limits>
#include <optional>
#include <vector>

#include "files/file_errors.h"
#include "files/file_info.h"
#include "files/posix_file.h"
#include "files/ti_charset.h"
#include "files/ti92_file_format.h"
#include "link/exceptions.h"
#include "link/host_services.h"

namespace vantora {
namespace {

namespace fs = std::filesystem;

// The writer lets the window run every this many data bytes and records.
constexpr std::size_t kBytesPerPump = 20;
constexpr std::size_t kRecordsPerPump = 10;

// Counts bytes, not characters; shorter text comes back unchanged.
std::string Cut(const std::string& text, std::size_t length) { return text.substr(0, std::min(text.size(), length)); }

// "folder\name": the folder is what stands before the first backslash.
struct NameParts {
  std::optional<std::string> folder;  // none without a backslash or with nothing before it
  std::string name;
};

// Only the first backslash separates: "main\x" gives folder "main" and name "x", "\x" gives no
// folder, and "a\b\c" gives folder "a" and name "b\c". Both parts are cut to the size of a name
// field.
NameParts SplitName(const std::string& full_name) {
  const auto slash = full_name.find('\\');
  if (slash == std::string::npos) return {std::nullopt, Cut(full_name, kTi92NameSize)};
  std::string folder = Cut(full_name.substr(0, slash), kTi92NameSize);
  std::string name = Cut(full_name.substr(slash + 1), kTi92NameSize);
  if (folder.empty()) return {std::nullopt, std::move(name)};
  return {std::move(folder), std::move(name)};
}

struct PlannedEntry {
  std::string name;
  std::uint8_t type = 0;
  // Position in the finished file. A folder entry shares the position of the first record in its
  // run.
  std::uint32_t data_offset = 0;
  // For a folder entry, the number of variables in its run; 0 for a variable.
  std::uint16_t extra = 0;
  std::uint8_t attribute = kAttributeNone;
};

// Folder entries open a run of records that share a folder; a record without a folder
// stays in the run before it rather than opening a nameless folder.
std::size_t CountFolderEntries(const std::vector<TempIndexRecord>& records) {
  std::size_t count = 0;
  std::string current;
  for (const auto& record : records) {
    const auto folder = SplitName(record.name).folder;
    // Compares with the run before only. The folders a, b, a make three entries, and PlanEntries
    // has to open its runs by the same test, or the count in the header would not match the table.
    if (folder && *folder != current) {
      ++count;
      current = *folder;
    }
  }
  return count;
}

void CheckRecord(const TempIndexRecord& record, std::size_t data_size, const fs::path& data_file) {
  // The signs are tested first, because a negative value would turn into a huge one in the cast.
  // Adding in 64 bits keeps the sum from wrapping.
  const bool fits = record.start >= 0 && record.size >= 0 &&
                    static_cast<std::uint64_t>(record.start) + static_cast<std::uint64_t>(record.size) <= data_size;
  if (!fits) {
    throw EInOutError("Read beyond end of file \"" + data_file.string() + "\": \"" + record.name +
                      "\" needs " + std::to_string(record.size) + " bytes from position " +
                      std::to_string(record.start) + ", the file holds " + std::to_string(data_size));
  }
}

// Lays out the entry table and gives each record the position of its data block. Outside raw mode,
// two records of 10 and 20 bytes in one folder with `first_offset` 100 give a folder entry at 100
// with `extra` 2, variables at 100 and 116, and `end_offset` 142.
std::vector<PlannedEntry> PlanEntries(const std::vector<TempIndexRecord>& records, bool with_folders, bool raw_mode,
                                      std::uint32_t first_offset, std::size_t data_size, const fs::path& data_file,
                                      std::uint32_t& end_offset) {
  std::vector<PlannedEntry> entries;
  std::uint64_t offset = first_offset;
  std::string current;
  std::optional<std::size_t> folder_entry;
  for (const auto& record : records) {
    CheckRecord(record, data_size, data_file);
    const auto block_start = static_cast<std::uint32_t>(offset);
    // A block is the data plus a 2-byte sum, and outside raw mode 4 zero bytes in front. WriteFile
    // has to write exactly this much for each record.
    offset += static_cast<std::uint64_t>(record.size) + (raw_mode ? 2 : 6);
    if (offset > std::numeric_limits<std::uint32_t>::max()) {
      throw EFileFormatError("A TI-92 file cannot be larger than 4 GiB.");
    }
    const NameParts parts = SplitName(record.name);
    if (with_folders && parts.folder && *parts.folder != current) {
      current = *parts.folder;
      // An index and not a pointer, since later push_backs may move the entries.
      folder_entry = entries.size();
      entries.push_back({current, kFolderType, block_start, 0});
    }
    // Records that come before the first folder are counted in none.
    if (folder_entry) ++entries[*folder_entry].extra;
    entries.push_back({parts.name, record.type, block_start, 0, WrittenAttribute(record.attribute)});
  }
  end_offset = static_cast<std::uint32_t>(offset);
  return entries;
}

// Low byte first: 0x1234 goes out as 34 12.
void WriteLe16(BufferedFileWriter& out, std::uint16_t value) {
  out.Write(static_cast<std::uint8_t>(value));
  out.Write(static_cast<std::uint8_t>(value >> 8));
}

void WriteLe32(BufferedFileWriter& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.Write(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Fills a fixed field with zeros after the text. Text of the full width gets no closing zero, and
// longer text is cut.
void WritePadded(BufferedFileWriter& out, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.Write(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

// Builds the file from the received items and puts it in place of `file_name`.
void WriteFile(const FileWriterContext& context, const FileSaveSettings& settings, const fs::path& file_name, bool raw_mode,
               const std::string& comment, const std::vector<TempIndexRecord>& records,
               const std::vector<std::uint8_t>& data) {
  const std::size_t n = records.size();
  std::string header_folder;
  // A single variable gets no folder entry, so its folder goes into the header: "main" when
  // folders are not stored, otherwise its own, or an empty field if it has none. With several
  // variables the field stays empty.
  if (n == 1) {
    header_folder = "main";
    if (settings.store_folders) header_folder = SplitName(records[0].name).folder.value_or("");
  }
  const bool with_folders = n > 1 && settings.store_folders;
  std::size_t folder_entries = 0;
  if (with_folders) {
    ShowStatus(context, "Calculating headers");
    folder_entries = CountFolderEntries(records);
  }
  const std::size_t total = n + folder_entries;
  if (total > kTi92MaxEntries) {
    // Folder entries are what tips the count when the variables alone would fit.
    const std::string advice =
        n <= kTi92MaxEntries ? " Save without folder entries (--no-folders in vantora-cli, \"Store folders\" off in "
                               "Vantora's settings) or receive fewer variables."
                             : " Receive at most " + std::to_string(kTi92MaxEntries) + " variables into one file.";
    throw EFileFormatError("A TI-92 file holds at most " + std::to_string(kTi92MaxEntries) +
                           " entries; this one would need " + std::to_string(total) + "." + advice);
  }
  // The table lies before the data, so the first block moves with each entry. That is why the
  // folder entries are counted before any offset is planned.
  const auto first_offset = static_cast<std::uint32_t>(kTi92EntrySize * total + kTi92FixedSize);
  std::uint32_t end_offset = 0;
  // Checks each record against the data as well, so a bad index or an oversized result is refused
  // before a file is made.
  const std::vector<PlannedEntry> entries =
      PlanEntries(records, with_folders, raw_mode, first_offset, data.size(), settings.temp.data, end_offset);

  ShowStatus(context, "Writing headers");
  // An exception from here until Commit destroys `file`, which removes the unfinished file and
  // leaves an existing target as it was.
  ReplacingFileWriter file(file_name);
  BufferedFileWriter& out = file.Out();
  out.Write(FamilySignature(settings.family));
  out.Write(std::uint8_t{0x01});
  out.Write(std::uint8_t{0x00});
  WritePadded(out, Cut(header_folder, kTi92NameSize), kTi92NameSize);
  // The comment is typed on the PC; the file holds the calculator's characters.
  WritePadded(out, Cut(Utf8ToTiReplacing(comment), kTi92MaxCommentLength), kTi92CommentSize);
  // The count has a single byte, so kTi92MaxEntries must not go above 255.
  out.Write(static_cast<std::uint8_t>(total));
  out.Write(std::uint8_t{0x00});
  WriteLe32(out, first_offset);

  FileWriterView& view = context.view;
  view.SetSaveMax(static_cast<std::int64_t>(data.size()));
  view.SetSavePosition(0);

  // Each entry's own data offset went out just before it; it is followed by the next one's.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    WritePadded(out, entries[i].name, kTi92NameSize);
    out.Write(entries[i].type);
    out.Write(entries[i].attribute);
    WriteLe16(out, entries[i].extra);
    // With planned offsets 100, 100 and 116 and an end of 142, the header has already given the
    // first 100, and the three rows carry 100, 116 and 142.
    WriteLe32(out, i + 1 < entries.size() ? entries[i + 1].data_offset : end_offset);
  }
  out.Write(kMarkerFirst);
  out.Write(kMarkerSecond);
  ShowStatus(context, "Writing datapart");

  for (std::size_t k = 0; k < n; ++k) {
    const TempIndexRecord& record = records[k];
    ShowStatus(context, "Writing data for " + record.name);
    if (!raw_mode) WriteLe32(out, 0);
    // PlanEntries has checked that start and size lie inside `data`, so the loop below can index
    // without a test.
    const auto start = static_cast<std::size_t>(record.start);
    const auto size = static_cast<std::size_t>(record.size);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) {
      // True at bytes 0, 20, 40 and so on. An empty record never gets here, which leaves the pump
      // after each tenth record to keep the window alive.
      if (i % kBytesPerPump == 0) {
        view.SetSavePosition(static_cast<std::int64_t>(start + i));
        context.host.ProcessMessages();
      }
      const std::uint8_t byte = data[start + i];
      out.Write(byte);
      sum += byte;
    }
    // Only the low 16 bits of the byte sum are kept: 300 bytes of 0xFF add up to 76500 and are
    // stored as 10964. An empty record gets 0.
    WriteLe16(out, static_cast<std::uint16_t>(sum));
    if (k % kRecordsPerPump == 0) context.host.ProcessMessages();
    ShowStatus(context, "Data successfully written");
  }
  file.Commit();
}

}  // namespace

// Returns true when the file was saved and also when nothing had been received, false after an
// error. Standard exceptions from reading or writing end here as a message and a report line and
// do not reach the caller.
bool SaveAs92g(const FileWriterContext& context, const FileSaveSettings& settings, const fs::path& file_name,
               bool raw_mode, const std::string& comment, bool report) {
  // Leaves busy state before the last question, at the latest when the save ends by an
  // unexpected path.
  BusyScope transfer_mode([&context](bool on) { context.view.SetTransferMode(on); });
  const std::string short_name = file_name.filename().string();
  context.view.SetSaveStatus("Saving " + short_name + "..");

  std::string report_line;
  bool result = false;
  bool nothing_received = false;
  try {
    const std::vector<TempIndexRecord> records = ReadTempIndex(settings.temp);
    const std::vector<std::uint8_t> data = ReadTempData(settings.temp);
    if (data.empty() || records.empty()) {
      nothing_received = true;
    } else {
      WriteFile(context, settings, file_name, raw_mode, comment, records, data);
      // Reached only once Commit has returned, so "saved" is not shown for a file that was not put
      // in place.
      context.view.SetSaveStatus(short_name + " saved");
      report_line = "The received variable(s) was saved into \"" + short_name + "\".";
      context.view.SetSavePosition(static_cast<std::int64_t>(data.size()));
      result = true;
    }
  } catch (const std::exception& error) {
    ShowErrorReport(context.host, "saving the file", error);
    report_line = std::string(" An error (") + ExceptionClassName(error) + ") occured while saving" + short_name + ".";
    result = false;
  }

  // Not treated as an error: the person gets a message, and no report line is added whatever
  // `report` says.
  if (nothing_received) {
    transfer_mode.Leave();
    context.host.MessageBox(kNothingReceivedText, MsgIcon::Information, MsgButtons::Ok);
    return true;
  }
  // `report` governs this line only; the error message above is shown either way.
  if (report) context.view.AddReportLine(report_line);
  ShowStatus(context, "Closing files");
  transfer_mode.Leave();
  ShowStatus(context, kIdleStatus);
  return result;
}

std::string AskComment(FileWriterView& view, const fs::path& file_name, std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  char date[64] = "";
  char time[64] = "";
  // %x and %X follow the C locale in force, so the look of the suggested comment depends on the
  // program's locale settings.
  std::strftime(date, sizeof date, "%x", &local);
  std::strftime(time, sizeof time, "%X", &local);
  return view.AskComment("Enter a comment for \"" + file_name.filename().string() + "\":",
                         std::string("File dated ") + date + " " + time + ".");
}

SaveDialogSetup ReceivedSaveDialogSetup(const TempFilePaths& temp, const std::array<std::string, 32>& type_names,
                                        FileFamily family) {
  const std::string group = GroupExtension(family);
  const std::string group_filter = FamilyTag(family) + " groupfiles|*." + group;
  SaveDialogSetup setup{"Save variable(s) as..", group, group_filter, "", ""};
  const std::vector<TempIndexRecord> records = ReadTempIndex(temp);
  // With several records, or none, the dialog offers the group extension and no file name.
  if (records.size() != 1) return setup;
  const TempIndexRecord& record = records[0];
  // A type without an extension of its own keeps the group extension and filter set above.
  if (const auto extension = SingleFileExtension(record.type, family)) {
    setup.default_extension = *extension;
    // The filter of the type comes first and the group filter stays as the second choice.
    setup.filter = FamilyTag(family) + " " + IncludedTypeName(record.type, type_names) + " files|*." + *extension +
                   "|" + group_filter;
  }
  const auto slash = record.name.find('\\');
  // The name as the person reads it; nothing of it may lead out of the chosen folder.
  std::string name = TiToUtf8(slash == std::string::npos ? record.name : record.name.substr(slash + 1));
  // Runs after the conversion, so that characters produced by TiToUtf8 are checked too: "a/b"
  // becomes "a_b". The cast matters where char is signed, since bytes from 0x80 up would otherwise
  // count as below 0x20. Those bytes are left alone, so UTF-8 characters stay whole.
  for (char& c : name) {
    if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  setup.file_name = name + "." + setup.default_extension;
  return setup;
}

SaveDialogSetup BackupSaveDialogSetup(const fs::path& current_folder, FileFamily family) {
  // Only this family has a backup extension of its own here; the others save a backup under their
  // group extension.
  if (family == FileFamily::Ti92) {
    return {"Save backup as..", "92b", "TI92-Backupfiles|*.92b", "*.92b", current_folder.string()};
  }
  const std::string group = GroupExtension(family);
  return {"Save backup as..", group, FamilyTag(family) + " groupfiles|*." + group, "*." + group,
          current_folder.string()};
}

}  // namespace vantora
