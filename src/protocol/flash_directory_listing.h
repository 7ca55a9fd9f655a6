#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vantora {

struct CalcModel;
class TTI92;

// One entry of a Flash model's listing.
struct FlashEntry {
  std::string name;
  std::uint8_t type = 0;
  std::uint8_t attribute = 0;  // 0 none, 1 locked, 3 archived
  std::uint32_t size = 0;
};

// Lists a Flash model's folders, then each folder's variables, handing every variable to `add`
// with its "folder\name", and every Flash application the folder list names (an OS before 2.08
// lists them there) with its name alone. The link is ready (its ready check done). Raises on
// any failure.
void ListFlashDirectory(TTI92& link, const CalcModel& model, const std::function<void(const FlashEntry&)>& add,
                        const std::function<void(const std::string&)>& status);

}  // namespace vantora
