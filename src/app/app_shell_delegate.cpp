/*
 * Turns application-level events into calls on the injected services, the shell hooks and the
 * notification hub. Launch settles the activation policy, deals with another running copy, then
 * starts the services and the sleep and network observers, whose callbacks come back into
 * handleWake and handleNetworkVerdict. Those two handlers run some steps at once and queue the
 * roster and platform status refreshes through later(), which needs a running event loop. The
 * policy is the state that launch, window and reopen handling share.
 */
#include "app_shell_delegate.h"

#include "foundation/user_defaults.h"
#include "launch_utilities.h"
#include "shell_logging.h"
#include "shell_notifications.h"
#include "single_instance.h"
#include "status/network_health_store.h"

#include <QPointer>
#include <QTimer>
#include <QWindow>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

AppShellDelegate::AppShellDelegate(DelegateServices services, AppShellHooks &hooks,
                                   ShellNotificationHub &hub, UserDefaults &defaults,
                                   TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                                   QuitCollaborators quit, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_hooks(hooks)
    , m_hub(hub)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_sleeper(sleeper)
    , m_quit(new QuitSequence(std::move(quit), hooks, clock, sleeper, this))
{ }

// Members are destroyed in reverse order of declaration, so both observers go before m_services,
// which their callbacks use.
AppShellDelegate::~AppShellDelegate() = default;

void AppShellDelegate::applicationDidFinishLaunching(const QStringList &arguments,
                                                     SingleInstance *instance)
{
    // Stored before the policy changes, so a slot on activationPolicyChanged already reads the
    // right isHostingStart().
    m_hostingStart = ::isHostingStart(arguments, m_defaults);
    setActivationPolicy(m_hostingStart ? ActivationPolicy::Accessory : ActivationPolicy::Regular);
    terminateOtherInstances(instance);
    // Runs under either policy, and after the running copy has been asked to quit.
    startServices();
}

void AppShellDelegate::terminateOtherInstances(SingleInstance *instance)
{
    if (!instance)
        return;
    // The ordinary quit request: the older copy runs its own quit sequence.
    if (instance->askRunningCopyToQuit())
        qCInfo(lcShell) << "[instance] asked the running copy to quit";
    // Reached whether or not a running copy took the request; only a null instance skips it.
    instance->listen();
}

std::unique_ptr<NetworkPathSource> DelegateServices::systemNetworkSource()
{
    return std::make_unique<SystemNetworkPathSource>();
}

std::unique_ptr<SleepNoticeSource> DelegateServices::systemSleepSource()
{
    return std::make_unique<LogindSleepNoticeSource>();
}

void AppShellDelegate::startServices()
{
    m_services.startCrashSentinel();
    m_services.startPlatformStatus();
    m_services.startUpdater();
    m_services.startLocalIntake();
    m_services.startDebugMirror();

    // The observers act through the delegate's slots only while the delegate lives.
    QPointer<AppShellDelegate> self = this;
    auto sleepSource = m_services.makeSleepSource();
    m_sleepObserver = std::make_unique<SystemSleepObserver>(std::move(sleepSource), m_clock,
                                                            [self](TallowinKit::Milliseconds gap) {
                                                                if (self)
                                                                    self->handleWake(gap);
                                                            });
    auto networkSource = m_services.makeNetworkSource();
    m_networkObserver
        = std::make_unique<NetworkPathObserver>(std::move(networkSource), m_clock, m_sleeper,
                                                [self](NetworkPathDebouncer::Verdict verdict) {
                                                    if (self)
                                                        self->handleNetworkVerdict(verdict);
                                                });
}

void AppShellDelegate::setActivationPolicy(ActivationPolicy policy)
{
    // m_policy starts as Regular, so an ordinary launch emits nothing, while a hosting start emits
    // one change, to Accessory.
    if (m_policy == policy)
        return;
    m_policy = policy;
    Q_EMIT activationPolicyChanged();
}

void AppShellDelegate::windowDidBecomeMain(QWindow *window)
{
    // The null check comes first because the window is then put in the list given to
    // hasMainCapableWindow. Once the policy is Regular, later windows stop here too.
    if (!window || m_policy != ActivationPolicy::Accessory || !hasMainCapableWindow({window}))
        return;
    setActivationPolicy(ActivationPolicy::Regular);
    later([this] { Q_EMIT activateRequested(); });
}

bool AppShellDelegate::handleReopen(bool hasVisibleWindows)
{
    // Both paths return true, so the result does not tell the caller whether the dashboard was
    // requested.
    if (hasVisibleWindows || m_policy != ActivationPolicy::Accessory)
        return true;
    m_hub.post(ShellNotification::openDashboard);
    return true;
}

void AppShellDelegate::openURLs(const QList<QUrl> &urls)
{
    // Handler and URL are captured by value because the queued step runs after this loop, and
    // perhaps after the caller's list, is gone. An empty list queues nothing.
    for (const QUrl &url : urls)
        later([handler = m_services.handleAuthRedirect, url] { handler(url); });
}

void AppShellDelegate::handleWake(TallowinKit::Milliseconds gap)
{
    qCInfo(lcShell) << "[wake] slept" << std::chrono::duration<double>(gap).count() << "s";
    // The times are shifted before the relayout and the wake hook, so whatever those two read
    // already accounts for the sleep.
    m_services.shiftWorkingForSleep(gap, m_clock.now());
    m_services.relayoutAgentTerminals();
    m_hooks.onWake();
    later(m_services.refreshRoster);
    later(m_services.refreshPlatformStatus);
}

void AppShellDelegate::handleNetworkVerdict(NetworkPathDebouncer::Verdict verdict)
{
    // Every verdict is recorded, but only Restored goes on to the restore actions.
    m_services.recordPathVerdict(verdict);
    if (verdict != NetworkPathDebouncer::Verdict::Restored)
        return;
    qCInfo(lcShell) << "[network] path restored";
    for (const NetworkRestoreAction action : allNetworkRestoreActions)
        runRestoreAction(action);
}

void AppShellDelegate::runRestoreAction(NetworkRestoreAction action)
{
    // One after another, without waiting for the ones that run later.
    switch (action) {
    case NetworkRestoreAction::PokeDelivery:
        m_hooks.onNetworkRestored();
        return;
    case NetworkRestoreAction::KickWakeSocket:
        // The network-restored hook has already restarted a running wake socket.
        return;
    case NetworkRestoreAction::SyncPresenceNow:
        // This is the same hook handleWake calls, so a wake followed by a restored path runs it
        // twice; nothing here merges the two.
        m_hooks.onWake();
        return;
    case NetworkRestoreAction::RefreshRoster:
        later(m_services.refreshRoster);
        return;
    case NetworkRestoreAction::CorrelatePlatformStatus:
        later(m_services.refreshPlatformStatus);
        return;
    }
}

void AppShellDelegate::later(std::function<void()> step)
{
    // Passing this as the context drops the step if the delegate is destroyed first, which is why
    // a queued lambda may capture a plain this. Even at zero delay, the step waits for control to
    // return to the event loop.
    QTimer::singleShot(0, this, std::move(step));
}
