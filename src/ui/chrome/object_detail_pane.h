#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class GraphRoot;
class DashboardRouter;
class RoomsNav;

// One workspace object with the artifact files rail beside it: rail, a one-pixel divider, the
// object's detail. The rail and the detail are the artifact and memory screens'; until they
// exist each place shows the kit's empty state. The pane keeps them in step and turns the
// detail's requests into navigation. Main thread.
class ObjectDetailPane final : public QWidget
{
    Q_OBJECT
public:
    ObjectDetailPane(QString objectId, QString workspaceId, DashboardRouter &router,
                     GraphRoot &graphRoot, RoomsNav &roomsNav, QWidget *parent = nullptr);

    const QString &objectId() const { return m_objectId; }
    const QString &workspaceId() const { return m_workspaceId; }
    // A file picked in the rail; the object already shown changes nothing.
    void selectObject(const QString &objectId);
    // A related object: another page over this one.
    void openRelated(const QString &objectId);
    // Centres the graph on the object (title and type when its detail has loaded) and opens it.
    void viewGraph(const QString &objectId, const std::optional<QString> &loadedTitle,
                   const std::optional<QString> &loadedType);
    void openRoom(const QString &roomId);

Q_SIGNALS:
    void objectChanged(const QString &objectId);

private:
    QString m_objectId;
    QString m_workspaceId;
    DashboardRouter &m_router;
    GraphRoot &m_graphRoot;
    RoomsNav &m_roomsNav;
};
