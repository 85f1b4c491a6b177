/*
 * Turns changes of the follow state and of the newest row into scrolls by the driver, and keeps
 * the jump button's debounce informed. `followChanged` compares the state with the flags of the
 * previous change, so a lasting drift or gap asks for one scroll and not one per change. `m_armed`
 * ties the parts together: while it is false, scrolls are requested as instant and the button is
 * suppressed. The opening's token tells which opening may still change it.
 */
#include "feed_tail_follower.h"

#include "discussion/discussion_scroll_follow.h"

#include <QPointer>

FeedTailFollower::FeedTailFollower(FeedScrolling &feed, DiscussionScrollFollowController &follow,
                                   TallowinKit::Sleeper &sleeper,
                                   std::optional<QString> newestTarget, QObject *parent)
    : QObject(parent)
    , m_feed(feed)
    , m_follow(follow)
    , m_driver(new DiscussionScrollDriver(feed, follow, sleeper, this))
    , m_debounce(new DiscussionJumpButtonDebounce(sleeper, this))
    , m_target(std::move(newestTarget))
    , m_drifting(follow.follow.followTail && !follow.follow.atBottom)
    , m_gap(follow.follow.hasGap)
{
    connect(m_debounce, &DiscussionJumpButtonDebounce::visibleChanged, this,
            &FeedTailFollower::jumpVisibleChanged);
    connect(&m_follow, &DiscussionScrollFollowController::changed, this,
            &FeedTailFollower::followChanged);
    // The second argument suppresses the button; it is true here because a new follower is not
    // armed yet.
    m_debounce->update(m_follow.follow.atBottom, true);
}

FeedTailFollower::~FeedTailFollower()
{
    if (m_opening)
        m_opening->cancel();
    // Passes still waiting end with the driver, before the feed they scroll goes.
    delete m_driver;
}

bool FeedTailFollower::jumpVisible() const
{
    return m_debounce->visible();
}

void FeedTailFollower::setNewestTarget(const std::optional<QString> &target)
{
    if (target == m_target)
        return;
    m_target = target;
    const DiscussionScrollFollow &now = m_follow.follow;
    // With a gap showing, the plain scroll is left out; the gap has its own forced one in
    // `followChanged`.
    if (target && now.followTail && !now.hasGap)
        m_driver->scrollFeedToBottom(false, target, !m_armed);
}

void FeedTailFollower::followChanged()
{
    const DiscussionScrollFollow &now = m_follow.follow;
    // A scroll still animating toward the end must not pull back a reader who left it.
    if (!now.followTail)
        m_feed.stopScrolling();
    const bool drifting = now.followTail && !now.atBottom;
    const bool startedDrifting = drifting && !m_drifting;
    const bool gapAppeared = now.hasGap && !m_gap;
    // Both flags are stored before any scroll is asked for, so a change set off by that scroll is
    // compared with the current state.
    m_drifting = drifting;
    m_gap = now.hasGap;
    // A drift that comes with a gap is left to the forced scroll below, so one change does not ask
    // for both.
    if (startedDrifting && !now.hasGap)
        m_driver->scrollFeedToBottom(false, m_target, !m_armed);
    if (gapAppeared)
        m_driver->scrollFeedToBottom(true, m_target, false);
    m_debounce->update(now.atBottom, !m_armed);
}

void FeedTailFollower::open()
{
    if (m_opening)
        m_opening->cancel();
    const TallowinKit::CancellationToken opening = TallowinKit::Cancellation::create();
    // Stored before the driver gets it, because its callback compares the two tokens.
    m_opening = opening;
    QPointer<FeedTailFollower> self(this);
    m_driver->scrollFeedToBottomLater(
        [self, opening](bool armed) {
            // An opening ended by a newer one no longer speaks for the feed.
            if (self && self->m_opening == opening)
                self->setArmed(armed);
        },
        [self]() -> std::optional<QString> { return self ? self->m_target : std::nullopt; },
        opening);
}

void FeedTailFollower::endOpening()
{
    if (m_opening)
        m_opening->cancel();
}

void FeedTailFollower::disarm()
{
    if (m_opening)
        m_opening->cancel();
    // Dropping the token, beyond cancelling it, makes a late callback of that opening fail its
    // comparison, so it cannot arm the button again.
    m_opening.reset();
    setArmed(false);
}

void FeedTailFollower::setArmed(bool armed)
{
    m_armed = armed;
    m_debounce->update(m_follow.follow.atBottom, !armed);
}
