// The keypad's keys as a screen reader speaks them: words for every key of each family, not
// the symbols printed on them.
#include <QRegularExpression>
#include <QTest>

#include "protocol/remote_keypad.h"
#include "windows/key_spoken_name.h"

namespace vantora {

class KeySpokenNameTest : public QObject {
  Q_OBJECT

 private slots:
  void EveryKeyOfEveryFamilyHasAWordName() {
    const QRegularExpression words(QStringLiteral("^[A-Za-z0-9 ]+$"));
    for (const KeyFamily family : {KeyFamily::Ti92, KeyFamily::Ti89}) {
      for (const auto row : KeyRows(family)) {
        for (const PadKey& key : row) {
          const QString name = SpokenKeyName(key.label);
          QVERIFY2(words.match(name).hasMatch(),
                   qPrintable(QString::fromUtf8(key.label.data(), static_cast<qsizetype>(key.label.size())) +
                              QStringLiteral(" -> ") + name));
        }
      }
    }
  }
};

}  // namespace vantora

QTEST_MAIN(vantora::KeySpokenNameTest)
#include "key_spoken_name_test.moc"
