#pragma once

#include "discussion_scroll_driver.h"

#include "tallowin_kit/cancellation.h"

#include <QObject>
#include <QString>

#include <optional>

class DiscussionJumpButtonDebounce;
class DiscussionScrollFollowController;

// How a feed keeps its newest row in view. It asks the driver for a scroll when the newest row
// changes while the feed follows its tail, when the feed drifts off its bottom while following,
// and (forced, repeated) when a gap shows under the last row. Each opening (a new scope, or the
// feed coming on screen) settles the feed at its newest row first: until it has settled,
// scrolls are instant and the jump button stays hidden; after, the button shows 0.4 s after
// the feed left its bottom. One per feed, main thread.
class FeedTailFollower : public QObject
{
    Q_OBJECT

public:
    FeedTailFollower(FeedScrolling &feed, DiscussionScrollFollowController &follow,
                     TallowinKit::Sleeper &sleeper,
                     std::optional<QString> newestTarget = std::nullopt, QObject *parent = nullptr);
    ~FeedTailFollower() override;

    // The feed has settled after its last opening.
    bool armed() const { return m_armed; }
    bool jumpVisible() const;
    // The row to bring into view when the feed scrolls to its newest (its object name).
    void setNewestTarget(const std::optional<QString> &target);

    // Starts an opening, ending the one still running: the button is disarmed, the feed is
    // taken to its newest row twice and the button armed about 350 ms later (50 ms when the
    // feed no longer follows its tail by then).
    void open();
    // Ends the running opening (the feed went off screen).
    void endOpening();
    // Disarmed until the next opening (a scope switched while the feed is off screen).
    void disarm();

Q_SIGNALS:
    void jumpVisibleChanged(bool visible);

private:
    void followChanged();
    void setArmed(bool armed);

    FeedScrolling &m_feed;
    DiscussionScrollFollowController &m_follow;
    DiscussionScrollDriver *m_driver;
    DiscussionJumpButtonDebounce *m_debounce;
    std::optional<QString> m_target;
    TallowinKit::CancellationToken m_opening;
    bool m_armed = false;
    // The flags as the last change left them, so each trigger fires on its own edge.
    bool m_drifting = false;
    bool m_gap = false;
};
