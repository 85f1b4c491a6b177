/*
 * Drives the setup wizard by awaiting the services it was given and folding their answers into one
 * SetupState. After a wait a step copies the current state afresh, changes its own fields and
 * stores the copy, so steps that overlap do not undo each other's changes. scan() reads what is
 * already in place, grant() carries out one item, and allowAllRemaining() runs grant() over the
 * list until one fails. The sources and the notifications are optional, and the code tests for
 * them before use.
 */
#include "setup_wizard_model.h"

#include "agents/adapters/cli_readiness_store.h"
#include "foundation/user_defaults.h"
#include "installers/helper_deployment.h"
#include "installers/sources/source_values.h"
#include "installers/sources/sources_viewing.h"
#include "ports/setup_helper_access.h"
#include "ports/setup_notification_access.h"
#include "script_console.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"
#include "tool_scripts.h"

#include <QCoroFuture>
#include <QFuture>
#include <QProcess>
#include <QPromise>
#include <QStandardPaths>

#include <algorithm>
#include <memory>

namespace {

bool allowsNotifications(NotifPermission permission)
{
    return permission == NotifPermission::Authorized || permission == NotifPermission::Provisional;
}

bool anyConnected(const QList<SourcesViewing::Row> &rows)
{
    // Weaker than everyInstalledConnected(): a single connected row is enough, and whether its
    // tool is installed is not asked.
    return std::any_of(rows.cbegin(), rows.cend(),
                       [](const SourcesViewing::Row &row) { return row.connected; });
}

// Connected means every tool on this computer is: one disconnected since, or never connected,
// leaves the item to do.
bool everyInstalledConnected(const QList<SourcesViewing::Row> &rows)
{
    // Keeps an empty list, or one without any installed tool, from counting as connected.
    bool any = false;
    for (const SourcesViewing::Row &row : rows) {
        if (!row.installed)
            continue;
        if (!row.connected)
            return false;
        any = true;
    }
    return any;
}

// One line per tool on this computer that is not connected, with why.
QStringList unconnectedLines(const QList<SourcesViewing::Row> &rows)
{
    QStringList lines;
    for (const SourcesViewing::Row &row : rows) {
        if (!row.installed || row.connected)
            continue;
        const QString why = row.problem.isEmpty()
            ? QStringLiteral("its changes were not applied, so it is not connected.")
            : row.problem;
        lines.append(sourceDisplayName(row.client) + QStringLiteral(": ") + why);
    }
    return lines;
}

} // namespace

// Both callables start with the real system actions. The `::` is needed because the member of the
// same name hides the free function.
SetupWizardModel::SetupWizardModel(Services services, QObject *parent)
    : QObject(parent)
    , openNotificationSettings([] { ::openNotificationSettings(); })
    , detectDesktopApps([] { return DesktopAppProbe::installed(); })
    , m_services(services)
{ }

SetupWizardModel::~SetupWizardModel() = default;

QString SetupWizardModel::helperCannotRunText()
{
    return QStringLiteral(
        "The MCP helper is installed but Linux won't let it run on this computer — this happens "
        "when its data folder is on a file system mounted without exec rights, or when the helper "
        "lost its execute bit. Fix that to connect the CLIs.");
}

QString SetupWizardModel::connectFailedText()
{
    return QStringLiteral("Couldn't connect. Open Settings → Connections to see what failed.");
}

QString SetupWizardModel::noToolToConnectText()
{
    return QStringLiteral("No coding tool is on this computer to connect. Install one under "
                          "Detect, then choose Check again.");
}

