#pragma once

#include <string>

namespace vantora {

// The model a program last found on the link, as the Model setting names it ("ti89"), kept
// beside the settings file so that the next search tries it first. Empty when none is known
// or the file cannot be read.
std::string ReadLastModel();

// Keeps `setting` for the next run. Failures are ignored: the file only saves a search time.
void RememberLastModel(const std::string& setting);

}  // namespace vantora
