#pragma once

#include <filesystem>

namespace vantora {

class MonoPicture;
class ScreenPicture;

// Throws with a clear message unless the extension names a picture format: .bmp or .png,
// either case.
void CheckPictureFileName(const std::filesystem::path& file);

// Writes the picture as a one-bit BMP or PNG, chosen by the file's extension. The file is
// replaced only once complete (ReplacingFileWriter, whose target rules apply). Throws with a
// clear message for another extension, a picture without pixels or a failed write.
void WritePictureFile(const MonoPicture& picture, const std::filesystem::path& file);
void WritePictureFile(const ScreenPicture& picture, const std::filesystem::path& file);

}  // namespace vantora
