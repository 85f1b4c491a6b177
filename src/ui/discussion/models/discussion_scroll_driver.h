#pragma once

#include "foundation/hook.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class DiscussionScrollFollowController;

// What the driver moves: the feed scrolled so a row (or the bottom sentinel) sits at the bottom.
class FeedScrolling
{
public:
    virtual ~FeedScrolling() = default;
    virtual void scrollToBottomOf(const QString &rowId, bool animated) = 0;
    // Ends a scroll still animating (the reader took over).
    virtual void stopScrolling() { }
};

// Keeps the newest message in view while the reader follows the tail: scrolls at once, again
// shortly after, and retries while a gap shows under the last row. Every request takes a new
// token; passes of older requests end without scrolling. One per feed, main thread.
class DiscussionScrollDriver : public QObject
{
    Q_OBJECT

public:
    static inline const QString bottomAnchor = QStringLiteral("tw.discussion.bottomAnchor");
    static constexpr TallowinKit::Milliseconds passGap {250};
    static constexpr int gapRetries = 4; // after the first gap pass
    static constexpr TallowinKit::Milliseconds firstSettle {50};
    static constexpr TallowinKit::Milliseconds laterSettle {300};

    DiscussionScrollDriver(FeedScrolling &feed, const DiscussionScrollFollowController &follow,
                           TallowinKit::Sleeper &sleeper, QObject *parent = nullptr);

    void scrollFeedToBottom(bool closingGap, const std::optional<QString> &anchor, bool instant);
    void scrollFeedToBottomTwice(const std::optional<QString> &anchor);
    // The feed's first positioning once shown; lowers the settled flag and raises it when done.
    // `anchorProvider` none: no row is kept in place.
    QCoro::Task<> scrollFeedToBottomLater(std::function<void(bool)> setSettled,
                                          Hook<std::optional<QString>()> anchorProvider,
                                          TallowinKit::CancellationToken cancellation = {});

    quint64 generation() const { return m_generation; }

private:
    void pass(const std::optional<QString> &anchor, bool animated);
    void runSoon(quint64 token, std::optional<QString> anchor, bool animated);
    QCoro::Task<> plainPassLater(quint64 token, std::optional<QString> anchor);
    QCoro::Task<> gapPassesLater(quint64 token, std::optional<QString> anchor);

    FeedScrolling &m_feed;
    const DiscussionScrollFollowController &m_follow;
    TallowinKit::Sleeper &m_sleeper;
    quint64 m_generation = 0;
    // Last: its waits are cut short first as it goes.
    TallowinKit::OwnerLifetime m_lifetime;
};
