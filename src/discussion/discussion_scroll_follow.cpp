/*
 * Works out from scroll geometry whether a feed follows its newest message, and when its jump
 * button shows. The controller applies each sample to a copy of the state and signals only if a
 * flag differs; its other methods set the flags directly and mark the state so that the next
 * sample is not skipped as a repeat. The debounce separately turns at-bottom and opening into a
 * delayed show and an immediate hide.
 */
#include "discussion_scroll_follow.h"

#include "tallowin_kit/clock.h"

#include <QPointer>

#include <algorithm>

void DiscussionScrollFollow::update(double sentinel, double content, double viewport)
{
    // Written as a negation so that NaN is refused too.
    if (!(viewport > 0))
        return;
    if (sentinel > viewport + nearBottom) {
        atBottom = false;
        hasGap = false;
        if (last) {
            // Growth pushes the sentinel down without any scrolling, so it is subtracted. With a
            // viewport of 600, a sentinel going from 650 to 690 while the content grows by 10 adds
            // 30, which passes 24 and detaches. The floor of 0 keeps scrolling down from building
            // up credit against a later scroll up.
            unexplainedScrollUp
                = std::max(0.0,
                           unexplainedScrollUp + (sentinel - last->sentinelInViewport)
                               - (content - last->contentHeight));
            if (unexplainedScrollUp > detachAfter)
                followTail = false;
        }
    } else {
        // In a viewport of 600 filled by its content, a sentinel at 590 is a gap and one at 592 is
        // not. A gap clears atBottom but still follows.
        const bool gap = content >= viewport && sentinel < viewport - gapSlack;
        atBottom = !gap;
        hasGap = gap;
        followTail = true;
        unexplainedScrollUp = 0;
    }
    last = DiscussionScrollMetrics {sentinel, content};
    lastViewportHeight = viewport;
    unsampledStateChange = false;
}

void DiscussionScrollFollowController::sample(double sentinel, double content, double viewport)
{
    if (!(viewport > 0))
        return;
    if (!follow.unsampledStateChange && follow.last && follow.last->sentinelInViewport == sentinel
        && follow.last->contentHeight == content && follow.lastViewportHeight == viewport)
        return;
    DiscussionScrollFollow next = follow;
    next.update(sentinel, content, viewport);
    const bool flipped = !next.sameFlags(follow);
    follow = next;
    if (flipped)
        announce();
}

void DiscussionScrollFollowController::resumeTail()
{
    const bool flipped = !(follow.atBottom && follow.followTail && !follow.hasGap);
    // Also drops the last geometry, so the next sample away from the bottom has nothing to be
    // measured against and cannot detach.
    follow = DiscussionScrollFollow {};
    follow.unsampledStateChange = true;
    if (flipped)
        announce();
}

void DiscussionScrollFollowController::returnToBottom()
{
    const bool flipped = !(follow.atBottom && follow.followTail);
    follow.atBottom = true;
    follow.followTail = true;
    follow.unsampledStateChange = true;
    follow.unexplainedScrollUp = 0;
    if (flipped)
        announce();
}

void DiscussionScrollFollowController::holdPlace()
{
    const bool flipped = follow.followTail;
    follow.followTail = false;
    follow.unsampledStateChange = true;
    // Scrolling summed before the hold must not count towards a later detach.
    follow.unexplainedScrollUp = 0;
    if (flipped)
        announce();
}

void DiscussionScrollFollowController::announce()
{
    ++publishCount;
    Q_EMIT changed();
}

DiscussionJumpButtonDebounce::DiscussionJumpButtonDebounce(TallowinKit::Sleeper &sleeper,
                                                           QObject *parent)
    : QObject(parent)
    , m_sleeper(sleeper)
{ }

DiscussionJumpButtonDebounce::~DiscussionJumpButtonDebounce()
{
    if (m_wait)
        m_wait->cancel();
}

void DiscussionJumpButtonDebounce::update(bool atBottom, bool opening)
{
    // Going from opening straight to at-bottom keeps the key true and changes nothing. m_key
    // starts empty, so the first call always takes effect.
    const bool key = atBottom || opening;
    if (m_key == key)
        return;
    m_key = key;
    if (m_wait)
        m_wait->cancel();
    m_wait.reset();
    if (key) {
        setVisible(false);
        return;
    }
    auto wait = TallowinKit::Cancellation::create();
    m_wait = wait;
    // The lambda captures nothing: parameters are copied into the coroutine's frame, while
    // captures would die with the temporary lambda at the first suspension. The sleeper is a
    // reference and must outlive the wait.
    [](QPointer<DiscussionJumpButtonDebounce> self, TallowinKit::Sleeper &sleeper,
       TallowinKit::CancellationToken wait) -> QCoro::Task<> {
        co_await sleeper.sleep(TallowinKit::Milliseconds(delayMs), wait);
        // The wait's own token is checked, so an overtaken wait cannot show the button even if its
        // sleep returns.
        if (self && !wait->isCancelled())
            self->setVisible(true);
    }(this, m_sleeper, wait);
}

void DiscussionJumpButtonDebounce::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    Q_EMIT visibleChanged(visible);
}
