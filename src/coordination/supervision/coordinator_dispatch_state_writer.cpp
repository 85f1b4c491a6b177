/*
 * Composes one fact per coordinated scope and stores it through the subscription service.
 * syncAll() pairs scopes with coordinators, syncScope() decides whether this host may write and
 * builds the fact, and send() and put() deliver it. A scope with nothing open may first go through
 * loadPersisted(), and a later pass merges the result in carrying(). Both coroutines resume into
 * the same per-scope hashes and sets, so each checks that the object still exists before touching
 * a member.
 */
#include "coordinator_dispatch_state_writer.h"

#include "board_hold_registry.h"
#include "coordination/delivery/interrupted_work.h"
#include "coordination/ports/room_board_index.h"
#include "coordination/ports/seat_reading.h"
#include "coordination/ports/workflow_steps.h"
#include "coordinator_directory.h"
#include "foundation/agent_id.h"
#include "foundation/text_trimming.h"
#include "realtime/ports/room_coordinator_overrides.h"
#include "realtime/subscription_servicing.h"
#include "realtime/workspace_roster_store.h"
#include "tallowin_kit/clock.h"
#include "tallowin_kit/coordination_contract.h"
#include "tallowin_kit/iso8601_date_parser.h"
#include "tallowin_kit/text_rules.h"

#include <QPointer>

#include <algorithm>

namespace {

const QString generalScope = QStringLiteral("__general__");
const QString unknownAgent = QStringLiteral("Unknown agent");

QString stamp(const QDateTime &at)
{
    return at.toUTC().toString(Qt::ISODate);
}

// At most `limit` user-perceived characters, a cut one ending in "…" when `ellipsis`.
QString graphemeCut(const QString &text, qsizetype limit, bool ellipsis)
{
    if (TallowinKit::TextRules::graphemeCount(text) <= limit)
        return text;
    // The ellipsis takes one of the allowed places: with a limit of 160, a longer text becomes 159
    // characters plus the mark.
    return ellipsis ? TallowinKit::TextRules::graphemePrefix(text, limit - 1) + u'…'
                    : TallowinKit::TextRules::graphemePrefix(text, limit);
}

QString scopeKey(const QString &scope)
{
    const QString trimmed = scope.trimmed();
    return trimmed.isEmpty() ? generalScope : trimmed;
}

QStringList childBoards(const RoomBoardIndex &index, const QSet<QString> &candidates,
                        const QString &parent)
{
    QStringList children;
    for (const QString &board : candidates) {
        if (!board.isEmpty() && index.parentBoard(board) == parent)
            children.append(board);
    }
    // A set has no stable order. Sorting makes steps() try the same child first at each tick, so
    // the fact does not flip between two boards' lists and get rewritten.
    children.sort();
    return children;
}

} // namespace

CoordinatorDispatchStateWriter::CoordinatorDispatchStateWriter(Collaborators collaborators)
    : m_c(std::move(collaborators))
{ }

void CoordinatorDispatchStateWriter::syncAll()
{
    const CoordinatorDirectory &directory = m_c.directory;
    if (!directory.lastRosterFetch() || directory.lastRoster().isEmpty())
        return;
    const QDateTime now = m_c.clock.now();
    QList<std::pair<QString, QString>> pairs;
    QSet<QString> seen;
    // The first coordinator added for a key wins, so the directory's own scope entries beat the
    // workspace default, which beats the room overrides. A blank scope and "__general__" share one
    // key.
    const auto add = [&](const QString &scope, const QString &coordinator) {
        const QString key = scopeKey(scope);
        if (!seen.contains(key)) {
            seen.insert(key);
            pairs.append({key, coordinator});
        }
    };
    QStringList scopes = directory.coordinatorByScope().keys();
    scopes.sort(); // a stable order over the hash
    for (const QString &scope : std::as_const(scopes))
        add(scope, directory.coordinatorByScope().value(scope).agentID);
    if (const auto &fallback = directory.workspaceDefaultCoordinator())
        add(generalScope, fallback->agentID);
    // A seated room whose coordinator is overridden is a scope of its own, read as the directory
    // reads it.
    const RoomCoordinatorOverrides &roomOverrides = directory.collaborators().roomOverrides;
    if (roomOverrides.isResolved()) {
        const QHash<QString, QString> overrides = roomOverrides.overrides();
        QStringList rooms = m_c.recipes.teamByRoom().keys();
        rooms.sort();
        for (const QString &room : std::as_const(rooms)) {
            if (!room.isEmpty() && overrides.contains(room))
                add(room, canonicalAgentID(overrides.value(room)));
        }
    }
    for (const auto &[scope, coordinator] : std::as_const(pairs))
        syncScope(scope, coordinator, now);
}

