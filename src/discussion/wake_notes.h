#pragma once

#include "tallowin_kit/wire_records.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

// One transcript row: an event, and whether it replies to the top-level message of its run.
struct DiscussionTimelineRow
{
    TallowinKit::CoordinationEvent event;
    bool isReply = false;

    bool operator==(const DiscussionTimelineRow &) const = default;

    // One row per event, by ascending seq (equal seqs keep their order).
    static QList<DiscussionTimelineRow> rows(const QList<TallowinKit::CoordinationEvent> &events);
};

// Whether an event is an agent saying it is up (a non-empty "host_status", or the ready note as
// its text), which is neither traffic nor a reply.
bool isReadyAnnouncement(const TallowinKit::CoordinationEvent &event);

// The coordinator's notes that announce a wait ("waking", "reply_timeout", ...), and when that
// wait is over: the note is then hidden, kept with a resolved caption, or (a board-idle note)
// withheld while the board is still being set up.
namespace DiscussionWakeNotes {

enum class WaitProof { OnlineNowOrSpokeLater, SpokeLaterOnly, BoardCardsCleared };
enum class Settled { Retire, ResolveInPlace };

struct Transient
{
    WaitProof proof;
    Settled settled;
    bool operator==(const Transient &) const = default;
};

// The rule of each wake-note kind, by the payload's "kind".
const QHash<QString, Transient> &transients();

struct Resolution
{
    std::optional<double> waited; // seconds from the note to the latest target's reply
    int targets = 0;
    bool operator==(const Resolution &) const = default;
};

struct Outcome
{
    QSet<QString> retire;
    QHash<QString, Resolution> resolved;
    QSet<QString> withheld;
    bool operator==(const Outcome &) const = default;
};

// `isOnline` (required) takes a canonical agent id; `unstartedCardIDs` is none while the board
// state is not at hand.
Outcome resolve(const QList<TallowinKit::CoordinationEvent> &events,
                const std::function<bool(const QString &agentId)> &isOnline,
                const std::optional<QSet<QString>> &unstartedCardIDs, bool awaitsBoard);
// The card ids a board-idle note names in its "detail".
QStringList boardCardIDs(const TallowinKit::CoordinationEvent &event);
// "Resolved — replied 42s later", "Resolved — all replied", ...
QString resolvedText(const Resolution &resolution);

} // namespace DiscussionWakeNotes
