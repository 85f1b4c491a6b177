/*
 * Keeps the task cards of each workspace, moves them between statuses on an agent's verb, and
 * takes them back when a lease runs out. A lookup asks the cards in memory first, then the read
 * cache, then the card table of the state file; a change goes to memory and is marked until
 * changesSaved(). The sets of held and blocked cards are derived from the cards, so a status
 * change must call indexCard() after put(). act() and tasks() sweep expired leases before they
 * look at a card, and each move is appended to the event log.
 */
#include "task_board.h"

#include "board_objects.h"
#include "cloud_state.h"
#include "event_log.h"
#include "replies.h"
#include "state_file.h"

#include "tallowin_kit/iso8601_date_parser.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace LocalCloud {

namespace {

using Refusal = TaskBoard::Refusal;

std::optional<QDateTime> instant(const QString &text)
{
    return TallowinKit::ISO8601DateParser::parse(QStringView(text));
}

QString statusOf(const QJsonObject &task)
{
    return task.value(QLatin1String("content"))
        .toObject()
        .value(QLatin1String("status"))
        .toString();
}

// None unless the claim names its agent as a string. A missing metadata or claim reads as an empty
// object, so a card that was never claimed ends up here without a check of its own.
std::optional<QString> holderOf(const QJsonObject &task)
{
    const QJsonObject claim
        = task.value(QLatin1String("metadata")).toObject().value(QLatin1String("claim")).toObject();
    const QJsonValue agent = claim.value(QLatin1String("agent_id"));
    if (!agent.isString())
        return std::nullopt;
    return agent.toString();
}

// A card's content and metadata, edited and written back as one.
struct Card
{
    QJsonObject task;
    QJsonObject content;
    QJsonObject metadata;

    // The members are initialised in the order they are declared, so task must stay first: content
    // and metadata are read out of it, not out of the moved-from argument.
    explicit Card(QJsonObject t)
        : task(std::move(t))
        , content(task.value(QLatin1String("content")).toObject())
        , metadata(task.value(QLatin1String("metadata")).toObject())
    { }
    void setStatus(const QString &status) { content.insert(QStringLiteral("status"), status); }
    // Replaces the whole claim, agent included. The expiry written here is wall-clock time for
    // readers of the card; what the sweep goes by is the steady deadline in m_leaseEnds, which
    // act() sets after the card is stored.
    void grantLease(CloudState &state, const QString &agentId, qint64 seconds)
    {
        const QDateTime now = state.now();
        metadata.insert(QStringLiteral("claim"),
                        QJsonObject {{QStringLiteral("agent_id"), agentId},
                                     {QStringLiteral("lease_seconds"), seconds},
                                     {QStringLiteral("lease_expires_at"),
                                      wireTimestamp(now.addSecs(seconds))}});
    }
    qint64 leaseSeconds() const
    {
        const QJsonValue seconds = metadata.value(QLatin1String("claim"))
                                       .toObject()
                                       .value(QLatin1String("lease_seconds"));
        // What a state file holds is read as warily as a request.
        return TaskBoard::leaseSecondsOf(seconds).value_or(TaskBoard::defaultLeaseSeconds);
    }
    void clearClaim() { metadata.remove(QStringLiteral("claim")); }
    // A card that stops (blocked) or ends (done or failed) still names the agent that had it.
    void settle(const QString &holder)
    {
        // With no known agent an older worked_by is removed, so the card does not go on naming
        // someone from an earlier round.
        if (holder.isEmpty())
            metadata.remove(QStringLiteral("worked_by"));
        else
            metadata.insert(QStringLiteral("worked_by"), holder);
        clearClaim();
    }
    // A card back in the queue belongs to nobody.
    void returnToQueue()
    {
        metadata.remove(QStringLiteral("worked_by"));
        clearClaim();
    }
    // The edits reach the task object here, so a setter called later is lost unless this runs
    // again. The new updated_at also starts the wait of a blocked card, since indexCard() files it
    // under that time.
    QJsonObject written(CloudState &state)
    {
        task.insert(QStringLiteral("content"), content);
        task.insert(QStringLiteral("metadata"), metadata);
        task.insert(QStringLiteral("updated_at"), state.timestamp());
        return task;
    }
};

// The status goes in first and the verb second: starting a ready card gives: A ready task cannot
// be moved with "start".
Refusal wrongState(const QString &verb, const QString &status)
{
    return {409, QStringLiteral("invalid_transition"),
            QStringLiteral("A %1 task cannot be moved with \"%2\".").arg(status, verb)};
}

void logMove(CloudState &state, const QString &workspaceId, const QJsonObject &task,
             const QString &type, const QString &actorId, QJsonObject payload = {},
             const QString &source = {})
{
    // The payload is the caller's copy, and these two keys replace whatever it held under the same
    // names, so an event carries the id and title of the card as it was passed in.
    payload.insert(QStringLiteral("task_id"), task.value(QLatin1String("id")));
    payload.insert(QStringLiteral("title"), task.value(QLatin1String("title")));
    EventLog::NewEvent event;
    event.topic = QStringLiteral("tasks");
    event.type = type;
    event.payload = payload;
    event.subjectObjectId = task.value(QLatin1String("id")).toString();
    event.source = source.isEmpty() ? actorId : source;
    event.actorId = actorId;
    state.area<EventLog>().append(state, workspaceId, std::move(event));
}

// The room a card is linked to, none when it is in no room.
std::optional<QString> roomOfCard(CloudState &state, const QString &workspaceId,
                                  const QString &cardId)
{
    BoardObjects &board = state.area<BoardObjects>();
    // Edges run from the room to the card, so the room is the source. A source that is gone or is
    // of another type is passed over, and the first work package found wins.
    for (const QJsonObject *edge : board.edgesTo(workspaceId, cardId)) {
        const QString source = edge->value(QLatin1String("source")).toString();
        const QJsonObject *room = board.object(workspaceId, source);
        if (room && room->value(QLatin1String("type")).toString() == u"work_package")
            return source;
    }
    return std::nullopt;
}

} // namespace