void CoordinatorDispatchStateWriter::syncScope(const QString &scope, const QString &coordinator,
                                               const QDateTime &now)
{
    const std::optional<QString> scopeArg
        = scope == generalScope ? std::nullopt : std::optional(scope);
    const auto rosterRow
        = WorkspaceRosterStore::resolveAgent(coordinator, m_c.directory.lastRoster());
    // A row counts only if its canonical id matches the coordinator's, so a lookup that yields
    // another agent cannot bypass the local check below.
    const bool serverHosted = rosterRow && rosterRow->kind
        && canonicalAgentID(rosterRow->agentId) == canonicalAgentID(coordinator)
        && TallowinKit::CoordinationContract::isServerHostedKind(
                                  rosterRow->kind->trimmed().toLower());
    if (!serverHosted) {
        const std::optional<CoordinatorInfo> info = m_c.directory.coordinator(scopeArg);
        if (!info)
            return;
        const CoordinatorContext context = m_c.resolve(info->agentID, info->name);
        if (!context.isLocal || context.agentId != coordinator)
            return;
    }

    QList<DispatchStateFact::Outstanding> entries;
    for (const auto &detail : m_c.monitor.outstanding(scope, 8))
        entries.append(outstandingEntry(detail, now));

    DispatchStateFact fact;
    fact.scope = scope;
    fact.coordinator = coordinator;
    fact.updatedAt = stamp(now);
    fact.updatedByHost = m_c.subscriber;
    // Each entry is a copy, so shortening its ask leaves `entries` as it was for resumeBrief(),
    // which counts that full list rather than the eight at most stored here.
    for (DispatchStateFact::Outstanding entry : entries.mid(0, 8)) {
        if (entry.ask) {
            const QString flat = singleLine(*entry.ask);
            entry.ask = flat.isEmpty() ? std::nullopt : std::optional(graphemeCut(flat, 160, true));
        }
        fact.outstanding.append(std::move(entry));
    }
    if (scope.startsWith(QLatin1String("wp_")))
        fact.planPointer = scope;
    fact.resumeBrief = graphemeCut(resumeBrief(entries), 600, false);
    fact.steps = steps(scopeArg);

    // Nothing takes a scope out of this set. Without it, the asks read back at launch could
    // reappear in the fact once the last live ask was closed.
    if (!entries.isEmpty())
        m_carryRetired.insert(scope);
    const bool declined = m_c.interrupted.declinedThisLaunch();
    if (!m_carryRetired.contains(scope) && !declined && !isScopeHeld(scopeArg)) {
        // The read has to come before the first write, as an empty live fact would overwrite the
        // asks to be carried. This pass therefore ends unwritten, and a later syncAll() goes on
        // once the entry exists.
        if (!m_persistedAtLaunch.contains(scope)) {
            loadPersisted(scope);
            return;
        }
        fact = carrying(fact, m_persistedAtLaunch.value(scope), now);
    }

    // The signature leaves out the time and the host, since updatedAt moves on with the clock and
    // would make unchanged content look new. The text that is sent keeps both.
    DispatchStateFact unstamped = fact;
    unstamped.updatedAt.clear();
    unstamped.updatedByHost.clear();
    const std::optional<QString> signature = unstamped.jsonText();
    const std::optional<QString> text = fact.jsonText();
    if (!signature || !text)
        return;
    send(scope, {*signature, *text});
}

