#pragma once

#include "ui/kit/tokens.h"

#include <QToolButton>

// A disclosure's label: a borderless checkable button whose arrow points right while closed and
// down while open. The owner shows its content on `toggled`.
inline QToolButton *disclosureToggle(const QString &title, const TypeToken &type, QWidget *parent)
{
    auto *toggle = new QToolButton(parent);
    toggle->setText(title);
    toggle->setCheckable(true);
    toggle->setAutoRaise(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(Qt::RightArrow);
    toggle->setFont(kitFont(type));
    QObject::connect(toggle, &QToolButton::toggled, toggle, [toggle](bool open) {
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    return toggle;
}
