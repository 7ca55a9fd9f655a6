// The small modal dialogs driven through their own controls: the comment dialog, the
// Fargo libraries question and the folder chooser.
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <optional>
#include <string>

#include "support/modal_dialogs.h"
#include "windows/comment_form.h"
#include "windows/fargo_info.h"
#include "windows/path_form.h"

namespace vantora {
namespace {

using testing::KeyToFocus;
using testing::ModalGuard;
using testing::WhenShown;

// Looks up a control by its object name at any depth below the parent. A name or type that doesn't
// match gives null and a warning in the log, so renaming a control in a dialog means changing the
// name here too.
template <class W>
W* Child(QWidget* parent, const char* name) {
  auto* child = parent->findChild<W*>(QString::fromLatin1(name));
  if (child == nullptr) qWarning("no child %s", name);
  return child;
}

// Sends a real mouse click, so the button has to be visible first. A failed QVERIFY returns from
// this function only: the test counts as failed, but the calling script goes on with its next
// step.
void Click(QWidget* parent, const char* name) {
  auto* button = Child<QAbstractButton>(parent, name);
  QVERIFY(button != nullptr);
  QVERIFY(button->isVisible());
  // A radio button reacts to its mark and text only, not to the empty rest of its row.
  const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
  // For a radio button 20 pixels high the click lands at (10, 10), on the mark at the left end;
  // the centre of a wide row could fall beside the text.
  const QPoint where = radio ? QPoint(button->height() / 2, button->height() / 2) : button->rect().center();
  QTest::mouseClick(button, Qt::LeftButton, {}, where);
}

// The ways to close a dialog. The data tables carry them as int and the tests cast them back. In
// the Fargo question kOk presses Yes and kCancel presses No.
enum class Finish { kOk, kEnter, kCancel, kEscape, kCloseBox };

}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the slot
// of the same name without that ending, so the two names must change together. Helpers belong in
// the plain private section, where they are not run as tests.
class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void comment_confirmed_data();
  void comment_confirmed();
  void comment_not_confirmed_data();
  void comment_not_confirmed();
  void comment_shows_headline_and_limits_first_text();

  void fargo_answer_codes_data();
  void fargo_answer_codes();
  void fargo_remembers_the_choice_and_caption();
  void fargo_advanced_area_toggles();

  void path_ok_returns_folder_with_slash_data();
  void path_ok_returns_folder_with_slash();
  void path_choosing_another_folder();
  void path_dot_folders_hidden_unless_on_the_way();
  void path_not_confirmed_data();
  void path_not_confirmed();
  void path_drive_list_follows_folder();
  void path_new_folder_shows_at_next_opening();

 private:
  // Opens a new comment dialog, types over its first text, closes it in the given way and returns
  // what Ask gave. The script is registered before Ask is called, because Ask returns only when
  // the dialog is finished.
  std::string RunComment(const std::string& typed, Finish finish);
};

// ---- comment dialog ----

std::string DialogsTest::RunComment(const std::string& typed, Finish finish) {
  TCommentForm form;
  ModalGuard guard;
  WhenShown<TCommentForm>([typed, finish](TCommentForm* dialog) {
    auto* edit = Child<QLineEdit>(dialog, "CommentEdit");
    QVERIFY(edit != nullptr);
    // The field must have the focus as soon as the dialog opens, so that a user can type at once.
    QCOMPARE(dialog->focusWidget(), edit);
    // The first text is selected, so typing replaces it.
    testing::TypeText(edit, QString::fromUtf8(typed.data(), static_cast<qsizetype>(typed.size())));
    // Enter and Escape go to the edit field, not to a button, so these cases also check that the
    // field lets both keys through to the dialog.
    switch (finish) {
      case Finish::kOk: Click(dialog, "OKBtn"); break;
      case Finish::kEnter: QTest::keyClick(edit, Qt::Key_Return); break;
      case Finish::kCancel: Click(dialog, "CancelBtn"); break;
      case Finish::kEscape: QTest::keyClick(edit, Qt::Key_Escape); break;
      case Finish::kCloseBox: dialog->close(); break;
    }
  });
  // This first text has 29 characters, under the limit of 34, so it is not cut here.
  return form.Ask("Enter a comment for \"abc.92t\":", "File dated 12/15/26 05:19:12.");
}