void CoordinatorDispatchStateWriter::send(const QString &scope, Write write)
{
    if (m_inFlight.contains(scope)) {
        // One write per scope at a time: the newest content goes once the current one is done.
        if (m_inFlight.value(scope) == write.signature)
            m_next.remove(scope);
        else
            m_next.insert(scope, std::move(write));
        return;
    }
    if (m_written.value(scope) == write.signature)
        return;
    // Marked before put() starts: a QCoro task runs at once and may finish inside the call, and a
    // mark set afterwards would then block the scope for good. The signature also has to be read
    // before `write` is moved.
    m_inFlight.insert(scope, write.signature);
    put(scope, std::move(write));
}

QCoro::Task<> CoordinatorDispatchStateWriter::put(QString scope, Write write)
{
    QPointer<CoordinatorDispatchStateWriter> self(this);
    const APIResult<void> result = co_await m_c.subscriptions.putFact(
        m_c.workspaceId, DispatchStateFact::factKey(scope), write.text);
    if (!self)
        co_return;
    // The mark must go before the send() below, which would otherwise just queue the content
    // again. After a failure the server may hold either content, so the last accepted signature is
    // forgotten too and even that content would be sent again.
    m_inFlight.remove(scope);
    // Only content the server took counts as written; a failure is sent again next tick.
    if (result.ok())
        m_written.insert(scope, write.signature);
    else
        m_written.remove(scope);
    if (m_next.contains(scope))
        send(scope, m_next.take(scope));
}

QCoro::Task<> CoordinatorDispatchStateWriter::loadPersisted(QString scope)
{
    if (m_persistedLoading.contains(scope))
        co_return;
    m_persistedLoading.insert(scope);
    QPointer<CoordinatorDispatchStateWriter> self(this);
    const auto read
        = co_await m_c.subscriptions.readFact(m_c.workspaceId, DispatchStateFact::factKey(scope));
    if (!self)
        co_return;
    if (read.ok()) {
        // The key's presence means "already read". With no stored fact the value is an empty
        // optional, which carrying() answers with the live fact.
        m_persistedAtLaunch.insert(
            scope, read.value() ? DispatchStateFact::decode(*read.value()) : std::nullopt);
    } else {
        const QString line = QStringLiteral("[dispatch-state] read-back failed for ") + scope
            + QStringLiteral(", writing live: ") + read.error().errorDescription();
        qInfo().noquote() << line;
        m_c.diag(line);
        // A failed read also counts as done, so the scope is not held back and a later pass can
        // write its live fact.
        m_persistedAtLaunch.insert(scope, std::nullopt);
    }
    m_persistedLoading.remove(scope);
}

QString CoordinatorDispatchStateWriter::nameOf(const QString &agentId) const
{
    const auto row = WorkspaceRosterStore::resolveAgent(agentId, m_c.directory.lastRoster());
    const QString name = row ? trimSpacesAndTabs(row->displayName) : QString();
    return name.isEmpty() ? unknownAgent : name;
}

DispatchStateFact::Outstanding CoordinatorDispatchStateWriter::outstandingEntry(
    const CoordinatorDispatchMonitor::OutstandingDetail &detail, const QDateTime &now) const
{
    DispatchStateFact::Outstanding entry;
    for (const QString &id : detail.targets)
        entry.targets.append(nameOf(id));
    for (const QString &id : detail.waitingOn)
        entry.waitingOn.append(nameOf(id));
    // Whole minutes, rounded down: 119 seconds give 1. A creation time ahead of `now` gives 0
    // rather than a negative age.
    entry.ageMin = int(std::max<qint64>(0, detail.createdAt.secsTo(now) / 60));
    entry.taskId = detail.taskId;
    entry.ask = detail.ask;
    entry.since = stamp(detail.createdAt);
    if (detail.deadline)
        entry.deadline = stamp(*detail.deadline);
    if (detail.deadlineBy) {
        entry.declaredBy
            = WorkspaceRosterStore::displayName(*detail.deadlineBy, m_c.directory.lastRoster())
                  .value_or(unknownAgent);
    }
    entry.humanOrigin = detail.humanOrigin;
    return entry;
}

