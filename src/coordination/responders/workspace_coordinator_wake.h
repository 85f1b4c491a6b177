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

namespace TallowinKit {
class Clock;
}

// Wakes the one offline agent a fresh message from the person is for: a waking note, the
// server asked to bring it online, and this computer's host commands carried out at once. One
// wake per agent in 120 s. One per workspace; main thread.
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
        DispatchTelemetrySink &telemetry;
        const TallowinKit::Clock &clock;
        // Announces the wake in the conversation (agent id, subject); nowhere until installed.
        Hook<void(const QString &agentId, const std::optional<QString> &subject)> noteWaking;
        // Carries out the host commands queued for this computer; none until installed.
        Hook<QCoro::Task<>()> processCommands {[]() -> QCoro::Task<> { co_return; }};
    };

    explicit WorkspaceCoordinatorWake(Services services, QObject *parent = nullptr);

    void wake(const TallowinKit::CoordinationEvent &event) override;
    void agentCameUp(const QString &canonicalAgentId) override { Q_UNUSED(canonicalAgentId) }

    // The one agent to wake for the event; none for everything the wake leaves alone.
    std::optional<QString> chooseAgent(const TallowinKit::CoordinationEvent &event) const;
    bool isWaking(const QString &agentId) const { return m_waking.contains(agentId); }

Q_SIGNALS:
    void wakeSettled(const QString &agentId, bool asked);

private:
    static QCoro::Task<> send(QPointer<WorkspaceCoordinatorWake> self, QString agentId);

    Services m_s;
    QHash<QString, QDateTime> m_waking;
};
