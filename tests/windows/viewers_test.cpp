// The text and picture viewers: what they show, their menus, stay-on-top and their place.
#include <QAction>
#include <QAbstractItemView>
#include <QClipboard>
#include <QFileInfo>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "files/variable_view.h"
#include "support/modal_dialogs.h"
#include "windows/picture_form.h"
#include "windows/picture_image.h"
#include "windows/text_form.h"

namespace vantora {
namespace {

using testing::ModalGuard;
using testing::WhenShown;

// Builds the settings a form is made from. The tests compare them as a whole with what
// CurrentSettings() gives back.
ViewerSettings Stored(int left, int top, int width, int height, bool stay_on_top) {
  ViewerSettings settings;
  settings.Geometry.Left = left;
  settings.Geometry.Top = top;
  settings.Geometry.Width = width;
  settings.Geometry.Height = height;
  settings.StayOnTop = stay_on_top;
  return settings;
}

// A missing panel gives a marker text instead of a null pointer, so the caller's comparison fails
// with a readable message.
QString StatusText(QWidget* window) {
  auto* panel = window->findChild<QLabel*>(QStringLiteral("StatusPanel"));
  return panel != nullptr ? panel->text() : QStringLiteral("<no status panel>");
}

// Opens `menu` in the menu bar and clicks `item`, as a person does with the mouse.
void ChooseMenuItem(QMainWindow* window, const char* menu_name, const char* item_name) {
  // Menu and item are found by object name, so the visible captions play no part.
  auto* menu = window->findChild<QMenu*>(QString::fromLatin1(menu_name));
  auto* item = window->findChild<QAction*>(QString::fromLatin1(item_name));
  // A failing QVERIFY returns from this helper only. The failure is recorded, but the calling slot
  // carries on.
  QVERIFY(menu != nullptr && item != nullptr);
  QMenuBar* bar = window->menuBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
  // The menu opens through the event loop, so its item is clicked only once the menu is on screen.
  QTRY_VERIFY(menu->isVisible());
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

// Goes to the folder of `file` in the save dialog, types its name and presses Save.
void SaveAsIn(QFileDialog* dialog, const QString& file) {
  // These are the object names inside Qt's own file dialog. A dialog of the platform has no such
  // child widgets and would stop at the check below.
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  QVERIFY(name != nullptr && buttons != nullptr);
  // The folder is set first because only the bare file name is typed after it.
  dialog->setDirectory(QFileInfo(file).path());
  name->clear();
  QTest::keyClicks(name, QFileInfo(file).fileName());
  QPushButton* save = buttons->button(QDialogButtonBox::Save);
  QVERIFY(save != nullptr);
  // The name completion's list, while open, would take the click.
  if (name->completer() != nullptr && name->completer()->popup()->isVisible()) name->completer()->popup()->hide();
  QTest::mouseClick(save, Qt::LeftButton);
}

// The size is given separately and not counted from the lines, so a test can tell that the status
// bar shows this number and not the length of the text.
VariableView TextView(const std::string& name, std::vector<std::string> lines, std::int64_t size) {
  VariableView view;
  view.type = kTextVariableType;
  view.name = name;
  view.size = size;
  view.lines = std::move(lines);
  return view;
}

// The picture variable of height 2, width 10 and bitmap 0x80 0x40 0xFF 0xC0.
VariableView PictureView() {
  VariableView view;
  view.type = kPictureVariableType;
  view.name = "main\\pic";
  // The bitmap has only four bytes, so the "(11 bytes)" expected in the status bar can come only
  // from this field.
  view.size = 11;
  const std::uint8_t bitmap[] = {0x80, 0x40, 0xFF, 0xC0};
  // Width comes before height here. Each row of ten pixels takes two of the four bytes.
  view.picture = DecodePicture(10, 2, bitmap);
  return view;
}

}  // namespace

// Both viewers share the tests of place, stay-on-top and closing, which run on a form made by
// MakeForm for each "kind" in the table. The text and picture tests below fill a model, hand it to
// ShowModel and look at the form's widgets, the saved file and the clipboard.
class ViewersTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this slot once before the others. The scratch folders are kept in a member so
  // that they last through all the tests.
  void initTestCase() { folders_ = std::make_unique<testing::ScratchUserFolders>(); }

