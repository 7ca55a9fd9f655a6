// The about box: its tip of the day, "&Get there!", and the splash that closes itself after
// four seconds unless the user clicks on it.
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <string>
#include <vector>

#include "support/modal_dialogs.h"
#include "version.h"
#include "windows/about_form.h"

namespace vantora {
namespace {

using testing::Child;
using testing::Click;
using testing::ModalGuard;

// Drives the about box with simulated clicks and checks its tips, its look and its timer. Each
// test gets a fresh tips file in a temporary folder and hands the form the file's path, a callback
// for opening a page and a source of draws. The draws come from a queue, so the tip shown is known
// in advance. The names below are the widgets on which a click must stop the timer; the data
// function turns each into a test run of its own.
const char* const kWatched[] = {"Logo", "Title", "Version", "TipPanel", "TipImage", "CloseNotice"};

}  // namespace

class AboutFormTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  // QtTest runs this after each test and each data row. Deleting the QTemporaryDir also removes
  // the folder with the tips file in it.
  void cleanup() { delete scratch_; }

  void shows_a_drawn_tip_and_the_next_one();
  void a_missing_tips_file_says_it_is_corrupt();
  void get_there_opens_the_about_page();
  void window_look();
  void splash_closes_itself_after_four_seconds();
  void a_click_on_the_box_keeps_the_splash_data();
  void a_click_on_the_box_keeps_the_splash();
  void a_click_on_the_tip_field_or_a_button_does_not();
  void a_kept_splash_holds_start_up_until_close();

 private:
  std::filesystem::path TipsFile() const { return scratch_->filePath(QStringLiteral("hints.dat")).toStdString(); }
  // A source that draws the queued numbers in turn.
  TipRandom Draws(std::vector<std::int64_t> draws) {
    // The lambda holds the queue through a shared_ptr, so copies of it go on drawing from the same
    // queue instead of starting over.
    auto queue = std::make_shared<std::deque<std::int64_t>>(draws.begin(), draws.end());
    return [queue](std::int64_t) {
      // The argument of the lambda is ignored, so a test must queue numbers that fit its file. An
      // empty queue gives 0, the first tip.
      const std::int64_t r = queue->empty() ? 0 : queue->front();
      if (!queue->empty()) queue->pop_front();
      return r;
    };
  }

  QTemporaryDir* scratch_ = nullptr;
};

void AboutFormTest::init() {
  scratch_ = new QTemporaryDir;
  QFile file(scratch_->filePath(QStringLiteral("hints.dat")));
  QVERIFY(file.open(QIODevice::WriteOnly));
  // The first line is the number of tips, and draws count from zero, so 1 picks "Second tip.". The
  // QFile closes when it leaves scope, before a form reads the file.
  file.write("3\nFirst tip.\nSecond tip.\nThird tip.\n");
}

void AboutFormTest::shows_a_drawn_tip_and_the_next_one() {
  TAboutForm about(TipsFile(), {}, Draws({1, 2, 0}));
  auto* tip = Child<QPlainTextEdit>(&about, "TipText");
  QVERIFY(tip->isReadOnly());
  // The constructor has already used the first draw, 1, before the box is shown. The two clicks
  // below use up 2 and 0.
  QCOMPARE(tip->toPlainText(), QStringLiteral("Second tip."));
  QCOMPARE(tip->toolTip(), QStringLiteral("Second tip."));
  about.show();
  QCOMPARE(Child<QAbstractButton>(&about, "NextTipBtn")->toolTip(), QStringLiteral("Next tip!"));
  Click(&about, "NextTipBtn");
  QCOMPARE(tip->toPlainText(), QStringLiteral("Third tip."));
  Click(&about, "NextTipBtn");
  QCOMPARE(tip->toPlainText(), QStringLiteral("First tip."));
  QCOMPARE(tip->toolTip(), QStringLiteral("First tip."));
}

void AboutFormTest::a_missing_tips_file_says_it_is_corrupt() {
  TAboutForm about(scratch_->filePath(QStringLiteral("none.dat")).toStdString(), {}, Draws({0}));
  auto* tip = Child<QPlainTextEdit>(&about, "TipText");
  QCOMPARE(tip->toPlainText(), QStringLiteral("Hintfile is corrupt! Get a new version!"));
  QCOMPARE(tip->toolTip(), QStringLiteral("Hintfile is corrupt! Get a new version!"));
}

void AboutFormTest::get_there_opens_the_about_page() {
  std::vector<std::string> opened;
  // The callback writes to opened by reference, so the vector is declared before the form and
  // outlives it.
  TAboutForm about(TipsFile(), [&](std::string page) { opened.push_back(std::move(page)); }, Draws({0}));
  about.show();
  auto* button = Child<QAbstractButton>(&about, "GetThereBtn");
  QCOMPARE(button->text(), QStringLiteral("&Get there!"));
  Click(&about, "GetThereBtn");
  // Comparing the whole vector also proves that one click makes exactly one call.
  QCOMPARE(opened, (std::vector<std::string>{"/Vantora/"}));
  // Opening the site is no interest in the splash itself.
  QVERIFY(Child<QTimer>(&about, "Timer1")->isActive());
}

