#pragma once

#include "coordination/delivery/pending_delivery.h"
#include "tallowin_kit/wire_records.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The person's messages handed to an agent's pane here and not answered yet, per canonical
// agent id, kept in "carried-delivery/<workspace>.json" in the data folder (private to the
// user, deleted when empty). The workspace's cursor moves past a message once it is handed to a
// pane, so a message the program stopped on, still queued in the pane or in the middle of the
// agent's turn, would never come again: the next start hands these out once more. The agent's
// reply in the message's thread answers it; a message of the agent in no carried thread answers
// its oldest in that scope, as a turn answers what it was typed. The last answered are kept
// too: the workspace may hand them out again after a restart (when the program stopped before it
// moved the cursor past them), and typed again they would be answered twice. Main thread.
class CarriedDeliveries
{
public:
    static constexpr int maxPerAgent = 20;
    static constexpr int answeredKept = 200;

    explicit CarriedDeliveries(QString workspaceId);

    static QString filePath(const QString &workspaceId);

    // What the last run left, those older than 1800 s dropped; kept until answered.
    void load(const QDateTime &now);
    // Kept (once) until the agent answers it.
    void carry(const TallowinKit::CoordinationEvent &event, const QString &agentId);
    // Drops what the event answers; true when it answered one.
    bool observe(const TallowinKit::CoordinationEvent &event);
    // Every carried message once, oldest first.
    QList<TallowinKit::CoordinationEvent> events() const;
    const HeldDeliveries &byAgent() const { return m_byAgent; }
    // Still carried for the agent: not answered since it was handed to the agent's pane.
    bool carries(const QString &eventId, const QString &agentId) const;
    // A message handed to a pane here and answered since.
    bool wasAnswered(const QString &eventId) const { return m_answered.contains(eventId); }

private:
    void save() const;

    QString m_workspaceId;
    HeldDeliveries m_byAgent;
    QList<QString> m_answered; // oldest first
};
