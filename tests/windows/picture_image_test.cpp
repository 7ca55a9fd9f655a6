// Pictures to and from Qt images, BMP files and the clipboard, pixel for pixel.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "files/mono_picture.h"
#include "protocol/screen_picture.h"
#include "windows/picture_image.h"

namespace vantora {
namespace {

// A pattern that is neither regular in x nor in y, so a shifted or mirrored row shows.
bool Pattern(int x, int y) { return ((x * 7 + y * 13) % 5 == 0) || (x == y); }

// A new MonoPicture starts all white, so only the pattern's black pixels are set. The same Pattern
// function can then be handed to SamePixels as the expected answer for whatever was made from this
// picture.
MonoPicture PatternPicture(int width, int height) {
  MonoPicture picture(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (Pattern(x, y)) picture.SetBlack(x, y);
  return picture;
}

// Fills the whole screen memory, 240 by 128. No shown size is set, so the tests that use this
// picture expect all of it in the image.
ScreenPicture PatternScreen() {
  ScreenPicture screen;
  for (int y = 0; y < ScreenPicture::kHeight; ++y)
    for (int x = 0; x < ScreenPicture::kWidth; ++x)
      if (Pattern(x, y)) screen.SetBlack(x, y);
  return screen;
}

// Every pixel of the image is pure black where `black` says so and pure white elsewhere.
template <class IsBlack>
bool SamePixels(const QImage& image, int width, int height, IsBlack black) {
  // The size is compared first because QImage::pixel() gives no usable value for a position
  // outside the image.
  if (image.width() != width || image.height() != height) return false;
  // The comparison is exact: qRgb() has full opacity, so a pixel that is one shade off or partly
  // transparent fails as well.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (image.pixel(x, y) != (black(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255))) return false;
  return true;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data only fills the table
// for the slot of the same name, which then runs once per row and reads its values with QFETCH.
class PictureImageTest : public QObject {
  Q_OBJECT

 private slots:
  void calculator_picture_pixels();
  void sizes_around_byte_edges_data();
  void sizes_around_byte_edges();
  void screen_picture_pixels();
  void screen_shows_only_its_shown_part_data();
  void screen_shows_only_its_shown_part();
  void empty_picture_is_null_image();
  void dark_pixels_become_black();
  void bmp_written_and_read_back();
  void bmp_write_failure_leaves_existing_file();
  void bmp_replaces_the_file_behind_a_link();
  void clipboard_holds_the_picture();
};

void PictureImageTest::calculator_picture_pixels() {
  // Height 2, width 10, bitmap 0x80 0x40 0xFF 0xC0: row 0 pixels 0 and 9, row 1 all ten.
  MonoPicture picture(10, 2);
  for (int x : {0, 9}) picture.SetBlack(x, 0);
  for (int x = 0; x < 10; ++x) picture.SetBlack(x, 1);
  // Ten pixels take two bytes per row, the leftmost pixel in the highest bit. Pixel 0 is therefore
  // 0x80 in the first byte and pixel 9 is 0x40 in the second; a full row is 0xFF 0xC0, its six
  // spare bits left at zero.
  QCOMPARE(picture.Bytes(), (std::vector<std::uint8_t>{0x80, 0x40, 0xFF, 0xC0}));
  const QImage image = ToQImage(picture);
  QVERIFY(SamePixels(image, 10, 2, [](int x, int y) { return y == 1 || x == 0 || x == 9; }));
}

void PictureImageTest::sizes_around_byte_edges_data() {
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("height");
  // Widths 7, 8 and 9 lie around one byte, and 31, 32 and 33 around the four bytes to which QImage
  // aligns its rows. At one bit per pixel, 100 pixels need 13 bytes while a QImage row takes 16,
  // so the rows cannot be copied as one block. The first pair gives the list its element type.
  for (const auto& [width, height] : {std::pair{1, 1}, {7, 3}, {8, 5}, {9, 5}, {31, 2}, {32, 2}, {33, 4}, {100, 37}}) {
    QTest::addRow("%dx%d", width, height) << width << height;
  }
}

void PictureImageTest::sizes_around_byte_edges() {
  QFETCH(int, width);
  QFETCH(int, height);
  const MonoPicture picture = PatternPicture(width, height);
  const QImage image = ToQImage(picture);
  QVERIFY(SamePixels(image, width, height, Pattern));
  // The way back must give an equal picture, which covers its size as well as its pixels.
  QCOMPARE(FromQImage(image), picture);
}

void PictureImageTest::screen_picture_pixels() {
  const ScreenPicture screen = PatternScreen();
  const QImage image = ToQImage(screen);
  QVERIFY(SamePixels(image, 240, 128, Pattern));
  // FromQImage gives a MonoPicture, which is a different type from the screen, so only the number
  // of black pixels is compared. Their places were checked in the image above.
  QCOMPARE(FromQImage(image).BlackCount(), screen.BlackCount());
}

void PictureImageTest::screen_shows_only_its_shown_part_data() {
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("height");
  QTest::addRow("TI-92 family 240x128") << 240 << 128;
  QTest::addRow("TI-89 160x100") << 160 << 100;
  // 77 is 9 x 8 + 5: at eight pixels to a byte, the tenth byte holds five shown pixels and three
  // hidden ones, so copying whole bytes would not be enough.
  QTest::addRow("odd 77x3") << 77 << 3;
}

void PictureImageTest::screen_shows_only_its_shown_part() {
  QFETCH(int, width);
  QFETCH(int, height);
  // The pattern inside the shown part, black everywhere outside it: whatever of the hidden
  // part were copied would land past the image's rows (and, on the last row, past its memory).
  ScreenPicture screen;
  for (int y = 0; y < ScreenPicture::kHeight; ++y)
    for (int x = 0; x < ScreenPicture::kWidth; ++x)
      if (x >= width || y >= height || Pattern(x, y)) screen.SetBlack(x, y);
  // From here on the image, the file and the clipboard must all have the shown size and not the
  // full 240 by 128.
  screen.SetShownSize(width, height);
  {
    const QImage image = ToQImage(screen);
    QVERIFY(SamePixels(image, width, height, Pattern));
  }
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("shown.bmp"));
  QVERIFY(SaveBmp(screen, file));
  // The BMP reader picks its own pixel format, so the image is converted before its colours are
  // compared. A file that cannot be read gives an image of size 0 by 0 and fails on the size.
  QVERIFY(SamePixels(QImage(file).convertToFormat(QImage::Format_RGB32), width, height, Pattern));
  CopyToClipboard(screen);
  QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(width, height));
}

void PictureImageTest::empty_picture_is_null_image() {
  QVERIFY(ToQImage(MonoPicture()).isNull());
  QCOMPARE(FromQImage(QImage()), MonoPicture());
  // Beyond what a picture may hold: nothing, rather than an exception in an event handler.
  QImage huge(8192, 2049, QImage::Format_Mono);
  // 8192 x 2049 is 16,785,408 pixels, about 2 MB at one bit each, which Qt can allocate. This
  // check shows that the empty result below comes from the size and not from a null image.
  QVERIFY(!huge.isNull());
  QCOMPARE(FromQImage(huge), MonoPicture());
  QTemporaryDir dir;
  QVERIFY(!SaveBmp(MonoPicture(), dir.filePath(QStringLiteral("empty.bmp"))));
}

void PictureImageTest::dark_pixels_become_black() {
  // QImage leaves new pixels uninitialised, so all five are set before the image is used.
  QImage image(5, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, qRgb(0, 0, 0));
  image.setPixel(1, 0, qRgb(100, 100, 100));        // dark grey
  image.setPixel(2, 0, qRgb(200, 200, 200));        // light grey
  image.setPixel(3, 0, qRgba(0, 0, 0, 0));          // transparent: the white below shows
  image.setPixel(4, 0, qRgb(0, 0, 255));            // dark blue
  const MonoPicture picture = FromQImage(image);
  QCOMPARE(picture.Width(), 5);
  QCOMPARE(picture.Height(), 1);
  // Grey 100 turns black and grey 200 white, so the limit lies between them. Pure blue has a Qt
  // grey value of 255 x 5 / 32 = 39 and is black. The transparent pixel has black colour values,
  // so it would come out black if its alpha were ignored.
  const bool expected[] = {true, true, false, false, true};
  for (int x = 0; x < 5; ++x) QCOMPARE(picture.IsBlack(x, 0), expected[x]);
}

void PictureImageTest::bmp_written_and_read_back() {
  QTemporaryDir dir;
  const QString screen_file = dir.filePath(QStringLiteral("abc.bmp"));
  QVERIFY(SaveBmp(PatternScreen(), screen_file));
  QImage read(screen_file);
  // A failed read gives Format_Invalid, which is told apart here from a file with wrong pixels.
  QCOMPARE(read.format() == QImage::Format_Invalid, false);
  QVERIFY(SamePixels(read.convertToFormat(QImage::Format_RGB32), 240, 128, Pattern));
  QByteArray head;
  {
    QFile file(screen_file);
    QVERIFY(file.open(QIODevice::ReadOnly));
    head = file.read(2);
  }
  // QImage also recognises formats by content, so reading the file back does not prove that it is
  // a BMP. Its first two bytes do.
  QCOMPARE(head, QByteArray("BM"));

  // At one bit per pixel, 33 pixels need a fifth byte, and BMP rows are padded to multiples of
  // four bytes.
  const MonoPicture picture = PatternPicture(33, 9);
  const QString picture_file = dir.filePath(QStringLiteral("pic.bmp"));
  QVERIFY(SaveBmp(picture, picture_file));
  QCOMPARE(FromQImage(QImage(picture_file)), picture);
}

void PictureImageTest::bmp_write_failure_leaves_existing_file() {
  QTemporaryDir dir;
  // The missing folder is not created either: the listing at the end of this test has no entry for
  // it.
  QVERIFY(!SaveBmp(PatternScreen(), dir.filePath(QStringLiteral("missing/abc.bmp"))));
  // A folder in the file's place: nothing is written and the folder stays.
  const QString taken = dir.filePath(QStringLiteral("taken.bmp"));
  QVERIFY(QDir().mkpath(taken));
  QVERIFY(!SaveBmp(PatternScreen(), taken));
  QVERIFY(QFileInfo(taken).isDir());
  // A named pipe is refused before anything is written and stays a pipe.
  const QString pipe = dir.filePath(QStringLiteral("pipe.bmp"));
  QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  // Opening a pipe for writing waits until someone reads from it, so SaveBmp has to refuse it up
  // front or this call would hang.
  QVERIFY(!SaveBmp(PatternScreen(), pipe));
  struct stat info {};
  QCOMPARE(::lstat(QFile::encodeName(pipe).constData(), &info), 0);
  QVERIFY(S_ISFIFO(info.st_mode));
  // Hidden and system entries are listed too, so a temporary file left behind by a failed save
  // would show. QDir lists a pipe only with the System filter, and it sorts by name.
  QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
           (QStringList{QStringLiteral("pipe.bmp"), QStringLiteral("taken.bmp")}));
}

void PictureImageTest::bmp_replaces_the_file_behind_a_link() {
  QTemporaryDir dir;
  const QString real = dir.filePath(QStringLiteral("real.bmp"));
  const QString link = dir.filePath(QStringLiteral("link.bmp"));
  {
    QFile old(real);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  QVERIFY(QFile::link(real, link));
  QVERIFY(SaveBmp(PatternScreen(), link));
  // Renaming a finished file onto the link's path would replace the link and leave "old" in
  // real.bmp. Both this check and the next one would then fail.
  QVERIFY(QFileInfo(link).isSymLink());
  QVERIFY(SamePixels(QImage(real).convertToFormat(QImage::Format_RGB32), 240, 128, Pattern));
}

void PictureImageTest::clipboard_holds_the_picture() {
  CopyToClipboard(PatternScreen());
  QVERIFY(SamePixels(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), 240, 128,
                     Pattern));
  const MonoPicture picture = PatternPicture(10, 2);
  // The second copy must replace the first, or the 240 by 128 screen would come back instead of
  // the 10 by 2 picture.
  CopyToClipboard(picture);
  QCOMPARE(FromQImage(QGuiApplication::clipboard()->image()), picture);
}

}  // namespace vantora

// Creates the Qt application object before the slots run; the clipboard cannot be used without it.
QTEST_MAIN(vantora::PictureImageTest)
#include "picture_image_test.moc"
