/*
 * Builds the file exceptions with one wording: what failed, the quoted path, then the system's
 * reason; the functions return the exception and leave the throw to the caller.
 */
#include "files/file_errors.h"

#include <system_error>

namespace vantora {
namespace {

// Takes an errno value, which the caller must pick up before another call changes it. A read past
// the end has none and so gives no reason.
std::string Reason(int error_number) { return std::generic_category().message(error_number); }

std::string Quoted(const std::filesystem::path& file) { return "\"" + file.string() + "\""; }

}  // namespace

EFCreateError CreateError(const std::filesystem::path& file, int error_number) {
  return EFCreateError("Cannot create file " + Quoted(file) + ": " + Reason(error_number));
}

EFOpenError OpenError(const std::filesystem::path& file, int error_number) {
  return EFOpenError("Cannot open file " + Quoted(file) + ": " + Reason(error_number));
}

EInOutError ReadError(const std::filesystem::path& file, int error_number) {
  return EInOutError("Cannot read file " + Quoted(file) + ": " + Reason(error_number));
}

EInOutError WriteError(const std::filesystem::path& file, int error_number) {
  return EInOutError("Cannot write file " + Quoted(file) + ": " + Reason(error_number));
}

EInOutError ReadPastEndError(const std::filesystem::path& file) {
  return EInOutError("Read beyond end of file " + Quoted(file));
}

}  // namespace vantora
