#pragma once

#include "app_shell_hooks.h"
#include "foundation/hook.h"
#include "network_path_observer.h"
#include "quit_sequence.h"
#include "system_sleep_observer.h"
#include "tallowin_kit/clock.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

class QWindow;
enum class NetworkRestoreAction;
class ShellNotificationHub;
class SingleInstance;
class UserDefaults;

// The workspace-independent services the delegate starts and pokes, each given when it is made.
struct DelegateServices
{
    // Where path and sleep notices come from unless a test says otherwise.
    static std::unique_ptr<NetworkPathSource> systemNetworkSource();
    static std::unique_ptr<SleepNoticeSource> systemSleepSource();

    Required<void()> startCrashSentinel;
    Required<void()> startPlatformStatus;
    Required<void()> startUpdater;
    // The loopback server and its artifact intake, at every launch.
    Required<void()> startLocalIntake;
    // The debug mirror's stall watchdog and recording, then the mirror and its relay as their
    // stored switches say; after the intake, whose server the mirror rides on.
    Required<void()> startDebugMirror;
    // Moves the working registry's times forward by the time asleep.
    Required<void(TallowinKit::Milliseconds gap, const QDateTime &now)> shiftWorkingForSleep;
    // Makes each agent's terminal view lay itself out and redraw.
    Required<void()> relayoutAgentTerminals;
    // Re-reads the workspace roster with the coordinator forced.
    Required<void()> refreshRoster;
    Required<void()> refreshPlatformStatus;
    Required<void(NetworkPathDebouncer::Verdict)> recordPathVerdict;
    // The hosted sign-in client's redirect handler; one doing nothing without a publishable key.
    Required<void(const QUrl &)> handleAuthRedirect;
    Hook<std::unique_ptr<NetworkPathSource>()> makeNetworkSource {systemNetworkSource};
    Hook<std::unique_ptr<SleepNoticeSource>()> makeSleepSource {systemSleepSource};
};

// Answers the application-level events: launch, reopen, links, wake, network return and quit.
class AppShellDelegate final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        ActivationPolicy activationPolicy READ activationPolicy NOTIFY activationPolicyChanged)
public:
    // Accessory: a background host with the tray icon only, until a real window becomes main.
    enum class ActivationPolicy { Regular, Accessory };
    Q_ENUM(ActivationPolicy)

    AppShellDelegate(DelegateServices services, AppShellHooks &hooks, ShellNotificationHub &hub,
                     UserDefaults &defaults, TallowinKit::Clock &clock,
                     TallowinKit::Sleeper &sleeper, QuitCollaborators quit,
                     QObject *parent = nullptr);
    ~AppShellDelegate() override;

    // Launch: activation policy, the one running copy, services and observers.
    void applicationDidFinishLaunching(const QStringList &arguments, SingleInstance *instance);
    void startServices();

    ActivationPolicy activationPolicy() const { return m_policy; }
    bool isHostingStart() const { return m_hostingStart; }

    void windowDidBecomeMain(QWindow *window);
    // Reopen with no visible window while running as a background host opens the dashboard.
    bool handleReopen(bool hasVisibleWindows);
    void openURLs(const QList<QUrl> &urls);
    void handleWake(TallowinKit::Milliseconds gap);
    void handleNetworkVerdict(NetworkPathDebouncer::Verdict verdict);

    QuitSequence &quitSequence() { return *m_quit; }
    // What the composition gave (the program tests start a service through it).
    const DelegateServices &services() const { return m_services; }

Q_SIGNALS:
    void activationPolicyChanged();
    // Asks the windowing side to bring the application forward (deferred one turn).
    void activateRequested();

private:
    void setActivationPolicy(ActivationPolicy policy);
    void terminateOtherInstances(SingleInstance *instance);
    void later(std::function<void()> step);
    void runRestoreAction(NetworkRestoreAction action);

    DelegateServices m_services;
    AppShellHooks &m_hooks;
    ShellNotificationHub &m_hub;
    UserDefaults &m_defaults;
    TallowinKit::Clock &m_clock;
    TallowinKit::Sleeper &m_sleeper;
    QuitSequence *m_quit;
    ActivationPolicy m_policy = ActivationPolicy::Regular;
    bool m_hostingStart = false;
    std::unique_ptr<SystemSleepObserver> m_sleepObserver;
    std::unique_ptr<NetworkPathObserver> m_networkObserver;
};
