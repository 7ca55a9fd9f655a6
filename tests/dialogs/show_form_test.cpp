// The show-files dialog: its stored values, the extension field the first two check boxes
// rebuild, "&Advanced"/"&Easy", and what it hands back however it is closed.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <string>

#include "support/modal_dialogs.h"
#include "windows/show_form.h"

namespace vantora {
namespace {

using testing::Child;
using testing::Click;
using testing::ModalGuard;
using testing::WhenShown;

// What the "TI92-files" box stands for: every family's files.
const std::string kTi92 = kFamilyShowExtensions;

// A real click, so the dialog's own handling runs as it does for a user. The point is near the
// left edge, on the mark, since the centre of a wide box can lie outside its clickable part.
void Toggle(QWidget* form, const char* box) {
  QTest::mouseClick(Child<QCheckBox>(form, box), Qt::LeftButton, {}, QPoint(8, 8));
}

std::string ExtText(QWidget* form) { return Child<QLineEdit>(form, "ExtText")->text().toStdString(); }

// The ways a user can leave the dialog; none of them discards the changes.
enum class Close { kOk, kEscape, kCloseBox };

}  // namespace
}  // namespace vantora

Q_DECLARE_METATYPE(vantora::Close)

namespace vantora {

// No init or cleanup is needed: each test builds its own dialog on the stack.
class ShowFormTest : public QObject {
  Q_OBJECT

