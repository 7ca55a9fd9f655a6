/*
 * Reads a memory backup and lets it through only if header, size and checksum agree. The checks
 * run from the coarsest to the finest, and later ones rely on earlier ones: the size check comes
 * before fields are read at fixed offsets. BackupRomVersion checks nothing itself and expects
 * bytes that ReadCheckedBackupFile returned.
 */
#include "files/backup_file.h"

#include <algorithm>
#include <numeric>
#include <span>
#include <string>

#include "files/bounded_read.h"
#include "files/file_errors.h"
#include "files/ti92_file_format.h"

namespace vantora {

namespace {

constexpr std::size_t kChecksumSize = 2;
constexpr std::size_t kDataOffsetField = kTi92EntryTableOffset;
constexpr std::size_t kTypeField = kTi92EntryTableOffset + 12;
constexpr std::size_t kEndOffsetField = kTi92EntryTableOffset + kTi92EntrySize;

// Little-endian: the bytes 34 12 00 00 give 0x1234. The caller makes sure that four bytes are
// there.
std::uint32_t Le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

}  // namespace

std::vector<std::uint8_t> ReadCheckedBackupFile(const std::filesystem::path& file) {
  const std::string start = "\"" + file.filename().string() + "\" is a damaged backup file: ";
  const auto damaged = [&](const std::string& why) { return EFileFormatError(start + why + ". Nothing was sent."); };
  std::vector<std::uint8_t> bytes =
      ReadRegularFileUpTo(file, kTi92BackupHeaderSize + kTi92LargestBackupImage + kChecksumSize,
                          start + "it is larger than a TI-92's memory could be. Nothing was sent.");
  // Also keeps the subtractions for the data's end and length below from wrapping around. A file
  // of just header and checksum passes here, with an empty image whose sum is 0.
  if (bytes.size() < kTi92BackupHeaderSize + kChecksumSize) throw damaged("it is too short");
  if (!std::equal(kTi92Signature.begin(), kTi92Signature.end(), bytes.begin()) ||
      ReadTi92EntryCount(bytes, bytes.size()).count != 1 || bytes[kTypeField] != kBackupType) {
    throw damaged("its header does not name one backup");
  }
  if (Le32(bytes, kDataOffsetField) != kTi92BackupHeaderSize) throw damaged("its data does not start after the header");
  if (Le32(bytes, kEndOffsetField) != bytes.size()) {
    throw damaged("it holds " + std::to_string(bytes.size()) + " bytes but its header says " +
                  std::to_string(Le32(bytes, kEndOffsetField)));
  }
  const std::size_t data_end = bytes.size() - kChecksumSize;
  const auto data = std::span(bytes).subspan(kTi92BackupHeaderSize, data_end - kTi92BackupHeaderSize);
  // The sum covers the image alone, without header or checksum, and only its low 16 bits count: a
  // sum of 0x12345 matches the stored bytes 45 23. Wrapping of the unsigned sum would leave those
  // bits right.
  const unsigned sum = std::accumulate(data.begin(), data.end(), 0U);
  const unsigned stored = unsigned{bytes[data_end]} | unsigned{bytes[data_end + 1]} << 8U;
  if ((sum & 0xFFFFU) != stored) throw damaged("its checksum does not match its data");
  return bytes;
}

std::string BackupRomVersion(const std::vector<std::uint8_t>& checked_bytes) {
  return Ti92TextField(checked_bytes, kTi92EntryTableOffset + 4, kTi92NameSize);
}

}  // namespace vantora