// changed() and announceStale() mark nothing until keeping is on, so what memory already holds is
// marked here in one go. Without this the first save would miss cards that were restored or
// created earlier.
void TaskBoard::startKeeping()
{
    m_keeping = true;
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        for (auto card = it->cards.cbegin(); card != it->cards.cend(); ++card)
            m_changed[it.key()].insert(card.key());
    }
    m_changedStale.unite(m_staleAnnounced);
}

void TaskBoard::keptIn(StateFile &file)
{
    // What was read so far came from another table or from none, and must not answer for the new
    // one.
    m_read.clear();
    m_table = file.cards();
}

// Copies the file's cards into memory while the table can still be read, then lets go of it.
// Nothing is marked as changed here; startKeeping() is what marks the cards held in memory for a
// save.
void TaskBoard::leavingFile()
{
    const std::shared_ptr<CardTable> file = table();
    if (!file)
        return;
    // The file is gone: what it held is held here until the one made anew has it.
    for (const QString &workspaceId : file->workspaces()) {
        Workspace &workspace = m_cards[workspaceId];
        for (const auto &[place, id] : file->places(workspaceId, std::nullopt)) {
            // An entry in memory is newer than the file's row, and one without a card stands for a
            // removal, so neither may be overwritten by the file.
            if (workspace.cards.contains(id))
                continue;
            if (std::optional<std::pair<qint64, QJsonObject>> card = file->at(workspaceId, id))
                workspace.cards.insert(id, Held {card->first, std::move(card->second)});
        }
    }
    for (Workspace &workspace : m_cards) {
        // Removal marks exist to hide rows of the file. With no file behind them they hide nothing
        // and would just linger. They go after the copying above, which still needs them.
        workspace.cards.removeIf([](const auto &held) { return !held.value().card; });
        // Makes the next put() of a new card work out the last place again, from the cards now in
        // memory.
        workspace.lastPlace = -1;
    }
    m_table.reset();
    m_read.clear();
}

void TaskBoard::restore(const KeptRows &rows)
{
    for (const KeptRows::Row &row : rows.rows()) {
        if (row.segment(0) == QLatin1String("stale-announced")) {
            m_staleAnnounced.insert(row.segment(1));
        } else if (CardTable::isCardKey(row.key)) {
            Workspace &workspace = m_cards[row.segment(1)];
            workspace.cards.insert(row.segment(2), Held {row.position, row.object});
            workspace.lastPlace = std::max(workspace.lastPlace, row.position);
        }
    }
    // Comes after the loop because indexCard() leaves out blocked cards already announced, and a
    // stale-announced row may follow the card it belongs to.
    reindex();
}

// Rebuilds the held and blocked sets from nothing. The file is asked just for cards in the three
// statuses that are indexed, so its ready and finished cards are not loaded. Lease deadlines are
// left as they are.
void TaskBoard::reindex()
{
    m_held.clear();
    m_blocked.clear();
    m_blockedSince.clear();
    const QStringList statuses {QStringLiteral("claimed"), QStringLiteral("running"),
                                QStringLiteral("blocked")};
    if (const std::shared_ptr<CardTable> file = table()) {
        for (const auto &[workspaceId, card] : file->withStatus(statuses)) {
            // A card that memory holds or has removed is skipped here, since the file's row may
            // carry an outdated status. The loop below indexes it from memory.
            const auto workspace = m_cards.constFind(workspaceId);
            if (workspace == m_cards.cend()
                || !workspace->cards.contains(card.value(QLatin1String("id")).toString()))
                indexCard(workspaceId, card);
        }
    }
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        for (const Held &held : it->cards) {
            if (held.card)
                indexCard(it.key(), *held.card);
        }
    }
}

