#pragma once

#include "agents/adapters/agent_identity_prompt.h"
#include "agents/providers/inference_chat_message.h"
#include "foundation/hook.h"
#include "hosted_agent_responder.h"
#include "in_app_model_support.h"
#include "tallowin_kit/cancellation.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AgentControlActions;
class CoordinatorDirectory;
class CoordinatorInteractionLog;
class DebugMirrorDispatch;
class DeliveryReceipts;
class DispatchTelemetrySink;
class ProviderRegistry;
class SubscriptionServicing;
class WorkspaceToolExecutor;
struct DiscussionAgent;

namespace TallowinKit {
class Clock;
}

// The agents this host answers inside the application: cloud models reached through a
// provider's API, and the on-device model. One turn per message and agent; the person can
// stop an agent's turns, and a stopped or answered message is never answered again by it. One
// per workspace; main thread.
class WorkspaceAgentResponder final
    : public QObject
    , public HostedAgentResponder
{
    Q_OBJECT
public:
    struct HostedAgent
    {
        QString kind; // the provider id
        QString model;
        QString displayName;
        QStringList roles;
        bool operator==(const HostedAgent &) const = default;
    };

    struct Services
    {
        SubscriptionServicing &subscriptions;
        QString workspaceId;
        QString subscriber;
        CoordinatorDirectory &directory;
        const ProviderRegistry &providers;
        DispatchTelemetrySink &telemetry;
        const TallowinKit::Clock &clock;
        ApiAgentSupport &api;
        LocalAgentSupport &local;
        DeliveryReceipts &receipts;
        // Where every turn leaves what the model saw and said.
        CoordinatorInteractionLog &interactions;
        // Where each reply about to be posted is recorded while the debug mirror captures.
        DebugMirrorDispatch &mirror;
        // The coordinator's tools and the runner of its reply's CALL and directive lines.
        WorkspaceToolExecutor &tools;
        // What a turn reads and does beyond the responder.
        struct Turn
        {
            Required<QCoro::Task<QList<TallowinKit::CoordinationEvent>>(QString workspaceId,
                                                                        QString rootId)>
                fetchThread;
            Required<QCoro::Task<QString>(QString answer, std::optional<QString> scope,
                                          std::optional<QString> room, QStringList confirmations,
                                          bool didExecute)>
                executeDirectives;
            // The agents a reply mentions (its author left out).
            Required<QStringList(const QString &text, const QString &author,
                                 const std::optional<QString> &room)>
                mentions;
            // The coordinator's system text for a scope (CALL-line form or directive form).
            Required<std::optional<QString>(const std::optional<QString> &subject, bool callLines,
                                            const std::optional<QString> &room)>
                coordinatorSystemText;
            // The Steps reminder and board text of a scope with an active Steps list.
            Required<std::optional<QString>(const QString &scope)> stepsText;
            // A dispatched event kept for a later re-dispatch.
            Required<void(const TallowinKit::CoordinationEvent &)> remember;
            // The person's decision profile as the instruction block closing the identity text.
            Required<std::optional<QString>(bool personaAppended)> decisionProfile;

            // A thread is the event alone, an answer's directives are not carried out (the
            // answer is posted trimmed), a reply mentions nobody, a coordinator has no system
            // text or Steps text, nothing is kept for a re-dispatch and no profile is told.
            static Turn none();
        };
        Turn turn;
        // The on-device model of an embedded agent whose roster row names none.
        QString defaultModel;
    };

    static constexpr qsizetype keyLimit = 1000;
    static inline const QString nilOutput = QStringLiteral("«model returned nil»");
    static inline const QString emptyOutput
        = QStringLiteral("«empty after processing — not published»");
    static inline const QString stoppedDetail
        = QStringLiteral("cancelled — the human stopped this agent");

    explicit WorkspaceAgentResponder(Services services, QObject *parent = nullptr);
    ~WorkspaceAgentResponder() override;

    QCoro::Task<> refreshApiAgents() override;
    QCoro::Task<> refreshLocalAgents() override;
    QSet<QString> apiAgentIds() const override;
    QSet<QString> localAgentIds() const override;
    void respondViaAPI(const TallowinKit::CoordinationEvent &event,
                       const QString &agentId) override;
    void respondEmbedded(const TallowinKit::CoordinationEvent &event,
                         const QString &agentId) override;
    int cancelResponders(const QString &agentId) override;

    const Services &services() const { return m_s; }
    const QHash<QString, HostedAgent> &hostedApiAgents() const { return m_api; }
    const QHash<QString, HostedAgent> &hostedLocalAgents() const { return m_local; }
    bool isInFlight(const QString &key) const { return m_inFlight.contains(key); }
    static QString responderKey(const QString &eventId, const QString &agentId);

    // The chat messages of a turn: the identity and answering rules, then the thread.
    QCoro::Task<QList<InferenceChatMessage>> buildPrompt(TallowinKit::CoordinationEvent event,
                                                         QString agentId, QString displayName,
                                                         QStringList roles,
                                                         std::optional<QString> extra);

Q_SIGNALS:
    // A turn ended (published or not).
    void turnFinished(const QString &key);

private:
    enum class Transport { Api, Embedded };
    struct Turn
    {
        QString key;
        TallowinKit::CoordinationEvent event;
        QString agentId;
        std::optional<QString> scope;
        HostedAgent agent;
        TallowinKit::CancellationToken stop;
    };
    bool begin(const TallowinKit::CoordinationEvent &event, const QString &agentId, Turn *turn);
    static QCoro::Task<> runApiTurn(QPointer<WorkspaceAgentResponder> self, Turn turn);
    static QCoro::Task<> runEmbeddedTurn(QPointer<WorkspaceAgentResponder> self, Turn turn);
    QCoro::Task<> settle(Turn turn, Transport transport, QList<InferenceChatMessage> messages,
                         std::optional<QString> answer, QString text);
    void recordInteraction(const Turn &turn, Transport transport,
                           const QList<InferenceChatMessage> &messages, const QString &rawOutput,
                           const QString &finalText);
    void report(const Turn &turn, Transport transport, int phase, const QString &detail);
    void end(const QString &key);
    bool isScopeCoordinator(const TallowinKit::CoordinationEvent &event,
                            const QString &agentId) const;
    std::optional<HostedAgent> classify(const DiscussionAgent &row, bool cloud) const;

    Services m_s;
    QHash<QString, HostedAgent> m_api;
    QHash<QString, HostedAgent> m_local;
    QSet<QString> m_inFlight;
    QSet<QString> m_responded;
    QSet<QString> m_cancelled;
    QHash<QString, TallowinKit::CancellationToken> m_tasks;
};
