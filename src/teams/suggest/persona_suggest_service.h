#pragma once

#include "agents/providers/inference_chat_message.h"
#include "foundation/hook.h"
#include "tallowin_kit/cancellation.h"
#include "teams/suggest/persona_suggest.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class CLICatalogStore;
class CLIInvoke;
class CLIReadinessStore;
class DispatchTelemetrySink;
class PersonaReading;

// Asks a model for a new persona's setup: the team lead's coding tool in print mode (180 s),
// else the on-device model, and publishes a checked suggestion or one failure text. A
// cancelled or superseded request never publishes. The add-agent wizard owns one. Main thread.
class PersonaSuggestService : public QObject
{
    Q_OBJECT

public:
    // One reply of the on-device model to the messages; none when it has nothing.
    using LocalReply = std::function<QCoro::Task<std::optional<QString>>(
        QString modelId, QList<InferenceChatMessage> messages)>;

    struct Around
    {
        CLIReadinessStore &readiness;
        CLICatalogStore &catalog;
        const PersonaReading &recipes;
        CLIInvoke &invoke;
        DispatchTelemetrySink &telemetry;
        LocalReply localReply; // none: the on-device model answers nothing
        QString localModel;
    };

    static const QString systemPrompt;
    static const QString failureText;
    static constexpr int purposeLimit = 2000;

    explicit PersonaSuggestService(Around around, QObject *parent = nullptr);
    ~PersonaSuggestService() override;

    bool busy() const { return m_busy; }
    const std::optional<PersonaSuggest::Suggestion> &suggestion() const { return m_suggestion; }
    const std::optional<QString> &failure() const { return m_failure; }
    bool degraded() const { return m_degraded; }
    const std::optional<QString> &requestedPurpose() const { return m_requestedPurpose; }

    // Starts a request (a blank purpose only stops the running one); returns at once.
    void suggest(const QString &purpose, const QString &teamName,
                 const std::optional<AgentRecipe> &lead, const QList<AgentRecipe> &teammates);
    void cancel();
    // Hides the published suggestion.
    void clearSuggestion();

    static QString userPrompt(const QString &purpose, const QString &teamName,
                              const QList<std::pair<QString, QString>> &teammates,
                              const QList<PersonaSuggest::Connection> &connections);
    // The lead when its tool can answer print-mode prompts here, else the managed coordinator.
    AgentRecipe answeringPersona(const std::optional<AgentRecipe> &lead) const;

Q_SIGNALS:
    // Any of busy, suggestion, failure or degraded changed.
    void changed();

private:
    struct Request;
    static QCoro::Task<> run(QPointer<PersonaSuggestService> self, Request request);
    void finish(const Request &request, std::optional<QString> reply, bool degraded);

    Around m_s;
    bool m_busy = false;
    std::optional<PersonaSuggest::Suggestion> m_suggestion;
    std::optional<QString> m_failure;
    bool m_degraded = false;
    TallowinKit::CancellationToken m_task;
    std::optional<QString> m_requestedPurpose;
};
