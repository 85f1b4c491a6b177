#pragma once

#include "agents/adapters/cli_installer.h"
#include "desktop_app_probe.h"
#include "foundation/hook.h"
#include "setup_state.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

class CLIReadinessStore;
class ScriptConsole;
class SetupHelperAccess;
class SetupNotificationAccess;
class SourcesViewing;
class UserDefaults;
namespace TallowinKit {
class Sleeper;
}

using SetupInstallOutcomes = QHash<QString, CLIInstaller::Outcome>;

// The setup wizard's state and actions: scans the coding tools, the desktop apps and the access
// items, opens the tools' install and sign-in scripts, re-probes a tool and grants access items.
// The screen shows the published state alone; `busy` names the action running ("auth:<tool>",
// "item:<item>"). Nothing refuses a second action while one runs. Main thread.
class SetupWizardModel final : public QObject
{
    Q_OBJECT
public:
    // How long the helper's launch probe is awaited before the helper counts as unable to run.
    static constexpr std::chrono::milliseconds defaultHelperProbeLimit = std::chrono::seconds(10);

    struct Services
    {
        CLIReadinessStore &readiness;
        SetupHelperAccess &helper;
        ScriptConsole &console;
        UserDefaults &defaults;
        TallowinKit::Sleeper &sleeper;
        std::chrono::milliseconds helperProbeLimit = defaultHelperProbeLimit;
    };

    explicit SetupWizardModel(Services services, QObject *parent = nullptr);
    ~SetupWizardModel() override;

    const SetupState &state() const { return m_state; }
    const QList<DesktopAppProbe::DesktopApp> &desktopApps() const { return m_desktopApps; }
    bool scanning() const { return m_scanning; }
    const std::optional<QString> &busy() const { return m_busy; }
    const SetupInstallOutcomes &installOutcome() const { return m_installOutcome; }
    SetupPhase phase() const { return m_phase; }
    const std::optional<QString> &error() const { return m_error; }
    bool hasScanned() const { return m_hasScanned; }
    bool replaying() const { return m_replaying; }

    // The screen's phase pills and "Continue".
    void setPhase(SetupPhase phase);
    // A replayed wizard's scans land on detect; the window clears it when the wizard closes.
    void setReplaying(bool replaying);
    // The sources view and the application's notifications; none (nullptr) skips what needs them.
    void setSources(SourcesViewing *sources);
    void setNotifications(SetupNotificationAccess *notifications);

    // Refreshes everything the wizard shows, then lands on a phase.
    QCoro::Task<> scan();
    // Open the tool's install or sign-in script; `error` says what to run when it cannot open.
    void install(const QString &tool);
    void signIn(const QString &tool);
    // Probes one tool again after an install or a sign-in.
    QCoro::Task<> recheck(QString tool);
    // Runs one access item's action.
    QCoro::Task<> grant(SetupAccessItem item);
    // Grants the items remaining at the start, in order, stopping at the first error.
    QCoro::Task<> allowAllRemaining();

    // Where the desktop's notification settings open; by default `openNotificationSettings`.
    Hook<void()> openNotificationSettings;
    // The desktop AI apps found now; by default `DesktopAppProbe::installed`.
    Hook<QList<DesktopAppProbe::DesktopApp>()> detectDesktopApps;

    // "The MCP helper is installed but ..." naming this computer and the Linux causes.
    static QString helperCannotRunText();
    // "Couldn't connect. Open Settings → Connections to see what failed."; a failed connect
    // follows it with one line per tool on this computer left unconnected, saying why.
    static QString connectFailedText();
    // A connect with no tool on this computer to connect.
    static QString noToolToConnectText();

Q_SIGNALS:
    void stateChanged();
    void desktopAppsChanged();
    void scanningChanged();
    void busyChanged();
    void installOutcomeChanged();
    void phaseChanged();
    void errorChanged();

private:
    void setState(const SetupState &state);
    void setScanning(bool scanning);
    void setBusy(std::optional<QString> busy);
    void setError(std::optional<QString> error);
    std::optional<QString> degradedNote() const;
    // The launch probe off the main thread, bounded by the limit: false when it is not back.
    QCoro::Task<bool> helperLaunches(QString executable);
    QCoro::Task<> connectSources();
    QCoro::Task<> grantNotifications();

    Services m_services;
    SetupState m_state;
    QList<DesktopAppProbe::DesktopApp> m_desktopApps;
    bool m_scanning = false;
    std::optional<QString> m_busy;
    SetupInstallOutcomes m_installOutcome;
    SetupPhase m_phase = SetupPhase::Detect;
    std::optional<QString> m_error;
    SourcesViewing *m_sources = nullptr;
    SetupNotificationAccess *m_notifications = nullptr;
    bool m_hasScanned = false;
    bool m_replaying = false;
};

// Starts the desktop's notification settings ("gnome-control-center notifications", else
// "systemsettings kcm_notifications"), detached, when one is on PATH; otherwise nothing opens.
// Whether one started.
bool openNotificationSettings();
