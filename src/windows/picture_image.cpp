#include "windows/picture_image.h"

#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <algorithm>
#include <cstring>
#include <exception>
#include <span>

#include "files/posix_file.h"

namespace vantora {
namespace {

// Both pictures keep the calculator's layout, which is QImage::Format_Mono's: rows top
// down, leftmost pixel in a byte's top bit. Only the row stride differs, and the source row
// may be wider than the picture (a TI-89 shows 160 of the 240 pixels it sends a row): each
// row gives only the bytes the picture's width needs.
QImage MonoImage(int width, int height, const std::uint8_t* bytes, int bytes_per_row) {
  if (width <= 0 || height <= 0) return {};
  QImage image(width, height, QImage::Format_Mono);
  if (image.isNull()) return {};
  image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  const int copied = std::min(bytes_per_row, (width + 7) / 8);
  for (int y = 0; y < height; ++y) {
    std::memcpy(image.scanLine(y), bytes + static_cast<std::ptrdiff_t>(y) * bytes_per_row,
                static_cast<std::size_t>(copied));
  }
  return image;
}

}  // namespace

QImage ToQImage(const MonoPicture& picture) {
  return MonoImage(picture.Width(), picture.Height(), picture.Bytes().data(), picture.BytesPerRow());
}

QImage ToQImage(const ScreenPicture& picture) {
  const auto bytes = picture.ToBytes();
  return MonoImage(picture.ShownWidth(), picture.ShownHeight(), bytes.data(), ScreenPicture::kBytesPerRow);
}

MonoPicture FromQImage(const QImage& image) {
  // Callers are event handlers; a picture too large to hold shows as nothing rather than throwing.
  if (image.isNull() || !MonoPicture::Fits(image.width(), image.height())) return {};
  MonoPicture picture(image.width(), image.height());
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      const QRgb pixel = row[x];
      if (qAlpha(pixel) >= 128 && qGray(pixel) < 128) picture.SetBlack(x, y);
    }
  }
  return picture;
}

namespace {

// Encoded in memory, then written as the other writers write: only onto a regular file or a
// new name, and in place of the old file only once complete.
bool WriteBmp(const QImage& image, const QString& file) {
  if (image.isNull()) return false;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "BMP")) return false;
  try {
    ReplacingFileWriter out(QFile::encodeName(file).toStdString());
    out.Out().Write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                              static_cast<std::size_t>(bytes.size())));
    out.Commit();
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace

bool SaveBmp(const ScreenPicture& picture, const QString& file) { return WriteBmp(ToQImage(picture), file); }

bool SaveBmp(const MonoPicture& picture, const QString& file) { return WriteBmp(ToQImage(picture), file); }

void CopyToClipboard(const ScreenPicture& picture) { QGuiApplication::clipboard()->setImage(ToQImage(picture)); }

void CopyToClipboard(const MonoPicture& picture) { QGuiApplication::clipboard()->setImage(ToQImage(picture)); }

}  // namespace vantora
