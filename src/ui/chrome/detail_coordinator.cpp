/*
 * Turns what a detail pane asks for into changes of shared navigation state: the router's
 * destination, pushed route and pending fields, and the rooms selection. Opening an object is the
 * one asynchronous path, since the object's type has to be fetched before a route can be chosen;
 * the other calls finish before they return. In each of them the selection or pending field is
 * written first and the destination is selected afterwards, so whatever reacts to the switch
 * already finds its target in place.
 */
#include "detail_coordinator.h"

#include "api/api_client.h"
#include "app/shell_notifications.h"
#include "rooms/rooms_nav.h"
#include "tallowin_kit/url_encoding.h"
#include "ui/kit/dashboard_router.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

DetailCoordinator::DetailCoordinator(DashboardRouter &router, RoomsNav &roomsNav, APIClient &api,
                                     ShellNotificationHub &hub, QString workspaceId,
                                     QObject *parent)
    : QObject(parent)
    , m_router(router)
    , m_roomsNav(roomsNav)
    , m_api(api)
    , m_workspaceId(std::move(workspaceId))
{
    hub.observe(ShellNotification::focusSearch, this, [this](const QVariant &) {
        ++m_focusSearchToken;
        Q_EMIT focusSearchTokenChanged(m_focusSearchToken);
    });
}

void DetailCoordinator::openObject(const QString &objectId)
{
    // The returned task is dropped, and the coroutine runs on by itself; it takes the id by value
    // because the caller's string may be gone by the time the reply arrives.
    openObjectTask(objectId);
}

QCoro::Task<> DetailCoordinator::openObjectTask(QString objectId)
{
    QPointer<DetailCoordinator> self(this);
    const bool room = co_await isWorkPackage(objectId);
    // The pane can be replaced while the request is in flight, so no member is touched after the
    // wait until this check has passed.
    if (!self)
        co_return;
    if (room) {
        m_router.pendingWorkPackageID = objectId;
        m_router.select(AppDestination::Work);
    } else {
        m_router.push(DashboardRoute::objectDetail(objectId));
    }
    Q_EMIT objectOpened(objectId, room);
}

QCoro::Task<bool> DetailCoordinator::isWorkPackage(QString objectId)
{
    APIRequest request
        = APIRequest::get(TallowinKit::workspacePath(m_workspaceId) + QStringLiteral("/objects/")
                          + TallowinKit::pathSegment(objectId));
    const APIResult<QByteArray> body = co_await m_api.send(std::move(request));
    if (!body)
        co_return false;
    // A body that is not JSON, or lacks "data" or "type", falls through as empty objects to an
    // undefined value, which the string test below turns into false.
    const QJsonValue type = QJsonDocument::fromJson(body.value())
                                .object()
                                .value(QStringLiteral("data"))
                                .toObject()
                                .value(QStringLiteral("type"));
    co_return type.isString() && type.toString() == QLatin1String("work_package");
}

void DetailCoordinator::openRoom(const QString &roomId)
{
    m_roomsNav.setSelection(RoomSelection::room(roomId));
    m_router.select(AppDestination::Work);
}

void DetailCoordinator::openRooms()
{
    m_roomsNav.setSelection(RoomSelection::allRooms());
    m_router.select(AppDestination::Work);
}

void DetailCoordinator::startRoom()
{
    m_roomsNav.setSelection(RoomSelection::allRooms());
    // The flag is raised before the announcement, so a listener called by it can already read the
    // request.
    m_roomsNav.createRequested = true;
    m_roomsNav.announceRequest();
    m_router.select(AppDestination::Work);
}

void DetailCoordinator::clearRouterField(DashboardRouter::Field field)
{
    m_router.clear(field);
}

void DetailCoordinator::searchWorkspace(const QString &query)
{
    m_router.pendingSearchQuery = query;
    m_router.select(AppDestination::Search);
    Q_EMIT pendingSearchQuerySet();
}
