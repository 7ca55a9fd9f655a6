#pragma once

#include <stdexcept>
#include <string>

namespace vantora {

// Base of every failure the programs report; carries the message and the class
// name that the error report prints.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  virtual const char* ClassName() const noexcept { return "Exception"; }
  std::string Message() const { return what(); }
};

// Byte timeout, invalid cable, calculator not ready.
class ELinkError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "ELinkError"; }
};

// The device behind the link is missing, unusable or gone (no printer port, an unplugged
// USB-serial adapter): a cause the ready check passes on instead of "not ready". Reported
// as an ELinkError.
class EDeviceUnavailable : public ELinkError {
 public:
  using ELinkError::ELinkError;
};

// The user asked to abort.
class EUserError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EUserError"; }
};

// The class name an error report shows for any exception.
const char* ExceptionClassName(const std::exception& error) noexcept;

}  // namespace vantora
