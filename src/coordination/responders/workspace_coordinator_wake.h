#pragma once

#include "hosted_agent_responder.h"

#include "foundation/hook.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class CoordinatorDirectory;
class DispatchTelemetrySink;
class SubscriptionServicing;
struct LocalHostPresence;

namespace TallowinKit {
class Clock;
}

// Wakes the one offline agent a fresh message from the person is for: a waking note, the
// server asked to bring it online, and this computer's host commands carried out at once. One
// wake per agent in 120 s. An agent this computer should run but has no pane for is offline,
// whatever the server still lists from an earlier session here. One per workspace; main thread.
class WorkspaceCoordinatorWake final
    : public QObject
    , public CoordinatorWake
{
    Q_OBJECT
public:
    static constexpr qint64 freshSeconds = 180;
    static constexpr qint64 inFlightSeconds = 120;

    struct Services
    {
        SubscriptionServicing &subscriptions;
        QString workspaceId;
        CoordinatorDirectory &directory;
        // What this computer's panes run, as its last presence sync saw them.
        const LocalHostPresence &localPresence;
        DispatchTelemetrySink &telemetry;
        const TallowinKit::Clock &clock;
        // Announces the wake in the conversation (agent id, subject, whether it is woken as the
        // scope's coordinator or to answer the message itself).
        Required<void(const QString &agentId, const std::optional<QString> &subject,
                      bool asCoordinator)>
            noteWaking;
        // Whether a pane of the agent runs on this computer now.
        Required<bool(const QString &canonicalAgentId)> runsHere;
        // The person paused the agent: it is not woken, whatever is sent to it.
        Required<bool(const QString &canonicalAgentId)> paused;
        // Tells the server what this computer runs now.
        Required<QCoro::Task<>()> syncPresence;
        // Carries out the host commands queued for this computer.
        Required<QCoro::Task<>()> processCommands;
    };

    explicit WorkspaceCoordinatorWake(Services services, QObject *parent = nullptr);

    void wake(const TallowinKit::CoordinationEvent &event) override;
    void agentCameUp(const QString &canonicalAgentId) override { Q_UNUSED(canonicalAgentId) }

    struct Choice
    {
        QString agentId; // canonical
        bool asCoordinator = false; // woken as its scope's coordinator, not as the addressee
        // The server still lists it online: this computer's presence goes first, or the server
        // takes the start for one already done.
        bool listedOnline = false;

        bool operator==(const Choice &) const = default;
    };

    // The one agent to wake for the event; none for everything the wake leaves alone.
    std::optional<Choice> chooseAgent(const TallowinKit::CoordinationEvent &event) const;
    bool isWaking(const QString &agentId) const { return m_waking.contains(agentId); }

Q_SIGNALS:
    void wakeSettled(const QString &agentId, bool asked);

private:
    // Whether the agent runs: a pane here, or the server's word reconciled with this computer's
    // panes.
    bool isRunning(const QString &canonicalAgentId) const;
    static QCoro::Task<> send(QPointer<WorkspaceCoordinatorWake> self, QString agentId,
                              bool syncFirst);

    Services m_s;
    QHash<QString, QDateTime> m_waking;
};
