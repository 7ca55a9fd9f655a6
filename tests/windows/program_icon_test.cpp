// The programs' icon: read from the shipped SVG (Qt's SVG plugin must be there) and carried by
// every window of the run.
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include "desktop/program_icon.h"

namespace vantora {
namespace {

const QString kShippedData = QStringLiteral(VANTORA_SOURCE_DATA);

int OpaquePixels(const QImage& image) {
  int opaque = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) == 255 ? 1 : 0;
  }
  return opaque;
}

}  // namespace

class ProgramIconTest : public QObject {
  Q_OBJECT

 private slots:
  void BothProgramsDrawTheirShippedPicture() {
    for (const char* name : {"vantora", "kestrel"}) {
      const QImage image = ProgramIcon(QLatin1String(name), kShippedData).pixmap(64, 64).toImage();
      QVERIFY2(!image.isNull(), name);
      QVERIFY2(OpaquePixels(image) > 64 * 64 / 5, name);
    }
    // Vantora's calculator body, between its screen and its keys.
    const QImage vantora = ProgramIcon(QStringLiteral("vantora"), kShippedData).pixmap(64, 64).toImage();
    QCOMPARE(QColor(vantora.pixel(14, 28)).name(), QStringLiteral("#3a3f4b"));
  }

  void AMissingDataFolderGivesNoPicture() {
    QVERIFY(ProgramIcon(QStringLiteral("vantora"), QStringLiteral("/nonexistent")).pixmap(64, 64).isNull());
  }

  void EveryWindowOfTheRunCarriesIt() {
    UseProgramIcon(QStringLiteral("kestrel"), kShippedData);
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("kestrel"));
    QWidget window;
    QVERIFY(!window.windowIcon().pixmap(32, 32).isNull());
  }
};

}  // namespace vantora

QTEST_MAIN(vantora::ProgramIconTest)
#include "program_icon_test.moc"
