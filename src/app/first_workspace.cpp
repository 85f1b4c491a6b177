#include "first_workspace.h"

#include "api/workspace_session.h"
#include "shell_logging.h"

#include <QCoroSignal>
#include <QPointer>
#include <QUuid>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

FirstWorkspace::FirstWorkspace(WorkspaceSession &workspaces, std::function<QCoro::Task<>()> refresh,
                               QObject *parent)
    : QObject(parent)
    , m_workspaces(workspaces)
    , m_refresh(std::move(refresh))
{ }

QString FirstWorkspace::makeSlug()
{
    const QString digits = QUuid::createUuid().toString(QUuid::Id128).left(6).toLower();
    return QStringLiteral("dizuri-") + digits;
}

QCoro::Task<APIResult<void>> FirstWorkspace::createFirst()
{
    QPointer<FirstWorkspace> self = this;
    if (m_creating) {
        while (self && self->m_creating)
            co_await qCoro(self.data(), &FirstWorkspace::creatingChanged);
        if (!self || !self->m_lastResult)
            co_return APIError::cancelled();
        co_return *self->m_lastResult;
    }
    m_creating = true;
    Q_EMIT creatingChanged();
    APIResult<void> created = co_await m_workspaces.create(name, makeSlug());
    if (!self)
        co_return created;
    m_lastResult = created;
    m_creating = false;
    Q_EMIT creatingChanged();
    co_return created;
}

QCoro::Task<> FirstWorkspace::ensureFirstWorkspace(QString userId)
{
    QPointer<FirstWorkspace> self = this;
    const APIResult<void> loaded = co_await m_workspaces.reload();
    if (!self)
        co_return;
    if (loaded && m_workspaces.workspaces().isEmpty() && m_attemptedFor != userId) {
        // Set before the request: an overlapping run for the same user creates nothing.
        m_attemptedFor = userId;
        const APIResult<void> created = co_await createFirst();
        if (!self)
            co_return;
        if (!created)
            qCInfo(lcShell).noquote() << "[onboarding] first workspace create failed:"
                                      << created.error().errorDescription();
        else
            co_await m_workspaces.reload();
        if (!self)
            co_return;
    }
    co_await m_refresh();
}