  void open_as_stored_data();
  void open_as_stored();
  void stay_on_top_menu_item_data();
  void stay_on_top_menu_item();
  void close_menu_item_hides_data();
  void close_menu_item_hides();

  void text_lines_and_status();
  void text_save_as_and_copy();
  void picture_image_and_status();
  void picture_save_as_and_copy();

 private:
  std::unique_ptr<testing::ScratchUserFolders> folders_;
};

namespace {

// Every kind other than "text" gives the picture form, so a misspelt row would test that one.
std::unique_ptr<TViewerForm> MakeForm(const QString& kind, const ViewerSettings& stored) {
  if (kind == QStringLiteral("text")) return std::make_unique<TTextForm>(stored);
  return std::make_unique<TPictureForm>(stored);
}

// Has to be called before a table's other columns are added: the values of a row are streamed in
// column order, with the kind first.
void AddKinds() {
  QTest::addColumn<QString>("kind");
}

}  // namespace

void ViewersTest::open_as_stored_data() {
  AddKinds();
  QTest::addColumn<QString>("caption");
  QTest::addColumn<bool>("stay_on_top");
  QTest::newRow("text, on top") << QStringLiteral("text") << QStringLiteral("Textviewer") << true;
  QTest::newRow("text, normal") << QStringLiteral("text") << QStringLiteral("Textviewer") << false;
  QTest::newRow("picture, on top") << QStringLiteral("picture") << QStringLiteral("Pictureviewer") << true;
  QTest::newRow("picture, normal") << QStringLiteral("picture") << QStringLiteral("Pictureviewer") << false;
}

void ViewersTest::open_as_stored() {
  QFETCH(QString, kind);
  QFETCH(QString, caption);
  QFETCH(bool, stay_on_top);
  // The default size is smaller than the menus and status bar would ask for.
  for (const ViewerSettings& stored :
       {Stored(700, 130, 150, 130, stay_on_top), Stored(60, 40, 320, 240, stay_on_top)}) {
    // Each of the two places gets a fresh form, because the stored settings go in through the
    // constructor.
    auto form = MakeForm(kind, stored);
    QCOMPARE(form->windowTitle(), caption);
    QVERIFY(form->windowFlags().testFlag(Qt::Tool));
    QCOMPARE(form->StaysOnTop(), stay_on_top);
    QCOMPARE(form->findChild<QAction*>(QStringLiteral("Stayontop1"))->isChecked(), stay_on_top);
    // Making a form does not show it. Its settings must already match before it was ever on
    // screen, and again after showing.
    QVERIFY(!form->isVisible());
    QCOMPARE(form->CurrentSettings(), stored);
    form->show();
    // The window's real place and size are settled only once the window system has put it on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // In Qt pos() is the corner of the frame while size() leaves the frame out, so the stored
    // width and height are those of the window's inside.
    QCOMPARE(form->pos(), QPoint(stored.Geometry.Left, stored.Geometry.Top));
    QCOMPARE(form->size(), QSize(stored.Geometry.Width, stored.Geometry.Height));
    QCOMPARE(form->CurrentSettings(), stored);
  }
}

void ViewersTest::stay_on_top_menu_item_data() {
  AddKinds();
  QTest::newRow("text") << QStringLiteral("text");
  QTest::newRow("picture") << QStringLiteral("picture");
}

void ViewersTest::stay_on_top_menu_item() {
  QFETCH(QString, kind);
  // Starting on top, the two clicks go from true to false and back, so the last comparison is with
  // the settings the form began with.
  const ViewerSettings stored = Stored(200, 100, 300, 200, true);
  auto form = MakeForm(kind, stored);
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  auto* item = form->findChild<QAction*>(QStringLiteral("Stayontop1"));

  ChooseMenuItem(form.get(), "File1", "Stayontop1");
  QVERIFY(!item->isChecked());
  QVERIFY(!form->StaysOnTop());
  QTRY_VERIFY(form->isVisible());  // changing the flag must not hide the window
  // Changing a window's flags makes Qt hide it until it is shown anew, so its place and size are
  // compared as well as the flag.
  QCOMPARE(form->CurrentSettings(), Stored(200, 100, 300, 200, false));

  ChooseMenuItem(form.get(), "File1", "Stayontop1");
  QVERIFY(item->isChecked());
  QVERIFY(form->StaysOnTop());
  QTRY_VERIFY(form->isVisible());
  QCOMPARE(form->CurrentSettings(), stored);
}

// Same table as the stay-on-top test: one row per kind.
void ViewersTest::close_menu_item_hides_data() { stay_on_top_menu_item_data(); }

void ViewersTest::close_menu_item_hides() {
  QFETCH(QString, kind);
  auto form = MakeForm(kind, Stored(10, 10, 300, 200, false));
  // The spy counts from here on and is not reset: one signal for the menu item, then a second for
  // close(), makes 2. Both ways of closing must send Closed once.
  QSignalSpy closed(form.get(), &TViewerForm::Closed);
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  ChooseMenuItem(form.get(), "File1", "Close1");
  QTRY_VERIFY(!form->isVisible());
  QCOMPARE(closed.count(), 1);
  // The window lives on and can be shown again.
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  form->close();
  QCOMPARE(closed.count(), 2);
}

void ViewersTest::text_lines_and_status() {
  TTextForm form(Stored(10, 10, 300, 200, true));
  auto* memo = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
  QVERIFY(memo != nullptr);
  QVERIFY(memo->isReadOnly());
  // The caption before any model has been shown.
  QCOMPARE(StatusText(&form), QStringLiteral("Viewing text"));

  TextViewer model;
  // ShowModel follows the model's own state: an empty model leaves the form hidden, Add brings it
  // up and Hide, at the end of this test, takes it away.
  form.ShowModel(model);
  QVERIFY(!form.isVisible());

  model.Add(TextView("main\\abc", {" HI", " X"}, 12));
  form.ShowModel(model);
  QVERIFY(form.isVisible());
  // The lines are joined by a newline with none at the end, and their leading spaces are kept.
  QCOMPARE(memo->toPlainText(), QStringLiteral(" HI\n X"));
  QCOMPARE(StatusText(&form), QStringLiteral("Viewing main\\abc (12 bytes)"));

  // A second view adds below; the calculator's characters are single bytes.
  model.Add(TextView("b", {" caf\xe9"}, 9));
  form.ShowModel(model);
  // The text grows while the status bar names only the view added last. The single byte 0xE9 is
  // shown as é, which is 0xC3 0xA9 in UTF-8.
  QCOMPARE(memo->toPlainText(), QString::fromUtf8(" HI\n X\n caf\xc3\xa9"));
  QCOMPARE(StatusText(&form), QStringLiteral("Viewing b (9 bytes)"));

  model.Hide();
  form.ShowModel(model);
  QVERIFY(!form.isVisible());
}

void ViewersTest::text_save_as_and_copy() {
  TTextForm form(Stored(10, 10, 300, 200, false));
  TextViewer model;
  // The calculator's bytes: é is 0xE9, θ 0x88, x̅ 0x9A; the saved text is UTF-8.
  model.Add(TextView("abc", {" HI", " caf\xe9 \x88\x9A"}, 12));
  form.ShowModel(model);
  QVERIFY(QTest::qWaitForWindowExposed(&form));

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("notes"));  // the extension is added
  {
    ModalGuard guard;
    // The handler is set up before the menu is used, since the dialog is modal and has to be
    // answered while the click that opened it is still being handled.
    WhenShown<QFileDialog>([file](QFileDialog* dialog) {
      QCOMPARE(dialog->defaultSuffix(), QStringLiteral("txt"));
      QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Text-files (*.txt)")});
      SaveAsIn(dialog, file);
    });
    ChooseMenuItem(&form, "File1", "Saveas1");
  }
  QFile saved(file + QStringLiteral(".txt"));
  QVERIFY(saved.open(QIODevice::ReadOnly));
  // Unlike the text in the memo, the file ends each line with a newline, the last one too. The
  // single byte 0x9A becomes two characters, an x and a combining overline.
  QCOMPARE(saved.readAll(), QByteArray(" HI\n café θx̅\n"));

