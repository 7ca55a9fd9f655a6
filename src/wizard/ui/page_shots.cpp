#include "wizard/ui/page_shots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPixmap>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

#include <ctime>
#include <functional>

#include "files/save_as_92g.h"
#include "wizard/ui/main_window.h"

namespace vantora {

namespace {

void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

void Click(QWidget& within, const char* name) {
  if (auto* button = within.findChild<QAbstractButton*>(QLatin1String(name))) button->click();
}

// Saves "dialog-<name>.png" of a window as it stands.
bool SaveWindow(QWidget& window, const QString& folder, const QString& name) {
  Settle();
  return window.grab().save(QDir(folder).filePath(QStringLiteral("dialog-%1.png").arg(name)));
}

// Runs `open`, which brings up a modal dialog; once it is up, `prepare` may change it, then the
// dialog is saved and cancelled, which lets `open` return.
bool SaveModal(const QString& folder, const QString& name, const std::function<void()>& open,
               const std::function<void(QWidget&)>& prepare = {}) {
  bool saved = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    poll.stop();
    if (prepare) prepare(*modal);
    saved = SaveWindow(*modal, folder, name);
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
  });
  poll.start();
  open();
  return saved;
}

// Selects the one row of a report list whose first column reads `text`.
void SelectRow(QTreeWidget* list, const QString& text) {
  if (list == nullptr) return;
  const QList<QTreeWidgetItem*> items = list->findItems(text, Qt::MatchExactly, 0);
  if (items.size() != 1) return;
  list->clearSelection();
  list->setCurrentItem(items.front());
  items.front()->setSelected(true);
}

// Walks the demo through the pages and dialogs, saving a picture of each; counts what it wrote.
class PageShooter {
 public:
  PageShooter(TForm1& form, const QString& folder) : form_(form), wizard_(form.TheWizard()), folder_(folder) {}

  int Run() {
    QDir().mkpath(folder_);
    form_.Host().SetAnswerer([](const std::string&, MsgIcon, MsgButtons buttons) {
      return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::No;
    });
    wizard_.SetAutoNext(false);
    form_.RunFirstPaint();
    Shot();  // the menu
    ScreenshotTask();
    ReceiveTask();
    SendTask();
    PagesWithoutTheirTasks();
    FargoAndOtherWindows();
    return written_;
  }

 private:
  void Shot() {
    Settle();
    const int index = form_.Pages()->currentIndex();
    const QString name = QStringLiteral("%1-%2.png")
                             .arg(index, 2, 10, QLatin1Char('0'))
                             .arg(form_.Pages()->currentWidget()->objectName());
    Count(form_.grab().save(QDir(folder_).filePath(name)));
  }
  void Next() { wizard_.NextBtnClick(StepSender::NextButton); }
  void Count(bool saved) { written_ += saved ? 1 : 0; }
  void Window(const char* name) {
    if (auto* window = form_.findChild<QWidget*>(QLatin1String(name)); window && window->isVisible()) {
      Count(SaveWindow(*window, folder_, window->objectName()));
    }
  }

  void ScreenshotTask() {
    wizard_.TaskButtonClick(TaskButton::Screenshot);
    Next();
    wizard_.GrabClick();
    Shot();
    Next();
    Shot();  // the copy and save page with the grabbed image
    Next();
    Next();  // restart: back on the menu
  }

  void ReceiveTask() {
    wizard_.TaskButtonClick(TaskButton::Get);
    Next();
    Shot();  // the calculator's directory
    if (auto* list = form_.findChild<QTreeWidget*>(QStringLiteral("ListView1"))) list->selectAll();
    Next();
    Shot();  // the finished transfer
    Next();
    Shot();  // the received variables
    // The viewers with the received text and picture, and the comment question of a save.
    auto* received = form_.findChild<QTreeWidget*>(QStringLiteral("ListView2"));
    SelectRow(received, QStringLiteral("main\\hello"));
    Click(form_, "BitBtn3");
    Window("TextForm");
    SelectRow(received, QStringLiteral("main\\smiley"));
    Click(form_, "BitBtn3");
    Window("PictureForm");
    form_.HideViewers();
    Count(SaveModal(folder_, QStringLiteral("CommentForm"),
                    [&] { AskComment(form_, "smiley.92i", std::time(nullptr)); }));
    Next();
    Shot();  // the finish report
    Next();
  }

  void SendTask() {
    wizard_.TaskButtonClick(TaskButton::Send);
    Next();
    Shot();  // the file page
    // Its dialogs: the folder chooser and the show-files dialog in both sizes.
    Count(SaveModal(folder_, QStringLiteral("Pathform"), [&] { Click(form_, "Button2"); }));
    Count(SaveModal(folder_, QStringLiteral("ShowForm"), [&] { Click(form_, "Button3"); }));
    Count(SaveModal(folder_, QStringLiteral("ShowForm-advanced"), [&] { Click(form_, "Button3"); },
                    [](QWidget& dialog) { Click(dialog, "AdvancedBtn"); }));
    wizard_.NextBtnClick(StepSender::PreviousButton);
    wizard_.TaskButtonClick(TaskButton::Send);
  }

  // The backup save and text conversion pages open file dialogs on entry; they are shown as they
  // stand without their tasks.
  void PagesWithoutTheirTasks() {
    for (WizardPage page : {WizardPage::SaveBackup, WizardPage::ConvertTxt}) {
      form_.ShowPage(page);
      Shot();
    }
    form_.ShowPage(WizardPage::Menu);
  }

  // The choice of the Fargo generation, the windows of the left and bottom panels, and the Fargo
  // libraries question.
  void FargoAndOtherWindows() {
    wizard_.TaskButtonClick(TaskButton::Fargo);
    Next();
    Shot();
    wizard_.NextBtnClick(StepSender::PreviousButton);
    wizard_.TaskButtonClick(TaskButton::Fargo);

    Count(SaveModal(folder_, QStringLiteral("SettingsForm"), [&] { Click(form_, "SettingsBtn"); }));
    Count(SaveModal(folder_, QStringLiteral("AboutForm"), [&] { Click(form_, "AboutBtn"); }));
    // The splash differs by its closing notice only.
    Count(SaveModal(folder_, QStringLiteral("AboutForm-splash"), [&] { Click(form_, "AboutBtn"); },
                    [](QWidget& about) {
                      if (auto* notice = about.findChild<QWidget*>(QStringLiteral("CloseNotice"))) notice->show();
                    }));
    Click(form_, "RemoteBtn");
    if (auto* remote = form_.findChild<QWidget*>(QStringLiteral("Remote")); remote && remote->isVisible()) {
      Count(SaveWindow(*remote, folder_, remote->objectName()));
      remote->hide();
    }
    Count(SaveModal(folder_, QStringLiteral("FargoInfo"), [&] { form_.AskFargoLibraries("Send 2 Fargo libraries?"); }));
    Count(SaveModal(folder_, QStringLiteral("FargoInfo-advanced"),
                    [&] { form_.AskFargoLibraries("Send 2 Fargo libraries?"); },
                    [](QWidget& dialog) { Click(dialog, "AdvancedBtn"); }));
  }

  TForm1& form_;
  Wizard& wizard_;
  QString folder_;
  int written_ = 0;
};

}  // namespace

int SavePageShots(TForm1& form, const QString& folder) { return PageShooter(form, folder).Run(); }

}  // namespace vantora
