#pragma once

#include "link/exceptions.h"

namespace vantora {

// The calculator did not answer as an exchange expects.
class ECalculatorError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "ECalculatorError"; }
};

// A folder could not be listed.
class ESoftwareError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "ESoftwareError"; }
};

// Stops a job without an error report of its own (the "silent" abort).
class EAbort : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EAbort"; }
};

}  // namespace vantora
