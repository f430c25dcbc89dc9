// A check for dialog tests: which captions, buttons and group boxes of a widget do not draw in
// the widget's intended font.
#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

// The captions, buttons and group boxes inside `widget` whose font is not `font` (class and
// text of each), so a test can show which child stands out from the dialog's font.
inline QStringList ChildrenWithOtherFont(const QWidget& widget, const QFont& font) {
  QStringList others;
  for (const QWidget* child : widget.findChildren<QWidget*>()) {
    QString text;
    if (auto* button = qobject_cast<const QAbstractButton*>(child)) text = button->text();
    else if (auto* label = qobject_cast<const QLabel*>(child)) text = label->text();
    else if (auto* box = qobject_cast<const QGroupBox*>(child)) text = box->title();
    else continue;
    if (child->font() != font)
      others << QStringLiteral("%1 \"%2\"").arg(QString::fromUtf8(child->metaObject()->className()), text);
  }
  return others;
}
