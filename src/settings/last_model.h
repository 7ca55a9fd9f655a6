#pragma once

#include <string>

namespace vantora {

// The model a program last found on the link, as the Model setting names it ("ti89"), kept
// beside the settings file so that the next search tries it first. Empty when none is known.
// Only a regular file of a few bytes is read: anything else (a FIFO, a device, a huge file)
// is ignored, and `warning`, when given, says why.
std::string ReadLastModel(std::string* warning = nullptr);

// Keeps `setting` for the next run: written into a new file opened exclusively beside it, then
// renamed over it. A failure only costs a search time next run, so it is not raised; `warning`,
// when given, says what went wrong.
void RememberLastModel(const std::string& setting, std::string* warning = nullptr);

}  // namespace vantora
