#pragma once

#include "tallowin_kit/cancellation.h"

#include <QObject>

#include <optional>

namespace TallowinKit {
class Sleeper;
}

// One geometry sample of a feed: the lower edge of its bottom sentinel in the viewport (0 at
// the top of what shows; the viewport's height when it sits on the bottom edge) and in the
// content.
struct DiscussionScrollMetrics
{
    double sentinelInViewport = 0;
    double contentHeight = 0;

    bool operator==(const DiscussionScrollMetrics &) const = default;
};

// Whether a feed follows its newest message. The reader detaches by scrolling up: the sentinel
// must move more than 24 points further down than the content grew, summed over samples away
// from the bottom; any sample near the bottom (within 40 points) follows again.
struct DiscussionScrollFollow
{
    static constexpr double nearBottom = 40;
    static constexpr double gapSlack = 8;
    static constexpr double detachAfter = 24;

    bool atBottom = true;
    bool followTail = true;
    // The content fills the viewport yet ends more than 8 points above its bottom edge.
    bool hasGap = false;
    std::optional<DiscussionScrollMetrics> last;
    double lastViewportHeight = 0;
    // A resume since the last sample: the next sample counts even when its geometry repeats.
    bool unsampledStateChange = false;
    double unexplainedScrollUp = 0;

    bool operator==(const DiscussionScrollFollow &) const = default;

    // Applies one sample; a viewport of 0 or less changes nothing.
    void update(double sentinel, double content, double viewport);
    bool sameFlags(const DiscussionScrollFollow &other) const
    {
        return atBottom == other.atBottom && followTail == other.followTail
            && hasGap == other.hasGap;
    }
};

// The feed's follow state. It announces `changed` only when at-bottom, following or gap flips,
// so scrolling does not redraw the feed. One per feed, main thread.
class DiscussionScrollFollowController : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    DiscussionScrollFollow follow;
    int publishCount = 0;

    void sample(double sentinel, double content, double viewport);
    // Following at the bottom again: the reader sent a message or came back to the feed.
    void resumeTail();
    // The jump button's return to the bottom: following at the bottom, the gap and the last
    // geometry kept until the next sample.
    void returnToBottom();
    // A message folded or unfolded, or an older page asked for: the list stays where the reader
    // is until the next sample decides again.
    void holdPlace();

Q_SIGNALS:
    void changed();

private:
    void announce();
};

// Drives a feed's jump-to-latest button: hidden at once while the feed is at its bottom or
// opening, shown once it has been away for 0.4 s without a break. Main thread.
class DiscussionJumpButtonDebounce : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)

public:
    static constexpr int delayMs = 400;

    explicit DiscussionJumpButtonDebounce(TallowinKit::Sleeper &sleeper, QObject *parent = nullptr);
    ~DiscussionJumpButtonDebounce() override;

    void update(bool atBottom, bool opening);
    bool visible() const { return m_visible; }

Q_SIGNALS:
    void visibleChanged(bool visible);

private:
    void setVisible(bool visible);

    TallowinKit::Sleeper &m_sleeper;
    std::optional<bool> m_key;
    TallowinKit::CancellationToken m_wait;
    bool m_visible = false;
};
