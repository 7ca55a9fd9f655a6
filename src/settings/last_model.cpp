#include "settings/last_model.h"

#include <exception>
#include <fstream>
#include <system_error>

#include "settings/user_paths.h"

namespace vantora {

namespace {

constexpr std::size_t kLongestSetting = 16;

std::filesystem::path LastModelPath() { return SettingsFilePath().parent_path() / "last-model"; }

}  // namespace

std::string ReadLastModel() {
  std::ifstream in(LastModelPath());
  std::string setting;
  if (!in || !std::getline(in, setting) || setting.size() > kLongestSetting) return {};
  return setting;
}

void RememberLastModel(const std::string& setting) {
  if (setting == ReadLastModel()) return;
  try {
    const std::filesystem::path path = LastModelPath();
    CreatePrivateFolders(path.parent_path());
    // Written whole beside the old one and renamed over it, so a reader never sees half.
    std::filesystem::path partial = path;
    partial += ".new";
    {
      std::ofstream out(partial, std::ios::trunc);
      out << setting << '\n';
      if (!out.flush()) return;
    }
    std::error_code ignored;
    std::filesystem::rename(partial, path, ignored);
  } catch (const std::exception&) {
  }
}

}  // namespace vantora
