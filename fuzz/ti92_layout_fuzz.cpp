// Every reader of the TI-92 file layout on the same bytes: the layout itself, the included
// variables, the viewers' readers and the received-items reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "file_kinds.h"
#include "files/file_info.h"
#include "files/temp_receive_files.h"
#include "files/ti92_file_format.h"
#include "files/variable_view.h"
#include "fuzz_support.h"
#include "link/exceptions.h"

using namespace vantora;

namespace {

// Feeds the same bytes to the layout reader with raw off and on. An Exception is a normal refusal
// of bad input; other exceptions escape and end the run as a finding.
void ReadLayout(std::span<const std::uint8_t> bytes) {
  for (const bool raw : {false, true}) {
    try {
      const Ti92FileLayout layout = ReadTi92File(bytes, raw);
      for (const Ti92DataBlock& block : layout.blocks) {
        // The abort turns a broken bound into a crash that the fuzzer reports. An offset equal to
        // the input size still passes, as an empty block at the end may have.
        if (block.offset > bytes.size() || block.bytes.size() > bytes.size()) std::abort();
      }
    } catch (const Exception&) {
    }
  }
}

// Each reader has its own try, so a refusal by one does not keep the next from seeing the file.
// ExtractData stands outside them: an exception from it ends the run.
void ReadFile(const std::filesystem::path& file) {
  TypeNameTable names;
  names[0x0B] = "text";
  names[0x1F] = "folder";
  try {
    (void)ListIncludedVariables(file, names);
  } catch (const Exception&) {
  }
  try {
    (void)IncludedVariableCount(file);
  } catch (const Exception&) {
  }
  try {
    const auto view = ReadSingleFileVariable(file);
    if (view) (void)view->Status();
  } catch (const Exception&) {
  }
  fuzz::VirtualHost host;
  TextViewer text;
  PictureViewer picture;
  (void)ExtractData(file, host, text, picture);
}

void ReadReceived(fuzz::InputReader& input) {
  // An index file of whole and partial records and the data file they point into.
  const std::uint16_t index_size = input.Word();
  // Keeps the index to at most 1023 bytes, so that the data file gets the rest: a size word of
  // 1030 takes 6.
  const auto index = input.Take(index_size % 1024);
  const auto data = input.Rest();
  TempFilePaths paths{fuzz::WriteScratchFile("~data.~92", data), fuzz::WriteScratchFile("~indx.~92", index)};
  const std::size_t records = ReadTempIndex(paths).size();
  // Goes one row past the last record on purpose, so a row out of range is tried too, even when
  // there are no records.
  for (std::size_t row = 0; row <= records; ++row) {
    try {
      (void)ReadReceivedVariable(paths, row);
    } catch (const Exception&) {
    }
  }
  fuzz::VirtualHost host;
  TextViewer text;
  PictureViewer picture;
  (void)ViewReceivedItem(paths, records > 0 ? std::optional<std::size_t>(0) : std::nullopt, host, text, picture);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input({data, size});
  const std::uint8_t selector = input.Byte();
  // The top bit picks the received-items reader; selectors below 0x80 go on to choose the scratch
  // file's name.
  if (selector & 0x80) {
    ReadReceived(input);
    return 0;
  }
  const auto bytes = input.Rest();
  ReadLayout(bytes);
  (void)DecodeTextLines(bytes);
  ReadFile(fuzz::WriteScratchFile(fuzz::FileNameFor(selector), bytes));
  return 0;
}
