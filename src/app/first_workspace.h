#pragma once

#include "api/api_result.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class WorkspaceSession;

// A new user's first workspace, "My Workspace": created once per signed-in user and window on
// its own, or by the person from the bootstrap view. Both go through one create-first
// operation, so they never make two.
class FirstWorkspace final : public QObject
{
    Q_OBJECT
public:
    static inline const QString name = QStringLiteral("My Workspace");

    FirstWorkspace(WorkspaceSession &workspaces, std::function<QCoro::Task<>()> refresh,
                   QObject *parent = nullptr);

    // A fixed prefix and six fresh lower-case hexadecimal digits.
    static QString makeSlug();

    bool creating() const { return m_creating; }
    std::optional<QString> attemptedFor() const { return m_attemptedFor; }
    // Creates it (the session selects it); a call while one runs waits for that one instead.
    QCoro::Task<APIResult<void>> createFirst();
    // For a signed-in user: reloads the list, creates one when it is empty and none was tried
    // for this user here yet, and refreshes the context last in every case.
    QCoro::Task<> ensureFirstWorkspace(QString userId);

Q_SIGNALS:
    void creatingChanged();

private:
    WorkspaceSession &m_workspaces;
    std::function<QCoro::Task<>()> m_refresh;
    bool m_creating = false;
    std::optional<APIResult<void>> m_lastResult;
    std::optional<QString> m_attemptedFor;
};
