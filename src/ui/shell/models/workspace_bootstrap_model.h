#pragma once

#include "foundation/hook.h"
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class FirstWorkspace;
class WorkspaceSession;

// What the bootstrap view shows while signed in without a selected workspace: the list loading,
// an offer to create the first workspace, or a failed load with a retry.
class WorkspaceBootstrapModel final : public QObject
{
    Q_OBJECT
public:
    enum class Phase { Loading, NoWorkspace, Failed };
    static inline const QString failedText
        = QStringLiteral("Couldn't load your workspace. Check your connection and try again.");

    WorkspaceBootstrapModel(WorkspaceSession &workspaces, FirstWorkspace &firstWorkspace,
                            Required<QCoro::Task<>()> refresh, QObject *parent = nullptr);

    Phase phase() const { return m_phase; }
    bool creating() const;
    const std::optional<QString> &createError() const { return m_createError; }

    // Never fail; the phase says what happened.
    QCoro::Task<> load();
    QCoro::Task<> create();

Q_SIGNALS:
    void changed();

private:
    void setPhase(Phase phase);

    WorkspaceSession &m_workspaces;
    FirstWorkspace &m_firstWorkspace;
    Required<QCoro::Task<>()> m_refresh;
    Phase m_phase = Phase::Loading;
    std::optional<QString> m_createError;
};
