#include "windows/remote_form.h"

#include <exception>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QVBoxLayout>

#include "link/host_services.h"
#include "link/tti92.h"
#include "protocol/calc_model.h"
#include "windows/key_spoken_name.h"

namespace vantora {
namespace {

QString Text(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Keys that type no character, whatever text the platform attaches to them (X11 gives
// Delete the text DEL).
bool TypesNothing(VirtualKey key) {
  switch (key) {
    case VirtualKey::Shift:
    case VirtualKey::Control:
    case VirtualKey::Alt:
    case VirtualKey::PageUp:
    case VirtualKey::PageDown:
    case VirtualKey::End:
    case VirtualKey::Home:
    case VirtualKey::Left:
    case VirtualKey::Up:
    case VirtualKey::Right:
    case VirtualKey::Down:
    case VirtualKey::Insert:
    case VirtualKey::Delete:
      return true;
    default:
      return key >= VirtualKey::F1 && key <= VirtualKey::F8;
  }
}

}  // namespace

VirtualKey VirtualKeyFor(int qt_key) {
  if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) return CharacterKey(static_cast<char>('A' + (qt_key - Qt::Key_A)));
  if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) return CharacterKey(static_cast<char>('0' + (qt_key - Qt::Key_0)));
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F8) {
    return static_cast<VirtualKey>(static_cast<int>(VirtualKey::F1) + (qt_key - Qt::Key_F1));
  }
  switch (qt_key) {
    case Qt::Key_Backspace: return VirtualKey::Backspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VirtualKey::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VirtualKey::Enter;
    case Qt::Key_Shift: return VirtualKey::Shift;
    case Qt::Key_Control: return VirtualKey::Control;
    case Qt::Key_Alt: return VirtualKey::Alt;
    case Qt::Key_Escape: return VirtualKey::Escape;
    case Qt::Key_Space: return VirtualKey::Space;
    case Qt::Key_PageUp: return VirtualKey::PageUp;
    case Qt::Key_PageDown: return VirtualKey::PageDown;
    case Qt::Key_End: return VirtualKey::End;
    case Qt::Key_Home: return VirtualKey::Home;
    case Qt::Key_Left: return VirtualKey::Left;
    case Qt::Key_Up: return VirtualKey::Up;
    case Qt::Key_Right: return VirtualKey::Right;
    case Qt::Key_Down: return VirtualKey::Down;
    case Qt::Key_Insert: return VirtualKey::Insert;
    case Qt::Key_Delete: return VirtualKey::Delete;
    default: return VirtualKey::None;
  }
}

std::optional<std::uint8_t> TypedCharacter(const QKeyEvent& event) {
  const int key = event.key();
  switch (key) {
    case Qt::Key_Escape: return 27;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    default: break;
  }
  if (TypesNothing(VirtualKeyFor(key))) return std::nullopt;
  const bool ctrl = event.modifiers().testFlag(Qt::ControlModifier);
  const bool alt = event.modifiers().testFlag(Qt::AltModifier);
  // Alt alone makes menu keys, not characters; Ctrl and Alt together is AltGr on some systems.
  if (alt && !ctrl) return std::nullopt;
  if (ctrl && !alt) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<std::uint8_t>(key - Qt::Key_A + 1);
    return std::nullopt;
  }
  const QString text = event.text();
  if (text.size() != 1) return std::nullopt;
  const char16_t c = text.at(0).unicode();
  if (c < 0x20 || c == 0x7F || c > 0xFF) return std::nullopt;
  return static_cast<std::uint8_t>(c);
}

TRemote::TRemote(TTI92& link, HostServices& host, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      calc_link_(link), link_(link), keypad_(link_, host, *this) {
  setObjectName(QStringLiteral("Remote"));
  setWindowTitle(QString::fromLatin1(kRemoteTitle));
  setFocusPolicy(Qt::StrongFocus);

  auto* heading = new QLabel(QString::fromLatin1(kRemoteTitle), this);
  heading->setObjectName(QStringLiteral("Label1"));
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);

  auto* memo = memo_ = new QPlainTextEdit(this);
  memo->setObjectName(QStringLiteral("Memo1"));
  memo->setReadOnly(true);
  memo->setAccessibleName(QStringLiteral("Instructions"));
  // The window, not the text, takes the keys.
  memo->setFocusPolicy(Qt::NoFocus);
  // The window's size is fixed and small: long lines wrap instead of being cut off.
  memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // A size smaller, so that most instruction lines fit the fixed width unwrapped.
  QFont small = memo->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  memo->setFont(small);
  memo->setTabStopDistance(memo->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 8);

  status_ = new QLabel(QString::fromLatin1(kRemoteIdleStatus), this);
  status_->setObjectName(QStringLiteral("statuslabel"));

  auto* layout = layout_ = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(2);
  layout->addWidget(heading);
  layout->addWidget(memo, 1);
  layout->addWidget(status_);
  ShowModelKeys();
  // As large as the keys need, and no larger: nothing is cut at any scale.
  memo->setMinimumHeight(kRemoteMemoHeight);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  adjustSize();

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    const WindowPlace place =
        PlaceRemoteWindow({x(), y()}, width(), height(), area.width(), area.height());
    move(place.left, place.top);
  }
}

