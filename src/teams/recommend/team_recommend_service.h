#pragma once

#include "tallowin_kit/cancellation.h"
#include "teams/recommend/team_recommend.h"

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
class LocalAgentSupport;
class ManagedCoordinatorName;
class PersonaReading;

// The state and the two model turns of "Recommend a team": the lead's question, then three
// teams cast from the bench. A turn runs the lead's coding tool once in print mode (180 s),
// else the on-device model; a cancelled turn, or one whose service is gone, changes nothing.
// The teams home owns one for its lifetime. Main thread.
class TeamRecommendService : public QObject
{
    Q_OBJECT

public:
    enum class Step { Purpose, Question, Recommendations };

    struct Around
    {
        CLIReadinessStore &readiness;
        CLICatalogStore &catalog;
        const PersonaReading &recipes;
        CLIInvoke &invoke;
        DispatchTelemetrySink &telemetry;
        // The on-device model the turns fall back to, and the model it is asked with.
        LocalAgentSupport &localModel;
        QString localModelId;
        // The managed coordinator's live name, written by the roster.
        const ManagedCoordinatorName &coordinatorName;
    };

    explicit TeamRecommendService(Around around, QObject *parent = nullptr);
    ~TeamRecommendService() override;

    Step step() const { return m_step; }
    TeamRecommend::PurposeType type() const { return m_type; }
    const QString &purpose() const { return m_purpose; }
    const std::optional<QString> &leadId() const { return m_leadId; }
    const QString &answer() const { return m_answer; }
    const std::optional<QString> &question() const { return m_question; }
    const QList<TeamRecommend::Recommendation> &recommendations() const
    {
        return m_recommendations;
    }
    bool busy() const { return m_busy; }
    const std::optional<QString> &failure() const { return m_failure; }
    bool degraded() const { return m_degraded; }

    // What the overlay writes.
    void setType(TeamRecommend::PurposeType type);
    void setPurpose(const QString &purpose);
    void setLeadId(const std::optional<QString> &leadId);
    void setAnswer(const QString &answer);

    // Over the current bench (the store's personas and the tools' readiness, read afresh).
    QList<AgentRecipe> leadCandidates() const;
    QList<AgentRecipe> castablePersonas() const;
    // The chosen candidate, else the managed coordinator under its live name.
    AgentRecipe lead() const;
    bool canAsk() const;
    bool canRecommend() const;

    // Start the question and the recommendation turns; nothing unless canAsk / canRecommend.
    void askQuestion();
    void recommend();
    // Stops the running turn; busy ends at once.
    void cancel();
    // Cancels, clears the failure and goes one step back.
    void back();
    // Cancels and clears everything but the type and the lead, back at the purpose step.
    void reset();

Q_SIGNALS:
    // Any published field changed, or who may lead or be cast.
    void changed();

private:
    struct Turn;
    using Completion = std::function<void(TeamRecommendService &, const QString &reply)>;
    void runTurn(const AgentRecipe &lead, const QString &prompt, Completion completion);
    static QCoro::Task<> run(QPointer<TeamRecommendService> self, Turn turn);
    void finish(const Turn &turn, const std::optional<QString> &reply, bool onDevice);

    Around m_s;
    Step m_step = Step::Purpose;
    TeamRecommend::PurposeType m_type = TeamRecommend::PurposeType::Coding;
    QString m_purpose;
    std::optional<QString> m_leadId;
    QString m_answer;
    std::optional<QString> m_question;
    QList<TeamRecommend::Recommendation> m_recommendations;
    bool m_busy = false;
    std::optional<QString> m_failure;
    bool m_degraded = false;
    TallowinKit::CancellationToken m_task;
};
