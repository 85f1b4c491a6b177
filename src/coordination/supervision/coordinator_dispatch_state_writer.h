#pragma once

#include "coordination/supervision/coordinator_context.h"
#include "coordination/supervision/coordinator_dispatch_monitor.h"
#include "coordination/supervision/dispatch_state_fact.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class BoardHoldRegistry;
class CoordinatorDirectory;
class InterruptedWorkReading;
class SeatReading;
class RoomBoardIndex;
class SubscriptionServicing;
class WorkflowSteps;

namespace TallowinKit {
class Clock;
}

// Keeps the "dispatch-state:<scope>" fact of every coordinated scope current after each
// supervision tick: the scope's open asks, a one-paragraph brief and its Steps position. Only
// the host running a scope's coordinator writes it (any host for a server-hosted one). A scope
// with nothing open reads its previous fact back once per launch and carries the open asks for
// up to 24 h from when they were first recorded. A scope has at most one write in flight; its
// newest content follows, and a content counts as written only once the server took it, so a
// failed write is sent again at the next tick. Main thread; one per workspace.
class CoordinatorDispatchStateWriter final : public QObject
{
    Q_OBJECT

public:
    // How this host handles an agent (the dispatch resolution), by id and name.

    struct Collaborators
    {
        CoordinatorDirectory &directory;
        const CoordinatorDispatchMonitor &monitor;
        SubscriptionServicing &subscriptions;
        const BoardHoldRegistry &boardHolds;
        const InterruptedWorkReading &interrupted;
        const RoomBoardIndex &boardIndex;
        const SeatReading &recipes;
        const WorkflowSteps &steps;
        const TallowinKit::Clock &clock;
        QString workspaceId;
        QString subscriber;
        // Who serves a scope's coordinator; until installed nobody here does, so nothing is
        // written.
        Hook<CoordinatorContext(const QString &agentId, const QString &name)> resolve {
            [](const QString &, const QString &) { return CoordinatorContext {}; }};
        Hook<void(const QString &)> diag;
    };

    explicit CoordinatorDispatchStateWriter(Collaborators collaborators);

    void syncAll();

    DispatchStateFact::Outstanding
    outstandingEntry(const CoordinatorDispatchMonitor::OutstandingDetail &detail,
                     const QDateTime &now) const;
    static QString resumeBrief(const QList<DispatchStateFact::Outstanding> &entries);
    std::optional<DispatchStateFact::Steps> steps(const std::optional<QString> &scope) const;
    bool isScopeHeld(const std::optional<QString> &scope) const;
    // The live fact, or the persisted one's asks when the live one has none and they were first
    // recorded less than 24 h before `now`.
    static DispatchStateFact carrying(const DispatchStateFact &live,
                                      const std::optional<DispatchStateFact> &persisted,
                                      const QDateTime &now);

private:
    struct Write
    {
        QString signature;
        QString text;
    };

    void syncScope(const QString &scope, const QString &coordinator, const QDateTime &now);
    QCoro::Task<> loadPersisted(QString scope);
    void send(const QString &scope, Write write);
    QCoro::Task<> put(QString scope, Write write);
    QString nameOf(const QString &agentId) const;

    Collaborators m_c;
    QHash<QString, QString> m_written; // the content the server last took, per scope
    QHash<QString, QString> m_inFlight; // the signature being written, per scope
    QHash<QString, Write> m_next; // the newest content waiting for the write in flight
    QHash<QString, std::optional<DispatchStateFact>> m_persistedAtLaunch;
    QSet<QString> m_persistedLoading;
    QSet<QString> m_carryRetired;
};
