#pragma once

#include "foundation/hook.h"

#include <QCoroTask>
#include <QString>

#include <functional>

class AgentStops;
class ApplicationInfo;
class UserDefaults;
class WorkspaceRealtime;
struct ConversationServices;
struct CoordinationServices;
struct DiagnosticsServices;
struct LiveStateServices;
struct MemoryServices;
struct ShellServices;
struct SignInServices;
struct TeamServices;
struct TerminalServices;

// What signing out, or another person signing in, leaves of the previous account on this
// computer: nothing. Its agents stop, its live graph goes, and its credentials, selection, local
// files, settings and shared stores are emptied. The session awaits it at sign-out and before
// another user is published. Main thread.
class IdentityPurge final
{
public:
    struct Around
    {
        const ApplicationInfo &info;
        UserDefaults &defaults;
        SignInServices &signIn;
        DiagnosticsServices &diagnostics;
        MemoryServices &memory;
        TeamServices &teams;
        LiveStateServices &liveState;
        ConversationServices &conversations;
        CoordinationServices &coordination;
        TerminalServices &terminals;
        WorkspaceRealtime &realtime;
        ShellServices &shell;
        AgentStops &stops;
        // The context's own steps: the live graph torn down, the hydrated user forgotten (both
        // required).
        std::function<void()> tearDownLiveGraph;
        std::function<void()> forgetHydratedUser;
    };

    explicit IdentityPurge(Around around);

    QCoro::Task<> run();
    // Told each step as it runs (a test's spy); nobody by default.
    void setObserver(std::function<void(const QString &step)> observer)
    {
        m_observer = std::move(observer);
    }

private:
    Around m_a;
    Hook<void(const QString &step)> m_observer;
};
