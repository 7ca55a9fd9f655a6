#pragma once

#include <filesystem>

namespace vantora {

class MonoPicture;
class ScreenPicture;

// Writes the picture as a one-bit BMP or PNG, chosen by the file's extension (.bmp, .png,
// either case). Throws with a clear message for another extension, a picture without
// pixels or a failed write.
void WritePictureFile(const MonoPicture& picture, const std::filesystem::path& file);
void WritePictureFile(const ScreenPicture& picture, const std::filesystem::path& file);

}  // namespace vantora
