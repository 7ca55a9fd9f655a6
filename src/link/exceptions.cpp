/*
 * Tries the program's own Exception first, then two standard types by dynamic_cast; an error that
 * matches none is named plain Exception.
 */
#include "link/exceptions.h"

#include <ios>
#include <new>

namespace vantora {

const char* ExceptionClassName(const std::exception& error) noexcept {
  if (const auto* own = dynamic_cast<const Exception*>(&error)) return own->ClassName();
  if (dynamic_cast<const std::bad_alloc*>(&error)) return "EOutOfMemory";
  if (dynamic_cast<const std::ios_base::failure*>(&error)) return "EInOutError";
  return "Exception";
}

}  // namespace vantora
