/*
 * Decides from a snapshot whether the coordinator should be asked about unstarted, long-blocked or
 * stalled cards. Each decision runs its checks in a fixed order and returns the first hold that
 * applies, or else an Ask with the card ids and both texts. The common order is board state,
 * selected cards, coordinator's seat, then the time since the last ask. Nothing is stored here, so
 * the waits work only if the caller puts the time and card ids of an ask into the next snapshot.
 */
#include "rooms/supervision/room_hot_potato_decisions.h"

#include "rooms/supervision/room_hot_potato_texts.h"

namespace RoomHotPotato {

namespace {

// Serves both directions, rawValue and holdFromRaw. A new Hold needs a row here, or its raw value
// comes out empty and cannot be read back.
constexpr std::pair<Hold, const char *> holdNames[] = {
    {Hold::BoardNotLoaded, "boardNotLoaded"},
    {Hold::RosterUnknown, "rosterUnknown"},
    {Hold::NothingUnstarted, "nothingUnstarted"},
    {Hold::NoCoordinator, "noCoordinator"},
    {Hold::CoordinatorWorking, "coordinatorWorking"},
    {Hold::NobodyFree, "nobodyFree"},
    {Hold::Cooldown, "cooldown"},
    {Hold::SameCardsTooSoon, "sameCardsTooSoon"},
    {Hold::NothingStale, "nothingStale"},
    {Hold::BoardHeld, "boardHeld"},
    {Hold::BoardFinished, "boardFinished"},
    {Hold::SomeoneWorking, "someoneWorking"},
    {Hold::ServerHosted, "serverHosted"},
    {Hold::AwaitingResume, "awaitingResume"},
    {Hold::NotResumed, "notResumed"},
    {Hold::IdleExhausted, "idleExhausted"},
    {Hold::CoordinatorAnswered, "coordinatorAnswered"},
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

// Compared as sets, so a new order of the same cards still counts as the same, while one card more
// or fewer does not.
bool sameCards(const QList<Card> &cards, const Snapshot &snapshot)
{
    const QStringList ids = idsOf(cards);
    return QSet<QString>(ids.cbegin(), ids.cend()) == snapshot.lastAskedCardIDs;
}

// The holds every decision starts with.
std::optional<Hold> notReady(const Snapshot &snapshot)
{
    // Tested first, so a held board reports BoardHeld even when it has not loaded.
    if (snapshot.boardHeld)
        return Hold::BoardHeld;
    if (!snapshot.boardLoaded)
        return Hold::BoardNotLoaded;
    if (!snapshot.rosterKnown)
        return Hold::RosterUnknown;
    return std::nullopt;
}

using Seat = std::pair<QString, QString>; // canonical id, display name

// The coordinator's seat once the holds about the coordinator have passed: none in the cast,
// interrupted cards awaiting their answer, server-hosted, and (unless the caller already held
// for anybody working) seen working.
std::variant<Hold, Seat> seatOrHold(const QList<Card> &cards, const Snapshot &snapshot,
                                    bool holdWhileWorking)
{
    // The seat carries the canonical id, which isServerHosted and the working set below both need;
    // the configured id may be padded or a variant.
    const auto seat = coordinatorSeat(snapshot.coordinatorID, snapshot.cast);
    if (!seat)
        return Hold::NoCoordinator;
    // Comes before the hosting test, so interrupted cards report the resume hold even when the
    // coordinator is server-hosted.
    if (const auto hold = resumeHold(cards, snapshot))
        return *hold;
    if (isServerHosted(seat->first, snapshot.cast))
        return Hold::ServerHosted;
    if (holdWhileWorking && snapshot.observablyWorkingAgentIDs.contains(seat->first))
        return Hold::CoordinatorWorking;
    return *seat;
}

// Pickup's and blocked review's re-ask rule: the cooldown after any ask, and a longer wait
// before asking about the same cards again.
std::optional<Hold> reaskHold(const QList<Card> &cards, const Snapshot &snapshot,
                              qint64 sameCardsSeconds)
{
    const auto since = secondsSinceLastAsk(snapshot);
    if (!since)
        return std::nullopt;
    // With pickup's 900 seconds, an ask 20 seconds ago holds in any case; one 600 seconds ago
    // holds only for the same cards, and a changed set may be asked about at once.
    if (*since < cooldownSeconds)
        return Hold::Cooldown;
    if (sameCards(cards, snapshot) && *since < sameCardsSeconds)
        return Hold::SameCardsTooSoon;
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

// Only the cards passed in are examined, so an interrupted card outside the caller's selection
// does not hold that decision. Without a launch time there is no hold at all.
std::optional<Hold> resumeHold(const QList<Card> &cards, const Snapshot &snapshot)
{
    if (!snapshot.launchedAt
        || RoomResume::interruptedCardIDs(cards, *snapshot.launchedAt).isEmpty())
        return std::nullopt;
    switch (snapshot.resume) {
    case RoomResume::State::Unasked:
    case RoomResume::State::Pending:
        return Hold::AwaitingResume;
    case RoomResume::State::Declined:
        return Hold::NotResumed;
    // Either no resume answer is needed or the work was continued, so the interrupted cards no
    // longer hold anything.
    case RoomResume::State::NotInterrupted:
    case RoomResume::State::Continued:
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
        return Hold::NothingUnstarted;
    const auto seat = seatOrHold(unstarted, snapshot, true);
    // Returning on a Hold here is what makes the std::get of the Seat below certain to succeed.
    if (const Hold *hold = std::get_if<Hold>(&seat))
        return *hold;
    const auto &[coordinator, name] = std::get<Seat>(seat);
    const QList<Free> free = freeAgents(snapshot.columns, snapshot.cast, snapshot.workingAgentIDs,
                                        snapshot.restingAgentIDs);
    // Tested before the waits, so NobodyFree is reported even during the cooldown.
    if (free.isEmpty())
        return Hold::NobodyFree;
    if (const auto hold = reaskHold(unstarted, snapshot, pickupReaskSeconds))
        return *hold;
    QStringList freeIDs;
    for (const Free &agent : free)
        freeIDs.append(agent.agentID);
    return Ask {coordinator, idsOf(unstarted), freeIDs,
                pickupNote(snapshot.boardLabel, unstarted, free, name),
                pickupNudge(snapshot.boardLabel, unstarted, free)};
}

Outcome blockedReview(const Snapshot &snapshot)
{
    if (const auto hold = notReady(snapshot))
        return *hold;
    const QList<Card> stale = staleBlockedCards(snapshot.columns, snapshot.now);
    if (stale.isEmpty())
        return Hold::NothingStale;
    const auto seat = seatOrHold(stale, snapshot, true);
    if (const Hold *hold = std::get_if<Hold>(&seat))
        return *hold;
    const auto &[coordinator, name] = std::get<Seat>(seat);
    // Unlike pickup, no free agent is required, and the Ask leaves its free agent list empty.
    if (const auto hold = reaskHold(stale, snapshot, blockedReviewReaskSeconds))
        return *hold;
    return Ask {coordinator,
                idsOf(stale),
                {},
                blockedReviewNote(snapshot.boardLabel, stale, name),
                blockedReviewNudge(snapshot.boardLabel, stale)};
}

Outcome boardStall(const Snapshot &snapshot)
{
    if (const auto hold = notReady(snapshot))
        return *hold;
    const QList<Card> open = openCards(snapshot.columns);
    if (open.isEmpty())
        return Hold::BoardFinished;
    // Anybody seen working holds this decision, not just the coordinator. The test uses the
    // observably working set, while pickup picks its free agents by workingAgentIDs.
    if (!snapshot.observablyWorkingAgentIDs.isEmpty())
        return Hold::SomeoneWorking;
    // Anybody seen working has held already.
    const auto seat = seatOrHold(open, snapshot, false);
    if (const Hold *hold = std::get_if<Hold>(&seat))
        return *hold;
    const auto &[coordinator, name] = std::get<Seat>(seat);
    // Built before the waits because three of the paths below return it.
    const Ask ask {coordinator,
                   idsOf(open),
                   {},
                   stallNote(snapshot.boardLabel, open, name),
                   stallNudge(snapshot.boardLabel, open)};
    const auto since = secondsSinceLastAsk(snapshot);
    if (!since)
        return ask;
    if (*since < cooldownSeconds)
        return Hold::Cooldown;
    // A changed set of cards needs only the cooldown, and it also gets past the answered and
    // give-up holds below.
    if (!sameCards(open, snapshot))
        return ask;
    // An answer alone does not hold: a card must also be in progress. When both are true, no
    // length of wait brings another ask about the same cards.
    if (snapshot.coordinatorAnsweredLastAsk && hasInProgress(snapshot.columns))
        return Hold::CoordinatorAnswered;
    // The comparison is strict: a count of 2 can still lead to an ask, and 3 stops them. It
    // precedes the wait below, so time alone does not restart the asking.
    if (snapshot.idleAsksOnSameCards > stallAsksBeforeGivingUp)
        return Hold::IdleExhausted;
    // For unchanged cards, 100 seconds after the last ask gives SameCardsTooSoon, and 180 seconds
    // gives the ask.
    if (*since >= stallReaskSeconds)
        return ask;
    return Hold::SameCardsTooSoon;
}

} // namespace RoomHotPotato
