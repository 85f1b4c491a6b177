/*
 * Scrolls the feed to its end in several passes, because one request is followed by a queued pass
 * and then by delayed ones. A request raises m_generation and hands the new value to its passes,
 * which give up once the number has moved on. Whether the reader still follows the tail is asked
 * again at the moment of scrolling.
 */
#include "discussion_scroll_driver.h"

#include "discussion/discussion_scroll_follow.h"

#include <QPointer>
#include <QTimer>

DiscussionScrollDriver::DiscussionScrollDriver(FeedScrolling &feed,
                                               const DiscussionScrollFollowController &follow,
                                               TallowinKit::Sleeper &sleeper, QObject *parent)
    : QObject(parent)
    , m_feed(feed)
    , m_follow(follow)
    , m_sleeper(sleeper)
{ }

void DiscussionScrollDriver::pass(const std::optional<QString> &anchor, bool animated)
{
    // Read here and not when the request was made, so a reader who scrolled away in between is
    // left alone.
    if (!m_follow.follow.followTail)
        return;
    // The anchor row goes first and the sentinel last, so the feed comes to rest at its very
    // bottom.
    if (anchor)
        m_feed.scrollToBottomOf(*anchor, animated);
    m_feed.scrollToBottomOf(bottomAnchor, animated);
}

void DiscussionScrollDriver::runSoon(quint64 token, std::optional<QString> anchor, bool animated)
{
    // Queued, never inside the caller.
    QTimer::singleShot(0, this, [this, token, anchor = std::move(anchor), animated] {
        if (m_generation == token)
            pass(anchor, animated);
    });
}

void DiscussionScrollDriver::scrollFeedToBottom(bool closingGap,
                                                const std::optional<QString> &anchor, bool instant)
{
    const quint64 token = ++m_generation;
    const bool hasGap = m_follow.follow.hasGap;
    // Animation is for a plain request with no gap showing; closing a gap or an instant request
    // jumps. The delayed passes jump in every case.
    const bool animated = !closingGap && !instant && !hasGap;
    runSoon(token, anchor, animated);
    if (closingGap || hasGap)
        gapPassesLater(token, anchor);
    else
        plainPassLater(token, anchor);
}

void DiscussionScrollDriver::scrollFeedToBottomTwice(const std::optional<QString> &anchor)
{
    const quint64 token = ++m_generation;
    runSoon(token, anchor, false);
    plainPassLater(token, anchor);
}

QCoro::Task<> DiscussionScrollDriver::plainPassLater(quint64 token, std::optional<QString> anchor)
{
    QPointer<DiscussionScrollDriver> self(this);
    const TallowinKit::CancellationToken going = m_lifetime.token();
    co_await m_sleeper.sleep(passGap, going);
    // The driver may be gone after the wait, so self is tested before any member is read.
    if (!self || m_generation != token)
        co_return;
    pass(anchor, false);
}

QCoro::Task<> DiscussionScrollDriver::gapPassesLater(quint64 token, std::optional<QString> anchor)
{
    QPointer<DiscussionScrollDriver> self(this);
    const TallowinKit::CancellationToken going = m_lifetime.token();
    // With gapRetries at 4, attempt runs from 0 to 4: at most five passes, about 250 ms apart.
    for (int attempt = 0;; ++attempt) {
        co_await m_sleeper.sleep(passGap, going);
        if (!self || m_generation != token)
            co_return;
        const auto gapping
            = [this] { return m_follow.follow.followTail && m_follow.follow.hasGap; };
        if (!gapping())
            co_return;
        pass(anchor, false);
        // Asked again because the pass itself may have closed the gap, which saves another wait.
        if (!gapping() || attempt >= gapRetries)
            co_return;
    }
}

QCoro::Task<>
DiscussionScrollDriver::scrollFeedToBottomLater(std::function<void(bool)> setSettled,
                                                Hook<std::optional<QString>()> anchorProvider,
                                                TallowinKit::CancellationToken cancellation)
{
    QPointer<DiscussionScrollDriver> self(this);
    setSettled(false);
    co_await m_sleeper.sleep(firstSettle, cancellation);
    // The flag is raised on this early exit too, so the feed does not stay unsettled when no
    // positioning takes place.
    if (!self || TallowinKit::isCancelled(cancellation) || !m_follow.follow.followTail) {
        setSettled(true);
        co_return;
    }
    // Retires older passes at once, before the queued call below takes a token of its own.
    ++m_generation;
    // The anchor is asked for when the call runs, so it names the row that counts then.
    QTimer::singleShot(0, this, [this, anchorProvider] {
        if (m_follow.follow.followTail)
            scrollFeedToBottomTwice(anchorProvider());
    });
    co_await m_sleeper.sleep(laterSettle, cancellation);
    // Uses just the coroutine's own parameters, so the driver may have gone during this wait.
    if (!TallowinKit::isCancelled(cancellation))
        setSettled(true);
}
