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

}  // namespace

int SavePageShots(TForm1& form, const QString& folder) {
  QDir().mkpath(folder);
  form.Host().SetAnswerer([](const std::string&, MsgIcon, MsgButtons buttons) {
    return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
  });
  Wizard& wizard = form.wizard();
  wizard.SetAutoNext(false);
  form.RunFirstPaint();
  int written = 0;
  auto shot = [&] {
    Settle();
    const int index = form.Pages()->currentIndex();
    const QString name = QStringLiteral("%1-%2.png")
                             .arg(index, 2, 10, QLatin1Char('0'))
                             .arg(form.Pages()->currentWidget()->objectName());
    if (form.grab().save(QDir(folder).filePath(name))) ++written;
  };
  auto next = [&] { wizard.NextBtnClick(StepSender::NextButton); };

  shot();  // the menu
  wizard.TaskButtonClick(TaskButton::Screenshot);
  next();
  wizard.GrabClick();
  shot();
  next();
  shot();  // the copy and save page with the grabbed image
  next();
  next();  // restart: back on the menu

  wizard.TaskButtonClick(TaskButton::Get);
  next();
  shot();  // the calculator's directory
  if (auto* list = form.findChild<QTreeWidget*>(QStringLiteral("ListView1"))) list->selectAll();
  next();
  shot();  // the finished transfer
  next();
  shot();  // the received variables
  // The viewers with the received text and picture, and the comment question of a save.
  auto* received = form.findChild<QTreeWidget*>(QStringLiteral("ListView2"));
  SelectRow(received, QStringLiteral("main\\hello"));
  Click(form, "BitBtn3");
  if (auto* viewer = form.findChild<QWidget*>(QStringLiteral("TextForm")); viewer && viewer->isVisible()) {
    if (SaveWindow(*viewer, folder, viewer->objectName())) ++written;
  }
  SelectRow(received, QStringLiteral("main\\smiley"));
  Click(form, "BitBtn3");
  if (auto* viewer = form.findChild<QWidget*>(QStringLiteral("PictureForm")); viewer && viewer->isVisible()) {
    if (SaveWindow(*viewer, folder, viewer->objectName())) ++written;
  }
  form.HideViewers();
  if (SaveModal(folder, QStringLiteral("CommentForm"), [&] { AskComment(form, "smiley.92i", std::time(nullptr)); })) {
    ++written;
  }
  next();
  shot();  // the finish report
  next();

  wizard.TaskButtonClick(TaskButton::Send);
  next();
  shot();  // the file page
  // Its dialogs: the folder chooser and the show-files dialog in both sizes.
  if (SaveModal(folder, QStringLiteral("Pathform"), [&] { Click(form, "Button2"); })) ++written;
  if (SaveModal(folder, QStringLiteral("ShowForm"), [&] { Click(form, "Button3"); })) ++written;
  if (SaveModal(folder, QStringLiteral("ShowForm-advanced"), [&] { Click(form, "Button3"); },
                [](QWidget& dialog) { Click(dialog, "AdvancedBtn"); })) {
    ++written;
  }
  wizard.NextBtnClick(StepSender::PreviousButton);
  wizard.TaskButtonClick(TaskButton::Send);

  // The backup save and text conversion pages open file dialogs on entry; they are shown as they
  // stand without their tasks.
  for (WizardPage page : {WizardPage::SaveBackup, WizardPage::ConvertTxt}) {
    form.ShowPage(page);
    shot();
  }
  form.ShowPage(WizardPage::Menu);

  wizard.TaskButtonClick(TaskButton::Fargo);
  next();
  shot();  // the choice of the Fargo generation
  wizard.NextBtnClick(StepSender::PreviousButton);
  wizard.TaskButtonClick(TaskButton::Fargo);

  // The windows of the left and bottom panels, and the Fargo libraries question.
  if (SaveModal(folder, QStringLiteral("SettingsForm"), [&] { Click(form, "SettingsBtn"); })) ++written;
  if (SaveModal(folder, QStringLiteral("AboutForm"), [&] { Click(form, "AboutBtn"); })) ++written;
  // The splash differs by its closing notice only.
  if (SaveModal(folder, QStringLiteral("AboutForm-splash"), [&] { Click(form, "AboutBtn"); }, [](QWidget& about) {
        if (auto* notice = about.findChild<QWidget*>(QStringLiteral("CloseNotice"))) notice->show();
      })) {
    ++written;
  }
  Click(form, "RemoteBtn");
  if (auto* remote = form.findChild<QWidget*>(QStringLiteral("Remote")); remote && remote->isVisible()) {
    if (SaveWindow(*remote, folder, remote->objectName())) ++written;
    remote->hide();
  }
  if (SaveModal(folder, QStringLiteral("FargoInfo"), [&] { form.AskFargoLibraries("Send 2 Fargo libraries?"); })) {
    ++written;
  }
  if (SaveModal(folder, QStringLiteral("FargoInfo-advanced"),
                [&] { form.AskFargoLibraries("Send 2 Fargo libraries?"); },
                [](QWidget& dialog) { Click(dialog, "AdvancedBtn"); })) {
    ++written;
  }
  return written;
}

}  // namespace vantora