// Turns the marks into writes and removals without clearing them, so a save that fails can ask
// again. changesSaved() must be called once the rows are really stored.
KeptChanges TaskBoard::unsavedChanges() const
{
    KeptChanges changes;
    for (auto it = m_changed.cbegin(); it != m_changed.cend(); ++it) {
        const auto workspace = m_cards.constFind(it.key());
        for (const QString &id : *it) {
            const QStringList key {QStringLiteral("task"), it.key(), id};
            const Held *held = nullptr;
            if (workspace != m_cards.cend()) {
                if (const auto found = workspace->cards.constFind(id);
                    found != workspace->cards.cend())
                    held = &*found;
            }
            // A marked card that memory lacks, or holds as a removal mark, is gone. Removing its
            // key also covers a card created and removed between two saves.
            if (!held || !held->card) {
                changes.remove(key);
                continue;
            }
            KeptRows::Row row;
            row.key = key;
            row.object = *held->card;
            changes.write(row, held->place);
        }
    }
    for (const QString &id : m_changedStale) {
        const QStringList key {QStringLiteral("stale-announced"), id};
        if (!m_staleAnnounced.contains(id)) {
            changes.remove(key);
            continue;
        }
        // The row carries no object: that its key exists is the whole message, and restore() reads
        // just the id from it.
        KeptRows::Row row;
        row.key = key;
        changes.write(row);
    }
    return changes;
}

void TaskBoard::changesSaved()
{
    m_changed.clear();
    m_changedStale.clear();
    // Without a table memory is the sole place the cards live, so they must stay.
    if (m_table.expired())
        return;
    // The file holds them now: memory holds none of them.
    for (Workspace &workspace : m_cards)
        workspace.cards.clear();
}

// Empties memory, with the last places, the marks and the indexes, but leaves the table and the
// keeping flag as they are. The read cache has to go as well, or found() would still answer with
// cards from before.
void TaskBoard::forgetKept()
{
    m_read.clear();
    m_cards.clear();
    m_changed.clear();
    m_changedStale.clear();
    m_staleAnnounced.clear();
    // What the file holds of a held card's lease is what it has left once restored.
    m_leaseEnds.clear();
    m_held.clear();
    m_blocked.clear();
    m_blockedSince.clear();
}

// Gives the card with its place, from the first layer that knows it. The order matters: memory may
// hold a change that the file has not seen yet.
std::optional<std::pair<qint64, QJsonObject>> TaskBoard::found(const QString &workspaceId,
                                                               const QString &taskId) const
{
    if (const auto workspace = m_cards.constFind(workspaceId); workspace != m_cards.cend()) {
        if (const auto held = workspace->cards.constFind(taskId); held != workspace->cards.cend()) {
            // A removal mark ends the search. Going on would bring the card back from the file
            // until the removal is saved.
            if (!held->card)
                return std::nullopt;
            return std::pair {held->place, *held->card};
        }
    }
    const std::pair<QString, QString> key {workspaceId, taskId};
    if (const std::pair<qint64, QJsonObject> *read = m_read.object(key))
        return *read;
    const std::shared_ptr<CardTable> file = table();
    std::optional<std::pair<qint64, QJsonObject>> card
        = file ? file->at(workspaceId, taskId) : std::nullopt;
    // The cache gets a copy of its own, so the returned card does not depend on what the cache
    // keeps. A miss is not remembered, and the file is asked again next time.
    if (card)
        m_read.insert(key, new std::pair<qint64, QJsonObject>(*card));
    return card;
}

qint64 TaskBoard::placeOf(const QString &workspaceId, const QString &taskId) const
{
    const std::optional<std::pair<qint64, QJsonObject>> card = found(workspaceId, taskId);
    return card ? card->first : -1;
}

void TaskBoard::changed(const QString &workspaceId, const QString &taskId)
{
    // The cached read is outdated from here on. It does not fill up again while memory holds the
    // card, because found() stops at memory first.
    m_read.remove({workspaceId, taskId});
    if (m_keeping)
        m_changed[workspaceId].insert(taskId);
}

