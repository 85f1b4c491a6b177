#include "object_detail_pane.h"

#include "ui/chrome/graph_root.h"

#include "app/app_context.h"
#include "feature_dashboard_detail.h"
#include "rooms/rooms_nav.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/tokens.h"
#include "ui/shell/dashboard_router.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

class PaneDivider final : public QWidget
{
public:
    explicit PaneDivider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedWidth(1);
        setObjectName(QStringLiteral("objectPane.divider"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Tokens::hairline.resolve(this));
    }
};

} // namespace

ObjectDetailPane::ObjectDetailPane(QString objectId, QString workspaceId, DashboardRouter &router,
                                   GraphRoot &graphRoot, RoomsNav &roomsNav, QWidget *parent)
    : QWidget(parent)
    , m_objectId(std::move(objectId))
    , m_workspaceId(std::move(workspaceId))
    , m_router(router)
    , m_graphRoot(graphRoot)
    , m_roomsNav(roomsNav)
{
    setObjectName(QStringLiteral("objectPane"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    QWidget *rail = notBuiltYet(QStringLiteral("doc.on.doc"), QStringLiteral("Files"),
                                QStringLiteral("The files rail is not part of this build yet."),
                                QStringLiteral("objectPane.rail"), this);
    rail->setFixedWidth(240);
    row->addWidget(rail);
    row->addWidget(new PaneDivider(this));

    QWidget *detail
        = notBuiltYet(QStringLiteral("cube"), QStringLiteral("Object"),
                      QStringLiteral("This object's page is not part of this build yet."),
                      QStringLiteral("objectPane.detail"), this);
    row->addWidget(detail, 1);
}

void ObjectDetailPane::selectObject(const QString &objectId)
{
    if (objectId == m_objectId)
        return;
    m_objectId = objectId;
    Q_EMIT objectChanged(objectId);
}

void ObjectDetailPane::openRelated(const QString &objectId)
{
    m_router.push(DashboardRoute::objectDetail(objectId));
}

void ObjectDetailPane::viewGraph(const QString &objectId, const std::optional<QString> &loadedTitle,
                                 const std::optional<QString> &loadedType)
{
    m_graphRoot.setSelection(GraphRootSelection {objectId, loadedTitle.value_or(QString()),
                                                 loadedType.value_or(QString())});
    m_router.select(AppDestination::graph);
}

void ObjectDetailPane::openRoom(const QString &roomId)
{
    m_roomsNav.setSelection(RoomSelection::room(roomId));
    m_router.select(AppDestination::work);
}
