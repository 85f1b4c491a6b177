#pragma once

#include "coordination/delivery/pending_delivery.h"
#include "tallowin_kit/wire_records.h"

#include <QDateTime>
#include <QList>
#include <QString>

// What a restart does with the messages the last run carried: each goes back into the held
// deliveries of its agent, to wait for the person's answer to the resume prompt, only when the
// person left the agent running (it was live at the end and not paused), no stop of theirs
// caught the message, and no earlier restart typed it again already; every other one reads as
// not answered before the quit. The held deliveries of an agent paused at the end go the same
// way: the restart starts nothing the person had paused.
namespace RestartCarry {

struct Decision
{
    // The held deliveries with the carried messages added (oldest first per agent), those of
    // paused agents left out.
    HeldDeliveries held;
    // The messages that stay carried (they wait in `held` now).
    HeldDeliveries carried;
    // The person's messages not carried: they read as not answered before the quit.
    QStringList notAnswered;
    bool operator==(const Decision &) const = default;
};

// `leftRunning` and `paused` are canonical agent ids; `resent`, the ids a restart typed again.
Decision decide(const HeldDeliveries &carried, const HeldDeliveries &held,
                const QSet<QString> &leftRunning, const QSet<QString> &paused,
                const QSet<QString> &resent);

} // namespace RestartCarry

// The person's messages handed to an agent's pane here and not answered yet, per canonical
// agent id, kept in "carried-delivery/<workspace>.json" in the data folder (private to the
// user, deleted when empty). The workspace's cursor moves past a message once it is handed to a
// pane, so a message the program stopped on, still queued in the pane or in the middle of the
// agent's turn, would never come again: the next start carries what `RestartCarry` lets it
// carry into the held deliveries, behind the resume prompt. The agent's reply in the message's
// thread answers it; a message of the agent in no carried thread answers its oldest in that
// scope, as a turn answers what it was typed. A stop of the person's that catches a message
// drops it from what is carried. The file also keeps the agents paused now, the messages a
// restart typed again (none is carried twice) and those that will read as not answered before
// the quit at the next start. The last answered are kept too: the workspace may hand them out
// again after a restart (when the program stopped before it moved the cursor past them), and
// typed again they would be answered twice. Main thread.
class CarriedDeliveries
{
public:
    static constexpr int maxPerAgent = 20;
    static constexpr int answeredKept = 200;

    explicit CarriedDeliveries(QString workspaceId);

    static QString filePath(const QString &workspaceId);

    // What the last run left, however old: kept until answered, or until the person declines
    // to resume it.
    void load();
    // Kept (once) until the agent answers it. One a restart carried that is typed now counts as
    // typed again.
    void carry(const TallowinKit::CoordinationEvent &event, const QString &agentId);
    // Drops what the event answers; true when it answered one.
    bool observe(const TallowinKit::CoordinationEvent &event);
    // The person's stop caught the message: it is carried no longer, and reads as not answered
    // after the next restart.
    void forget(const QString &eventId);
    // The message's turn failed: it is carried no longer, and its receipt says so already.
    void drop(const QString &eventId);
    // The agents paused now (canonical ids): a restart carries nothing of theirs.
    void setPaused(const QSet<QString> &agents);
    // The restart's decision over what the last run carried and `held`, for the agents the
    // person left running; what it carries is typed again at most once. Returns the held
    // deliveries to keep and the messages not carried, which no later restart names again.
    RestartCarry::Decision carryAfterRestart(const HeldDeliveries &held,
                                             const QSet<QString> &leftRunning);
    // Every carried message once, oldest first.
    QList<TallowinKit::CoordinationEvent> events() const;
    const HeldDeliveries &byAgent() const { return m_byAgent; }
    // Still carried for the agent: not answered since it was handed to the agent's pane.
    bool carries(const QString &eventId, const QString &agentId) const;
    // A message handed to a pane here and answered since.
    bool wasAnswered(const QString &eventId) const { return m_answered.contains(eventId); }
    // Carried by this start's restart into the held deliveries.
    bool heldForRestart(const QString &eventId) const { return m_heldForRestart.contains(eventId); }
    // Left behind by this start's restart: typed before it, not carried.
    bool leftByRestart(const QString &eventId) const { return m_leftByRestart.contains(eventId); }

private:
    void save() const;
    // True when it was carried.
    bool removeCarried(const QString &eventId);

    QString m_workspaceId;
    HeldDeliveries m_byAgent;
    QList<QString> m_answered; // oldest first
    QSet<QString> m_paused;
    QList<QString> m_resent; // oldest first
    QList<QString> m_notAnswered; // oldest first
    QSet<QString> m_heldForRestart;
    QSet<QString> m_leftByRestart;
};