// Stores a card under the id it carries. A known card keeps its place, so a move does not shift it
// on the board, and a new one goes to the end. The status indexes are not touched, which leaves
// indexCard() to the caller.
void TaskBoard::put(const QString &workspaceId, const QJsonObject &card)
{
    const QString id = card.value(QLatin1String("id")).toString();
    qint64 place = placeOf(workspaceId, id);
    Workspace &workspace = m_cards[workspaceId];
    if (place < 0) {
        // A negative last place means it has not been worked out yet. The larger of the file's and
        // memory's last place counts: with 7 in the file and 9 in memory the new card gets 10.
        // Removal marks count too, so their places are not given out again before a save.
        if (workspace.lastPlace < 0) {
            const std::shared_ptr<CardTable> file = table();
            workspace.lastPlace = file ? file->lastPlace(workspaceId) : 0;
            for (const Held &held : std::as_const(workspace.cards))
                workspace.lastPlace = std::max(workspace.lastPlace, held.place);
        }
        place = ++workspace.lastPlace;
    }
    workspace.cards.insert(id, Held {place, card});
    changed(workspaceId, id);
}

bool TaskBoard::take(const QString &workspaceId, const QString &taskId)
{
    const qint64 place = placeOf(workspaceId, taskId);
    if (place < 0)
        return false;
    Workspace &workspace = m_cards[workspaceId];
    // With a file the card leaves a mark that hides the file's row and, through unsavedChanges(),
    // removes it at the next save. Without one there is no row to hide. False means there was no
    // such card.
    if (table())
        workspace.cards.insert(taskId, Held {place, std::nullopt});
    else
        workspace.cards.remove(taskId);
    changed(workspaceId, taskId);
    return true;
}

// Takes the card out of both indexes, and does nothing for a card in neither. The time in
// m_blockedSince is the key to its entry in the multimap. As several cards may share one time, the
// id picks the right one, and the time is erased last because the search still uses it.
void TaskBoard::unindexCard(const QString &workspaceId, const QString &cardId)
{
    if (const auto held = m_held.find(workspaceId); held != m_held.end())
        held->remove(cardId);
    if (const auto since = m_blockedSince.constFind(cardId); since != m_blockedSince.cend()) {
        std::multimap<QDateTime, QString> &blocked = m_blocked[workspaceId];
        for (auto [it, end] = blocked.equal_range(*since); it != end; ++it) {
            if (it->second == cardId) {
                blocked.erase(it);
                break;
            }
        }
        m_blockedSince.erase(since);
    }
}

// Files the card by its present status. The old entry goes first, so a call after each move is
// enough and a repeated call does no harm. A ready, completed or failed card ends up in neither
// index.
void TaskBoard::indexCard(const QString &workspaceId, const QJsonObject &card)
{
    const QString cardId = card.value(QLatin1String("id")).toString();
    unindexCard(workspaceId, cardId);
    const QString status = statusOf(card);
    if (status == QLatin1String("claimed") || status == QLatin1String("running")) {
        m_held[workspaceId].insert(cardId);
    } else if (status == QLatin1String("blocked") && !m_staleAnnounced.contains(cardId)) {
        // A card whose time cannot be read is never announced.
        if (const auto touched = instant(card.value(QLatin1String("updated_at")).toString())) {
            m_blocked[workspaceId].emplace(*touched, cardId);
            m_blockedSince.insert(cardId, *touched);
        }
    }
}

void TaskBoard::announceStale(const QString &cardId)
{
    // The mark goes by card id and outlives later moves, so a card that is unblocked and blocked
    // again is not announced a second time.
    m_staleAnnounced.insert(cardId);
    if (m_keeping)
        m_changedStale.insert(cardId);
}

QJsonObject TaskBoard::create(CloudState &state, const QString &workspaceId, const NewCard &card)
{
    const QString now = state.timestamp();
    QJsonObject content {
        {QStringLiteral("summary"), card.summary.isEmpty() ? card.title : card.summary},
        {QStringLiteral("status"), QStringLiteral("ready")},
        {QStringLiteral("priority"), QStringLiteral("normal")},
        {QStringLiteral("reclaim_count"), 0}};
    // Optional fields are written when they have a usable form and otherwise left out: the date
    // must be a string and the source an object, while the hold may be anything but null.
    if (card.dueDate.isString())
        content.insert(QStringLiteral("due_date"), card.dueDate);
    if (!card.ingestHold.isUndefined() && !card.ingestHold.isNull())
        content.insert(QStringLiteral("ingest_hold"), card.ingestHold);
    if (card.ingestSource.isObject())
        content.insert(QStringLiteral("ingest_source"), card.ingestSource);
    if (!card.assigneeAgentId.isEmpty())
        content.insert(QStringLiteral("assignee_agent_id"), card.assigneeAgentId);
    // The caller's metadata is kept except for the keys the board manages itself, so a new card
    // cannot arrive with those already filled in.
    QJsonObject metadata = card.metadata;
    for (const QString &own : boardMetadata)
        metadata.remove(own);
    QJsonObject task {{QStringLiteral("id"), state.newId(QStringLiteral("obj_"))},
                      {QStringLiteral("workspace_id"), workspaceId},
                      {QStringLiteral("type"), QStringLiteral("task")},
                      {QStringLiteral("title"), card.title},
                      {QStringLiteral("content"), content},
                      {QStringLiteral("metadata"), metadata},
                      {QStringLiteral("created_at"), now},
                      {QStringLiteral("updated_at"), now}};
    // A new card is ready, a status that has no index, so put() is enough here.
    put(workspaceId, task);
    logMove(state, workspaceId, task, QStringLiteral("task.created"), card.actorId, {},
            card.source);
    return task;
}

