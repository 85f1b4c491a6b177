#pragma once

#include "agents/providers/inference_chat_message.h"
#include "foundation/hook.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ApiAgentSupport;
class CoordinatorDirectory;
class CoordinatorInteractionLog;
class LocalAgentSupport;
class SubscriptionServicing;

namespace TallowinKit {
class Clock;
}

// An in-app coordinator answers a stalled reply with one message instead of being typed at: one
// model turn (its API model, or the on-device one with its tools), recorded in the interaction
// log; what the coordinator's directives leave of the reply is posted in the scope as the
// coordinator, with the teammates it mentions. One per workspace; main thread. A turn still
// running once this is gone records and posts nothing.
class InAppCoordinatorDecision final : public QObject
{
    Q_OBJECT

public:
    // An in-app agent's model as this host runs it.
    struct Model
    {
        QString provider; // the roster kind (API agents)
        QString model;
    };
    using ToolRunner = std::function<QCoro::Task<QString>(QString name, QString arguments)>;

    struct Services
    {
        CoordinatorDirectory &directory;
        SubscriptionServicing &subscriptions;
        const TallowinKit::Clock &clock;
        QString workspaceId;
        QString subscriber;
        CoordinatorInteractionLog &log;
        ApiAgentSupport &api;
        LocalAgentSupport &local;
        // What a turn reads and does, all given when the decision is made; with `none()` no
        // agent is an in-app one, so no turn starts.
        struct TurnParts
        {
            // The agent (canonical id) as an in-app API or on-device agent; none when it is not
            // one.
            Required<std::optional<Model>(const QString &)> apiAgent;
            Required<std::optional<Model>(const QString &)> localAgent;
            // The coordinator's system text for the scope (CALL-line form when set), none when
            // the scope has no coordinator.
            Required<std::optional<QString>(const QString &scope, bool callLines)> systemText;
            // The on-device turn's tools in the scope.
            Required<ToolRunner(const QString &scope)> tools;
            // Carries out the reply's directive lines as the coordinator; what is left to post.
            Required<QCoro::Task<QString>(QString reply, QString scope)> executeDirectives;
            // The teammates a text mentions, its author left out.
            Required<QStringList(const QString &text, const QString &author, const QString &scope)>
                mentions;

            static TurnParts none();
        };
        TurnParts turn;
        QString defaultModel;
    };

    static inline const QString nilOutput = QStringLiteral("«model returned nil»");
    static inline const QString apiTransport = QStringLiteral("api (timeout re-invoke)");
    static inline const QString embeddedTransport = QStringLiteral("embedded (timeout re-invoke)");

    explicit InAppCoordinatorDecision(Services services, QObject *parent = nullptr);

    // Starts the turn; false when the agent is no in-app agent this host can run.
    bool decide(const QString &coordinator, const QString &scope, const QString &text);
    // The two messages of the turn.
    QList<InferenceChatMessage> messages(const QString &coordinator, const QString &scope,
                                         const QString &text, bool callLines) const;

private:
    struct Turn
    {
        QString coordinator;
        QString scope;
        QString transport;
        QList<InferenceChatMessage> messages;
        std::optional<Model> api;
        std::optional<QString> localModel;
    };
    static QCoro::Task<> run(QPointer<InAppCoordinatorDecision> self, Turn turn);

    Services m_s;
};
