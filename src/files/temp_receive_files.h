#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/posix_file.h"

namespace vantora {

// One received item in the index file.
struct TempIndexRecord {
  std::string name;  // at most 17 characters, "folder\\name" of 8 and 8 (longer is cut on encode)
  std::int32_t start = 0, end = 0, size = 0;
  std::uint8_t type = 0;
  std::uint8_t attribute = 0;  // the entry table's attribute; 0 where the calculator gave none
  friend bool operator==(const TempIndexRecord&, const TempIndexRecord&) = default;
};

// On disk: length byte and 17 name bytes, 2 spare, start, end, size (little-endian), type,
// attribute, 2 spare. Records written before the attribute had one read as attribute 0.
inline constexpr std::size_t kTempIndexRecordSize = 36;
inline constexpr std::size_t kTempNameCapacity = 17;

// Spare bytes and the unused part of the name are written as 0.
std::array<std::uint8_t, kTempIndexRecordSize> EncodeTempIndexRecord(const TempIndexRecord& record);
// A length byte above the capacity reads as the capacity.
TempIndexRecord DecodeTempIndexRecord(std::span<const std::uint8_t, kTempIndexRecordSize> bytes);

struct TempFilePaths {
  std::filesystem::path data;   // "~data.~92": the received items, back to back
  std::filesystem::path index;  // "~indx.~92": one record per item
};

TempFilePaths TempFilesIn(const std::filesystem::path& folder);
// Both files exist and are empty afterwards (EFCreateError otherwise).
void ClearTempFiles(const TempFilePaths& paths);

// The writing side of one receive. create=true empties both files first; otherwise it
// appends, making the files when they are missing. Closed on every path: the destructor
// writes what is buffered (a broken-off receive keeps its bytes) without throwing.
class TempReceiveWriter {
 public:
  TempReceiveWriter(const TempFilePaths& paths, bool create);
  ~TempReceiveWriter();
  TempReceiveWriter(const TempReceiveWriter&) = delete;
  TempReceiveWriter& operator=(const TempReceiveWriter&) = delete;

  // Where the next data byte lands in the data file.
  std::int32_t DataPosition() const { return position_; }
  void WriteData(std::uint8_t byte);
  void WriteData(std::span<const std::uint8_t> bytes);
  void AddRecord(const TempIndexRecord& record);
  // Writes everything out and closes both files; EInOutError when a write failed.
  void Close();

 private:
  void Advance(std::size_t count);

  std::optional<BufferedFileWriter> data_;
  std::optional<BufferedFileWriter> index_;
  std::int32_t position_ = 0;
};

// Missing file: no records. A partial record at the end (a broken-off write) is ignored.
std::vector<TempIndexRecord> ReadTempIndex(const TempFilePaths& paths);
// The whole data file; missing: empty.
std::vector<std::uint8_t> ReadTempData(const TempFilePaths& paths);

}  // namespace vantora
