// The Qt host's question that does not hold up its caller, and the calculator's names in its
// message texts.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <optional>

#include "desktop/qt_host.h"
#include "files/ti_charset.h"

namespace vantora {

class QtHostTest : public QObject {
  Q_OBJECT

 private slots:
  void a_question_answers_later_or_goes_away_unanswered();
};

namespace {

QMessageBox* OpenBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) return box;
  }
  return nullptr;
}

}  // namespace

void QtHostTest::a_question_answers_later_or_goes_away_unanswered() {
  QtHost host(QStringLiteral("Vantora"));
  host.SetTextReader([](const std::string& text) { return MixedTextToUtf8(text); });
  std::optional<bool> answer;
  host.AskWithoutWaiting("Stop receiving main\\\x88?", [&](bool yes) { answer = yes; });
  QVERIFY(!answer.has_value());  // the caller went on
  QTRY_VERIFY(OpenBox() != nullptr);
  QCOMPARE(OpenBox()->text(), QStringLiteral("Stop receiving main\\\u03B8?"));
  QTest::mouseClick(OpenBox()->button(QMessageBox::Yes), Qt::LeftButton);
  QTRY_VERIFY(answer.has_value());
  QCOMPARE(*answer, true);

  answer.reset();
  host.AskWithoutWaiting("Stop?", [&](bool yes) { answer = yes; });
  QTRY_VERIFY(OpenBox() != nullptr);
  host.DropQuestion();
  QTRY_VERIFY(OpenBox() == nullptr);
  QVERIFY(!answer.has_value());
}

}  // namespace vantora

QTEST_MAIN(vantora::QtHostTest)
#include "qt_host_test.moc"
