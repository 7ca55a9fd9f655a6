// The file classifier: any bytes under any name end in a classification or a file error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "file_kinds.h"
#include "files/file_info.h"
#include "fuzz_support.h"
#include "link/exceptions.h"

using namespace vantora;

// Splits each input: the first byte picks the file name, the second supplies two filter flags, and
// the rest becomes the scratch file that ReadFileInfo classifies. An Exception is an accepted
// result, whereas an abort is reported by the fuzzer as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input({data, size});
  const std::string name = fuzz::FileNameFor(input.Byte());
  const std::uint8_t flags = input.Byte();
  VariableFileType info;
  info.FileName = fuzz::WriteScratchFile(name, input.Rest());
  try {
    const bool shown = ReadFileInfo(info, FargoFilter{(flags & 1) != 0, (flags & 2) != 0});
    // The count may differ from the list only once the list holds 256 entries or more.
    if (info.LibraryCount != info.Libraries.size() && info.Libraries.size() < 256) std::abort();
    if (info.Libraries.size() > kMaxFargoLibraries) std::abort();
    TypeNameTable names;
    names[0x0B] = "text";
    (void)FileKindText(info.Kind, names);
    (void)SizeText(info.FileSize);
    (void)shown;
  } catch (const Exception&) {
  }
  return 0;
}
