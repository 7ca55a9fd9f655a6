/*
 * Runs the dialog that lists what the calculator says of itself. Showing the dialog queues a
 * Refresh(), which reads all rows over the link in one call and then decides whether the clock
 * button may be used. Setting the clock ends in another Refresh(), so the list follows the change.
 * A failed read is told in the status label, a failed clock setting in a message box. The link and
 * the host are held by reference and must outlive the dialog.
 */
#include "windows/calc_details_form.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <ctime>
#include <exception>

#include "desktop/qt_host.h"
#include "link/host_services.h"
#include "wizard/calculator_details.h"

namespace vantora {

TCalcDetailsForm::TCalcDetailsForm(TTI92& link, HostServices& host, QWidget* parent)
    : QDialog(parent), link_(link), host_(host) {
  setObjectName(QStringLiteral("CalcDetails"));
  setWindowTitle(QStringLiteral("Calculator"));
  auto* layout = new QVBoxLayout(this);
  list_ = new QTreeWidget;
  list_->setObjectName(QStringLiteral("DetailsList"));
  list_->setHeaderLabels({QStringLiteral("Detail"), QStringLiteral("Value")});
  list_->setRootIsDecorated(false);
  list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  list_->setAccessibleName(QStringLiteral("Calculator details"));
  list_->setMinimumWidth(420);
  layout->addWidget(list_);
  status_ = new QLabel;
  status_->setObjectName(QStringLiteral("DetailsStatus"));
  status_->setWordWrap(true);
  layout->addWidget(status_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  // Enter closes, as Escape does; the other buttons talk to the calculator.
  buttons->button(QDialogButtonBox::Close)->setDefault(true);
  auto* refresh = buttons->addButton(QStringLiteral("&Refresh"), QDialogButtonBox::ActionRole);
  refresh->setObjectName(QStringLiteral("RefreshBtn"));
  set_clock_ = buttons->addButton(QStringLiteral("Set &clock to this computer's time"), QDialogButtonBox::ActionRole);
  set_clock_->setObjectName(QStringLiteral("SetClockBtn"));
  // Stays off until a reply has reported a clock.
  set_clock_->setEnabled(false);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(refresh, &QPushButton::clicked, this, [this] { Refresh(); });
  connect(set_clock_, &QPushButton::clicked, this, [this] { SetClockClick(); });
  layout->addWidget(buttons);
}

// Spontaneous show events come from the window system, as when a minimised window is restored, and
// do not ask again.
void TCalcDetailsForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Asked once the dialog is on screen, so that a silent calculator does not hold it back.
  if (!event->spontaneous()) QTimer::singleShot(0, this, [this] { Refresh(); });
}

void TCalcDetailsForm::Refresh() {
  list_->clear();
  set_clock_->setEnabled(false);
  status_->setText(QStringLiteral("Asking the calculator..."));
  // The read below runs on this same thread, so pending events get their turn first.
  host_.ProcessMessages();
  try {
    const CalculatorDetails details = ReadCalculatorDetails(link_);
    for (const auto& [label, value] : details.rows) {
      list_->addTopLevelItem(new QTreeWidgetItem({Latin1(label), Latin1(value)}));
    }
    // Reached only after a complete read. When the read throws, the list stays empty and the
    // button stays off.
    set_clock_->setEnabled(details.has_clock);
    status_->clear();
  } catch (const std::exception& error) {
    status_->setText(MessageText(error.what()));
  }
}

void TCalcDetailsForm::SetClockClick() {
  try {
    status_->setText(Latin1(SetClockFromComputer(link_, std::time(nullptr))));
  } catch (const std::exception& error) {
    host_.MessageBox(error.what(), MsgIcon::Error, MsgButtons::Ok);
    return;
  }
  // The rows show the clock as it stands now.
  const QString said = status_->text();
  Refresh();
  // Refresh() writes its own text to the status label, so the answer kept above goes back last.
  status_->setText(said);
}

}  // namespace vantora
