#pragma once

#include "models/discussion_scroll_driver.h"

#include "discussion/discussion_scroll_follow.h"

#include <QPointer>

class QPropertyAnimation;
class QScrollArea;
class QWidget;

// Scrolls a feed's scroll area so a row, found by its object name (the bottom sentinel is the
// row named after the driver's bottom anchor), ends at the viewport's bottom edge.
class FeedScrollArea final : public FeedScrolling
{
public:
    explicit FeedScrollArea(QScrollArea &area);
    ~FeedScrollArea() override;

    void scrollToBottomOf(const QString &rowId, bool animated) override;
    void stopScrolling() override;
    // Where the bottom anchor's lower edge sits in the viewport and in the content.
    DiscussionScrollMetrics measure(const QWidget &anchor) const;

private:
    QScrollArea &m_area;
    QPointer<QPropertyAnimation> m_animation;
};
