/*
 * Keeps a receive in two temporary files: the raw bytes back to back in one, and in the other
 * fixed-size index records that point into them. A writer opens both, keeps a running count of
 * where the next data byte lands, and takes a record once the caller knows the item's bounds.
 * Closing puts the data out before the index. Reading loads either file whole and cuts the index
 * into records again.
 */
#include "files/temp_receive_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "files/file_errors.h"

namespace vantora {
namespace {

// The folder is the user's private one; the files are private as well.
constexpr unsigned kTempFileMode = 0600;

// Works on the unsigned bits so that negative values shift cleanly; 300 (0x12C) becomes the bytes
// 2C 01 00 00 whatever the host's byte order.
void PutInt32(std::uint8_t* out, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

std::int32_t GetInt32(const std::uint8_t* in) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(in[i]) << (8 * i);
  return static_cast<std::int32_t>(bits);
}

}  // namespace

std::array<std::uint8_t, kTempIndexRecordSize> EncodeTempIndexRecord(const TempIndexRecord& record) {
  std::array<std::uint8_t, kTempIndexRecordSize> bytes{};
  const std::size_t length = std::min(record.name.size(), kTempNameCapacity);
  bytes[0] = static_cast<std::uint8_t>(length);
  std::copy_n(record.name.begin(), length, bytes.begin() + 1);
  PutInt32(&bytes[20], record.start);
  PutInt32(&bytes[24], record.end);
  PutInt32(&bytes[28], record.size);
  bytes[32] = record.type;
  bytes[33] = record.attribute;
  return bytes;
}

TempIndexRecord DecodeTempIndexRecord(std::span<const std::uint8_t, kTempIndexRecordSize> bytes) {
  TempIndexRecord record;
  // Without the cap, a damaged length byte such as 200 would pull the number fields, and bytes
  // past the record, into the name.
  const std::size_t length = std::min<std::size_t>(bytes[0], kTempNameCapacity);
  record.name.assign(bytes.begin() + 1, bytes.begin() + 1 + static_cast<std::ptrdiff_t>(length));
  record.start = GetInt32(&bytes[20]);
  record.end = GetInt32(&bytes[24]);
  record.size = GetInt32(&bytes[28]);
  record.type = bytes[32];
  record.attribute = bytes[33];
  return record;
}

TempFilePaths TempFilesIn(const std::filesystem::path& folder) {
  return {folder / "~data.~92", folder / "~indx.~92"};
}

void ClearTempFiles(const TempFilePaths& paths) {
  for (const auto* path : {&paths.data, &paths.index}) {
    FileHandle handle = OpenForWriting(*path, O_CREAT | O_TRUNC, kTempFileMode);
    // Closed explicitly so that a late error is thrown rather than lost; a failure on the data
    // file leaves the index untouched.
    if (const int error = handle.Close(); error != 0) throw WriteError(*path, error);
  }
}

TempReceiveWriter::TempReceiveWriter(const TempFilePaths& paths, bool create) {
  const int flags = O_CREAT | (create ? O_TRUNC : O_APPEND);
  FileHandle data = OpenForWriting(paths.data, flags, kTempFileMode);
  FileHandle index = OpenForWriting(paths.index, flags, kTempFileMode);
  // O_APPEND moves the offset only when writing, so seek to the end to learn how many bytes are
  // already there; new records then point past older items.
  const off_t end = ::lseek(data.Get(), 0, SEEK_END);
  if (end < 0) throw ReadError(paths.data, errno);
  if (end > std::numeric_limits<std::int32_t>::max()) throw EInOutError("File too large: \"" + paths.data.string() + "\"");
  position_ = static_cast<std::int32_t>(end);
  data_.emplace(paths.data, std::move(data));
  index_.emplace(paths.index, std::move(index));
}

TempReceiveWriter::~TempReceiveWriter() {
  try {
    // Also runs after an explicit Close, so closing both writers twice has to stay harmless.
    Close();
  } catch (...) {
    // Closing after an error must not hide that error.
  }
}

void TempReceiveWriter::Advance(std::size_t count) {
  // Compares with the room left, since adding first could overflow position_. The callers run this
  // before writing, so a refused write leaves both the position and the data unchanged.
  if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - position_)) {
    throw EInOutError("File too large: \"" + data_->Path().string() + "\"");
  }
  position_ += static_cast<std::int32_t>(count);
}

void TempReceiveWriter::WriteData(std::uint8_t byte) {
  Advance(1);
  data_->Write(byte);
}

void TempReceiveWriter::WriteData(std::span<const std::uint8_t> bytes) {
  Advance(bytes.size());
  data_->Write(bytes);
}

void TempReceiveWriter::AddRecord(const TempIndexRecord& record) { index_->Write(EncodeTempIndexRecord(record)); }

void TempReceiveWriter::Close() {
  // Data first: a record must never be on disk without the bytes it points at.
  try {
    data_->Close();
  } catch (...) {
    index_->Abandon();
    throw;
  }
  index_->Close();
}

std::vector<TempIndexRecord> ReadTempIndex(const TempFilePaths& paths) {
  const auto content = ReadWholeFile(paths.index);
  std::vector<TempIndexRecord> records;
  if (!content) return records;
  // Whole records by integer division: 100 bytes give 2 records and leave 28 bytes undecoded.
  const std::size_t count = content->size() / kTempIndexRecordSize;
  records.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    records.push_back(DecodeTempIndexRecord(
        std::span<const std::uint8_t, kTempIndexRecordSize>(content->data() + i * kTempIndexRecordSize,
                                                            kTempIndexRecordSize)));
  }
  return records;
}

std::vector<std::uint8_t> ReadTempData(const TempFilePaths& paths) {
  auto content = ReadWholeFile(paths.data);
  return content ? std::move(*content) : std::vector<std::uint8_t>{};
}

}  // namespace vantora