 private slots:
  void loads_the_stored_values();
  void type_boxes_rebuild_the_extensions_data();
  void type_boxes_rebuild_the_extensions();
  void advanced_and_easy();
  void every_way_of_closing_hands_back_the_values_data();
  void every_way_of_closing_hands_back_the_values();
};

void ShowFormTest::loads_the_stored_values() {
  // The text names .TXT although the text-files flag is off. Loading must take both as they are:
  // if setting the boxes rebuilt the field, the stored extensions would be lost.
  const FileListSettings stored{".92P;.TXT;", false, true, true, false};
  TShowForm form(stored);
  QCOMPARE(form.windowTitle(), QStringLiteral("Show.."));
  QCOMPARE(Child<QLabel>(&form, "Label1")->text(),
           QStringLiteral("Select which type of files to show in the file-list:"));
  QCOMPARE(Child<QCheckBox>(&form, "ShowTI92")->text(), QStringLiteral("TI92-files (*.92*)"));
  QCOMPARE(Child<QCheckBox>(&form, "ShowText")->text(), QStringLiteral("Text-files (*.TXT)"));
  QCOMPARE(Child<QCheckBox>(&form, "ShowFargo1")->text(), QStringLiteral("Fargo v1.x files"));
  QCOMPARE(Child<QCheckBox>(&form, "ShowFargo2")->text(), QStringLiteral("Fargo v2.x files"));
  QCOMPARE(Child<QLabel>(&form, "Label2")->text(), QStringLiteral("These extensions is being showed:"));
  QVERIFY(Child<QCheckBox>(&form, "ShowTI92")->isChecked());
  QVERIFY(!Child<QCheckBox>(&form, "ShowText")->isChecked());
  QVERIFY(!Child<QCheckBox>(&form, "ShowFargo1")->isChecked());
  QVERIFY(Child<QCheckBox>(&form, "ShowFargo2")->isChecked());
  QCOMPARE(ExtText(&form), std::string(".92P;.TXT;"));
  // Nothing was clicked, so reading the values back must give what was put in, including the
  // mismatch between text and flags.
  const FileListSettings current = form.Current();
  QCOMPARE(current.ShowExtensions, stored.ShowExtensions);
  QCOMPARE(current.ShowFargo1, false);
  QCOMPARE(current.ShowFargo2, true);
  QCOMPARE(current.ShowTi92Files, true);
  QCOMPARE(current.ShowTextFiles, false);
}

// The clicks start from TI-92 files on and text files off. Clicking both boxes thus leaves ".TXT;"
// alone, and clicking the first one twice returns to the full family list. The last column follows
// the TI-92 box, whatever the text box says.
void ShowFormTest::type_boxes_rebuild_the_extensions_data() {
  QTest::addColumn<QStringList>("clicks");
  QTest::addColumn<QString>("extensions");
  QTest::addColumn<bool>("fargo_enabled");
  QTest::newRow("text files on") << QStringList{"ShowText"} << QString::fromStdString(kTi92 + ".TXT;") << true;
  QTest::newRow("TI-92 files off") << QStringList{"ShowTI92"} << QString() << false;
  QTest::newRow("only text files") << QStringList{"ShowTI92", "ShowText"} << QStringLiteral(".TXT;") << false;
  QTest::newRow("off and on again") << QStringList{"ShowTI92", "ShowTI92"} << QString::fromStdString(kTi92) << true;
}

void ShowFormTest::type_boxes_rebuild_the_extensions() {
  QFETCH(QStringList, clicks);
  QFETCH(QString, extensions);
  QFETCH(bool, fargo_enabled);
  TShowForm form(FileListSettings{kTi92, true, true, true, false});
  form.show();
  // A hand edit is lost at the next click on a type box.
  Click(&form, "AdvancedBtn");
  Child<QLineEdit>(&form, "ExtText")->setText(QStringLiteral(".ABC;"));
  // The temporary byte array lives until the end of the full expression, so the pointer stays
  // valid for the whole call.
  for (const QString& box : clicks) Toggle(&form, box.toLatin1().constData());
  QCOMPARE(Child<QLineEdit>(&form, "ExtText")->text(), extensions);
  QCOMPARE(Child<QCheckBox>(&form, "ShowFargo1")->isEnabled(), fargo_enabled);
  QCOMPARE(Child<QCheckBox>(&form, "ShowFargo2")->isEnabled(), fargo_enabled);
  // The Fargo boxes keep their marks while disabled.
  QVERIFY(Child<QCheckBox>(&form, "ShowFargo1")->isChecked());
}

void ShowFormTest::advanced_and_easy() {
  TShowForm form(FileListSettings{});
  // Needed for the isVisible checks: children of a window that is not shown count as invisible
  // whatever their own state.
  form.show();
  auto* button = Child<QAbstractButton>(&form, "AdvancedBtn");
  auto* ext = Child<QLineEdit>(&form, "ExtText");
  QCOMPARE(button->text(), QStringLiteral("&Advanced"));
  QCOMPARE(form.height(), 183);
  QVERIFY(!ext->isVisible());
  QVERIFY(!Child<QLabel>(&form, "Label2")->isVisible());
  Click(&form, "AdvancedBtn");
  // The dialog grows from 183 to 252, by 69, to make room for the extension field and its label,
  // and must return to exactly 183 afterwards.
  QCOMPARE(form.height(), 252);
  QVERIFY(ext->isVisible());
  QVERIFY(Child<QLabel>(&form, "Label2")->isVisible());
  // Everything shown lies inside the dialog.
  QVERIFY(form.rect().contains(ext->geometry()));
  QCOMPARE(button->text(), QStringLiteral("&Easy"));
  Click(&form, "AdvancedBtn");
  QCOMPARE(form.height(), 183);
  QVERIFY(!ext->isVisible());
  QCOMPARE(button->text(), QStringLiteral("&Advanced"));
  // The smaller height must not cut off the button that closes the dialog.
  QVERIFY(form.rect().contains(Child<QWidget>(&form, "OkBtn")->geometry()));
}

void ShowFormTest::every_way_of_closing_hands_back_the_values_data() {
  QTest::addColumn<Close>("close");
  QTest::newRow("Ok") << Close::kOk;
  QTest::newRow("Escape") << Close::kEscape;
  QTest::newRow("close box") << Close::kCloseBox;
}

// Execute returns the values themselves, not whether the dialog was accepted, so the three rows
// share one set of expectations.
void ShowFormTest::every_way_of_closing_hands_back_the_values() {
  QFETCH(Close, close);
  TShowForm form(FileListSettings{kTi92, true, true, true, false});
  // Stays alive for both openings below, so a dialog left open by a failed check gets closed in
  // either.
  ModalGuard guard;
  // Has to be arranged before Execute, which does not return while the dialog is open.
  WhenShown<TShowForm>([&](TShowForm* shown) {
    Toggle(shown, "ShowText");
    Toggle(shown, "ShowFargo1");
    switch (close) {
      case Close::kOk: Click(shown, "OkBtn"); break;
      case Close::kEscape: QTest::keyClick(shown, Qt::Key_Escape); break;
      case Close::kCloseBox: shown->close(); break;
    }
  });
  const FileListSettings result = form.Execute();
  // The click on the text box appended .TXT to the family list; the click on the Fargo box shows
  // in its flag and leaves the extensions alone.
  QCOMPARE(result.ShowExtensions, kTi92 + ".TXT;");
  QCOMPARE(result.ShowFargo1, false);
  QCOMPARE(result.ShowFargo2, true);
  QCOMPARE(result.ShowTi92Files, true);
  QCOMPARE(result.ShowTextFiles, true);

  // The dialog keeps its state for the next opening.
  WhenShown<TShowForm>([&](TShowForm* shown) {
    QVERIFY(Child<QCheckBox>(shown, "ShowText")->isChecked());
    QVERIFY(!Child<QCheckBox>(shown, "ShowFargo1")->isChecked());
    Click(shown, "OkBtn");
  });
  // This opening changes nothing, so the same text shows that the values come from the dialog's
  // kept state and not from the settings it was constructed with.
  QCOMPARE(form.Execute().ShowExtensions, kTi92 + ".TXT;");
}

}  // namespace vantora

// Gives this test a main of its own with a QApplication; the .moc include below belongs to the
// Q_OBJECT class defined in this source file.
QTEST_MAIN(vantora::ShowFormTest)
#include "show_form_test.moc"