  // Cancelling writes nothing.
  {
    ModalGuard guard;
    WhenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    ChooseMenuItem(&form, "File1", "Saveas1");
  }
  // The file from the first save is still the only one in the folder.
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("notes.txt")});

  auto* memo = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
  memo->setFocus();
  // Ctrl+End goes to the end of the text and Shift+Home selects back to the start of that line, so
  // Copy must take the last line alone and not the whole text.
  QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(memo, Qt::Key_Home, Qt::ShiftModifier);
  // Emptied first, so that text left from earlier cannot pass for the copy.
  QGuiApplication::clipboard()->clear();
  ChooseMenuItem(&form, "Edit1", "Copy1");
  QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8(" café θx̅"));
}

void ViewersTest::picture_image_and_status() {
  TPictureForm form(Stored(10, 10, 300, 200, true));
  auto* image = form.findChild<QLabel*>(QStringLiteral("Image1"));
  QVERIFY(image != nullptr);
  QCOMPARE(StatusText(&form), QStringLiteral("Viewing picture"));

  PictureViewer model;
  model.Add(PictureView());
  form.ShowModel(model);
  QVERIFY(form.isVisible());
  QCOMPARE(StatusText(&form), QStringLiteral("Viewing main\\pic (11 bytes)"));
  // A pixmap's format depends on the platform, so it is converted before exact colours are
  // compared.
  const QImage shown = image->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
  // The picture is shown pixel for pixel and not stretched to the 300 by 200 window.
  QCOMPARE(shown.size(), QSize(10, 2));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 10; ++x) {
      // Bytes 0x80 0x40 blacken the two ends of row 0, and 0xFF 0xC0 the whole of row 1.
      const bool black = y == 1 || x == 0 || x == 9;
      QCOMPARE(shown.pixel(x, y), black ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
  }

  model.Hide();
  form.ShowModel(model);
  QVERIFY(!form.isVisible());
}

