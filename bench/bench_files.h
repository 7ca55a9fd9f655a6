#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/save_as_92g.h"
#include "files/temp_receive_files.h"
#include "protocol/transfer.h"
#include "sim/calc_link.h"

namespace vantora::bench {

// Bytes that are not all alike, so a shifted or dropped byte shows.
inline sim::Bytes Pattern(std::size_t bytes) {
  sim::Bytes data(bytes);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31);
  return data;
}

// Writes a single-variable file (a text variable named folder\\name) or a backup file holding
// that many bytes, through the temporary receive files the way a received one is saved.
inline std::string MakeFile(TransferContext& context, const std::string& folder, bool backup, std::size_t bytes,
                            const std::string& name) {
  const auto temp = TempFilesIn(folder);
  TempReceiveWriter writer(temp, true);
  if (!backup) {
    writer.WriteData(static_cast<std::uint8_t>(bytes >> 8));
    writer.WriteData(static_cast<std::uint8_t>(bytes & 0xFF));
  }
  for (const std::uint8_t byte : Pattern(bytes)) writer.WriteData(byte);
  const std::int32_t end = writer.DataPosition();
  writer.AddRecord({backup ? "2.01" : "main\\" + name, 0, end, backup ? end - 4 : end,
                    backup ? std::uint8_t{0x1D} : std::uint8_t{0x0B}});
  writer.Close();
  const std::string file = folder + "/" + name + (backup ? ".92b" : ".92t");
  SaveAs92g(context, {true, temp}, file, backup, "bench", false);
  return file;
}

inline std::string MakeSendFile(TransferContext& context, const std::string& folder, bool backup,
                                std::size_t bytes) {
  return MakeFile(context, folder, backup, bytes, "big");
}

}  // namespace vantora::bench
