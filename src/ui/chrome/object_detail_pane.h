#pragma once

#include "memory/object_detail_view_model.h"
#include "ui/memory/object_page_services.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class APIClient;
class GraphRoot;
class DashboardRouter;
class ArtifactFilesRail;
class ObjectDetailView;
class ObjectDetailViewModel;
class RoomsNav;

// One workspace object with the artifact files rail beside it: rail, a one-pixel divider, the
// object's page over a model of its own. The rail is the artifact screens' (the kit's empty
// state until they exist), shown beside files only: an object that is no file opens alone, with
// its text. The pane keeps the two in step and turns the page's requests into navigation. Main
// thread.
class ObjectDetailPane final : public QWidget
{
    Q_OBJECT
public:
    // What a pane is built over: the client its models read through, what the object's page
    // asks of the discussions (an artifact's content, the names of what it links), the graph's
    // centre and the Rooms navigation it opens into, and the object pages' own services.
    struct Services
    {
        APIClient &api;
        ObjectDetailViewModel::Neighbours neighbours;
        GraphRoot &graphRoot;
        RoomsNav &roomsNav;
        const ObjectPageServices &pages;
    };

    ObjectDetailPane(QString objectId, QString workspaceId, DashboardRouter &router,
                     Services services, QWidget *parent = nullptr);

    const QString &objectId() const { return m_objectId; }
    const QString &workspaceId() const { return m_workspaceId; }
    ObjectDetailView *detail() const { return m_detail; }
    ArtifactFilesRail *rail() const { return m_rail; }
    ObjectDetailViewModel &model() const { return *m_model; }
    // A file picked in the rail: its page over a new model; the object already shown changes
    // nothing.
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
    void showObject();
    void refreshRail();

    QString m_objectId;
    QString m_workspaceId;
    DashboardRouter &m_router;
    Services m_services;
    ObjectDetailViewModel *m_model = nullptr;
    ObjectDetailView *m_detail = nullptr;
    ArtifactFilesRail *m_rail = nullptr;
    QWidget *m_divider = nullptr;
};
