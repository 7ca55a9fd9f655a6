// The Qt host's question that does not hold up its caller, and the calculator's names in its
// message texts.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <optional>

#include "desktop/qt_host.h"
#include "files/ti_charset.h"

namespace vantora {

class QtHostTest : public QObject {
  Q_OBJECT

 private slots:
  void a_question_answers_later_or_goes_away_unanswered();
  void enter_answers_no_where_no_is_the_default();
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

// A question whose Yes is hard to undo is not answered Yes by Enter; the plain one keeps Qt's default.
void QtHostTest::enter_answers_no_where_no_is_the_default() {
  QtHost host(QStringLiteral("Vantora"));
  for (const MsgButtons buttons : {MsgButtons::YesNoDefaultNo, MsgButtons::YesNo}) {
    bool default_no = false;
    QTimer::singleShot(0, [&] {
      QMessageBox* box = OpenBox();
      QVERIFY(box != nullptr);
      default_no = box->defaultButton() == box->button(QMessageBox::No);
      QTest::keyClick(box, Qt::Key_Return);
    });
    const MsgAnswer answer = host.MessageBox("Replace the OS?", MsgIcon::Question, buttons);
    QCOMPARE(default_no, buttons == MsgButtons::YesNoDefaultNo);
    QCOMPARE(answer == MsgAnswer::No, buttons == MsgButtons::YesNoDefaultNo);
  }
}

}  // namespace vantora

QTEST_MAIN(vantora::QtHostTest)
#include "qt_host_test.moc"
