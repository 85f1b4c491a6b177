#pragma once

#include "agents/terminal/pane_typing.h"
#include "coordination/supervision/coordinator_actions.h"
#include "foundation/hook.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class BoardHoldRegistry;
class HostNotePublisher;
class HostSessionSync;
class ReplyArcRegistry;
class SubscriptionServicing;
class TerminalRegistry;

namespace TallowinKit {
class Clock;
}

// Carries out supervision's decisions for one workspace: posts notes and moves the reply arcs
// they concern, types nudges and prods into live panes (never into a held board), wakes
// offline agents through the workspace, and stashes a hand-off for a coordinator that cannot
// take it yet (at most 10 over all agents) until its pane is ready. Applies no cooldown of its
// own: the deciders do. Main thread; the wakes run in tasks that stop once it is gone.
class SupervisionActions final
    : public QObject
    , public CoordinatorActions
{
    Q_OBJECT

public:
    // An in-app coordinator's answer to a stalled reply; false when this host runs no in-app
    // model for the agent.
    using DecideInApp = std::function<bool(const QString &coordinator, const QString &scope,
                                           const QString &text)>;

    // A line in the log, where the diagnostics go by default.
    static void logLine(const QString &line);

    struct Collaborators
    {
        TerminalRegistry &registry;
        HostNotePublisher &notes;
        HostSessionSync &sessions;
        SubscriptionServicing &subscriptions;
        const BoardHoldRegistry &boardHolds;
        const TallowinKit::Clock &clock;
        QString workspaceId;
        ReplyArcRegistry *arcs = nullptr;
        // No in-app model by default.
        Hook<bool(const QString &coordinator, const QString &scope, const QString &text)>
            decideInApp {[](const QString &, const QString &, const QString &) { return false; }};
        // The delivery service's diagnostics line; the log by default.
        Hook<void(const QString &)> diag {logLine};
    };

    static constexpr int maxStashedHandoffs = 10;

    explicit SupervisionActions(Collaborators collaborators);

    void perform(const QList<Supervision::CoordinatorAction> &actions) override;
    bool queueTerminalNudge(const QString &agentId, const QString &scope,
                            const QString &text) override;
    // flushPendingHandoffs: forgets the agent's stash, then types each entry.
    void deliverPendingHandoffs(const QString &agentId) override;

    int stashedHandoffs() const;

private:
    struct Handoff
    {
        QString scope;
        QString text;
        std::optional<QString> about;
    };

    bool isHeld(const QString &scope) const;
    void moveArc(const Supervision::CoordinatorNote &note);
    // A prod typed into the agent's own pane (never an in-app model's).
    struct Prod
    {
        QString agent;
        QString scope;
        QString text;
        PaneTyper typer;
        std::optional<QString> about;
    };
    void prod(const Prod &prod, const QString &heldPrefix, const QString &missingPrefix);
    // The coordinator's pane, else its in-app model.
    bool nudgeCoordinator(const QString &agentId, const QString &scope, const QString &text,
                          const std::optional<QString> &about);
    // The id under which a live pane hosts the agent, else the id itself.
    QString paneKey(const QString &canonicalId) const;
    // Queued for the pane's typing gate, which reads at the moment of typing whether it may go.
    bool typeInto(const QString &paneKey, const QString &text, PaneTyper typer,
                  const std::optional<QString> &about);
    QCoro::Task<> wake(QString agentId);
    void diag(const QString &line) const;

    Collaborators m_c;
    QHash<QString, QList<Handoff>> m_pendingHandoffs; // by canonical id
};