bool TaskBoard::remove(const QString &workspaceId, const QString &taskId)
{
    unindexCard(workspaceId, taskId);
    return take(workspaceId, taskId);
}

// Gives a copy, and does not sweep: a card whose lease has run out still shows as held until
// act(), tasks() or a sweep comes by.
std::optional<QJsonObject> TaskBoard::task(const QString &workspaceId, const QString &taskId) const
{
    std::optional<std::pair<qint64, QJsonObject>> card = found(workspaceId, taskId);
    if (!card)
        return std::nullopt;
    return std::move(card->second);
}

QList<QJsonObject> TaskBoard::tasks(CloudState &state, const QString &workspaceId)
{
    sweepExpiredLeases(state, workspaceId);
    return page(workspaceId, std::nullopt, std::nullopt, 0, std::numeric_limits<int>::max()).cards;
}

// Works in one of three ways: by the given ids, straight from the file when memory holds no change
// for the workspace, or by merging the two. Each gives the cards in order of place and says
// whether more follow.
TaskBoard::Page TaskBoard::page(const QString &workspaceId, const std::optional<QString> &status,
                                const std::optional<QStringList> &among, qint64 start,
                                qint64 limit) const
{
    Page page;
    const auto matches
        = [&](const QJsonObject &card) { return !status || statusOf(card) == *status; };
    // One below the largest int, because the file is asked for take + 1 cards. tasks() passes the
    // largest int as its limit, and the sum would overflow without this.
    const int take = int(std::min<qint64>(limit, std::numeric_limits<int>::max() - 1));
    const std::shared_ptr<CardTable> file = table();
    const auto workspace = m_cards.constFind(workspaceId);
    // Removal marks count as changes too, since the file would still list their cards.
    const bool changedAny = workspace != m_cards.cend() && !workspace->cards.isEmpty();
    if (among) {
        // A room's cards, by their ids: what it costs is the room's.
        QList<std::pair<qint64, QJsonObject>> cards;
        QSet<QString> seen;
        // A repeated id counts once, and an id without a card, or with another status, falls out
        // before the paging. So start and limit count real matches.
        for (const QString &id : *among) {
            if (seen.contains(id))
                continue;
            seen.insert(id);
            std::optional<std::pair<qint64, QJsonObject>> card = found(workspaceId, id);
            if (card && matches(card->second))
                cards.append(std::move(*card));
        }
        std::sort(cards.begin(), cards.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        for (qsizetype at = start; at < cards.size() && page.cards.size() < take; ++at)
            page.cards.append(cards.at(at).second);
        // With 5 matches, start 2 and 2 cards taken, 4 is less than 5 and more follow. From start
        // 3 the sum is 5 and the page is the last.
        page.more = start + page.cards.size() < cards.size();
        return page;
    }
    if (file && !changedAny) {
        // The file's own order and index; one card more says whether more follow.
        page.cards = file->page(workspaceId, status, start, take + 1);
        page.more = page.cards.size() > take;
        if (page.more)
            page.cards.removeLast();
        return page;
    }
    // Changes not saved yet stand for the file's rows of the same cards.
    QList<std::pair<qint64, QString>> places;
    // The file picks by the status it has stored, which may be outdated for a card held in memory.
    // Such cards are left out here whatever their status and judged below by their present one.
    if (file) {
        for (const auto &place : file->places(workspaceId, status)) {
            if (!changedAny || !workspace->cards.contains(place.second))
                places.append(place);
        }
    }
    if (workspace != m_cards.cend()) {
        for (auto it = workspace->cards.cbegin(); it != workspace->cards.cend(); ++it) {
            if (it->card && matches(*it->card))
                places.append({it->place, it.key()});
        }
    }
    std::sort(places.begin(), places.end());
    // Up to here the merge carried places and ids; a full card is looked up just for those that
    // land on the page.
    for (qsizetype at = start; at < places.size() && page.cards.size() < take; ++at) {
        if (std::optional<QJsonObject> card = task(workspaceId, places.at(at).second))
            page.cards.append(std::move(*card));
    }
    page.more = start + page.cards.size() < places.size();
    return page;
}

// Does two jobs: it takes back cards whose lease ended, then announces cards blocked for too long.
// Leases are measured on the steady clock, so setting the wall clock does not end them. Blocked
// time is measured on the wall clock, because it starts from the stored updated_at.
void TaskBoard::sweepExpiredLeases(CloudState &state, const QString &workspaceId)
{
    const QDateTime now = state.now();
    // The held cards whose lease ran out, in the board's order.
    QList<std::pair<qint64, QJsonObject>> expired;
    // The expired cards are gathered before one is moved, since moving them changes m_held.
    for (const QString &cardId : m_held.value(workspaceId)) {
        std::optional<std::pair<qint64, QJsonObject>> card = found(workspaceId, cardId);
        if (card && leaseEnd(state, card->second) <= state.steadyNow())
            expired.append(std::move(*card));
    }
    std::sort(expired.begin(), expired.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &[place, stored] : expired) {
        const QString cardId = stored.value(QLatin1String("id")).toString();
        const QString previousOwner = holderOf(stored).value_or(QString());
        Card card(stored);
        // The count includes the reclaim under way. With a reclaimLimit of 3, say, a card at 1
        // goes to 2 and back to the queue, and a card at 2 goes to 3 and fails.
        const qint64 reclaims = card.content.value(QLatin1String("reclaim_count")).toInteger() + 1;
        m_leaseEnds.remove(cardId);
        // The last allowed reclaim fails the card instead of returning it to the queue.
        const bool exhausted = reclaims >= reclaimLimit;
        card.setStatus(exhausted ? QStringLiteral("failed") : QStringLiteral("ready"));
        // A failed card keeps its last agent in worked_by, while one back in the queue names
        // nobody. Both lose the claim, which is why the previous owner was read beforehand.
        if (exhausted)
            card.settle(previousOwner);
        else
            card.returnToQueue();
        card.content.insert(QStringLiteral("reclaim_count"), reclaims);
        if (exhausted)
            card.content.insert(
                QStringLiteral("result"),
                QJsonObject {{QStringLiteral("error"),
                              QStringLiteral("The lease expired %1 times.").arg(reclaims)}});
        const QJsonObject written = card.written(state);
        put(workspaceId, written);
        // Takes the card out of m_held, now that it is ready or failed. Otherwise the next sweep
        // would find it again and count another reclaim.
        indexCard(workspaceId, written);
        QJsonObject payload {{QStringLiteral("prev_owner"), previousOwner},
                             {QStringLiteral("title"), written.value(QLatin1String("title"))},
                             {QStringLiteral("reclaim_count"), reclaims}};
        if (const std::optional<QString> room = roomOfCard(state, workspaceId, cardId))
            payload.insert(QStringLiteral("work_package_id"), *room);
        logMove(state, workspaceId, written,
                exhausted ? QStringLiteral("task.reclaim_exhausted")
                          : QStringLiteral("task.reclaimed"),
                QStringLiteral("server"), payload);
    }
    // A card blocked and untouched past the limit is announced once, in the board's order.
    QList<std::pair<qint64, QString>> stale;
    // The oldest time comes first, so the walk can stop at the first card still within the limit.
    // A time in the future gives negative seconds and stops it too.
    const std::multimap<QDateTime, QString> blocked = m_blocked.value(workspaceId);
    for (auto it = blocked.cbegin();
         it != blocked.cend() && it->first.secsTo(now) >= staleBlockedSeconds; ++it)
        stale.append({placeOf(workspaceId, it->second), it->second});
    std::sort(stale.begin(), stale.end());
    for (const auto &[place, cardId] : std::as_const(stale)) {
        const std::optional<QJsonObject> stored = task(workspaceId, cardId);
        // A card that cannot be had now is skipped before it is marked, so it stays in the index
        // and a later sweep tries it again.
        if (!stored)
            continue;
        const QJsonObject card = *stored;
        // Marking it and dropping it from the index are what keep the next sweep from announcing
        // it again. The card itself is not written, so its updated_at stays as it was.
        announceStale(cardId);
        unindexCard(workspaceId, cardId);
        QJsonObject payload {{QStringLiteral("title"), card.value(QLatin1String("title"))}};
        if (const std::optional<QString> room = roomOfCard(state, workspaceId, cardId))
            payload.insert(QStringLiteral("work_package_id"), *room);
        logMove(state, workspaceId, card, QStringLiteral("task.stale_blocked"),
                QStringLiteral("server"), payload);
    }
}

// Gives the steady-clock time at which the card's lease ends. The first answer is remembered, so
// later changes of the wall clock do not move it.
TallowinKit::Milliseconds TaskBoard::leaseEnd(CloudState &state, const QJsonObject &card)
{
    const QString id = card.value(QLatin1String("id")).toString();
    if (const auto found = m_leaseEnds.constFind(id); found != m_leaseEnds.cend())
        return *found;
    // A card held before this run (or seeded): what its shown expiry leaves, at most its lease.
    const QJsonObject claim
        = card.value(QLatin1String("metadata")).toObject().value(QLatin1String("claim")).toObject();
    const std::optional<QDateTime> expires
        = instant(claim.value(QLatin1String("lease_expires_at")).toString());
    const qint64 lease
        = leaseSecondsOf(claim.value(QLatin1String("lease_seconds"))).value_or(defaultLeaseSeconds);
    // With a lease of 300 seconds, an expiry 120 seconds ahead leaves 120000 ms, one 900 seconds
    // ahead is cut to 300000, and a past or unreadable one leaves 0. The bounds stay in order
    // because leaseSecondsOf() gives at least 1.
    const qint64 left
        = expires ? std::clamp<qint64>(state.now().msecsTo(*expires), 0, lease * 1000) : 0;
    const TallowinKit::Milliseconds end = state.steadyNow() + TallowinKit::Milliseconds(left);
    m_leaseEnds.insert(id, end);
    return end;
}

// Accepts a JSON number from 1 to maxLeaseSeconds and cuts off its fraction: 1.9 becomes 1, while
// 0.5 and the string "60" give none. The range is checked before the conversion, as a double too
// large for the integer type has no defined result.
std::optional<qint64> TaskBoard::leaseSecondsOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double seconds = value.toDouble();
    // Not-a-number fails both comparisons.
    if (!(seconds >= 1 && seconds <= double(maxLeaseSeconds)))
        return std::nullopt;
    return qint64(seconds);
}