QString
CoordinatorDispatchStateWriter::resumeBrief(const QList<DispatchStateFact::Outstanding> &entries)
{
    if (entries.isEmpty())
        return {};
    QStringList groups;
    // At most four groups are named. Six asks might read "6 dispatch(es) still open — waiting on A
    // (12m); B; C; D (+2 more).", where B, C and D are under a minute old.
    for (const DispatchStateFact::Outstanding &entry : entries.mid(0, 4)) {
        QString group = (entry.waitingOn.isEmpty() ? entry.targets : entry.waitingOn)
                            .join(QStringLiteral(", "));
        if (entry.ageMin >= 1)
            group += QStringLiteral(" (%1m)").arg(entry.ageMin);
        groups.append(group);
    }
    if (entries.size() > 4)
        groups.last() += QStringLiteral(" (+%1 more)").arg(entries.size() - 4);
    return QString::number(entries.size())
        + QStringLiteral(" dispatch(es) still open — waiting on ")
        + groups.join(QStringLiteral("; ")) + u'.';
}

std::optional<DispatchStateFact::Steps>
CoordinatorDispatchStateWriter::steps(const std::optional<QString> &scope) const
{
    QStringList candidates;
    if (scope) {
        // Only a child board with an armed list can answer, so those are the ones asked.
        const QStringList armed = m_c.steps.activeByScope().keys();
        candidates
            = childBoards(m_c.boardIndex, QSet<QString>(armed.cbegin(), armed.cend()), *scope);
    }
    // The scope itself comes last, so a child board's running list is reported in preference to
    // its parent's. Without a scope only the general one is asked.
    candidates.append(scope && !scope->isEmpty() ? *scope : generalScope);
    for (const QString &candidate : std::as_const(candidates)) {
        if (const auto armed = m_c.steps.activeWithProgress(candidate)) {
            const auto &[recipe, progress] = *armed;
            return DispatchStateFact::Steps {recipe.id, recipe.name, progress.run, progress.current,
                                             int(recipe.phases.size())};
        }
    }
    return std::nullopt;
}

bool CoordinatorDispatchStateWriter::isScopeHeld(const std::optional<QString> &scope) const
{
    return DispatchStateFact::isScopeHeld(scope, m_c.boardHolds.held(), m_c.boardIndex);
}

DispatchStateFact
CoordinatorDispatchStateWriter::carrying(const DispatchStateFact &live,
                                         const std::optional<DispatchStateFact> &persisted,
                                         const QDateTime &now)
{
    if (!live.outstanding.isEmpty() || !persisted || persisted->outstanding.isEmpty())
        return live;
    // The first recording time passes from launch to launch, so carrying does not renew the 24
    // hours: asks recorded at 09:00 and carried at 20:00 still end at 09:00 the next day.
    const QString first = persisted->carriedFrom.value_or(persisted->updatedAt);
    const std::optional<QDateTime> at = TallowinKit::ISO8601DateParser::parse(QStringView(first));
    // A time that cannot be parsed carries nothing. An age of 86399 seconds still carries, 86400
    // does not.
    if (!at || at->secsTo(now) >= 86400)
        return live;
    DispatchStateFact carried = live;
    carried.outstanding = persisted->outstanding;
    carried.resumeBrief = persisted->resumeBrief;
    // A live Steps position wins over the stored one. The carried asks and brief keep the ages
    // they were stored with.
    if (!carried.steps)
        carried.steps = persisted->steps;
    carried.carriedFrom = first;
    return carried;
}
