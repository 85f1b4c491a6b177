#pragma once

#include "api/client_id.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <map>

struct ConfigChange;
struct OnboardingLiveInstallerEngine;
class AgentGateProbe;
class HelperDeployment;

// Keeps each AI tool's "tallowin" entry pointing at the helper that runs now, for the selected
// workspace, without a user action: it checks every configured tool and quietly applies what
// its installer would change. A tool that is not configured is never installed anew, and a
// development build leaves alone what the installed program wrote. Each run ends with the
// permission-hook check of a configured tool, once per workspace in the run; with no tool
// configured there is no hook to check, and the run says so. Main thread; never fails.
class MCPConfigRepair final : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        const OnboardingLiveInstallerEngine &engine;
        const HelperDeployment &deployment;
        AgentGateProbe &gateProbe;
        // The stored approval mode's raw text ("all", "auto", "risky" or "off").
        std::function<QString()> approvalMode;
        // One line each, "[TW] "-prefixed on standard error in the program.
        std::function<void(const QString &line)> log;
    };

    explicit MCPConfigRepair(Services services);

    // The tools the last run left alone, each with why; emptied at the start of each run.
    const std::map<ClientID, QString> &repairSkips() const { return m_skips; }

    // Checks and repairs claude, claude-desktop, cursor and codex in this order, then verifies
    // the permission gate for the workspace.
    QCoro::Task<> repair(QString workspaceId);
    // Runs the helper's permission hook as `client` once with a harmless request, at most once
    // per workspace in the run, and logs whether it answered.
    QCoro::Task<> verifyPermissionGate(QString workspaceId, ClientID client);

    // What a development build keeps of a plan: every change except those that would replace
    // the installed program's helper path (plain or with JSON-escaped slashes) in an existing
    // file.
    static QList<ConfigChange> keptInDevBuild(const QList<ConfigChange> &changes,
                                              const QString &installedHelper);

Q_SIGNALS:
    void repairSkipsChanged();

private:
    void setSkips(std::map<ClientID, QString> skips);
    void addSkip(ClientID client, const QString &text);

    Services m_services;
    std::map<ClientID, QString> m_skips;
};
