#pragma once

#include "app/reset/factory_reset_plan.h"
#include "foundation/hook.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class AppContext;
class DispatchTelemetrySink;
class SessionController;
class SourcesModels;
class WorkspaceSession;
struct FactoryResetRelaunch;

// What each step of a factory reset does, one callback per step. A step that can fail answers
// the failure's user-facing description (none on success); every hook does nothing until the
// composition installs it.
struct FactoryResetDependencies
{
    // Removes the MCP setup from the AI tools; each failure already worded for the person.
    Hook<QCoro::Task<QStringList>()> disconnectExternalClients {
        []() -> QCoro::Task<QStringList> { co_return QStringList(); }};
    // Schedules the selected workspace for deletion on the server.
    Hook<QCoro::Task<std::optional<QString>>()> deleteRemoteWorkspace {
        []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }};
    // Stops the program's own workspace work (its bootstrap, with the AI tools' quiet repair and
    // the managed folder's setup) and waits for what is under way, so nothing writes the tools'
    // files or the settings back once they are gone. Runs once, before the first local step.
    Hook<QCoro::Task<>()> holdWorkspaceWork {[]() -> QCoro::Task<> { co_return; }};
    Hook<QCoro::Task<>()> stopLiveServices {[]() -> QCoro::Task<> { co_return; }};
    Hook<QCoro::Task<>()> signOut {[]() -> QCoro::Task<> { co_return; }};
    Hook<void()> purgeKeychain;
    // Removes the data folder; the first entry that could not be removed gives the failure.
    Hook<std::optional<QString>()> purgeApplicationSupport;
    Hook<void()> purgeUserDefaults;
    Hook<void()> relaunch;

    // The program's steps over its services: the AI tools of the selected workspace's sources,
    // the workspace list and the sign-in (both followed weakly), the context's live services and
    // keyring, and the relaunch (live_factory_reset.h).
    static FactoryResetDependencies live(SourcesModels &sources, WorkspaceSession *workspaces,
                                         AppContext &context, SessionController *session,
                                         FactoryResetRelaunch relaunch);
};

// Runs a factory reset plan one step at a time on the main thread, reports the step under way,
// collects the warnings and ends aborted (only the remote deletion can stop it, before anything
// local changed), awaiting a restart (warnings to review) or relaunching.
class FactoryResetRunner final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Outcome outcome READ outcome NOTIFY outcomeChanged)
    Q_PROPERTY(QStringList warnings READ warnings NOTIFY warningsChanged)
public:
    enum class Outcome { Idle, Running, Aborted, AwaitingRestart };
    Q_ENUM(Outcome)

    // `log` takes every "[reset]" line and must outlive the runner.
    FactoryResetRunner(FactoryResetDependencies deps, DispatchTelemetrySink &log,
                       QObject *parent = nullptr);

    Outcome outcome() const { return m_outcome; }
    // The step under way, none between steps and after the run.
    std::optional<FactoryResetStep> current() const { return m_current; }
    // The failures of the run; after an abort, only the abort message.
    const QStringList &warnings() const { return m_warnings; }
    const FactoryResetDependencies &deps() const { return m_deps; }

    // Runs the plan; returns once the run is aborted, awaits a restart, or has asked for the
    // relaunch. A run while one is under way does nothing.
    QCoro::Task<> run(FactoryResetPlan plan);
    // Ends the run before anything local changed, with `message` as the only warning.
    void abort(const QString &message);
    void addWarning(const QString &text);
    // The person has read the warnings: relaunch now. The outcome stays.
    void restartAfterReview();
    // Back to idle from an abort; nothing in any other state.
    void dismissAbort();

Q_SIGNALS:
    void outcomeChanged();
    void currentChanged();
    void warningsChanged();

private:
    void setOutcome(Outcome outcome);
    void setCurrent(std::optional<FactoryResetStep> step);
    void setWarnings(QStringList warnings);
    void log(const QString &line) const;

    FactoryResetDependencies m_deps;
    DispatchTelemetrySink &m_log;
    Outcome m_outcome = Outcome::Idle;
    std::optional<FactoryResetStep> m_current;
    QStringList m_warnings;
};

// Keeps one runner for the main window: made on first use and handed out from then on, so a
// run's progress and outcome outlive the reset screens.
class FactoryResetRunnerBox
{
public:
    FactoryResetRunner *cached() const { return m_cached.get(); }
    // The cached runner, made by `make` the first time.
    FactoryResetRunner &runner(const std::function<std::unique_ptr<FactoryResetRunner>()> &make);

private:
    std::unique_ptr<FactoryResetRunner> m_cached;
};
