#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vantora::fuzz {

// File names the readers see: every TI-92 extension, text files, odd cases and no extension,
// since the classifier goes by the name as well as by the bytes.
inline constexpr std::array<const char*, 20> kFileNames{
    "f.92g", "f.92e", "f.92l", "f.92m", "f.92c", "f.92t", "f.92s", "f.92d", "f.92a", "f.92i",
    "f.92p", "f.92f", "f.92x", "f.92b", "f.txt", "F.92P", "F.TXT", "f",     "f.",    "f.92"};

inline std::string FileNameFor(std::uint8_t selector) { return kFileNames[selector % kFileNames.size()]; }

}  // namespace vantora::fuzz
