#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <functional>

namespace vantora::dialogs {

// The child `name` of `parent`; the test fails where it is used when there is none.
template <class W>
W* Child(QObject* parent, const char* name) {
  auto* child = parent->findChild<W*>(QString::fromLatin1(name));
  if (child == nullptr) qWarning("no child %s", name);
  return child;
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

inline void Click(QObject* parent, const char* name) {
  auto* button = Child<QAbstractButton>(parent, name);
  QVERIFY(button != nullptr);
  QVERIFY(button->isEnabled());
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

}  // namespace vantora::dialogs
