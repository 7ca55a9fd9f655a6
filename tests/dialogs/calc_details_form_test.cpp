// The calculator details dialog against a virtual TI-89: its rows, and the clock set from this
// computer's time.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <ctime>
#include <memory>

#include "protocol/calc_model.h"
#include "protocol/calculator_facts.h"
#include "support/scripted_host.h"
#include "support/sim_cable.h"
#include "windows/calc_details_form.h"

namespace vantora {

// Opens the calculator details dialog on a simulated serial cable with a virtual TI-89 at the
// other end. One test reads the rows, presses the button that sets the clock and compares the
// virtual calculator's clock with this computer's. The other makes the calculator silent and
// expects no rows, a disabled button and some status text. In both, the calculator is prepared and
// the model chosen before the dialog is made.
class CalcDetailsFormTest : public QObject {
  Q_OBJECT

 private slots:
  void shows_the_details_and_sets_the_clock();
  void a_silent_calculator_is_said_so();
};

void CalcDetailsFormTest::shows_the_details_and_sets_the_clock() {
  test::ScriptedHost host;
  host.real_sleep = false;
  test::SimCable cable(test::Cable::Serial, host, sim::CalcModel::Ti89);
  cable.calculator().SetPacketTimeout(std::chrono::milliseconds(400));
  // A fixed date far from the present, so that the last row can be checked exactly and a clock set
  // later cannot be mistaken for it.
  cable.calculator().SetClock(sim::CalcClock{2001, 2, 3, 4, 5, 6, 1, 24});
  UseModel(cable.link(), kTi89Model);
  TCalcDetailsForm form(cable.link(), host);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  auto* list = form.findChild<QTreeWidget*>(QStringLiteral("DetailsList"));
  auto* set_clock = form.findChild<QPushButton*>(QStringLiteral("SetClockBtn"));
  QVERIFY(list != nullptr && set_clock != nullptr);
  // Retries while events are handled, so the rows may arrive after show() has returned. It also
  // guards the indexes 0 and 6 used below.
  QTRY_COMPARE(list->topLevelItemCount(), 7);
  QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("TI-89"));
  QCOMPARE(list->topLevelItem(6)->text(1), QStringLiteral("2001-02-03 04:05:06"));
  QVERIFY(set_clock->isEnabled());

  // The second may change during the click, so the time is taken on both sides and either one is
  // accepted. With 10:00:07 before and 10:00:08 after, the calculator may hold either.
  const std::time_t before = std::time(nullptr);
  QTest::mouseClick(set_clock, Qt::LeftButton);
  const std::time_t after = std::time(nullptr);
  const sim::CalcClock clock = cable.calculator().Clock();
  // The simulator has a clock type of its own; its fields are copied into a CalcClock so that
  // ClockText formats both sides alike.
  const std::string held =
      ClockText(CalcClock{clock.year, clock.month, clock.day, clock.hours, clock.minutes, clock.seconds, 1, true});
  QVERIFY2(held == ClockText(ClockAt(before)) || held == ClockText(ClockAt(after)), held.c_str());
  QVERIFY(form.findChild<QLabel*>(QStringLiteral("DetailsStatus"))->text().startsWith(
      QStringLiteral("The calculator's clock was set to ")));
  // Compared without retrying: the row must show the new time by the time the click has been
  // handled.
  QCOMPARE(list->topLevelItem(6)->text(1), QString::fromStdString(held));
}

void CalcDetailsFormTest::a_silent_calculator_is_said_so() {
  test::ScriptedHost host;
  host.real_sleep = false;
  test::SimCable cable(test::Cable::Serial, host, sim::CalcModel::Ti89);
  cable.calculator().SetPacketTimeout(std::chrono::milliseconds(400));
  cable.calculator().SetBootMode(true);  // answers no ready check
  UseModel(cable.link(), kTi89Model);
  TCalcDetailsForm form(cable.link(), host);
  // Called directly, without showing the window, so the results can be checked as soon as it
  // returns.
  form.Refresh();
  QCOMPARE(form.findChild<QTreeWidget*>(QStringLiteral("DetailsList"))->topLevelItemCount(), 0);
  QVERIFY(!form.findChild<QPushButton*>(QStringLiteral("SetClockBtn"))->isEnabled());
  QVERIFY(!form.findChild<QLabel*>(QStringLiteral("DetailsStatus"))->text().isEmpty());
}

}  // namespace vantora

QTEST_MAIN(vantora::CalcDetailsFormTest)
#include "calc_details_form_test.moc"
