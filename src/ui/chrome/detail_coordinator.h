#pragma once

#include "ui/kit/dashboard_router.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class APIClient;
class RoomsNav;
class ShellNotificationHub;

// The detail pane's decisions, apart from any window: opening an object (a room opens in Rooms,
// anything else is pushed as an object page), opening rooms, starting a room, the one-shot
// router fields, searching the workspace, and the search-focus token. One per pane identity
// (destination and workspace). Main thread.
class DetailCoordinator final : public QObject
{
    Q_OBJECT
public:
    DetailCoordinator(DashboardRouter &router, RoomsNav &roomsNav, APIClient &api,
                      ShellNotificationHub &hub, QString workspaceId, QObject *parent = nullptr);

    const QString &workspaceId() const { return m_workspaceId; }

    // Returns at once; the lookup decides. Two quick opens end in the order their lookups return.
    void openObject(const QString &objectId);
    // Whether the object's type is "work_package"; any failure answers false.
    QCoro::Task<bool> isWorkPackage(QString objectId);
    void openRoom(const QString &roomId);
    void openRooms();
    void startRoom();
    // A field a screen consumed (the router's own list).
    void clearRouterField(DashboardRouter::Field field);
    // The memory screen's "search the workspace": the query waits in the router for Search.
    void searchWorkspace(const QString &query);
    // Raised by one on every focus-search notification.
    int focusSearchToken() const { return m_focusSearchToken; }

Q_SIGNALS:
    void focusSearchTokenChanged(int token);
    // A search query was left in the router while Search may already show.
    void pendingSearchQuerySet();
    // An object open ended with its router change (tests wait on it).
    void objectOpened(const QString &objectId, bool asRoom);

private:
    QCoro::Task<> openObjectTask(QString objectId);

    DashboardRouter &m_router;
    RoomsNav &m_roomsNav;
    APIClient &m_api;
    const QString m_workspaceId;
    int m_focusSearchToken = 0;
};
