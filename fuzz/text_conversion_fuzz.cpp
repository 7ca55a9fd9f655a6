// The text converter: any text under any name gives a text-variable file that reads back, or
// a reported refusal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "files/save_as_92g.h"
#include "files/temp_receive_files.h"
#include "files/text_conversion.h"
#include "files/ti92_file_format.h"
#include "fuzz_support.h"
#include "link/tti92.h"
#include "protocol/transfer.h"

using namespace vantora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input({data, size});
  const std::uint8_t flags = input.Byte();
  // The source's name: any bytes but a separator or a zero.
  std::string name;
  for (const std::uint8_t c : input.Take(input.Byte() % 16)) {
    name.push_back(c == '/' || c == 0 ? '_' : static_cast<char>(c));
  }
  if (name.empty() || name == "." || name == "..") name = "t";
  name = "src-" + name;
  (void)TextVariableName(name);

  const auto source = fuzz::WriteScratchFile(name, input.Rest());
  const auto dest = fuzz::ScratchFolder() / "out.92t";
  std::filesystem::remove(dest);

  fuzz::VirtualHost host;
  fuzz::NullView view;
  view.comment = (flags & 1) ? "" : "fuzz comment";
  TTI92 link(host);
  TransferContext context{link, view, host};
  FileSaveSettings settings;
  settings.store_folders = (flags & 2) != 0;
  settings.temp = TempFilesIn(fuzz::ScratchFolder());
  NoConvertProgress progress;
  const bool written =
      Txtto92g(context, settings, progress, source, dest, (flags & 4) ? "" : "given") == ConvertResult::Written;
  if (written) {
    // What the converter writes must be a TI-92 file its own readers take.
    std::ifstream in(dest, std::ios::binary);
    const std::vector<std::uint8_t> out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Ti92FileLayout layout = ReadTi92File(out, false);
    if (layout.blocks.size() != 1 || layout.entries.empty() || layout.entries.back().type != kTextType) std::abort();
  }
  return 0;
}
