/*
 * Runs one lease pass: for each held status in turn, scan pages through the listing with
 * fetchHeld, picks the cards that are due and hands each page's batch to renewAll before asking
 * for the next page. renewAll shares one Renewal among a few worker coroutines that pull cards
 * from it. The isCurrent callback is asked again after the awaits, and once it says no the pass
 * ends as aborted, with the renewals made so far still in the result. A failed heartbeat costs one
 * card, while a page that keeps failing ends its status and leaves the result incomplete.
 */
#include "lease_guard.h"

#include "coordination/board/coordination_service.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/clock.h"

#include <QSet>

#include <memory>
#include <vector>

namespace LeaseGuard {

namespace {

// The queue and the results of one renewAll call, shared by its workers. There is no lock, so the
// workers must all run on one thread.
struct Renewal
{
    QList<Held> cards;
    qsizetype next = 0;
    QStringList renewed;
};

// One of at most eight workers: takes the next card while the pass is current.
QCoro::Task<> renewalWorker(std::shared_ptr<Renewal> renewal, Heartbeat heartbeat, Log log,
                            IsCurrent isCurrent)
{
    // Nothing is awaited between this test and the increment below, so no two workers take the
    // same card. With 10 cards, eight workers take indexes 0 to 7 and the first to finish takes 8.
    // A heartbeat already sent is still waited for when the pass goes stale.
    while (renewal->next < renewal->cards.size() && isCurrent()) {
        const Held card = renewal->cards.at(renewal->next++);
        const std::optional<APIError> failure = co_await heartbeat(card.taskID, card.ownerID);
        if (failure) {
            log(QStringLiteral("[lease] renew ") + card.taskID + QStringLiteral(" for ")
                + card.ownerID + QStringLiteral(" failed — ") + failure->errorDescription());
            // The id stays out of renewed, so the caller does not stamp the card and it is due
            // again in the next pass.
            continue;
        }
        log(QStringLiteral("[lease] renewed ") + card.taskID + QStringLiteral(" for ")
            + card.ownerID + QStringLiteral(" (owner observed working)"));
        renewal->renewed << card.taskID;
    }
}

// An empty result means success. The strings are taken by value because the coroutine frame must
// own them across the await; the service is a reference and has to outlive it.
QCoro::Task<std::optional<APIError>>
heartbeatCard(CoordinationServicing &service, QString workspaceID, QString taskID, QString ownerID)
{
    const TaskResult beat = co_await service.heartbeatTask(workspaceID, taskID, ownerID);
    if (!beat)
        co_return beat.error();
    co_return std::nullopt;
}

} // namespace

const QList<TaskStatus> &heldStatuses()
{
    static const QList<TaskStatus> statuses {TaskStatus::Claimed, TaskStatus::Running};
    return statuses;
}

QCoro::Task<APIResult<Page>> fetchHeld(CoordinationServicing &service, QString workspaceID,
                                       TaskStatus status, std::optional<QString> cursor)
{
    APIResult<TaskPage> listed
        = co_await service.listTaskPage(workspaceID, status, std::move(cursor), pageSize);
    if (!listed)
        co_return listed.error();
    Page page;
    // Copied before any filtering, so a page whose cards are all left out still leads on to the
    // next one.
    page.nextCursor = listed->nextCursor;
    for (const CoordinationTask &task : listed->tasks) {
        // Tests for either held status, not the one asked for: a card that comes back as running
        // in the claimed listing is kept.
        if (!heldStatuses().contains(task.content.status))
            continue;
        const std::optional<TaskClaim> claim = TaskClaim::fromMetadata(task.metadata);
        if (!claim || !claim->agentId || claim->agentId->isEmpty())
            continue;
        page.held << Held {task.id, *claim->agentId};
    }
    co_return page;
}

QCoro::Task<QStringList> renewAll(QList<Held> cards, Heartbeat heartbeat, Log log,
                                  IsCurrent isCurrent)
{
    if (cards.isEmpty())
        co_return QStringList();
    auto renewal = std::make_shared<Renewal>();
    renewal->cards = std::move(cards);
    // Workers start eagerly; each one is a heartbeat in flight at a time.
    std::vector<QCoro::Task<>> workers;
    // Three cards start three workers, twenty start eight.
    const qsizetype count = std::min<qsizetype>(renewal->cards.size(), maxInFlight);
    for (qsizetype i = 0; i < count; ++i) {
        if (!isCurrent())
            break;
        workers.push_back(renewalWorker(renewal, heartbeat, log, isCurrent));
    }
    // Each worker has to finish before renewed is read, or late ids would be missing from the
    // list.
    for (QCoro::Task<> &worker : workers)
        co_await std::move(worker);
    co_return renewal->renewed;
}

// The inputs are taken by value, so the callbacks and the renewal times live in this coroutine's
// frame. The service and the sleeper are references that must outlive the pass.
QCoro::Task<ScanResult> scan(ScanInputs inputs)
{
    ScanResult result;
    // Spans both statuses, so a card that moves from claimed to running between the two listings
    // is handled once.
    QSet<QString> seenIds;
    CoordinationServicing &service = inputs.service;
    const QString workspaceID = inputs.workspaceID;
    const Heartbeat heartbeat = [&service, workspaceID](QString taskID, QString ownerID) {
        return heartbeatCard(service, workspaceID, std::move(taskID), std::move(ownerID));
    };
    const auto aborted = [&result] {
        result.aborted = true;
        result.complete = false;
        return result;
    };

    for (const TaskStatus status : heldStatuses()) {
        const QString word = taskStatusRawValue(status);
        std::optional<QString> cursor;
        while (true) {
            std::optional<Page> page;
            // The cursor is passed as a copy, so a retry asks for the same page. Three failures
            // mean two pauses, with none after the last.
            for (int attempt = 1; attempt <= attemptsPerPage; ++attempt) {
                APIResult<Page> fetched = co_await fetchHeld(service, workspaceID, status, cursor);
                if (fetched) {
                    page = std::move(fetched.value());
                    break;
                }
                inputs.log(QStringLiteral("[lease] list ") + word
                           + QStringLiteral(" page failed (attempt %1/%2) — ")
                                 .arg(attempt)
                                 .arg(attemptsPerPage)
                           + fetched.error().errorDescription());
                // A keeper stopped during the pause asks the server nothing more.
                if (attempt < attemptsPerPage
                    && !co_await inputs.sleeper.sleep(retryPause, inputs.cancellation))
                    co_return aborted();
            }
            if (!page) {
                inputs.log(QStringLiteral("[lease] ") + word
                           + QStringLiteral(" scan stopped short after %1 failed attempts — cards "
                                            "past it wait for the next tick")
                                 .arg(attemptsPerPage));
                result.complete = false;
                // Leaves this status only; the next one is still listed.
                break;
            }
            if (!inputs.isCurrent())
                co_return aborted();
            QList<Held> batch;
            for (const Held &card : std::as_const(page->held)) {
                if (card.taskID.isEmpty() || card.ownerID.isEmpty())
                    continue;
                if (seenIds.contains(card.taskID))
                    continue;
                seenIds.insert(card.taskID);
                // Counted before the working and spacing checks, so seen can exceed the number
                // renewed even when nothing failed.
                ++result.seen;
                // The working registry knows agents by their canonical id; the heartbeat keeps
                // the claim's own.
                if (!inputs.isWorking(canonicalAgentID(card.ownerID), inputs.now))
                    continue;
                // A card renewed 60 s ago is skipped; at exactly 90 s it is due, as is one with no
                // recorded time.
                const auto last = inputs.lastRenewedAt.constFind(card.taskID);
                if (last != inputs.lastRenewedAt.constEnd()
                    && last->msecsTo(inputs.now)
                        < qint64(std::chrono::milliseconds(renewalSpacing).count()))
                    continue;
                batch << card;
            }
            if (!inputs.isCurrent())
                co_return aborted();
            // Finishing a batch before the next page is fetched keeps the limit on parallel
            // heartbeats valid for the whole pass. The ids are added before the check below, so an
            // abort does not lose them.
            result.renewed << co_await renewAll(batch, heartbeat, inputs.log, inputs.isCurrent);
            if (!inputs.isCurrent())
                co_return aborted();
            if (!page->nextCursor)
                break;
            cursor = page->nextCursor;
        }
    }
    co_return result;
}

} // namespace LeaseGuard