void DialogsTest::comment_confirmed_data() {
  QTest::addColumn<QByteArray>("typed");
  QTest::addColumn<int>("finish");
  QTest::addColumn<QByteArray>("expected");
  QTest::newRow("OK button") << QByteArray("My program") << int(Finish::kOk) << QByteArray("My program");
  QTest::newRow("Enter key") << QByteArray("Notes") << int(Finish::kEnter) << QByteArray("Notes");
  QTest::newRow("34 characters") << QByteArray(34, 'x') << int(Finish::kOk) << QByteArray(34, 'x');
  // Forty digits are typed and the first 34 stay: three full runs of ten, then 0123.
  QTest::newRow("typing stops at 34") << QByteArray("0123456789012345678901234567890123456789") << int(Finish::kOk)
                                      << QByteArray("0123456789012345678901234567890123");
  // Typed text comes back as UTF-8, as all PC text; the file writer turns it into the calculator's characters.
  QTest::newRow("beyond ASCII") << QByteArray("caf\xc3\xa9 \xce\xb8") << int(Finish::kOk)
                                << QByteArray("caf\xc3\xa9 \xce\xb8");
}

void DialogsTest::comment_confirmed() {
  QFETCH(QByteArray, typed);
  QFETCH(int, finish);
  QFETCH(QByteArray, expected);
  const std::string result = RunComment(typed.toStdString(), static_cast<Finish>(finish));
  QCOMPARE(QByteArray::fromStdString(result), expected);
}

void DialogsTest::comment_not_confirmed_data() {
  QTest::addColumn<int>("finish");
  QTest::newRow("Cancel button") << int(Finish::kCancel);
  QTest::newRow("Escape key") << int(Finish::kEscape);
  QTest::newRow("close box") << int(Finish::kCloseBox);
}

// Text is typed before the dialog is closed, so the empty result shows that the typed text is
// dropped on all three ways out.
void DialogsTest::comment_not_confirmed() {
  QFETCH(int, finish);
  QCOMPARE(RunComment("typed text", static_cast<Finish>(finish)), std::string());
}

void DialogsTest::comment_shows_headline_and_limits_first_text() {
  TCommentForm form;
  QCOMPARE(form.windowTitle(), QStringLiteral("Enter a comment!"));
  ModalGuard guard;
  WhenShown<TCommentForm>([](TCommentForm* dialog) {
    // A file name is UTF-8; '<' must not turn the headline into markup.
    QCOMPARE(Child<QLabel>(dialog, "headline")->text(), QString::fromUtf8("Enter a comment for \"\xc3\x9c<b>.92t\":"));
    // The limit falls inside the year: "File dated Tuesday, 15 December " takes 32 characters,
    // which leaves room for the 20 of 2026.
    QCOMPARE(Child<QLineEdit>(dialog, "CommentEdit")->text(), QStringLiteral("File dated Tuesday, 15 December 20"));
    // Nothing is typed before OK, so the shortened first text itself becomes the comment.
    Click(dialog, "OKBtn");
  });
  // A date format that makes the first text longer than the field is cut to it.
  const std::string result =
      form.Ask("Enter a comment for \"\xc3\x9c<b>.92t\":", "File dated Tuesday, 15 December 2026 05:19:12.");
  QCOMPARE(result, std::string("File dated Tuesday, 15 December 20"));
  QCOMPARE(result.size(), std::size_t{34});
}

// ---- Fargo libraries question ----

