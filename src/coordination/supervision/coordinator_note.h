#pragma once

#include "discussion/decision_asks.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

// What supervision says and decides: the notes it posts about agents and the actions it hands to
// the coordinator actions. The shared library's note reader (TallowinKit::CoordinatorNote) reads
// the same "coordinator.note" events back; the two are kept apart.
namespace Supervision {

// The raw values travel as the payload's "kind"; the order is the declaration order.
enum class CoordinatorNoteKind {
    OfflineHold,
    ReplyTimeout,
    PermissionPending,
    Waking,
    TaskEscalation,
    SessionRestore,
    WorkStopped,
    RelayPaused,
    ContextRecycle,
    RepeatLoop,
    StillWorking,
    BoardIdle,
    BoardRule,
    CoordinatorHandover,
    SuccessionAsk,
    ScopeMismatch,
    Checkin,
    ResumeAsk,
    KickoffAsk,
    Diagnostic,
    BudgetExhausted,
};

const QList<CoordinatorNoteKind> &allCoordinatorNoteKinds();
QString rawValue(CoordinatorNoteKind kind);
// None for any text that is not one of the raw values.
std::optional<CoordinatorNoteKind> coordinatorNoteKind(const QString &raw);
inline size_t qHash(CoordinatorNoteKind kind, size_t seed = 0) noexcept
{
    return ::qHash(rawValue(kind), seed);
}

// A permission request put to the person.
struct GateQuestion
{
    QString permId;
    QString askerId;
    QString question;
    QList<DecisionOption> options;

    bool operator==(const GateQuestion &) const = default;

    // The "decision_request" object: "id" is "perm:" and the trimmed request id.
    QJsonObject decisionRequestPayload() const;
};

// A note about an agent, posted as a "coordinator.note" event on topic "agent.message".
struct CoordinatorNote
{
    CoordinatorNoteKind kind = CoordinatorNoteKind::Diagnostic;
    QString onBehalfOf; // empty: the host posts it as itself
    QString scope; // empty or "__general__": the general channel
    QString text;
    QString targetAgentId; // one canonical id, or several joined by ","
    QString coordinatorAgentId;
    std::optional<QString> detail;
    std::optional<QString> sourceEventId;
    QStringList mentions;
    std::optional<int> attempt;
    std::optional<int> ladderCap;
    std::optional<QString> recovery;
    std::optional<GateQuestion> gateQuestion;

    bool operator==(const CoordinatorNote &) const = default;

    // The payload members, in order, every value a string: "kind", "target_agent_id" and
    // "coordinator_agent_id" always, then "detail", "source_event_id", "attempt", "ladder_cap"
    // and "recovery" when present (and not empty, for the texts).
    QList<std::pair<QString, QString>> payload() const;
    // The plain payload, plus "decision_request" when the note carries a gate question.
    QJsonObject gatedPayload() const;
};

// A decision of the supervision, carried out only by the coordinator actions, in list order.
class CoordinatorAction
{
public:
    // Post the note and let it move the reply arc of its source event.
    struct Note
    {
        CoordinatorNote note;
        bool operator==(const Note &) const = default;
    };
    // Mark the reply arc of the event as needing the person.
    struct ArcNeedsYou
    {
        QString sourceEventId;
        bool operator==(const ArcNeedsYou &) const = default;
    };
    // Type the text into the scope coordinator's pane.
    struct Nudge
    {
        QString coordinator;
        QString scope;
        QString text;
        // The message it is about, when it is about one: once that is stopped, failed or
        // answered, the nudge is no longer typed.
        std::optional<QString> about {};
        bool operator==(const Nudge &) const = default;
    };
    // Bring an offline agent online.
    struct Wake
    {
        QString agentId;
        std::optional<QString> scope;
        bool operator==(const Wake &) const = default;
    };
    // Prods typed into an agent's own pane.
    struct PublishNudge
    {
        QString agent;
        QString scope;
        QString text;
        std::optional<QString> about {}; // as a nudge's
        bool operator==(const PublishNudge &) const = default;
    };
    struct ReestimateNudge
    {
        QString agent;
        QString scope;
        QString text;
        bool operator==(const ReestimateNudge &) const = default;
    };
    struct ClaimNudge
    {
        QString agent;
        QString scope;
        QString text;
        bool operator==(const ClaimNudge &) const = default;
    };
    // Pass a message nobody can answer to the scope's coordinator.
    struct HandToCoordinator
    {
        QString coordinator;
        QString scope;
        QString sourceEventId;
        QString text;
        bool operator==(const HandToCoordinator &) const = default;
    };

    using Case = std::variant<Note, ArcNeedsYou, Nudge, Wake, PublishNudge, ReestimateNudge,
                              ClaimNudge, HandToCoordinator>;

    // Each case converts to an action.
    template<typename T>
    requires(std::is_constructible_v<Case, T> && !std::is_same_v<std::decay_t<T>, Case>)
        CoordinatorAction(T value)
        : m_case(std::move(value))
    { }

    static CoordinatorAction note(CoordinatorNote note) { return Note {std::move(note)}; }
    static CoordinatorAction nudge(QString coordinator, QString scope, QString text)
    {
        return Nudge {std::move(coordinator), std::move(scope), std::move(text)};
    }
    static CoordinatorAction wake(QString agentId, std::optional<QString> scope)
    {
        return Wake {std::move(agentId), std::move(scope)};
    }

    const Case &value() const { return m_case; }
    template<typename T> const T *as() const { return std::get_if<T>(&m_case); }
    // A one-line account of the case and its payload, for logs and test failures.
    QString description() const;

    bool operator==(const CoordinatorAction &) const = default;

private:
    Case m_case;
};

} // namespace Supervision
