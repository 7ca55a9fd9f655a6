/*
 * Builds a frameless dialog that stays on top and closes itself after a countdown, with a tip, a
 * page button and a close button. The constructor creates the parts, loads the first tip and
 * starts the timer; when it runs out, the dialog is accepted just as by "&Close". Mouse presses on
 * watched widgets pass through eventFilter, which may call StayOpen to stop the timer and hide the
 * notice. Hiding the dialog ends the countdown in the same way.
 */
#include "windows/about_form.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "version.h"

namespace vantora {
namespace {

QString Text(const char* text) { return QString::fromLatin1(text); }

// The program's picture: its window icon, or a drawn "V" when it has none.
QPixmap LogoPicture() {
  constexpr int kSize = 64;
  const QIcon icon = QApplication::windowIcon();
  // An icon that is set takes precedence; the drawing below is only reached when the application
  // has none.
  if (!icon.isNull()) return icon.pixmap(kSize, kSize);
  QPixmap picture(kSize, kSize);
  picture.fill(QColor(0, 64, 128));
  QPainter painter(&picture);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(44);
  painter.setFont(font);
  painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("V"));
  return picture;
}

}  // namespace

// The order matters: LoadTip writes to tip_, which BuildTipPanel creates, and StayOpen uses timer_
// and notice_ without a null check. The countdown starts here and not when the dialog is shown, so
// time spent before showing it counts too.
TAboutForm::TAboutForm(std::filesystem::path tips_file, std::function<void(std::string)> open_page,
                       TipRandom random, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      tips_file_(std::move(tips_file)), open_page_(std::move(open_page)), random_(std::move(random)) {
  setObjectName(QStringLiteral("AboutForm"));
  setWindowTitle(QStringLiteral("About!"));

  auto* outline = new QFrame(this);
  outline->setObjectName(QStringLiteral("Outline"));
  outline->setFrameShape(QFrame::Box);
  auto* inner = new QVBoxLayout(outline);
  inner->addLayout(BuildHeading(outline));
  inner->addWidget(BuildTipPanel(outline));
  inner->addLayout(BuildCloseRow(outline));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(outline);
  // Ties the dialog to the size its layout asks for, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("Timer1"));
  timer_->setSingleShot(true);
  // The notice made in BuildCloseRow states the seconds in words; change both together.
  timer_->setInterval(kSplashMilliseconds);
  connect(timer_, &QTimer::timeout, this, &TAboutForm::Timer1Timer);

  LoadTip();
  timer_->start();
}

// The logo, the name, the version and the way to the program's page.
QLayout* TAboutForm::BuildHeading(QWidget* outline) {
  auto* logo = new QLabel(outline);
  logo->setObjectName(QStringLiteral("Logo"));
  logo->setFrameShape(QFrame::Panel);
  logo->setFrameShadow(QFrame::Sunken);
  logo->setPixmap(LogoPicture());
  logo->setAccessibleName(QStringLiteral("Vantora logo"));
  auto* title = new QLabel(QStringLiteral("Vantora"), outline);
  title->setObjectName(QStringLiteral("Title"));
  QFont big = title->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 2);
  title->setFont(big);
  auto* version = new QLabel(QStringLiteral("v") + QLatin1String(kVersion), outline);
  version->setObjectName(QStringLiteral("Version"));
  auto* get_there = new QPushButton(Text("&Get there!"), outline);
  get_there->setObjectName(QStringLiteral("GetThereBtn"));
  // Keeps Enter with "&Close": an auto-default button in a dialog becomes the default one when it
  // gets the focus.
  get_there->setAutoDefault(false);
  connect(get_there, &QPushButton::clicked, this, [this] {
    // Calling an empty std::function would throw, so without a handler the click does nothing.
    if (open_page_) open_page_(kAboutPage);
  });
  // The button is left out on purpose of the filter: pressing it does not stop the countdown.
  WatchForInterest({logo, title, version});

  auto* words = new QVBoxLayout;
  words->addWidget(title);
  words->addWidget(version);
  words->addStretch(1);
  words->addWidget(get_there, 0, Qt::AlignLeft);
  auto* top = new QHBoxLayout;
  top->addWidget(logo, 0, Qt::AlignTop);
  top->addLayout(words, 1);
  // Returned without a parent; the constructor's addLayout takes ownership.
  return top;
}

