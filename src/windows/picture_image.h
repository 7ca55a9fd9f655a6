#pragma once

#include <QImage>
#include <QString>

#include "files/mono_picture.h"
#include "protocol/screen_picture.h"

namespace vantora {

// Black and white pictures as one-bit Qt images (index 0 white, 1 black), pixel for pixel.
QImage ToQImage(const MonoPicture& picture);
QImage ToQImage(const ScreenPicture& picture);  // 240 x 128

// Dark pixels become black; light and mostly transparent ones white (companion .bmp
// pictures). A null image, or one beyond MonoPicture::kMaxPixels, gives an empty picture.
MonoPicture FromQImage(const QImage& image);

// Writes a BMP file through ReplacingFileWriter (its target rules apply, and a failed write
// leaves an existing file as it was); false when it could not be written.
bool SaveBmp(const ScreenPicture& picture, const QString& file);
bool SaveBmp(const MonoPicture& picture, const QString& file);

void CopyToClipboard(const ScreenPicture& picture);
void CopyToClipboard(const MonoPicture& picture);

}  // namespace vantora
