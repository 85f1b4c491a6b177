#pragma once

#include <QCoroTask>
#include <QMap>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

// How long the gate probe waits for the helper, and for it to go after SIGTERM.
struct GateProbeLimits
{
    std::chrono::milliseconds limit = std::chrono::seconds(25);
    std::chrono::milliseconds killGrace = std::chrono::seconds(2);
};

// Runs the helper once as the permission hook would run it, with one harmless request, to show
// ahead of time whether agents' tool permissions will get an answer. The composition root owns
// one; its set of probed workspaces lives for the run.
class AgentGateProbe
{
public:
    struct Outcome
    {
        bool ok = true;
        QString reason; // why it failed
        static Outcome passed() { return {true, {}}; }
        static Outcome failed(const QString &reason) { return {false, reason}; }
        friend bool operator==(const Outcome &, const Outcome &) = default;
    };

    using Limits = GateProbeLimits;

    // Main thread. False for a blank id and, without `force`, for one already probed; otherwise
    // records the trimmed id and returns true.
    bool shouldProbe(const QString &workspaceId, bool force);

    // Blocking: runs the helper with "--workspace <id> --client <client> permission-hook", this
    // process's environment overridden by `environment` plus TALLOWIN_GATE_PROBE=1, writes the
    // request and waits at most the limit. The client is a connected tool's: its credential is
    // the one the hook resolves.
    static Outcome probe(const QString &helperPath, const QString &workspaceId,
                         const QString &client, const QMap<QString, QString> &environment,
                         Limits limits = {});
    // The probe on a worker thread.
    static QCoro::Task<Outcome> run(QString helperPath, QString workspaceId, QString client,
                                    QMap<QString, QString> environment, Limits limits = {});

    // No reason means the hook answered.
    static std::optional<QString> failureReason(const QString &output, const QString &errorOutput,
                                                int status);
    // The "code" of the helper's JSON error line.
    static std::optional<QString> helperErrorCode(const QString &errorOutput);

private:
    QSet<QString> m_probed;
};
