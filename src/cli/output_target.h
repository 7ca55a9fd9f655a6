#pragma once

#include <filesystem>

namespace vantora {

// Checks, before anything is received, that `output` can be written: its folder exists
// and takes new files, and what stands at the name, if anything, is a file to replace
// (see CheckReplaceableTarget). Throws EFCreateError saying what is wrong.
void CheckOutputTarget(const std::filesystem::path& output);

}  // namespace vantora
