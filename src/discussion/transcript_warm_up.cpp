/*
 * Loads the newest page of a few conversation scopes into the transcript cache ahead of use, one
 * at a time. A new call cancels the previous one, and each read goes through the cache's fill, so
 * a scope is not read twice at once.
 */
#include "transcript_warm_up.h"

#include "discussion_service.h"
#include "event_pages.h"
#include "transcript_cache.h"

TranscriptWarmUp::~TranscriptWarmUp()
{
    if (m_running)
        m_running->cancel();
}

QCoro::Task<> TranscriptWarmUp::warm(DiscussionServicing &service, QString workspaceId,
                                     std::optional<QString> selectedRoomId, QStringList roomIds)
{
    if (m_running)
        m_running->cancel();
    // The local copy stays valid across waits, when a later call may replace the member or the
    // destructor may run.
    const TallowinKit::CancellationToken cancellation = TallowinKit::Cancellation::create();
    m_running = cancellation;

    QList<DiscussionMode> scopes;
    if (selectedRoomId && !selectedRoomId->isEmpty())
        scopes.append(DiscussionMode::object(*selectedRoomId));
    scopes.append(DiscussionMode::workspace());
    for (const QString &room : std::as_const(roomIds)) {
        // The selected room and the workspace come first, so the limit only cuts the other rooms.
        if (scopes.size() >= maxScopes)
            break;
        if (!room.isEmpty() && !scopes.contains(DiscussionMode::object(room)))
            scopes.append(DiscussionMode::object(room));
    }

    // The cache outlives this object only as long as the composition root keeps both; the
    // cancellation (set by the destructor) is checked after every wait.
    DiscussionTranscriptCache &cache = m_cache;
    for (const DiscussionMode &mode : std::as_const(scopes)) {
        if (cancellation->isCancelled())
            co_return;
        const QString key = transcriptScopeKey(workspaceId, mode);
        if (cache.entry(key))
            continue;
        // A conversation that opens this scope meanwhile waits for this read.
        SingleFlight::Body read
            = [&cache, &service, cancellation, workspaceId, mode, key]() -> QCoro::Task<> {
            // Taken before the wait: an invalidation during the fetch changes the number, and the
            // page is then dropped. A failed fetch stores nothing either, and the loop goes on to
            // the next scope.
            const qint64 generation = cache.generation();
            const APIResult<TallowinKit::EventListResult> page
                = co_await service.fetchEvents(workspaceId, mode, EventPagePosition::latest());
            if (cancellation->isCancelled() || !page || cache.generation() != generation)
                co_return;
            ShapedPage shaped = shapeLatestPage(page.value(), mode);
            cache.store(std::move(shaped.events), shaped.cursor, shaped.oldestSeq, shaped.hasOlder,
                        key);
        };
        co_await cache.fill(key, read);
    }
}
