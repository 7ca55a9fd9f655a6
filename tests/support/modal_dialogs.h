#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

// What the Qt Test programs of the windows and dialogs share: finding and clicking controls,
// acting on a modal dialog once it runs, a guard against one left open, scratch user folders
// and typing.
namespace vantora::testing {

// The child `name` of `parent`; the test fails where it is used when there is none.
template <class W>
W* Child(QObject* parent, const char* name) {
  auto* child = parent->findChild<W*>(QString::fromLatin1(name));
  if (child == nullptr) qWarning("no child %s", name);
  return child;
}

inline void Click(QObject* parent, const char* name) {
  auto* button = Child<QAbstractButton>(parent, name);
  QVERIFY(button != nullptr);
  QVERIFY(button->isEnabled());
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// Acts on the modal dialog of type D once its event loop runs.
template <class D>
void WhenShown(std::function<void(D*)> act) {
  QTimer::singleShot(0, [act] {
    auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
    QVERIFY2(dialog != nullptr, "the expected dialog is not shown");
    act(dialog);
  });
}

// A dialog that a failed step left open is closed (as a failure) so the test cannot hang.
class ModalGuard {
 public:
  ModalGuard() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [] {
      while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        dialog->done(-100);
        QTest::qFail("a modal dialog was left open", __FILE__, __LINE__);
      }
    });
    timer_.start(15000);
  }

 private:
  QTimer timer_;
};

// Points the per-user folders at a scratch folder, so Qt's dialogs keep their state there.
class ScratchUserFolders {
 public:
  ScratchUserFolders() {
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
      qputenv(name, QFile::encodeName(dir_.filePath(QString::fromLatin1(name))));
    }
  }
  QString Path() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
};

// Sends a key to the widget that has the keyboard focus in `window`.
inline void KeyToFocus(QWidget* window, Qt::Key key) {
  QWidget* target = window->focusWidget() != nullptr ? window->focusWidget() : window;
  QTest::keyClick(target, key);
}

// Types `text` into `widget`, also characters beyond ASCII that have no key of their own.
inline void TypeText(QWidget* widget, const QString& text) {
  for (const QChar ch : text) {
    if (ch.unicode() < 0x80) {
      QTest::keyClick(widget, static_cast<char>(ch.unicode()));
    } else {
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
  }
}

}  // namespace vantora::testing
