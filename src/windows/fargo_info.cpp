/*
 * Asks a yes-or-no question and packs two things into the dialog's result: the button pressed and
 * the standing choice of the radio buttons. The buttons and the Escape key go through Answer(),
 * which adds the two parts and ends exec() in Ask() with the sum. Closing the window goes through
 * reject() instead and leaves the radio buttons out. The radio buttons are never reset, so one
 * dialog object carries their state from one Ask() to the next.
 */
#include "windows/fargo_info.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace vantora {
namespace {

// Button codes fill the units and standing choices the tens, so a sum keeps both readable: "&No"
// with "always say Yes" gives 2 + 10 = 12.
constexpr int kYesCode = 1;
constexpr int kNoCode = 2;
constexpr int kAlwaysYesCode = 10;
constexpr int kAlwaysNoCode = 20;

QLabel* Text(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

}  // namespace

TFargoInfo::TFargoInfo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FargoInfo"));
  setWindowTitle(QStringLiteral("Send fargo libraries?"));

  QLabel* heading = Text(QStringLiteral("This file is a Fargo-program!"), this);
  heading->setObjectName(QStringLiteral("Heading"));
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  QLabel* question =
      Text(QStringLiteral("This program requires some fargo libraries. Do you want to send these?"), this);
  question->setObjectName(QStringLiteral("Question"));
  question->setMinimumWidth(360);

  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("Frame"));
  frame->setFrameShape(QFrame::StyledPanel);
  auto* frame_layout = new QVBoxLayout(frame);
  frame_layout->addWidget(Text(QStringLiteral("Select yes to send the variable AND requied libraries."), frame));
  frame_layout->addWidget(Text(QStringLiteral("Select no to just send the variable."), frame));

  yes_ = new QPushButton(QStringLiteral("&Yes"), this);
  yes_->setObjectName(QStringLiteral("YesBtn"));
  yes_->setDefault(true);
  no_ = new QPushButton(QStringLiteral("&No"), this);
  no_->setObjectName(QStringLiteral("NoBtn"));
  auto* advanced_button = new QPushButton(QStringLiteral("&Advanced"), this);
  advanced_button->setObjectName(QStringLiteral("AdvancedBtn"));
  // An auto-default button becomes the default while it has the focus. Without this line, Enter on
  // "&Advanced" would open the area instead of answering Yes.
  advanced_button->setAutoDefault(false);
  connect(yes_, &QPushButton::clicked, this, [this] { Answer(kYesCode); });
  connect(no_, &QPushButton::clicked, this, [this] { Answer(kNoCode); });
  connect(advanced_button, &QPushButton::clicked, this, &TFargoInfo::ToggleAdvanced);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(yes_);
  buttons->addWidget(no_);
  buttons->addWidget(advanced_button);

  advanced_ = new QWidget(this);
  advanced_->setObjectName(QStringLiteral("Advanced"));
  always_yes_ = new QRadioButton(QStringLiteral("Do not ask again - always say Yes."), advanced_);
  always_yes_->setObjectName(QStringLiteral("AlwaysYesRadio"));
  always_no_ = new QRadioButton(QStringLiteral("Do not ask again - always say No."), advanced_);
  always_no_->setObjectName(QStringLiteral("AlwaysNoRadio"));
  auto* always_ask = new QRadioButton(QStringLiteral("Always Ask"), advanced_);
  always_ask->setObjectName(QStringLiteral("AlwaysAskRadio"));
  // The three radio buttons share a parent, so Qt keeps just one of them checked. This one adds
  // nothing to the code, and so Answer() need not know it.
  always_ask->setChecked(true);
  auto* advanced_layout = new QVBoxLayout(advanced_);
  advanced_layout->setContentsMargins(0, 0, 0, 0);
  advanced_layout->addWidget(always_yes_);
  advanced_layout->addWidget(always_no_);
  advanced_layout->addWidget(always_ask);
  advanced_->hide();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(question);
  layout->addWidget(frame);
  layout->addLayout(buttons);
  layout->addWidget(advanced_);
  // The dialog takes the size its content asks for, and no other.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

int TFargoInfo::Ask(const std::string& caption) {
  if (!caption.empty()) {
    setWindowTitle(QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size())));
  }
  // The size has to be settled before the centring below, which works from the frame's geometry.
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect place = frameGeometry();
    place.moveCenter(screen->availableGeometry().center());
    move(place.topLeft());
  }
  // The dialog object can be asked again, and the focus may still be where the last answer left
  // it.
  yes_->setFocus();
  return exec();
}

void TFargoInfo::keyPressEvent(QKeyEvent* event) {
  // Escape is the "&No" button, so it honours the radio buttons like a click does.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // The click runs Answer(), so with "always say No" checked Escape gives 22. The base class
    // would call reject() and give 2.
    no_->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

// The base class would end exec() with 0, which has no button digit.
void TFargoInfo::reject() { done(kNoCode); }

// At most one of the two additions applies. The radio buttons count even while the advanced area
// is folded away: "&Yes" with "always say No" gives 1 + 20 = 21.
void TFargoInfo::Answer(int button_code) {
  int code = button_code;
  if (always_yes_->isChecked()) code += kAlwaysYesCode;
  if (always_no_->isChecked()) code += kAlwaysNoCode;
  done(code);
}

// The layout's fixed size constraint makes the dialog grow and shrink with the area.
void TFargoInfo::ToggleAdvanced() { advanced_->setVisible(advanced_->isHidden()); }

}  // namespace vantora
