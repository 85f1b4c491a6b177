#pragma once

#include "agents/adapters/cli_invoke.h"
#include "agents/ports/agent_usage.h"
#include "tallowin_kit/duration.h"
#include "usage/plan_limits.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class PlanLimitRegistry;

// Reads the Claude plan's windows from the Claude CLI's usage command, at most once a minute and
// one run at a time, and gives them to every online Claude agent: they share the account whose
// plan it reports. A failed run leaves the registry as it was. Main thread.
class ClaudeUsageProbe final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasCompletedProbe READ hasCompletedProbe NOTIFY hasCompletedProbeChanged)
public:
    // A short run through the login shell (`CLIInvoke::captureStatus` of the agent CLIs).
    using Capture = std::function<QCoro::Task<CLIInvoke::CaptureResult>(
        QString commandLine, TallowinKit::Milliseconds timeout)>;
    // The roster's online agents, read once per probe.
    using OnlineAgents = std::function<QList<OnlineAgent>()>;

    static inline const QString commandLine
        = QStringLiteral("claude -p --no-session-persistence '/usage'");
    static constexpr std::chrono::seconds floor {60};
    static constexpr std::chrono::seconds defaultTimeout {12};

    ClaudeUsageProbe(Capture capture, OnlineAgents onlineAgents,
                     TallowinKit::Milliseconds timeout = defaultTimeout, QObject *parent = nullptr);

    // Runs the CLI unless a run is under way, the last one started less than a minute before
    // `now`, or no Claude agent is online (then it runs as soon as one is).
    QCoro::Task<> probe(QDateTime now, PlanLimitRegistry &registry);

    bool hasCompletedProbe() const { return m_hasCompletedProbe; }
    // The roster's online agents as the meter reads them, now.
    QList<OnlineAgent> onlineAgents() const
    {
        return m_onlineAgents ? m_onlineAgents() : QList<OnlineAgent> {};
    }
    bool inFlight() const { return m_inFlight; }
    const std::optional<QDateTime> &lastProbedAt() const { return m_lastProbedAt; }

    // The windows of the CLI's text: per line, the digits right before the first "%" (clamped to
    // 0..100) with a "session" / "5-hour" or a "week" label, the first line of each label only,
    // and the text after "resets " as its reset text ("—" when none).
    static QList<PlanWindow> parse(const QString &output);

Q_SIGNALS:
    void hasCompletedProbeChanged();

private:
    const Capture m_capture;
    const OnlineAgents m_onlineAgents;
    const TallowinKit::Milliseconds m_timeout;
    std::optional<QDateTime> m_lastProbedAt;
    bool m_inFlight = false;
    bool m_hasCompletedProbe = false;
};
