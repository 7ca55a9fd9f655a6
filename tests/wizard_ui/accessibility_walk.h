#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QObject>
#include <QStringList>
#include <QWidget>

namespace vantora::testing {

// Roles of the controls a person works with or reads as a picture; each needs a name that a
// screen reader can speak.
inline bool NeedsName(QAccessible::Role role) {
  switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Dial:
    case QAccessible::ProgressBar:
    case QAccessible::Graphic:
    case QAccessible::MenuItem:
      return true;
    default:
      return false;
  }
}

inline QString Describe(QAccessibleInterface* node) {
  QObject* object = node->object();
  const QString kind = object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("(item)");
  const QString name = object ? object->objectName() : QString();
  return QStringLiteral("%1 \"%2\" (role 0x%3)").arg(kind, name).arg(static_cast<int>(node->role()), 0, 16);
}

inline void CollectUnnamed(QAccessibleInterface* node, QStringList& unnamed, int depth) {
  if (node == nullptr || depth > 64) return;
  if (node->state().invisible) return;
  if (NeedsName(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty()) unnamed << Describe(node);
  for (int i = 0; i < node->childCount(); ++i) CollectUnnamed(node->child(i), unnamed, depth + 1);
}

// Walks the accessibility tree under `root` as a screen reader does and lists every visible
// control that it would find without a name.
inline QStringList UnnamedControls(QWidget* root) {
  QStringList unnamed;
  CollectUnnamed(QAccessible::queryAccessibleInterface(root), unnamed, 0);
  return unnamed;
}

// Whether the walk from `node` reaches `target` among the visible nodes: a walk that missed the
// controls proves nothing about them.
inline bool Reaches(QAccessibleInterface* node, const QObject* target, int depth = 0) {
  if (node == nullptr || depth > 64 || node->state().invisible) return false;
  if (node->object() == target) return true;
  for (int i = 0; i < node->childCount(); ++i) {
    if (Reaches(node->child(i), target, depth + 1)) return true;
  }
  return false;
}

}  // namespace vantora::testing