void DialogsTest::fargo_answer_codes_data() {
  QTest::addColumn<QString>("radio");  // empty: leave "Always Ask"
  QTest::addColumn<int>("finish");
  QTest::addColumn<int>("code");
  const struct {
    const char* label;
    const char* radio;
    // The radio button's share of the answer code; Yes adds 1 and No adds 2. "Always no" answered
    // with Yes gives 20 + 1 = 21, so the code reports both choices side by side.
    int tens;
  } choices[] = {{"always ask", "", 0}, {"always yes", "AlwaysYesRadio", 10}, {"always no", "AlwaysNoRadio", 20}};
  // Three radio choices times five ways to close make 15 rows.
  for (const auto& choice : choices) {
    const QString radio = QString::fromLatin1(choice.radio);
    QTest::addRow("%s, Yes", choice.label) << radio << int(Finish::kOk) << choice.tens + 1;
    QTest::addRow("%s, Enter", choice.label) << radio << int(Finish::kEnter) << choice.tens + 1;
    QTest::addRow("%s, No", choice.label) << radio << int(Finish::kCancel) << choice.tens + 2;
    QTest::addRow("%s, Escape", choice.label) << radio << int(Finish::kEscape) << choice.tens + 2;
    // The close box gives 2 whatever the radio buttons say.
    QTest::addRow("%s, close box", choice.label) << radio << int(Finish::kCloseBox) << 2;
  }
}

void DialogsTest::fargo_answer_codes() {
  QFETCH(QString, radio);
  QFETCH(int, finish);
  QFETCH(int, code);
  TFargoInfo info;
  ModalGuard guard;
  WhenShown<TFargoInfo>([radio, finish](TFargoInfo* dialog) {
    // Yes has the focus at opening; the rows that leave the radio buttons alone send their key
    // from there.
    QCOMPARE(dialog->focusWidget(), Child<QWidget>(dialog, "YesBtn"));
    // The radio buttons are hidden until the advanced area is opened, and Click insists on a
    // visible button, so AdvancedBtn has to come first.
    if (!radio.isEmpty()) {
      Click(dialog, "AdvancedBtn");
      Click(dialog, radio.toLatin1().constData());
      // Clicking moved the focus; Enter and Escape still mean Yes and No.
    }
    switch (static_cast<Finish>(finish)) {
      case Finish::kOk: Click(dialog, "YesBtn"); break;
      case Finish::kEnter: KeyToFocus(dialog, Qt::Key_Return); break;
      case Finish::kCancel: Click(dialog, "NoBtn"); break;
      case Finish::kEscape: KeyToFocus(dialog, Qt::Key_Escape); break;
      case Finish::kCloseBox: dialog->close(); break;
    }
  });
  QCOMPARE(info.Ask("Send 2 Fargo libraries?"), code);
}

void DialogsTest::fargo_remembers_the_choice_and_caption() {
  // One dialog object serves all three questions, because the radio choice and the caption are
  // kept in it from one Ask to the next. A new object would start at "Always Ask" again.
  TFargoInfo info;
  QCOMPARE(info.windowTitle(), QStringLiteral("Send fargo libraries?"));
  {
    // Each question has its own block, so its guard is gone before the next one is set up.
    ModalGuard guard;
    WhenShown<TFargoInfo>([](TFargoInfo* dialog) {
      QCOMPARE(dialog->windowTitle(), QStringLiteral("Send 3 Fargo libraries?"));
      Click(dialog, "AdvancedBtn");
      Click(dialog, "AlwaysNoRadio");
      Click(dialog, "YesBtn");
    });
    QCOMPARE(info.Ask("Send 3 Fargo libraries?"), 21);
  }
  {
    ModalGuard guard;
    WhenShown<TFargoInfo>([](TFargoInfo* dialog) {
      // The choice made in the first question is still set, so answering No now gives 20 + 2 = 22.
      QVERIFY(Child<QRadioButton>(dialog, "AlwaysNoRadio")->isChecked());
      QVERIFY(!Child<QRadioButton>(dialog, "AlwaysAskRadio")->isChecked());
      Click(dialog, "NoBtn");
    });
    QCOMPARE(info.Ask("Send 1 Fargo libraries?"), 22);
  }
  {
    // Back to "Always Ask": the plain answers again.
    ModalGuard guard;
    WhenShown<TFargoInfo>([](TFargoInfo* dialog) {
      // AdvancedBtn is not clicked here: the area must already be open at this point, and Click
      // checks that the radio button is visible.
      Click(dialog, "AlwaysAskRadio");
      Click(dialog, "YesBtn");
    });
    QCOMPARE(info.Ask(""), 1);
    // The caption is still the one from the second question.
    QCOMPARE(info.windowTitle(), QStringLiteral("Send 1 Fargo libraries?"));
  }
}