bool TRemote::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // Every key is the calculator's, shortcuts included.
      event->accept();
      return true;
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (const auto character = TypedCharacter(*key)) keypad_.KeyPress(*character);
      return true;
    }
    case QEvent::WindowActivate:
      // Coming back from the main window, where a ready check may have found another model.
      ShowModelKeys();
      return QWidget::event(event);
    case QEvent::KeyRelease: {
      const auto* key = static_cast<QKeyEvent*>(event);
      // A held key repeats its press; the one real release sends it once.
      if (key->isAutoRepeat()) return true;
      const Qt::KeyboardModifiers held = key->modifiers();
      keypad_.KeyUp(VirtualKeyFor(key->key()),
                    {held.testFlag(Qt::ShiftModifier), held.testFlag(Qt::ControlModifier),
                     held.testFlag(Qt::AltModifier)});
      return true;
    }
    default:
      return QWidget::event(event);
  }
}

void TRemote::showEvent(QShowEvent* event) {
  // Keys go with the model's machine id: a model still to be found is found first. A calculator
  // that does not answer shows when the first key is not acknowledged.
  if (calc_link_.FirstReadyCheck) {
    try {
      calc_link_.CheckReady();
    } catch (const std::exception&) {
    }
  }
  ShowModelKeys();
  keypad_.Show();
  QWidget::showEvent(event);
  setFocus();
}

void TRemote::ShowModelKeys() {
  const KeyFamily family = KeyFamilyOf(ModelOf(calc_link_).kind);
  if (keyboard_ != nullptr && family == family_) return;
  family_ = family;
  keypad_.UseKeys(family);
  QStringList lines;
  for (const char* line : RemoteInstructions(family)) lines.append(QString::fromLatin1(line));
  memo_->setPlainText(lines.join(QLatin1Char('\n')));
  if (keyboard_ != nullptr) {
    // Not deleted at once: a click on one of its buttons may still be on the stack.
    keyboard_->hide();
    keyboard_->setParent(nullptr);
    keyboard_->deleteLater();
  }
  keyboard_ = BuildKeyboard(family);
  layout_->insertWidget(layout_->indexOf(status_), keyboard_);
  adjustSize();
}

QWidget* TRemote::BuildKeyboard(KeyFamily family) {
  auto* keyboard = new QWidget(this);
  keyboard->setObjectName(QStringLiteral("Keyboard"));
  auto* rows = new QVBoxLayout(keyboard);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(2);
  second_ = diamond_ = shift_ = alpha_ = nullptr;
  for (const std::span<const PadKey> row : KeyRows(family)) {
    auto* line = new QHBoxLayout;
    line->setSpacing(2);
    for (const PadKey& key : row) {
      auto* button = new QPushButton(QString::fromUtf8(key.label.data(), static_cast<qsizetype>(key.label.size())), keyboard);
      button->setObjectName(QStringLiteral("TiKey ") + button->text());
      button->setAccessibleName(SpokenKeyName(key.label));
      if (const QString what = KeyDescription(key.label); !what.isEmpty()) button->setAccessibleDescription(what);
      // Clicks send keys; the typed keys keep going to the window.
      button->setFocusPolicy(Qt::NoFocus);
      button->setAutoDefault(false);
      button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 12);
      if (key.modifier) {
        button->setCheckable(true);
        switch (*key.modifier) {
          case PadModifier::Second: second_ = button; break;
          case PadModifier::Diamond: diamond_ = button; break;
          case PadModifier::Shift: shift_ = button; break;
          case PadModifier::Alpha: alpha_ = button; break;
        }
      } else {
        connect(button, &QPushButton::clicked, this, [this, &key] { KeyButtonClicked(key); });
      }
      line->addWidget(button);
    }
    rows->addLayout(line);
  }
  return keyboard;
}

void TRemote::KeyButtonClicked(const PadKey& key) {
  const auto held = [](const QPushButton* modifier) { return modifier != nullptr && modifier->isChecked(); };
  const HeldModifiers modifiers{held(second_), held(diamond_), held(shift_), held(alpha_)};
  // A modifier holds for one key, as on the calculator.
  for (QPushButton* modifier : {second_, diamond_, shift_, alpha_}) {
    if (modifier != nullptr) modifier->setChecked(false);
  }
  keypad_.KeyClicked(ClickedKeyCode(key, modifiers));
}

void TRemote::SetStatusText(const std::string& text) { status_->setText(Text(text)); }

void TRemote::HideWindow() { hide(); }

void TRemote::KeyRefused(std::uint16_t /*code*/) { QApplication::beep(); }

}  // namespace vantora