void AboutFormTest::window_look() {
  TAboutForm about(TipsFile(), {}, Draws({0}));
  QCOMPARE(about.windowTitle(), QStringLiteral("About!"));
  QVERIFY(about.windowFlags().testFlag(Qt::FramelessWindowHint));
  QVERIFY(about.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  QCOMPARE(Child<QLabel>(&about, "Title")->text(), QStringLiteral("Vantora"));
  QCOMPARE(Child<QLabel>(&about, "Version")->text(), QStringLiteral("v") + QLatin1String(kVersion));
  auto* notice = Child<QLabel>(&about, "CloseNotice");
  QCOMPARE(notice->text(), QStringLiteral("This window will close in 4 seconds."));
  QVERIFY(notice->font().italic());
  QCOMPARE(notice->toolTip(), QStringLiteral("If you click on the tip, the window will stay open!"));
  auto* close = Child<QPushButton>(&about, "CloseBtn");
  QCOMPARE(close->text(), QStringLiteral("&Close"));
  QVERIFY(close->isDefault());
  auto* timer = Child<QTimer>(&about, "Timer1");
  QVERIFY(timer->isSingleShot());
  // In milliseconds; it has to agree with the "4 seconds" that the notice promises above.
  QCOMPARE(timer->interval(), 4000);
  about.show();
  QVERIFY(QTest::qWaitForWindowExposed(&about));
  const QRect screen = about.screen()->availableGeometry();
  // center() works in whole pixels, so an odd difference between the widths of box and screen can
  // put the two centres one pixel apart.
  QVERIFY(qAbs(about.frameGeometry().center().x() - screen.center().x()) <= 1);
  QVERIFY(qAbs(about.frameGeometry().center().y() - screen.center().y()) <= 1);
}

void AboutFormTest::splash_closes_itself_after_four_seconds() {
  TAboutForm about(TipsFile(), {}, Draws({0}));
  ModalGuard guard;
  bool seen_notice = false;
  // Queued before exec(), because exec() blocks until the box closes; the check then runs inside
  // its event loop. If it did not run, seen_notice would stay false and the test would fail.
  QTimer::singleShot(100, [&] { seen_notice = Child<QLabel>(&about, "CloseNotice")->isVisible(); });
  about.exec();  // returns when the box closes itself
  QVERIFY(seen_notice);
  QVERIFY(!about.isVisible());
  QVERIFY(!Child<QTimer>(&about, "Timer1")->isActive());

  // Opened again by "&About": no notice, no timer; it stays until closed.
  about.show();
  QVERIFY(!Child<QLabel>(&about, "CloseNotice")->isVisible());
  QVERIFY(!Child<QTimer>(&about, "Timer1")->isActive());
  Click(&about, "CloseBtn");
  QVERIFY(!about.isVisible());
}

void AboutFormTest::a_click_on_the_box_keeps_the_splash_data() {
  QTest::addColumn<QString>("target");
  // The name serves as the row's name and as its data, so a failure report tells which widget was
  // clicked.
  for (const char* name : kWatched) QTest::newRow(name) << QString::fromLatin1(name);
}

void AboutFormTest::a_click_on_the_box_keeps_the_splash() {
  QFETCH(QString, target);
  TAboutForm about(TipsFile(), {}, Draws({0}));
  about.show();
  QVERIFY(QTest::qWaitForWindowExposed(&about));
  // Looked up as a plain QWidget, since the targets need not share a more special class.
  auto* widget = about.findChild<QWidget*>(target);
  QVERIFY(widget != nullptr);
  // Near the edge: on the panel, that is around the tip field, not on it.
  QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(2, 2));
  QVERIFY(!Child<QTimer>(&about, "Timer1")->isActive());
  QVERIFY(!Child<QLabel>(&about, "CloseNotice")->isVisible());
  QVERIFY(about.isVisible());
}

void AboutFormTest::a_click_on_the_tip_field_or_a_button_does_not() {
  TAboutForm about(TipsFile(), {}, Draws({0}));
  about.show();
  QVERIFY(QTest::qWaitForWindowExposed(&about));
  auto* tip = Child<QPlainTextEdit>(&about, "TipText");
  // The text of a QPlainTextEdit is drawn on its viewport, a child widget. This click lands on the
  // text and the next one on the field's own edge, and neither may count as a click on the box.
  QTest::mouseClick(tip->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(tip, Qt::LeftButton, {}, QPoint(1, 1));
  Click(&about, "NextTipBtn");
  QVERIFY(Child<QTimer>(&about, "Timer1")->isActive());
  QVERIFY(Child<QLabel>(&about, "CloseNotice")->isVisible());
}

void AboutFormTest::a_kept_splash_holds_start_up_until_close() {
  TAboutForm about(TipsFile(), {}, Draws({0}));
  ModalGuard guard;
  bool open_after_timer = false;
  // Comes well within the four seconds, so the timer is still running when the click arrives.
  QTimer::singleShot(50, [&] { QTest::mouseClick(Child<QLabel>(&about, "TipImage"), Qt::LeftButton); });
  // Well past the four seconds, the splash is still there; then the user closes it.
  QTimer::singleShot(5000, [&] {
    // Read before the click, which closes the box. Had the timer run out, exec() would have
    // returned after about four seconds with this still false.
    open_after_timer = about.isVisible();
    Click(&about, "CloseBtn");
  });
  about.exec();
  QVERIFY(open_after_timer);
  QVERIFY(!about.isVisible());
}

}  // namespace vantora

QTEST_MAIN(vantora::AboutFormTest)
#include "about_form_test.moc"
