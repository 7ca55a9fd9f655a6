#pragma once

#include <exception>
#include <functional>
#include <string>

namespace vantora::test {

// The message of what `action` raised, or "(nothing raised)".
inline std::string RaisedMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "(nothing raised)";
}

}  // namespace vantora::test
