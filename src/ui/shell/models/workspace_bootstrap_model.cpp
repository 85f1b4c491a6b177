/*
 * Runs the sign-in step without a selected workspace as two coroutines, one that loads the list
 * and one that creates the first workspace and then loads again. Both report through the phase,
 * the creation error and a single changed signal, not through a result.
 */
#include "workspace_bootstrap_model.h"

#include "api/workspace_session.h"
#include "app/first_workspace.h"

#include <QPointer>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

WorkspaceBootstrapModel::WorkspaceBootstrapModel(WorkspaceSession &workspaces,
                                                 FirstWorkspace &firstWorkspace,
                                                 Required<QCoro::Task<>()> refresh, QObject *parent)
    : QObject(parent)
    , m_workspaces(workspaces)
    , m_firstWorkspace(firstWorkspace)
    , m_refresh(std::move(refresh))
{
    // Creation progress lives in the other object; forwarding its signal lets a view listen to
    // changed alone.
    connect(&m_firstWorkspace, &FirstWorkspace::creatingChanged, this,
            &WorkspaceBootstrapModel::changed);
}

bool WorkspaceBootstrapModel::creating() const
{
    return m_firstWorkspace.creating();
}

void WorkspaceBootstrapModel::setPhase(Phase phase)
{
    // Emits even when the phase stays the same, which load() relies on to announce a cleared
    // error.
    m_phase = phase;
    Q_EMIT changed();
}

QCoro::Task<> WorkspaceBootstrapModel::load()
{
    // The model may be destroyed during an await, so each resumption checks this pointer before
    // touching a member.
    QPointer<WorkspaceBootstrapModel> self = this;
    m_createError.reset();
    setPhase(Phase::Loading);
    const APIResult<void> loaded = co_await m_workspaces.reload();
    if (!self)
        co_return;
    if (!loaded) {
        setPhase(Phase::Failed);
        co_return;
    }
    // Runs while the phase is still Loading.
    co_await m_refresh();
    if (!self)
        co_return;
    // With workspaces the reload selected one, and the window is switching away.
    if (m_workspaces.workspaces().isEmpty())
        setPhase(Phase::NoWorkspace);
}

QCoro::Task<> WorkspaceBootstrapModel::create()
{
    QPointer<WorkspaceBootstrapModel> self = this;
    m_createError.reset();
    Q_EMIT changed();
    const APIResult<void> created = co_await m_firstWorkspace.createFirst();
    if (!self)
        co_return;
    if (!created) {
        m_createError
            = QStringLiteral("Couldn't create a workspace: ") + created.error().errorDescription();
        Q_EMIT changed();
        co_return;
    }
    co_await load();
}
