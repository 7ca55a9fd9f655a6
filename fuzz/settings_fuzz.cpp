// The settings store: any file loads into values in their ranges, and what is saved from
// them loads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "fuzz_support.h"
#include "settings/ini_store.h"
#include "wizard/settings.h"

using namespace vantora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input({data, size});
  const std::uint8_t screen_choice = input.Byte();
  const ScreenSize screen{screen_choice & 0x80 ? 0 : 1920, screen_choice & 0x40 ? 0 : 1080};
  const auto file = fuzz::WriteScratchFile("vantora.ini", input.Rest());
  const std::string own_folder = fuzz::ScratchFolder().string() + "/";

  IniStore store(file);
  const LoadedSettings loaded = LoadSettings(store, screen, own_folder);
  if (loaded.record.Cable == CableType::None || loaded.record.PortIndex >= kPortIndexCount) std::abort();
  (void)store.ReadInteger("Settings", "Port", 0);
  (void)store.SectionExists("EasterEgg");

  IniStore written(fuzz::ScratchFolder() / "saved.ini");
  try {
    SaveSettings(written, loaded.record, loaded.window);
    SaveSettings(store, loaded.record, loaded.window);
  } catch (const std::invalid_argument&) {
    return 0;  // a value that cannot be written is refused before saving
  }
  store.Save();
  const LoadedSettings again = LoadSettings(IniStore(store.File()), screen, own_folder);
  if (!(again.record == loaded.record)) std::abort();
  return 0;
}
