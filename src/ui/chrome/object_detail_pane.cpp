/*
 * Shows one object beside the files rail and swaps the page in place when another file is picked.
 * `selectObject` stores the new id, `showObject` replaces the view and model as a pair, and
 * `objectChanged` then moves the rail's selection. Related objects, the graph and rooms go through
 * the router instead, leaving this pane's object as it is.
 */
#include "object_detail_pane.h"

#include "feature_dashboard_detail.h"
#include "memory/artifacts/object_artifact.h"
#include "rooms/rooms_nav.h"
#include "ui/artifacts/artifact_pages.h"
#include "ui/chrome/graph_root.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/layouts.h"
#include "ui/memory/object_detail_view.h"

#include <QHBoxLayout>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

ObjectDetailPane::ObjectDetailPane(QString objectId, QString workspaceId, DashboardRouter &router,
                                   Services services, QWidget *parent)
    : QWidget(parent)
    , m_objectId(std::move(objectId))
    , m_workspaceId(std::move(workspaceId))
    , m_router(router)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("objectPane"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // A pick in the rail opens that file here.
    m_rail = m_services.pages.files.makeFilesRail(
        ArtifactRailInputs {m_services.api, m_workspaceId, m_objectId,
                            [this](const QString &id) { selectObject(id); }},
        this);
    // If the rail reports this same id back as a pick, `selectObject` returns at once, so the two
    // cannot loop.
    connect(this, &ObjectDetailPane::objectChanged, m_rail, &ArtifactFilesRail::setSelectedID);
    row->addWidget(m_rail);
    m_divider = new TWDivider(Qt::Vertical, this);
    m_divider->setObjectName(QStringLiteral("objectPane.divider"));
    row->addWidget(m_divider);
    // Comes last: `showObject` appends the page to the end of the row and calls `refreshRail`,
    // which dereferences both the rail and the divider.
    showObject();
}

void ObjectDetailPane::refreshRail()
{
    // An object that is no file opens alone, never beside a list of files it is not in.
    const std::optional<MemoryObjectDetailDTO> &loaded = m_model->phase().object;
    // While the model holds no object the rail counts as wanted, so it stays up during loading and
    // is hidden only once the loaded object proves not to be a file.
    const bool file = !loaded
        || ObjectArtifact::fromObject(loaded->id, loaded->title, loaded->type, loaded->content)
               .has_value();
    m_rail->setVisible(file);
    m_divider->setVisible(file);
}

void ObjectDetailPane::showObject()
{
    // The view refers to the model, so it goes first. On the first call both pointers are null and
    // the deletes do nothing.
    delete m_detail;
    delete m_model;
    m_model = new ObjectDetailViewModel(m_services.api, m_workspaceId, m_objectId,
                                        m_services.neighbours, this);
    // The graph callback captures this local rather than the member, so it reads the model its own
    // view was built over.
    ObjectDetailViewModel *model = m_model;
    m_detail = new ObjectDetailView(
        *m_model, m_services.pages,
        ObjectDetailView::Actions {
            [this](const QString &id) { openRelated(id); },
            [this, model](const QString &id) {
                const std::optional<MemoryObjectDetailDTO> &loaded = model->phase().object;
                viewGraph(id, loaded ? std::optional(loaded->title) : std::nullopt,
                          loaded ? std::optional(loaded->type) : std::nullopt);
            },
            [this](const QString &roomId) { openRoom(roomId); }},
        this);
    // The constructor installed a `QHBoxLayout`, which is what makes the cast valid. Stretch 1
    // gives the page the width that the rail and divider leave.
    static_cast<QHBoxLayout *>(layout())->addWidget(m_detail, 1);
    connect(m_model, &ObjectDetailViewModel::phaseChanged, this, &ObjectDetailPane::refreshRail);
    // The new model may not have signalled yet, so the rail is brought in line with its present
    // phase now.
    refreshRail();
}

void ObjectDetailPane::selectObject(const QString &objectId)
{
    if (objectId == m_objectId)
        return;
    m_objectId = objectId;
    showObject();
    // Emitted after the swap, so a listener that reads `model()` or `detail()` gets the new pair.
    Q_EMIT objectChanged(objectId);
}

void ObjectDetailPane::openRelated(const QString &objectId)
{
    m_router.push(DashboardRoute::objectDetail(objectId));
}

void ObjectDetailPane::viewGraph(const QString &objectId, const std::optional<QString> &loadedTitle,
                                 const std::optional<QString> &loadedType)
{
    // The selection is written before the router switches, so the graph already has its centre
    // when it is shown. A title or type that has not loaded is passed as an empty string.
    m_services.graphRoot.setSelection(GraphRootSelection {objectId, loadedTitle.value_or(QString()),
                                                          loadedType.value_or(QString())});
    m_router.select(AppDestination::Graph);
}

void ObjectDetailPane::openRoom(const QString &roomId)
{
    // Same order as for the graph: the room is chosen first, then the destination that shows it.
    m_services.roomsNav.setSelection(RoomSelection::room(roomId));
    m_router.select(AppDestination::Work);
}