void SetupWizardModel::setPhase(SetupPhase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void SetupWizardModel::setReplaying(bool replaying)
{
    // Takes effect at the end of scan(), which then goes to Detect instead of the suggested phase.
    m_replaying = replaying;
}

void SetupWizardModel::setSources(SourcesViewing *sources)
{
    m_sources = sources;
}

void SetupWizardModel::setNotifications(SetupNotificationAccess *notifications)
{
    m_notifications = notifications;
}

void SetupWizardModel::setState(const SetupState &state)
{
    // Compares the whole state, so callers may store a copy that turned out unchanged without
    // causing a signal.
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void SetupWizardModel::setScanning(bool scanning)
{
    if (m_scanning == scanning)
        return;
    m_scanning = scanning;
    Q_EMIT scanningChanged();
}

void SetupWizardModel::setBusy(std::optional<QString> busy)
{
    if (m_busy == busy)
        return;
    m_busy = std::move(busy);
    Q_EMIT busyChanged();
}

void SetupWizardModel::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

std::optional<QString> SetupWizardModel::degradedNote() const
{
    if (!m_services.defaults.contains(helperDegradedFallbackKey))
        return std::nullopt;
    return m_services.defaults.stringValue(helperDegradedFallbackKey);
}

QCoro::Task<bool> SetupWizardModel::helperLaunches(QString executable)
{
    // A helper that hangs (waiting on a keyring unlock, say) must not hold the window: the
    // probe runs off the main thread and is given up on at the limit.
    auto gate = std::make_shared<QPromise<bool>>();
    gate->start();
    auto stopTimer = TallowinKit::Cancellation::create();
    // Probe and timer both call this, and the first answer is final: a later call finds the future
    // finished and changes nothing. The captures are by value because the slower of the two may
    // answer after this coroutine has returned, and the promise must still exist then.
    auto settle = [gate, stopTimer](bool launched) {
        if (gate->future().isFinished())
            return;
        gate->addResult(launched);
        gate->finish();
        // Comes after the promise is finished: a sleep that ends on being cancelled calls
        // settle(false), which must find the answer already given.
        stopTimer->cancel();
    };
    const std::chrono::milliseconds limit = m_services.helperProbeLimit;
    QCoro::connect(m_services.helper.launches(executable, limit), this, settle);
    // Running out of time counts as not launching, so a helper that hangs is reported like one the
    // system refuses to run.
    QCoro::connect(m_services.sleeper.sleep(limit, stopTimer), this,
                   [settle](bool) { settle(false); });
    co_return co_await gate->future();
}

// Asks for tool readiness, desktop applications, helper, notifications and sources in turn, and
// publishes the first answers as they arrive so the window fills in step by step. Changes to
// `granted` are collected and applied together at the end.
QCoro::Task<> SetupWizardModel::scan()
{
    // Lives in the coroutine's frame and turns null when the model is destroyed, so it is tested
    // after a wait before any member is touched.
    QPointer<SetupWizardModel> self(this);
    setScanning(true);

    co_await m_services.readiness.refresh();
    if (!self)
        co_return;
    SetupState next = m_state;
    next.readiness = m_services.readiness.readiness();
    setState(next);

    const QList<DesktopAppProbe::DesktopApp> apps = detectDesktopApps();
    if (apps != m_desktopApps) {
        m_desktopApps = apps;
        Q_EMIT desktopAppsChanged();
    }

    // Only this scan's own additions and removals reach `granted` at the end, so a grant that
    // completes while it waits stays.
    QSet<SetupAccessItem> added;
    QSet<SetupAccessItem> removed;

    const auto [executable, runtimeInPlace] = co_await m_services.helper.installStatus();
    if (!self)
        co_return;
    // Stays false for a helper that is not in place: this flag is kept for one that is installed
    // but fails the launch probe.
    bool cannotRun = false;
    if (executable && runtimeInPlace) {
        const QString helper = co_await m_services.helper.currentHelperURL();
        if (!self)
            co_return;
        const bool launches = co_await helperLaunches(helper);
        if (!self)
            co_return;
        if (launches)
            added.insert(SetupAccessItem::Helper);
        else
            removed.insert(SetupAccessItem::Helper);
        cannotRun = !launches;
    } else {
        removed.insert(SetupAccessItem::Helper);
    }
    next = m_state;
    next.helperCannotRun = cannotRun;
    next.degradedHelper = degradedNote();
    setState(next);

    NotifPermission permission = NotifPermission::NotDetermined;
    if (SetupNotificationAccess *notifications = m_notifications) {
        permission = co_await notifications->currentSettings();
        if (!self)
            co_return;
    }
    next = m_state;
    next.notificationPermission = permission;
    setState(next);
    if (SetupNotificationAccess *notifications = m_notifications) {
        const NotifPermission again = co_await notifications->currentSettings();
        if (!self)
            co_return;
        // Only adds: a refusal read here does not withdraw a notifications grant made earlier.
        if (allowsNotifications(again))
            added.insert(SetupAccessItem::Notifications);
    }

    bool verified = false;
    if (SourcesViewing *sources = m_sources) {
        co_await sources->refresh();
        if (!self)
            co_return;
        // Read again each scan: a tool disconnected in Connections, or found since, is not
        // connected, whatever an earlier scan or grant saw.
        if (m_sources) {
            const QList<SourcesViewing::Row> rows = m_sources->rows();
            // The two questions can differ: with two tools installed and one connected, both items
            // are withdrawn while `verified` is true. Keychain moves together with ConnectCLIs
            // because connecting the sources settles both.
            auto &connectedItems = everyInstalledConnected(rows) ? added : removed;
            connectedItems.insert(SetupAccessItem::ConnectCLIs);
            connectedItems.insert(SetupAccessItem::Keychain);
            verified = anyConnected(rows);
        }
    }

    next = m_state;
    // Helper is in exactly one of the two sets by now. Approvals, granted while a probe was
    // running, is in neither and so survives.
    next.granted.subtract(removed);
    next.granted.unite(added);
    // Without the sources nothing was checked, so the earlier verdict stays.
    if (m_sources)
        next.mcpVerified = verified;
    setState(next);

    // Must follow setState(), since the suggestion is worked out from the stored readiness.
    setPhase(m_replaying ? SetupPhase::Detect : m_state.suggestedPhase());
    // Set before scanning ends, so a listener to scanningChanged already sees the final state, the
    // phase and this flag.
    m_hasScanned = true;
    setScanning(false);
}

void SetupWizardModel::install(const QString &tool)
{
    setError(std::nullopt);
    ScriptConsole &console = m_services.console;
    const bool opened = CLIInstaller::openInstallScript(
        tool, [&console](const QString &name, const QString &script) {
            return openCommandScript(console, name, script);
        });
    // An opened window says nothing about how the script ended; recheck() finds that out by
    // probing the tool again.
    if (!opened)
        setError(setupScriptFailureText(CLIInstaller::installCommand(tool).value_or(QString())));
}

void SetupWizardModel::signIn(const QString &tool)
{
    setError(std::nullopt);
    if (!openSignInScript(m_services.console, tool))
        setError(setupScriptFailureText(signInCommand(tool).value_or(QString())));
}

QCoro::Task<> SetupWizardModel::recheck(QString tool)
{
    QPointer<SetupWizardModel> self(this);
    setBusy(setupToolBusyKey(tool));
    co_await m_services.readiness.reprobe(tool);
    if (!self)
        co_return;
    const CLIReadinessMap store = m_services.readiness.readiness();
    SetupState next = m_state;
    // Copies this tool's entry alone, so the readings shown for other tools do not shift with it.
    // An entry the store no longer has is dropped here too.
    if (store.contains(tool))
        next.readiness.insert(tool, store.value(tool));
    else
        next.readiness.remove(tool);
    setState(next);

    // A tool without an entry falls back to Ready and so does not count as still missing.
    const bool stillMissing = store.value(tool, CLIReadiness::Ready) == CLIReadiness::Missing;
    if (const auto outcome = CLIInstaller::outcomeAfterReprobe(tool, stillMissing)) {
        // value() returns a default for an unknown tool, which could equal the new outcome; the
        // contains() test makes sure a first outcome is still stored and signalled.
        if (m_installOutcome.value(tool) != *outcome || !m_installOutcome.contains(tool)) {
            m_installOutcome.insert(tool, *outcome);
            Q_EMIT installOutcomeChanged();
        }
    }
    setBusy(std::nullopt);
}

// Carries out one access item under its busy key. Cases leave the switch with `break`, success or
// not, so the key is cleared at the end; the early returns are taken only when the model is gone.
QCoro::Task<> SetupWizardModel::grant(SetupAccessItem item)
{
    QPointer<SetupWizardModel> self(this);
    setBusy(setupItemBusyKey(item));
    setError(std::nullopt);

    switch (item) {
    case SetupAccessItem::Helper: {
        const std::optional<QString> failure = co_await m_services.helper.deploy();
        if (!self)
            co_return;
        // Stored before the failure is looked at, so the fallback note is up to date even when the
        // deployment failed.
        SetupState next = m_state;
        next.degradedHelper = degradedNote();
        setState(next);
        if (failure) {
            setError(*failure);
            break;
        }
        const auto [executable, runtimeInPlace] = co_await m_services.helper.installStatus();
        if (!self)
            co_return;
        if (!executable || !runtimeInPlace)
            break;
        const QString helper = co_await m_services.helper.currentHelperURL();
        if (!self)
            co_return;
        const bool launches = co_await helperLaunches(helper);
        if (!self)
            co_return;
        // Copied again because the state may have changed during the waits since the note was
        // stored.
        next = m_state;
        next.helperCannotRun = !launches;
        if (launches)
            next.granted.insert(SetupAccessItem::Helper);
        setState(next);
        if (!launches)
            setError(helperCannotRunText());
        break;
    }
    // One action serves both items: connectSources() grants or withdraws them together.
    case SetupAccessItem::Keychain:
    case SetupAccessItem::ConnectCLIs:
        co_await connectSources();
        if (!self)
            co_return;
        break;
    case SetupAccessItem::WorkspaceFolder:
    // Nothing has to be done on the computer for these two; recording the person's consent is the
    // whole grant.
    case SetupAccessItem::Approvals: {
        SetupState next = m_state;
        next.granted.insert(item);
        setState(next);
        break;
    }
    case SetupAccessItem::Notifications:
        co_await grantNotifications();
        if (!self)
            co_return;
        break;
    }
    setBusy(std::nullopt);
}

QCoro::Task<> SetupWizardModel::connectSources()
{
    QPointer<SetupWizardModel> self(this);
    SourcesViewing *sources = m_sources;
    if (!sources)
        co_return;
    // One tool at a time, in row order, and only tools on this computer: a tool that is not
    // would get a key for nothing and fail. A tool whose files need changes waits for the
    // person's decision on them, which the wizard's own sheet asks for.
    for (const SourcesViewing::Row &row : sources->rows()) {
        if (row.connected || !row.installed)
            continue;
        co_await sources->connect(row.client);
        if (!self)
            co_return;
        co_await sources->decided(row.client);
        if (!self)
            co_return;
    }
    // The verdict comes from rows read after this refresh, not from the calls above, so a tool
    // whose changes were turned down simply shows up as unconnected.
    co_await sources->refresh();
    if (!self)
        co_return;
    const QList<SourcesViewing::Row> rows = sources->rows();
    SetupState next = m_state;
    next.mcpVerified = anyConnected(rows);
    if (everyInstalledConnected(rows)) {
        next.granted.insert(SetupAccessItem::ConnectCLIs);
        next.granted.insert(SetupAccessItem::Keychain);
        setState(next);
        co_return;
    }
    // Withdrawn rather than left alone, since an earlier grant no longer holds once a tool was
    // added or disconnected.
    next.granted.remove(SetupAccessItem::ConnectCLIs);
    next.granted.remove(SetupAccessItem::Keychain);
    setState(next);
    const QStringList lines = unconnectedLines(rows);
    // No lines here means no row is installed: an installed tool is either connected, which would
    // have passed the test above had all been so, or has a line.
    setError(lines.isEmpty() ? noToolToConnectText()
                             : connectFailedText() + QLatin1Char('\n') + lines.join('\n'));
}

// Asks for permission, stores the outcome, then reads the settings back and grants the item only
// if they allow it. Where that fails, or the application is gone, the desktop's notification
// settings are opened instead.
QCoro::Task<> SetupWizardModel::grantNotifications()
{
    QPointer<SetupWizardModel> self(this);
    const auto setPermission = [this](NotifPermission permission) {
        SetupState next = m_state;
        next.notificationPermission = permission;
        setState(next);
    };
    // The application may go while we wait; without it the settings are all there is.
    const auto applicationGone = [this, &setPermission] {
        // Does the whole fallback itself when it answers true, so a caller has only to return.
        if (m_notifications)
            return false;
        setPermission(NotifPermission::NotDetermined);
        openNotificationSettings();
        return true;
    };

    // No notification service answered: asking again is all this desktop offers, once the
    // person has started one.
    if (m_state.notificationPermission == NotifPermission::Denied) {
        if (!m_notifications)
            co_return;
        // This path only reads the status again; it sends no request and opens no settings.
        const NotifPermission now = co_await m_notifications->currentSettings();
        if (!self)
            co_return;
        SetupState next = m_state;
        next.notificationPermission = now;
        if (allowsNotifications(now))
            next.granted.insert(SetupAccessItem::Notifications);
        setState(next);
        co_return;
    }
    if (applicationGone())
        co_return;
    const bool allowed = co_await m_notifications->requestAuthorization();
    // The order matters: applicationGone() uses members, so `self` has to be tested before it
    // runs.
    if (!self || applicationGone())
        co_return;
    const NotifPermission centre = co_await m_notifications->currentSettings();
    if (!self || applicationGone())
        co_return;
    m_notifications->storePermission(notificationPermissionAfterRequest(centre, allowed));

    // The state takes what the centre reports now, not the value just stored.
    const NotifPermission permission = co_await m_notifications->currentSettings();
    if (!self)
        co_return;
    setPermission(permission);
    if (applicationGone())
        co_return;
    const NotifPermission again = co_await m_notifications->currentSettings();
    if (!self)
        co_return;
    // Provisional permission is enough for the grant.
    if (allowsNotifications(again)) {
        SetupState next = m_state;
        next.granted.insert(SetupAccessItem::Notifications);
        setState(next);
    } else {
        openNotificationSettings();
    }
}

QCoro::Task<> SetupWizardModel::allowAllRemaining()
{
    QPointer<SetupWizardModel> self(this);
    // A fixed list, taken before the grants change the state. Once Keychain has connected the
    // sources, ConnectCLIs is still visited; connectSources() then skips the connected rows and
    // only refreshes.
    const QList<SetupAccessItem> items = m_state.remainingItems();
    for (const SetupAccessItem item : items) {
        // Read from the current state, as the permission may have changed while earlier items ran.
        // Skipping it matches outstandingItems(), which leaves a blocked item out.
        if (item == SetupAccessItem::Notifications
            && m_state.notificationPermission == NotifPermission::Denied)
            continue;
        co_await grant(item);
        if (!self)
            co_return;
        // grant() clears the error when it starts, so one found here belongs to the item just run.
        // Going on would wipe its text before the person could read it.
        if (m_error)
            co_return;
    }
}

// Tries the programs in order and stops at the first that starts. True means only that the program
// was launched; one that is not installed or fails to start passes the turn to the next, and false
// means none started.
bool openNotificationSettings()
{
    // The desktops' own settings programs, as argument vectors: nothing passes through a shell.
    const QList<QStringList> candidates {
        {QStringLiteral("gnome-control-center"), QStringLiteral("notifications")},
        {QStringLiteral("systemsettings"), QStringLiteral("kcm_notifications")},
    };
    for (const QStringList &candidate : candidates) {
        const QString program = QStandardPaths::findExecutable(candidate.first());
        if (program.isEmpty())
            continue;
        // The first element is the program's name, so mid(1) leaves just its arguments, here a
        // single page name.
        if (QProcess::startDetached(program, candidate.mid(1)))
            return true;
    }
    return false;
}
