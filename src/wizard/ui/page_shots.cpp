#include "wizard/ui/page_shots.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QStackedWidget>
#include <QTreeWidget>

#include "wizard/ui/main_window.h"

namespace vantora {

namespace {

void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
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
  next();
  shot();  // the finish report
  next();

  wizard.TaskButtonClick(TaskButton::Send);
  next();
  shot();  // the file page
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
  return written;
}

}  // namespace vantora
