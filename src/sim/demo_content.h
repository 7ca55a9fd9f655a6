#pragma once

#include <string>
#include <vector>

#include "sim/calc_state.h"

namespace vantora::sim {

class VirtualTi92;

// The demo calculator's own sample content: a few folders with text, picture, program, list
// and expression variables, a ROM version, a screen and a memory image for the backup.
std::vector<SimVariable> DemoVariables();
Screen DemoScreen();
Bytes DemoMemoryImage();
inline constexpr const char* kDemoRomVersion = "2.01";

// Everything above, loaded into `calculator`.
void LoadDemoContent(VirtualTi92& calculator);

// A text variable's data (without the length word) holding `lines`.
Bytes TextVariableData(const std::vector<std::string>& lines);
// A picture variable's data: height, width, the rows of `bits` (one string a row, '#' dark).
Bytes PictureVariableData(const std::vector<std::string>& bits);

}  // namespace vantora::sim
