#pragma once

#include "card_table.h"
#include "kept_rows.h"

#include "tallowin_kit/duration.h"

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace LocalCloud {

class CloudState;
class StateFile;

// The task board of each workspace: cards as objects of type "task" with the card state
// machine. Every move is written to the workspace's event log, so one wake rule covers the
// board. A lease's length is timed on the server's steady clock (its wall-clock expiry is what
// the card shows): any read of the board or the log first returns the cards whose lease ran out.
// A card held when the stand-in started has what its shown expiry leaves of it, at most its
// whole lease. A card blocked, done or failed keeps the agent that had it
// ("worked_by" in its metadata) until it goes back to the queue. Reach it as
// state.area<TaskBoard>(). The cards held and those blocked are indexed by workspace, so that
// sweep costs what it finds, however many cards the board has.
//
// Kept in the state file's table of cards (`CardTable`), which it reads a card or a page at a
// time: what it holds in memory is those indexes and the cards changed since the last save
// (every card, when there is no file), which stand for the file's rows of the same ids; a card's
// place in the board's order is given when it is made.
class TaskBoard
{
public:
    static inline const QString keptAs = QStringLiteral("tasks");
    // From now on every change is recorded for the next save (what is held already counts as
    // changed).
    void startKeeping();
    // The file's table of cards is read from now on; before the file goes, every card it holds
    // is taken into memory.
    void keptIn(StateFile &file);
    void leavingFile();
    void restore(const KeptRows &rows);
    KeptChanges unsavedChanges() const;
    void changesSaved();
    // Drops every change not saved, and the indexes: the board is then restored from the file.
    void forgetKept();

    static constexpr qint64 defaultLeaseSeconds = 300;
    // The longest lease a claim may ask for: a day.
    static constexpr qint64 maxLeaseSeconds = 86400;
    // A lease a claim may ask for: a finite number of seconds from one to a day (a fraction
    // dropped); none for anything else.
    static std::optional<qint64> leaseSecondsOf(const QJsonValue &value);

    struct Refusal
    {
        int status = 409;
        QString code;
        QString message;
    };
    struct Outcome
    {
        std::optional<QJsonObject> task;
        std::optional<Refusal> refusal;
    };

    struct NewCard
    {
        QString title;
        QString summary; // empty: the title
        QJsonValue dueDate; // kept when text
        QString source; // who the event log names
        QString actorId;
        // Held back from agents after intake ("ingest_hold") until a claim releases it.
        QJsonValue ingestHold = QJsonValue(QJsonValue::Undefined);
        // The webhook or inbox that filed it ({"webhook_id" or "inbox_id", "name", "url"?}).
        QJsonValue ingestSource = QJsonValue(QJsonValue::Undefined);
        QString assigneeAgentId; // assigned, not yet claimed
        // What the creator keeps with the card (a plan's "after", a Steps card's "step"), less
        // the members the board writes itself.
        QJsonObject metadata;
    };
    // The metadata members the board keeps itself: the claim and its lease, and the agent that
    // worked a card. No creator sets them.
    static inline const QStringList boardMetadata {QStringLiteral("claim"),
                                                   QStringLiteral("worked_by")};

    // Automatic reclaims of an expired lease before the card fails instead.
    static constexpr qint64 reclaimLimit = 3;
    // How long a blocked card stays untouched before it is announced as stale (a setting).
    qint64 staleBlockedSeconds = 24 * 3600;

    // A new ready card, announced as "task.created".
    QJsonObject create(CloudState &state, const QString &workspaceId, const NewCard &card);
    // The same, made by `actorId` itself (the test hook for the app's own task creation).
    QJsonObject create(CloudState &state, const QString &workspaceId, const QString &title,
                       const QString &summary, const QString &actorId)
    {
        return create(state, workspaceId, {title, summary, {}, actorId, actorId});
    }
    // Takes the card off the board; false when there is none.
    bool remove(const QString &workspaceId, const QString &taskId);
    // The card with that id as it stands, or none.
    std::optional<QJsonObject> task(const QString &workspaceId, const QString &taskId) const;
    // Every card of a workspace in the board's order, read whole (what tests check; the routes
    // read by `page`), after returning expired leases to the board.
    QList<QJsonObject> tasks(CloudState &state, const QString &workspaceId);
    // Up to `limit` cards from the `start`th on, in the board's order, of those that match: of
    // one status, among some ids (a room's), or every card. Whether more match after them.
    struct Page
    {
        QList<QJsonObject> cards;
        bool more = false;
    };
    Page page(const QString &workspaceId, const std::optional<QString> &status,
              const std::optional<QStringList> &among, qint64 start, qint64 limit) const;
    // One verb ("claim", "start", ...) by `agentId` with the request body.
    Outcome act(CloudState &state, const QString &workspaceId, const QString &taskId,
                const QString &verb, const QString &agentId, const QJsonObject &body);
    // Returns every card whose lease ran out to "ready", counting and logging the reclaim (with
    // "reclaim_count" and, for a card in a room, "work_package_id"), and announces each card
    // blocked past the stale limit once as "task.stale_blocked".
    void sweepExpiredLeases(CloudState &state, const QString &workspaceId);

private:
    // When the lease of a held card ends on the steady clock (of this run), by card id.
    TallowinKit::Milliseconds leaseEnd(CloudState &state, const QJsonObject &card);
    // The card as written is held, blocked or neither from now on.
    void indexCard(const QString &workspaceId, const QJsonObject &card);
    void unindexCard(const QString &workspaceId, const QString &cardId);
    void announceStale(const QString &cardId);

    // A card changed since the last save (with no file: every card), at its place; none when it
    // went.
    struct Held
    {
        qint64 place = 0;
        std::optional<QJsonObject> card;
    };
    struct Workspace
    {
        QHash<QString, Held> cards;
        qint64 lastPlace = -1; // none known yet: the file's
    };
    std::shared_ptr<CardTable> table() const { return m_table.lock(); }
    // The card and its place, from memory or the file.
    std::optional<std::pair<qint64, QJsonObject>> found(const QString &workspaceId,
                                                        const QString &taskId) const;
    qint64 placeOf(const QString &workspaceId, const QString &taskId) const;
    // The card written (a new one goes last), or taken away.
    void put(const QString &workspaceId, const QJsonObject &card);
    bool take(const QString &workspaceId, const QString &taskId);
    void changed(const QString &workspaceId, const QString &taskId);
    // The held and blocked indexes, made again from every card the board has of those states.
    void reindex();

    QHash<QString, Workspace> m_cards;
    std::weak_ptr<CardTable> m_table;
    // The cards last read from the file by id, by workspace and id (at most `cachedCards`): a
    // room's rollup reads its cards again at every list. A card changed goes from it.
    static constexpr int cachedCards = 4096;
    mutable QCache<std::pair<QString, QString>, std::pair<qint64, QJsonObject>> m_read {
        cachedCards};
    bool m_keeping = false;
    QHash<QString, QSet<QString>> m_changed;
    QSet<QString> m_changedStale;
    QSet<QString> m_staleAnnounced;
    QHash<QString, TallowinKit::Milliseconds> m_leaseEnds;
    // Per workspace, the cards claimed or running, and the cards blocked and not announced yet
    // by when they were last written (with that time by card, to find them again).
    QHash<QString, QSet<QString>> m_held;
    QHash<QString, std::multimap<QDateTime, QString>> m_blocked;
    QHash<QString, QDateTime> m_blockedSince;
};

} // namespace LocalCloud