void ViewersTest::picture_save_as_and_copy() {
  TPictureForm form(Stored(10, 10, 300, 200, false));
  PictureViewer model;
  model.Add(PictureView());
  form.ShowModel(model);
  QVERIFY(QTest::qWaitForWindowExposed(&form));

  QTemporaryDir dir;
  // This name already has its extension, so the default suffix must not be added again: the file
  // is read back under exactly this name.
  const QString file = dir.filePath(QStringLiteral("pic.bmp"));
  {
    ModalGuard guard;
    WhenShown<QFileDialog>([file](QFileDialog* dialog) {
      QCOMPARE(dialog->windowTitle(), QStringLiteral("Save screenshot as.."));
      QCOMPARE(dialog->defaultSuffix(), QStringLiteral("bmp"));
      QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Bitmaps (*.bmp)")});
      SaveAsIn(dialog, file);
    });
    ChooseMenuItem(&form, "File1", "Saveas1");
  }
  // The saved file is turned back into a picture and compared with the one the model holds, and so
  // is the clipboard below.
  QCOMPARE(FromQImage(QImage(file)), model.image);

  QGuiApplication::clipboard()->clear();
  ChooseMenuItem(&form, "Edit1", "Copy1");
  QCOMPARE(FromQImage(QGuiApplication::clipboard()->image()), model.image);
}

}  // namespace vantora

// Makes the application object that the widgets, menus and clipboard need before the slots run.
QTEST_MAIN(vantora::ViewersTest)
#include "viewers_test.moc"
