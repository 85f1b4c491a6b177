#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class AppContext;

// The start-up bootstrap: starts the sign-in session and, once signed in, loads the workspace
// list and refreshes the selected workspace. Runs share one flight, so a call while a run is in
// flight joins it. The shell only shows what it reports.
class StartupBootstrap final : public QObject
{
    Q_OBJECT
public:
    explicit StartupBootstrap(AppContext &context, QObject *parent = nullptr);

    QCoro::Task<> run();

    // Whether a workspace list load has succeeded in this run of the program.
    bool workspacesLoaded() const { return m_workspacesLoaded; }
    // The last load's failure text, cleared by a later success.
    std::optional<QString> workspaceLoadError() const { return m_workspaceLoadError; }

Q_SIGNALS:
    // The workspace list's load state changed.
    void loadStateChanged();
    void finished();

private:
    QCoro::Task<> runBody();
    // One load of the workspace list; its outcome is what the dashboard shows.
    QCoro::Task<bool> loadWorkspaces();
    // Hands the recovery controller its closures (replacing an earlier run's).
    void installRecovery();

    AppContext &m_context;
    bool m_workspacesLoaded = false;
    std::optional<QString> m_workspaceLoadError;
};
