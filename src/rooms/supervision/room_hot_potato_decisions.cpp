#include "rooms/supervision/room_hot_potato_decisions.h"

#include "rooms/supervision/room_hot_potato_texts.h"

namespace RoomHotPotato {

namespace {

constexpr std::pair<Hold, const char *> holdNames[] = {
    {Hold::boardNotLoaded, "boardNotLoaded"},
    {Hold::rosterUnknown, "rosterUnknown"},
    {Hold::nothingUnstarted, "nothingUnstarted"},
    {Hold::noCoordinator, "noCoordinator"},
    {Hold::coordinatorWorking, "coordinatorWorking"},
    {Hold::nobodyFree, "nobodyFree"},
    {Hold::cooldown, "cooldown"},
    {Hold::sameCardsTooSoon, "sameCardsTooSoon"},
    {Hold::nothingStale, "nothingStale"},
    {Hold::boardHeld, "boardHeld"},
    {Hold::boardFinished, "boardFinished"},
    {Hold::someoneWorking, "someoneWorking"},
    {Hold::serverHosted, "serverHosted"},
    {Hold::awaitingResume, "awaitingResume"},
    {Hold::notResumed, "notResumed"},
    {Hold::idleExhausted, "idleExhausted"},
    {Hold::coordinatorAnswered, "coordinatorAnswered"},
};

QStringList idsOf(const QList<Card> &cards)
{
    QStringList ids;
    for (const Card &card : cards)
        ids.append(card.id);
    return ids;
}

// Seconds from the last ask to now, none before the first; a last ask in the future is negative,
// so the cooldown holds it.
std::optional<qint64> secondsSinceLastAsk(const Snapshot &snapshot)
{
    if (!snapshot.lastAskedAt)
        return std::nullopt;
    return snapshot.lastAskedAt->secsTo(snapshot.now);
}

bool sameCards(const QList<Card> &cards, const Snapshot &snapshot)
{
    const QStringList ids = idsOf(cards);
    return QSet<QString>(ids.cbegin(), ids.cend()) == snapshot.lastAskedCardIDs;
}

// The holds every decision starts with.
std::optional<Hold> notReady(const Snapshot &snapshot)
{
    if (snapshot.boardHeld)
        return Hold::boardHeld;
    if (!snapshot.boardLoaded)
        return Hold::boardNotLoaded;
    if (!snapshot.rosterKnown)
        return Hold::rosterUnknown;
    return std::nullopt;
}

} // namespace

QString rawValue(Hold hold)
{
    for (const auto &[value, name] : holdNames) {
        if (value == hold)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<Hold> holdFromRaw(const QString &raw)
{
    for (const auto &[value, name] : holdNames) {
        if (raw == QLatin1String(name))
            return value;
    }
    return std::nullopt;
}

std::optional<Hold> resumeHold(const QList<Card> &cards, const Snapshot &snapshot)
{
    if (!snapshot.launchedAt
        || RoomResume::interruptedCardIDs(cards, *snapshot.launchedAt).isEmpty())
        return std::nullopt;
    switch (snapshot.resume) {
    case RoomResume::State::unasked:
    case RoomResume::State::pending:
        return Hold::awaitingResume;
    case RoomResume::State::declined:
        return Hold::notResumed;
    case RoomResume::State::notInterrupted:
    case RoomResume::State::continued:
        break;
    }
    return std::nullopt;
}

Outcome pickup(const Snapshot &snapshot)
{
    if (const auto hold = notReady(snapshot))
        return *hold;
    const QList<Card> unstarted = unstartedCards(snapshot.columns);
    if (unstarted.isEmpty())
        return Hold::nothingUnstarted;
    const auto seat = coordinatorSeat(snapshot.coordinatorID, snapshot.cast);
    if (!seat)
        return Hold::noCoordinator;
    if (const auto hold = resumeHold(unstarted, snapshot))
        return *hold;
    if (isServerHosted(seat->first, snapshot.cast))
        return Hold::serverHosted;
    if (snapshot.observablyWorkingAgentIDs.contains(seat->first))
        return Hold::coordinatorWorking;
    const QList<Free> free = freeAgents(snapshot.columns, snapshot.cast, snapshot.workingAgentIDs,
                                        snapshot.restingAgentIDs);
    if (free.isEmpty())
        return Hold::nobodyFree;
    if (const auto since = secondsSinceLastAsk(snapshot)) {
        if (*since < cooldownSeconds)
            return Hold::cooldown;
        if (sameCards(unstarted, snapshot) && *since < pickupReaskSeconds)
            return Hold::sameCardsTooSoon;
    }
    QStringList freeIDs;
    for (const Free &agent : free)
        freeIDs.append(agent.agentID);
    return Ask {seat->first, idsOf(unstarted), freeIDs,
                pickupNote(snapshot.boardLabel, unstarted, free, seat->second),
                pickupNudge(snapshot.boardLabel, unstarted, free)};
}

Outcome blockedReview(const Snapshot &snapshot)
{
    if (const auto hold = notReady(snapshot))
        return *hold;
    const QList<Card> stale = staleBlockedCards(snapshot.columns, snapshot.now);
    if (stale.isEmpty())
        return Hold::nothingStale;
    const auto seat = coordinatorSeat(snapshot.coordinatorID, snapshot.cast);
    if (!seat)
        return Hold::noCoordinator;
    if (const auto hold = resumeHold(stale, snapshot))
        return *hold;
    if (isServerHosted(seat->first, snapshot.cast))
        return Hold::serverHosted;
    if (snapshot.observablyWorkingAgentIDs.contains(seat->first))
        return Hold::coordinatorWorking;
    if (const auto since = secondsSinceLastAsk(snapshot)) {
        if (*since < cooldownSeconds)
            return Hold::cooldown;
        if (sameCards(stale, snapshot) && *since < blockedReviewReaskSeconds)
            return Hold::sameCardsTooSoon;
    }
    return Ask {seat->first,
                idsOf(stale),
                {},
                blockedReviewNote(snapshot.boardLabel, stale, seat->second),
                blockedReviewNudge(snapshot.boardLabel, stale)};
}

Outcome boardStall(const Snapshot &snapshot)
{
    if (const auto hold = notReady(snapshot))
        return *hold;
    const QList<Card> open = openCards(snapshot.columns);
    if (open.isEmpty())
        return Hold::boardFinished;
    if (!snapshot.observablyWorkingAgentIDs.isEmpty())
        return Hold::someoneWorking;
    const auto seat = coordinatorSeat(snapshot.coordinatorID, snapshot.cast);
    if (!seat)
        return Hold::noCoordinator;
    if (const auto hold = resumeHold(open, snapshot))
        return *hold;
    if (isServerHosted(seat->first, snapshot.cast))
        return Hold::serverHosted;
    const Ask ask {seat->first,
                   idsOf(open),
                   {},
                   stallNote(snapshot.boardLabel, open, seat->second),
                   stallNudge(snapshot.boardLabel, open)};
    const auto since = secondsSinceLastAsk(snapshot);
    if (!since)
        return ask;
    if (*since < cooldownSeconds)
        return Hold::cooldown;
    if (!sameCards(open, snapshot))
        return ask;
    if (snapshot.coordinatorAnsweredLastAsk && hasInProgress(snapshot.columns))
        return Hold::coordinatorAnswered;
    if (snapshot.idleAsksOnSameCards > stallAsksBeforeGivingUp)
        return Hold::idleExhausted;
    if (*since >= stallReaskSeconds)
        return ask;
    return Hold::sameCardsTooSoon;
}

} // namespace RoomHotPotato