void DialogsTest::fargo_advanced_area_toggles() {
  TFargoInfo info;
  ModalGuard guard;
  WhenShown<TFargoInfo>([](TFargoInfo* dialog) {
    auto* always_yes = Child<QRadioButton>(dialog, "AlwaysYesRadio");
    QVERIFY(Child<QRadioButton>(dialog, "AlwaysAskRadio")->isChecked());
    QVERIFY(!always_yes->isVisible());
    // Measured while the advanced area is closed, to compare with after opening and after closing
    // it again.
    const int short_height = dialog->height();
    Click(dialog, "AdvancedBtn");
    QVERIFY(always_yes->isVisible());
    // The window may take its new size only after further events, so the height is polled until it
    // fits or the time runs out. Visibility changes at once and is checked directly.
    QTRY_VERIFY(dialog->height() > short_height);
    Click(dialog, "AdvancedBtn");
    QVERIFY(!always_yes->isVisible());
    QTRY_COMPARE(dialog->height(), short_height);
    Click(dialog, "NoBtn");
  });
  // No radio button was touched, so No gives the plain 0 + 2; opening and closing the area must
  // not change the answer.
  QCOMPARE(info.Ask("Send 2 Fargo libraries?"), 2);
}

// ---- folder chooser ----

namespace {

// alpha/, beta/gamma/, .secret/inner/, and a file that is no folder.
class FolderFixture {
 public:
  // mkpath also creates the folders in between, so beta comes with beta/gamma. It must exist
  // before the file is opened inside it; opening for writing creates the file, which stays empty.
  FolderFixture() {
    QDir root(dir_.path());
    root.mkpath(QStringLiteral("alpha"));
    root.mkpath(QStringLiteral("beta/gamma"));
    root.mkpath(QStringLiteral(".secret/inner"));
    QFile file(root.filePath(QStringLiteral("beta/file.92p")));
    file.open(QIODevice::WriteOnly);
  }
  // cleanPath leaves no slash at the end, so the tests add one themselves where they expect it
  // from the chooser.
  std::string Path(const char* relative = "") const {
    const QString path = QDir::cleanPath(dir_.path() + QLatin1Char('/') + QString::fromLatin1(relative));
    return path.toStdString();
  }

 private:
  // Deletes the folder with its contents on destruction, so the fixture must outlive every chooser
  // that is opened on it.
  QTemporaryDir dir_;
};

// Opens a new chooser at the given folder and closes it without selecting anything else. The
// result is the starting folder when confirmed and nullopt otherwise.
std::optional<std::string> Choose(const std::string& start, Finish finish) {
  TPathform form;
  ModalGuard guard;
  WhenShown<TPathform>([finish](TPathform* dialog) {
    switch (finish) {
      case Finish::kOk: Click(dialog, "OKBtn"); break;
      case Finish::kEnter: KeyToFocus(dialog, Qt::Key_Return); break;
      case Finish::kCancel: Click(dialog, "CancelBtn"); break;
      case Finish::kEscape: KeyToFocus(dialog, Qt::Key_Escape); break;
      case Finish::kCloseBox: dialog->close(); break;
    }
  });
  return form.ChooseFolder(start);
}

}  // namespace

