#pragma once

#include "ui/kit/kit_text.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

namespace TestSupport {

namespace screen_cuts_detail {

inline QString nameOf(const QWidget *widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QLatin1Char(' ') + widget->objectName();
    return name;
}

// The part of `widget` that shows, in its own coordinates: what every ancestor up to its window
// leaves of it.
inline QRect shownPart(const QWidget *widget)
{
    QRect shown = widget->rect();
    QPoint offset;
    for (const QWidget *up = widget; up && !up->isWindow(); up = up->parentWidget()) {
        offset += up->pos();
        const QWidget *parent = up->parentWidget();
        shown &= parent->rect().translated(-offset);
    }
    return shown;
}

} // namespace screen_cuts_detail

// What a person sees cut in `root` as shown: a one-line label (not eliding on purpose) whose text
// is wider than the label, a label or button cut short sideways by what holds it, a scroll area
// that scrolls sideways or whose content runs past its view with no way to scroll there, and a
// layout's items laid over each other where it was squeezed below what they need. Each comes
// back described ("QLabel name: text").
inline QStringList screenCuts(const QWidget *root)
{
    using namespace screen_cuts_detail;
    QStringList cuts;
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisible() || widget->width() <= 0)
            continue;
        // A layout squeezed below what its items need lays them over each other.
        if (QLayout *layout = widget->layout()) {
            QList<const QWidget *> items;
            for (int i = 0; i < layout->count(); ++i)
                if (const QWidget *item = layout->itemAt(i)->widget(); item && item->isVisible())
                    items << item;
            for (qsizetype i = 0; i < items.size(); ++i)
                for (qsizetype j = i + 1; j < items.size(); ++j)
                    if (items[i]->geometry().intersects(items[j]->geometry()))
                        cuts << nameOf(items[i]) + QStringLiteral(" and ") + nameOf(items[j])
                                + QStringLiteral(": laid over each other in ") + nameOf(widget);
        }
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(widget)) {
            if (area->horizontalScrollBar()->isVisible()
                && area->horizontalScrollBar()->maximum() > 0)
                cuts << nameOf(widget) + QStringLiteral(": scrolls sideways by ")
                        + QString::number(area->horizontalScrollBar()->maximum());
            // Wider than its view with no way to scroll to the rest.
            const auto *scroll = qobject_cast<const QScrollArea *>(widget);
            const QWidget *content = scroll ? scroll->widget() : nullptr;
            if (content && content->isVisible()
                && content->width() > scroll->viewport()->width() + 1
                && !area->horizontalScrollBar()->isVisible())
                cuts << nameOf(widget) + QStringLiteral(": its content runs ")
                        + QString::number(content->width() - scroll->viewport()->width())
                        + QStringLiteral(" px past its view");
            continue;
        }
        const auto *label = qobject_cast<const QLabel *>(widget);
        if (label && !label->text().isEmpty() && !label->wordWrap()
            && label->textFormat() != Qt::RichText) {
            // A kit label eliding on purpose shows what fits, with "…".
            const auto *kit = qobject_cast<const TWText *>(label);
            const QString shown = kit ? kit->shownText() : label->text();
            const int needs = label->fontMetrics().horizontalAdvance(shown);
            if (needs > label->contentsRect().width() + 1)
                cuts << nameOf(widget) + QStringLiteral(": \"") + label->text()
                        + QStringLiteral("\" needs ") + QString::number(needs)
                        + QStringLiteral(", has ") + QString::number(label->contentsRect().width());
        }
        // Cut sideways by what holds it, where that holder does not scroll it into view.
        if (label || widget->inherits("QAbstractButton")) {
            const QRect shown = shownPart(widget);
            bool scrolled = false;
            for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
                if (qobject_cast<const QAbstractScrollArea *>(up))
                    scrolled = true;
            if (!scrolled && !shown.isEmpty() && shown.width() < widget->width())
                cuts << nameOf(widget) + QStringLiteral(": shows ") + QString::number(shown.width())
                        + QStringLiteral(" of ") + QString::number(widget->width()) + " px";
        }
    }
    return cuts;
}

} // namespace TestSupport
