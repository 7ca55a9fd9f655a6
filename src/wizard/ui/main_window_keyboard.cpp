// The main window with the keyboard alone: Enter goes on, and each page's main control takes
// the focus when the page shows.
#include <QKeyEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>
#include <QTreeWidget>

#include <algorithm>

#include "wizard/ui/main_window.h"
#include "wizard/ui/ready_lamp.h"

namespace vantora {

void TForm1::keyPressEvent(QKeyEvent* event) {
  // The main window is no dialog, so Qt gives its default button nothing: Enter that no
  // control took (a list, a field, a task button) is "&Next", as in a wizard dialog.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (enter && modifiers == Qt::NoModifier && next_btn_->isVisible() && next_btn_->isEnabled()) {
    next_btn_->click();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

QWidget* TForm1::PageControl(WizardPage page) const {
  switch (page) {
    case WizardPage::Menu:
      for (QPushButton* button : task_buttons_) {
        if (button->isChecked()) return button;
      }
      // The first one in the column.
      return task_buttons_[static_cast<std::size_t>(TaskButton::Get)];
    case WizardPage::ScreenShot: return grab_btn_;
    case WizardPage::Screenshotedit: return copy_img_btn_;
    case WizardPage::Receive:
      if (list_view1_->isEnabled()) return list_view1_;
      return backup_radio_;
    case WizardPage::FileSelect: return file_list_;
    case WizardPage::ReceiveProgress: return var_list_;
    case WizardPage::Receivelocal: return list_view2_;
    case WizardPage::SaveBackup: return next_btn_;
    case WizardPage::ConvertTxt: return convert_to_;
    case WizardPage::Finished: return status_memo_;
    case WizardPage::FargoVer: return old_fargo_->isChecked() ? old_fargo_ : new_fargo_;
  }
  return next_btn_;
}

void TForm1::FocusPageControl(WizardPage page) {
  // What had the focus on the page before is hidden now; the new page's main control takes it,
  // so that a screen reader speaks the new page and the arrows work at once.
  QWidget* control = PageControl(page);
  if (control == nullptr || !control->isEnabled()) control = next_btn_;
  if (control->isEnabled()) control->setFocus(Qt::OtherFocusReason);
}

void TForm1::FocusAfterTransfer() {
  // The controls a transfer turned off passed the focus on, as far as "&Abort!", which reads
  // "E&xit!" afterwards: Enter must not quit. A control the person chose meanwhile keeps it.
  QWidget* focus = focusWidget();
  if (focus != nullptr && focus != cancel_btn_ && focus->isEnabled() && focus->isVisible()) return;
  const auto page = static_cast<WizardPage>(pages_->currentIndex());
  // Where the task goes on, "&Next" takes Enter; on the finish page it would start anew.
  if (page != WizardPage::Finished && next_btn_->isEnabled() && next_btn_->isVisible()) {
    next_btn_->setFocus(Qt::OtherFocusReason);
    return;
  }
  FocusPageControl(page);
}

void TForm1::PrepareKeyboard() {
  // The work comes first: the page's controls in their order, then the wizard's buttons, then
  // the side panels. Only the visible page's controls are reached.
  std::vector<QWidget*> order;
  for (int i = 0; i < pages_->count(); ++i) {
    QWidget* page = pages_->widget(i);
    for (QWidget* widget = page->nextInFocusChain(); page->isAncestorOf(widget); widget = widget->nextInFocusChain()) {
      if (widget->focusPolicy() & Qt::TabFocus) order.push_back(widget);
    }
  }
  order.insert(order.end(), std::initializer_list<QWidget*>{previous_btn_, next_btn_, cancel_btn_, settings_btn_,
                                                             ready_lamp_, help_flag_});
  for (const char* name : {"AboutBtn", "RemoteBtn", "CalcDetailsBtn", "KestrelBtn"}) {
    if (auto* button = left_panel_->findChild<QPushButton*>(QLatin1String(name))) order.push_back(button);
  }
  order.push_back(task_list_);
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
  // A focused button takes Enter as in a dialog; the task buttons leave it to "&Next".
  for (QPushButton* button : centralWidget()->findChildren<QPushButton*>()) {
    if (std::find(task_buttons_.begin(), task_buttons_.end(), button) == task_buttons_.end()) {
      button->setAutoDefault(true);
    }
  }
}

}  // namespace vantora