void DialogsTest::path_ok_returns_folder_with_slash_data() {
  QTest::addColumn<QByteArray>("start");  // below the fixture
  QTest::addColumn<int>("finish");
  QTest::addColumn<QByteArray>("expected");
  QTest::newRow("OK") << QByteArray("beta") << int(Finish::kOk) << QByteArray("beta/");
  QTest::newRow("Enter") << QByteArray("alpha") << int(Finish::kEnter) << QByteArray("alpha/");
  QTest::newRow("start with slash") << QByteArray("beta/gamma/") << int(Finish::kOk) << QByteArray("beta/gamma/");
  // Neither deeper nor missing exists, so the chooser climbs two levels and settles on beta.
  QTest::newRow("missing start: nearest folder above") << QByteArray("beta/missing/deeper") << int(Finish::kOk)
                                                       << QByteArray("beta/");
  QTest::newRow("a file: its folder") << QByteArray("beta/file.92p") << int(Finish::kOk) << QByteArray("beta/");
}

void DialogsTest::path_ok_returns_folder_with_slash() {
  QFETCH(QByteArray, start);
  QFETCH(int, finish);
  QFETCH(QByteArray, expected);
  FolderFixture folders;
  const auto chosen = Choose(folders.Path(start.constData()), static_cast<Finish>(finish));
  QVERIFY(chosen.has_value());
  QCOMPARE(*chosen, folders.Path() + "/" + expected.toStdString());
}

void DialogsTest::path_choosing_another_folder() {
  FolderFixture folders;
  {
    // By keyboard: from beta, open it and go down to gamma.
    TPathform form;
    ModalGuard guard;
    WhenShown<TPathform>([](TPathform* dialog) {
      auto* tree = Child<QTreeWidget>(dialog, "DirectoryListBox1");
      QCOMPARE(dialog->focusWidget(), tree);
      QCOMPARE(tree->currentItem()->text(0), QStringLiteral("beta"));
      // Right opens beta without leaving it, and Down then moves to its first child, gamma. If
      // beta stayed closed, Down would go to the item after it, and the name check below would
      // fail.
      QTest::keyClick(tree, Qt::Key_Right);
      QTest::keyClick(tree, Qt::Key_Down);
      QCOMPARE(tree->currentItem()->text(0), QStringLiteral("gamma"));
      QTest::keyClick(tree, Qt::Key_Return);
    });
    QCOMPARE(form.ChooseFolder(folders.Path("beta")), std::optional(folders.Path("beta/gamma") + "/"));
  }
  {
    // By mouse: from gamma, click alpha in the tree.
    TPathform form;
    ModalGuard guard;
    WhenShown<TPathform>([](TPathform* dialog) {
      auto* tree = Child<QTreeWidget>(dialog, "DirectoryListBox1");
      const auto found = tree->findItems(QStringLiteral("alpha"), Qt::MatchExactly | Qt::MatchRecursive);
      // The search covers the whole tree, so a single hit makes sure that the click goes to the
      // fixture's alpha, and that first() has something to return.
      QCOMPARE(found.size(), 1);
      // Scrolling comes first because visualItemRect gives the item's present position in the
      // viewport; for an item out of view the click would land outside it.
      tree->scrollToItem(found.first());
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.first()).center());
      QCOMPARE(tree->currentItem(), found.first());
      Click(dialog, "OKBtn");
    });
    QCOMPARE(form.ChooseFolder(folders.Path("beta/gamma")), std::optional(folders.Path("alpha") + "/"));
  }
}

