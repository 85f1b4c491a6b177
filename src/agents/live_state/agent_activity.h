#pragma once

#include "agents/live_state/agent_horizon_registry.h"
#include "agents/live_state/declared_horizon.h"

#include <QDateTime>
#include <QHash>
#include <QObject>

#include <optional>

class AgentWorkingRegistry;

// Where a piece of agent activity was seen. Task sources stay fresh 900 s; step sources 45, 12
// and 20 s.
enum class AgentActivitySource { CliTitle, BoardCard, ToolCall, StatusLine, DispatchPhase };

// One observed piece of activity: its text as shown, where and when it was seen, and an
// optional longer explanation.
struct AgentActivityNote
{
    QString text;
    AgentActivitySource source = AgentActivitySource::CliTitle;
    QDateTime at;
    std::optional<QString> help;

    bool operator==(const AgentActivityNote &) const = default;
    static double freshnessLimit(AgentActivitySource source);
    bool isFresh(const QDateTime &now) const;
    bool isTask() const;
};

// Per agent (canonical id): the current task and the step on screen. A shown step keeps the
// screen at least 1.5 s; of the steps that arrive meanwhile only the latest waits, shown at the
// first record or read after that, while still fresh. Lives for the whole run. Main thread.
class AgentActivityRegistry final : public QObject
{
    Q_OBJECT
public:
    static constexpr double stepPacing = 1.5;

    explicit AgentActivityRegistry(QObject *parent = nullptr);

    void record(const QString &agentId, const AgentActivityNote &note, const QDateTime &now);
    void clearStep(const QString &agentId);
    void removeEntry(const QString &agentId);
    std::optional<AgentActivityNote> taskNote(const std::optional<QString> &agentId,
                                              const QDateTime &now) const;
    // Promotes a waiting step once its time came (silently).
    std::optional<AgentActivityNote> stepNote(const std::optional<QString> &agentId,
                                              const QDateTime &now);

Q_SIGNALS:
    void changed();

private:
    struct Entry
    {
        std::optional<AgentActivityNote> task;
        std::optional<AgentActivityNote> step;
        std::optional<QDateTime> stepShownAt;
        std::optional<AgentActivityNote> pendingStep;

        bool promotePendingStep(const QDateTime &now);
    };

    QHash<QString, Entry> m_entries;
};

// The one line an agent row shows of what the agent does now. Pure.
namespace AgentActivityLine {

struct Inputs
{
    AgentRowState::Emphasis emphasis = AgentRowState::Emphasis::Presence;
    QString baseLabel;
    std::optional<AgentActivityNote> task;
    std::optional<AgentActivityNote> step;
    std::optional<QDateTime> startedAt;
    bool isStale = false;
    bool isUnobserved = false;
    bool isAwaitingBackgroundTask = false;
    std::optional<AgentQuietWindow::DeclaredHorizon> horizon;
    QDateTime now;

    bool operator==(const Inputs &) const = default;
};

struct Line
{
    QString headline;
    std::optional<QString> task;
    std::optional<QString> step;
    std::optional<QString> elapsed;
    bool isStale = false;
    bool isUnobserved = false;
    bool isAwaitingBackgroundTask = false;
    std::optional<QString> help;
    std::optional<int> horizonFill;
    std::optional<QString> horizonOverrun;
    std::optional<QString> horizonHelp;
    bool horizonProvisional = false;

    bool operator==(const Line &) const = default;
};

Line make(const Inputs &inputs);
// The inputs of a working line: the agent's task and step notes, its turn started at `start`
// (stale after 90 s without progress, unobserved, awaiting a background task) and its horizon.
Inputs working(const AgentWorkingRegistry &working, AgentActivityRegistry &activity,
               const AgentHorizonRegistry &horizons, const QString &agentId, const QDateTime &start,
               const QDateTime &now);
// The present texts joined by " · ".
QString joined(const QString &first, const std::optional<QString> &second = std::nullopt,
               const std::optional<QString> &third = std::nullopt);

} // namespace AgentActivityLine

// A tool-permission request read as a short activity phrase ("reading README.md", "running a
// command", ...), from the request's action and its detail (the tool's input, JSON when given).
std::optional<QString> activityToolName(const QString &action);
std::optional<QString> activityFileLabel(const QString &detail);
std::optional<QString> activityPhrase(const QString &action, const QString &detail);
QString activityHelpText(const QString &action, const QString &detail);
