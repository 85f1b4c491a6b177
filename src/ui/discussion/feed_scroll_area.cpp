/*
 * Turns a row's position in the content into a scroll bar value, clamped to the bar's range, and
 * either sets it at once or animates to it. At most one animation runs at a time, and a new scroll
 * to a row that is found stops the one before.
 */
#include "feed_scroll_area.h"

#include "ui/kit/tokens.h"

#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>

FeedScrollArea::FeedScrollArea(QScrollArea &area)
    : m_area(area)
{ }

FeedScrollArea::~FeedScrollArea()
{
    if (m_animation)
        m_animation->stop();
}

void FeedScrollArea::scrollToBottomOf(const QString &rowId, bool animated)
{
    QWidget *content = m_area.widget();
    if (!content)
        return;
    QWidget *row = content->findChild<QWidget *>(rowId);
    if (!row)
        return;
    // With the row's bottom at 900 and a viewport 600 high, the target is 300.
    const int bottom = row->mapTo(content, QPoint(0, row->height())).y();
    QScrollBar *bar = m_area.verticalScrollBar();
    const int target
        = std::clamp(bottom - m_area.viewport()->height(), bar->minimum(), bar->maximum());
    // A running animation would overwrite the value set below on its next step.
    if (m_animation)
        m_animation->stop();
    if (!animated || reduceMotion(&m_area)) {
        bar->setValue(target);
        return;
    }
    auto *animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(250);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setEndValue(target);
    // The animation deletes itself when stopped; the QPointer then reads null.
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void FeedScrollArea::stopScrolling()
{
    if (m_animation)
        m_animation->stop();
}

DiscussionScrollMetrics FeedScrollArea::measure(const QWidget &anchor) const
{
    const QWidget *content = m_area.widget();
    if (!content)
        return {};
    const double anchorBottom = anchor.mapTo(content, QPoint(0, anchor.height())).y();
    return {anchorBottom - m_area.verticalScrollBar()->value(), anchorBottom};
}