// The tip of the day, two lines, with ">>" for the next one.
QWidget* TAboutForm::BuildTipPanel(QWidget* outline) {
  auto* tip_panel = new QFrame(outline);
  // Kept so that eventFilter can tell the panel from the other watched widgets.
  tip_panel_ = tip_panel;
  tip_panel->setObjectName(QStringLiteral("TipPanel"));
  tip_panel->setFrameShape(QFrame::StyledPanel);
  auto* tip_image = new QLabel(tip_panel);
  tip_image_ = tip_image;
  tip_image->setObjectName(QStringLiteral("TipImage"));
  tip_image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  tip_image->setAccessibleName(QStringLiteral("Tip of the day"));
  tip_ = new QPlainTextEdit(tip_panel);
  tip_->setObjectName(QStringLiteral("TipText"));
  tip_->setReadOnly(true);
  tip_->setAccessibleName(QStringLiteral("Tip"));
  tip_->setPlainText(Text(kNoTipText));
  tip_->setToolTip(Text(kNoTipText));
  // Wide enough for the shipped tips to fit their two lines.
  tip_->setMinimumWidth(tip_->fontMetrics().averageCharWidth() * 90);
  // Two lines of text.
  tip_->setFixedHeight(tip_->fontMetrics().lineSpacing() * 2 + 2 * tip_->frameWidth() +
                       static_cast<int>(2 * tip_->document()->documentMargin()));
  auto* next_tip = new QPushButton(QStringLiteral(">>"), tip_panel);
  next_tip->setObjectName(QStringLiteral("NextTipBtn"));
  next_tip->setToolTip(QStringLiteral("Next tip!"));
  next_tip->setAccessibleName(QStringLiteral("Next tip"));
  next_tip->setAutoDefault(false);
  // Three times the width of the text itself: a text 12 pixels wide gives a button of 36.
  next_tip->setFixedWidth(next_tip->fontMetrics().horizontalAdvance(QStringLiteral(">>")) * 3);
  connect(next_tip, &QPushButton::clicked, this, &TAboutForm::LoadTip);
  WatchForInterest({tip_panel, tip_image});

  auto* tip_layout = new QHBoxLayout(tip_panel);
  tip_layout->addWidget(tip_image);
  tip_layout->addWidget(tip_, 1);
  tip_layout->addWidget(next_tip);
  return tip_panel;
}

// The closing notice of the splash and "&Close".
QLayout* TAboutForm::BuildCloseRow(QWidget* outline) {
  // The wording is fixed text and does not count down.
  notice_ = new QLabel(QStringLiteral("This window will close in 4 seconds."), outline);
  notice_->setObjectName(QStringLiteral("CloseNotice"));
  QFont italic = notice_->font();
  italic.setItalic(true);
  notice_->setFont(italic);
  notice_->setToolTip(QStringLiteral("If you click on the tip, the window will stay open!"));
  close_ = new QPushButton(Text("&Close"), outline);
  close_->setObjectName(QStringLiteral("CloseBtn"));
  // Makes Enter close the dialog.
  close_->setDefault(true);
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
  WatchForInterest({notice_});

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(notice_);
  // Keeps "&Close" at its size when the notice is hidden.
  bottom->addStretch(1);
  bottom->addWidget(close_);
  return bottom;
}

// A click on any of these shows interest: the splash stays.
void TAboutForm::WatchForInterest(std::initializer_list<QWidget*> widgets) {
  // The dialog sees each event before the widget does; the filter does not change who owns the
  // widgets.
  for (QWidget* watched : widgets) watched->installEventFilter(this);
}

// Runs once from the constructor and again for each press of ">>". The call needs its vantora::
// prefix, because inside the class the plain name finds this method. The tooltip repeats the tip
// so that one longer than the two visible lines can still be read whole.
void TAboutForm::LoadTip() {
  const std::string text = vantora::LoadTip(tips_file_, random_);
  const QString tip = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  tip_->setPlainText(tip);
  tip_->setToolTip(tip);
}

// For a watched widget other than the panel, hit stays null and the press counts. A press on the
// panel is looked up by position: on bare panel childAt gives null and the dialog stays, over the
// tip text it gives a child that is not the image and the countdown goes on. A press on the image
// may come by twice, once for itself and once passed on to the panel, which does no harm. The base
// class result is returned, so the press still reaches its widget.
bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    // The read-only tip field passes its clicks on to the panel; only the panel's own
    // area around it counts.
    const QWidget* hit = nullptr;
    if (watched == tip_panel_) hit = tip_panel_->childAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    if (hit == nullptr || hit == tip_image_) StayOpen();
  }
  return QDialog::eventFilter(watched, event);
}

void TAboutForm::showEvent(QShowEvent* event) {
  // The size must be final before centring, since the position is worked out from it. In a free
  // area of 1920 by 1040 starting at 0, 0, a dialog of 600 by 200 goes to 660, 420.
  adjustSize();
  // Without a primary screen the dialog keeps the position it has.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect place = frameGeometry();
    place.moveCenter(screen->availableGeometry().center());
    move(place.topLeft());
  }
  QDialog::showEvent(event);
}

void TAboutForm::hideEvent(QHideEvent* event) {
  // However it closes, the splash's countdown is over for good.
  StayOpen();
  QDialog::hideEvent(event);
}

// May be called repeatedly: stopping a stopped timer and hiding a hidden label change nothing.
// Only the constructor starts the timer, so a dialog shown again after hiding has neither
// countdown nor notice.
void TAboutForm::StayOpen() {
  timer_->stop();
  notice_->hide();
}

void TAboutForm::Timer1Timer() {
  close_->setEnabled(true);
  accept();
}

}  // namespace vantora