// Applies one verb to a card, or says why not. The edits are made on a copy, and the refusals come
// before put(), so a refused verb changes neither the card nor its lease and logs nothing.
TaskBoard::Outcome TaskBoard::act(CloudState &state, const QString &workspaceId,
                                  const QString &taskId, const QString &verb,
                                  const QString &agentId, const QJsonObject &body)
{
    // Comes first so that the verb meets the card as it now stands. An agent whose lease has run
    // out and who sends a heartbeat finds the card ready or failed, and gets invalid_transition.
    sweepExpiredLeases(state, workspaceId);
    const std::optional<QJsonObject> stored = task(workspaceId, taskId);
    if (!stored)
        return {std::nullopt,
                Refusal {404, QStringLiteral("not_found"),
                         QStringLiteral("No such task in this workspace.")}};
    if (agentId.isEmpty())
        return {std::nullopt,
                Refusal {400, QStringLiteral("invalid_request"),
                         QStringLiteral("\"agent_id\" is required.")}};

    const QString status = statusOf(*stored);
    const std::optional<QString> holder = holderOf(*stored);
    const bool held = status == QLatin1String("claimed") || status == QLatin1String("running");
    // A held card whose claim names no agent belongs to no caller, so a claim or heartbeat on it
    // is refused like one on another agent's card.
    const bool heldByCaller = held && holder == agentId;
    Card card(*stored);
    QString eventType;
    QJsonObject payload {{QStringLiteral("agent_id"), agentId}};

    if (verb == QLatin1String("claim")) {
        if (held && !heldByCaller)
            return {std::nullopt,
                    Refusal {409, QStringLiteral("task_already_claimed"),
                             QStringLiteral("This task is claimed by another agent.")}};
        // The holder may claim again: that renews the lease, and a running card stays running. A
        // card that is not held must be ready, so a blocked or finished one needs release, unblock
        // or reopen first.
        if (!held && status != QLatin1String("ready"))
            return {std::nullopt, wrongState(verb, status)};
        const QJsonValue lease = body.value(QLatin1String("lease_seconds"));
        // A missing or null lease_seconds means the default, but a value that is there and
        // unusable is refused, not quietly replaced.
        const bool leaseAsked = !lease.isUndefined() && !lease.isNull();
        const std::optional<qint64> asked = leaseSecondsOf(lease);
        // At most a day, so an absurd request cannot overflow the expiry.
        if (leaseAsked && !asked)
            return {std::nullopt,
                    Refusal {400, QStringLiteral("invalid_request"),
                             QStringLiteral("\"lease_seconds\" must be a number of seconds from 1 "
                                            "to %1.")
                                 .arg(maxLeaseSeconds)}};
        const qint64 seconds = asked.value_or(defaultLeaseSeconds);
        if (!held)
            card.setStatus(QStringLiteral("claimed"));
        card.grantLease(state, agentId, seconds);
        // Just the JSON value true lifts the hold; 1 or "true" leaves it in place.
        if (body.value(QLatin1String("release_hold")) == QJsonValue(true))
            card.content.remove(QStringLiteral("ingest_hold"));
        eventType = QStringLiteral("task.claimed");
    } else if (verb == QLatin1String("start") || verb == QLatin1String("heartbeat")) {
        if (!held)
            return {std::nullopt, wrongState(verb, status)};
        if (!heldByCaller)
            return {std::nullopt,
                    Refusal {409, QStringLiteral("task_not_held"),
                             QStringLiteral("Another agent holds this task.")}};
        if (verb == QLatin1String("start"))
            card.setStatus(QStringLiteral("running"));
        // Renews for the length the claim was granted: a lease of 60 seconds gets 60 more from
        // now, not the default. The length is read from the old claim before grantLease() replaces
        // it.
        card.grantLease(state, agentId, card.leaseSeconds());
        eventType = verb == QLatin1String("start") ? QStringLiteral("task.started")
                                                   : QStringLiteral("task.heartbeat");
    } else if (verb == QLatin1String("block")) {
        if (!held)
            return {std::nullopt, wrongState(verb, status)};
        const QString reason = body.value(QLatin1String("reason")).toString();
        card.setStatus(QStringLiteral("blocked"));
        card.content.insert(QStringLiteral("blocker_reason"), reason);
        // A blocked card holds no lease but, as a done or failed one, names its agent.
        card.settle(holder.value_or(agentId));
        payload.insert(QStringLiteral("reason"), reason);
        eventType = QStringLiteral("task.blocked");
    } else if (verb == QLatin1String("unblock")) {
        if (status != QLatin1String("blocked"))
            return {std::nullopt, wrongState(verb, status)};
        card.setStatus(QStringLiteral("running"));
        card.content.remove(QStringLiteral("blocker_reason"));
        // Blocking dropped the claim and its length with it, so the new lease has the default
        // length and belongs to the agent who unblocks.
        card.grantLease(state, agentId, defaultLeaseSeconds);
        eventType = QStringLiteral("task.unblocked");
    } else if (verb == QLatin1String("release")) {
        if (!held && status != QLatin1String("blocked"))
            return {std::nullopt, wrongState(verb, status)};
        card.setStatus(QStringLiteral("ready"));
        card.content.remove(QStringLiteral("blocker_reason"));
        card.returnToQueue();
        eventType = QStringLiteral("task.released");
    } else if (verb == QLatin1String("complete")) {
        if (!held)
            return {std::nullopt, wrongState(verb, status)};
        card.setStatus(QStringLiteral("completed"));
        // Tests for the key, not the value, so a result sent as null is stored as null, and a
        // missing one leaves the content as it was.
        if (body.contains(QLatin1String("result")))
            card.content.insert(QStringLiteral("result"), body.value(QLatin1String("result")));
        card.settle(holder.value_or(agentId));
        eventType = QStringLiteral("task.completed");
    } else if (verb == QLatin1String("fail")) {
        if (!held && status != QLatin1String("blocked"))
            return {std::nullopt, wrongState(verb, status)};
        const QString error = body.value(QLatin1String("error")).toString();
        card.setStatus(QStringLiteral("failed"));
        card.content.insert(QStringLiteral("result"),
                            QJsonObject {{QStringLiteral("error"), error}});
        card.settle(holder.value_or(agentId));
        payload.insert(QStringLiteral("error"), error);
        eventType = QStringLiteral("task.failed");
    } else if (verb == QLatin1String("reopen")) {
        if (status != QLatin1String("failed") && status != QLatin1String("completed"))
            return {std::nullopt, wrongState(verb, status)};
        card.setStatus(QStringLiteral("ready"));
        // The outcome of the earlier round goes, be it a result or an error, so the card does not
        // sit in the queue looking finished.
        card.content.remove(QStringLiteral("result"));
        card.returnToQueue();
        eventType = QStringLiteral("task.ready");
    } else {
        return {std::nullopt,
                Refusal {404, QStringLiteral("not_found"), QStringLiteral("No such task action.")}};
    }
    // The card is weighed in its final form, with the new result or reason in it, and before it is
    // stored.
    const QJsonObject written = card.written(state);
    // A result or a reason may not make the card weigh past what one item may.
    if (weighsTooMuch(written))
        return {std::nullopt,
                Refusal {413, QStringLiteral("item_too_large"),
                         QStringLiteral("The card would weigh more than %1 MiB.")
                             .arg(BodyRule::maxJsonBytes / (1024 * 1024))}};
    put(workspaceId, written);
    indexCard(workspaceId, written);
    // Every move into a held card grants it its lease anew.
    const QString now = statusOf(written);
    // The deadline is taken from the claim just written to the card, so both clocks count the same
    // length. For other statuses it is dropped, so that an old deadline cannot end a later lease.
    if (now == QLatin1String("claimed") || now == QLatin1String("running"))
        m_leaseEnds.insert(taskId,
                           state.steadyNow()
                               + std::chrono::duration_cast<TallowinKit::Milliseconds>(
                                   std::chrono::seconds(card.leaseSeconds())));
    else
        m_leaseEnds.remove(taskId);
    logMove(state, workspaceId, written, eventType, agentId, payload);
    return {written, std::nullopt};
}

} // namespace LocalCloud
