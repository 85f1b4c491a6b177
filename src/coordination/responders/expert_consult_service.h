#pragma once

#include "coordination/ports/agent_recipe.h"
#include "in_app_model_support.h"
#include "tallowin_kit/cancellation.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class CLIInvoke;
class CLICatalogSource;
class CoordinatorDirectory;
class DispatchTelemetrySink;
class SeatReading;
class SubscriptionServicing;

// Asks one outside persona one question, once, through its CLI's print mode (or the local
// model), and posts the answer into the discussion as a "consult.reply" event attributed to the
// expert. One consult runs per scope and persona. One per workspace. Main thread.
class ExpertConsultService final : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        SubscriptionServicing &subscriptions;
        QString workspaceId;
        CoordinatorDirectory &directory;
        const SeatReading &recipes;
        CLIInvoke &invoke;
        DispatchTelemetrySink &telemetry;
        // The launch of each CLI kind; a kind it does not list takes its bundled one.
        const CLICatalogSource &catalog;
        // Asked when the CLI gives no answer.
        LocalAgentSupport &localSupport;
        // The on-device model used when no CLI answers.
        QString defaultModel;
    };

    explicit ExpertConsultService(Services services, QObject *parent = nullptr);
    ~ExpertConsultService() override;

    // Validates and starts a consult; none when started, else the text to show.
    std::optional<QString> consult(const QString &expert, const QString &question,
                                   const std::optional<QString> &scope);
    // Starts the consult in the background; none when started, else the refusal.
    std::optional<QString> startConsult(const AgentRecipe &persona, const QString &question,
                                        const std::optional<QString> &scope,
                                        const std::optional<QString> &coordinatorId);
    // The personas holding a seat in the room (a board counts as its parent room).
    QSet<QString> seatedPersonaIds(const std::optional<QString> &room) const;
    // Stops every running consult; they post nothing into the workspace left behind.
    void cancelAll();
    bool isRunning(const QString &key) const { return m_tasks.contains(key); }
    static QString consultKey(const std::optional<QString> &scope, const QString &personaId);

Q_SIGNALS:
    // A consult's task ended (its key is free again).
    void consultFinished(const QString &key);

private:
    struct Running;
    static QCoro::Task<> run(QPointer<ExpertConsultService> self, QString key, AgentRecipe persona,
                             QString model, QString prompt, QString question,
                             std::optional<QString> scope, QString by,
                             TallowinKit::CancellationToken cancellation, quint64 generation);
    QCoro::Task<> publish(QString answer, AgentRecipe persona, QString question,
                          std::optional<QString> scope, QString by, QString model, bool degraded,
                          TallowinKit::CancellationToken cancellation);
    QCoro::Task<> postFailure(QString name, QString reason, std::optional<QString> scope);

    Services m_s;
    QHash<QString, TallowinKit::CancellationToken> m_tasks;
    quint64 m_generation = 0;
};