void DialogsTest::path_dot_folders_hidden_unless_on_the_way() {
  FolderFixture folders;
  // The temporary folder's own name, by which it is found in the tree. fileName gives the part
  // after the last slash, so it needs a path that doesn't end in one.
  const QString root_name = QFileInfo(QString::fromStdString(folders.Path())).fileName();
  const auto children_of_root = [&](TPathform* dialog) {
    auto* tree = Child<QTreeWidget>(dialog, "DirectoryListBox1");
    const auto found = tree->findItems(root_name, Qt::MatchExactly | Qt::MatchRecursive);
    QStringList names;
    // Without exactly one match the list stays empty, and the checks on it fail instead of reading
    // some other folder.
    if (found.size() != 1) return names;
    for (int i = 0; i < found.first()->childCount(); ++i) names << found.first()->child(i)->text(0);
    return names;
  };
  // Opens the chooser at `start`, notes what the fixture's folder shows, and confirms.
  const auto choose_and_look = [&](const char* start, QStringList& shown) {
    TPathform form;
    ModalGuard guard;
    // Capturing by reference works because the script runs while ChooseFolder is still waiting,
    // when the locals are alive.
    WhenShown<TPathform>([&](TPathform* dialog) {
      shown = children_of_root(dialog);
      Click(dialog, "OKBtn");
    });
    return form.ChooseFolder(folders.Path(start));
  };
  QStringList shown;
  QCOMPARE(choose_and_look("alpha", shown), std::optional(folders.Path("alpha") + "/"));
  // The exact comparison covers the order of the folders as well as the absence of .secret.
  QCOMPARE(shown, (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
  // Started inside one (the data folder is such a place), the way there shows.
  QCOMPARE(choose_and_look(".secret/inner", shown), std::optional(folders.Path(".secret/inner") + "/"));
  QVERIFY(shown.contains(QStringLiteral(".secret")));
}

void DialogsTest::path_not_confirmed_data() {
  QTest::addColumn<int>("finish");
  QTest::newRow("Cancel") << int(Finish::kCancel);
  QTest::newRow("Escape") << int(Finish::kEscape);
  QTest::newRow("close box") << int(Finish::kCloseBox);
}

void DialogsTest::path_not_confirmed() {
  QFETCH(int, finish);
  FolderFixture folders;
  // Cancelling gives nullopt, not an empty path, unlike the comment dialog with its empty string.
  QCOMPARE(Choose(folders.Path("beta"), static_cast<Finish>(finish)), std::nullopt);
}

void DialogsTest::path_drive_list_follows_folder() {
  TPathform form;
  ModalGuard guard;
  WhenShown<TPathform>([](TPathform* dialog) {
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Select path"));
    auto* drives = Child<QComboBox>(dialog, "DriveComboBox1");
    QCOMPARE(drives->currentText(), QStringLiteral("/"));
    QCOMPARE(dialog->Folder(), QStringLiteral("/"));
    Click(dialog, "OKBtn");
  });
  // The root keeps its single slash.
  QCOMPARE(form.ChooseFolder("/"), std::optional<std::string>("/"));
}

void DialogsTest::path_new_folder_shows_at_next_opening() {
  FolderFixture folders;
  TPathform form;
  {
    ModalGuard guard;
    // The first opening shows alpha while it has no subfolder, and the same form is used again
    // below. Only then does the test prove that the chooser reads the disk anew instead of showing
    // its earlier tree.
    WhenShown<TPathform>([](TPathform* dialog) { Click(dialog, "CancelBtn"); });
    QCOMPARE(form.ChooseFolder(folders.Path("alpha")), std::nullopt);
  }
  QVERIFY(QDir().mkpath(QString::fromStdString(folders.Path("alpha/delta"))));
  ModalGuard guard;
  WhenShown<TPathform>([](TPathform* dialog) {
    auto* tree = Child<QTreeWidget>(dialog, "DirectoryListBox1");
    // As in the keyboard test above, Right and Down reach delta only if alpha now has it as a
    // child.
    QTest::keyClick(tree, Qt::Key_Right);
    QTest::keyClick(tree, Qt::Key_Down);
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("delta"));
    Click(dialog, "OKBtn");
  });
  QCOMPARE(form.ChooseFolder(folders.Path("alpha")), std::optional(folders.Path("alpha/delta") + "/"));
}

}  // namespace vantora

// Supplies main with the application object that widgets need, then runs the slots. The moc
// include after it is needed because a class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_MAIN(vantora::DialogsTest)
#include "dialogs_test.moc"
