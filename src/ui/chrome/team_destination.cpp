#include "ui/chrome/team_destination.h"

#include "teams/recipe_store.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/icons.h"
#include "ui/kit/tokens.h"

#include <QCoroCore>
#include <QHBoxLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

TeamDestination::TeamDestination(Services services, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("destination.team"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_backRow = buildBack();
    layout->addWidget(m_backRow);
    connect(&m_services.recipes, &PersonaReading::savedTeamsChanged, this,
            &TeamDestination::choose);
    connect(&m_services.router, &DashboardRouter::pathChanged, this, &TeamDestination::choose);
    connect(&m_services.router, &DashboardRouter::selectionChanged, this, &TeamDestination::choose);
    // The home's requests manage a team while the destination already shows.
    connect(&m_services.router, &DashboardRouter::manageTeamRequested, this,
            &TeamDestination::choose);
    connect(&m_services.router, &DashboardRouter::homeShown, this, &TeamDestination::choose);
    choose();
}

QWidget *TeamDestination::buildBack()
{
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(20, 12, 20, 0);
    auto *back = new QToolButton(row);
    back->setObjectName(QStringLiteral("team.back"));
    back->setText(QStringLiteral("Your teams"));
    back->setAccessibleName(QStringLiteral("Back to your teams"));
    back->setToolTip(QStringLiteral("Back to your teams (Alt+Left)"));
    back->setIcon(kitIcon(QStringLiteral("chevron.left"), 12, Tokens::accent));
    back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    DashboardRouter *router = &m_services.router;
    connect(back, &QToolButton::clicked, this, [router] { router->goBack(); });
    line->addWidget(back);
    line->addStretch(1);
    m_back = back;
    row->hide();
    return row;
}

TeamDestination::PageCallbacks TeamDestination::callbacks(const QString &teamId)
{
    QPointer<TeamDestination> self(this);
    TeamDeployment *deployment = &m_services.deployment;
    DashboardRouter *router = &m_services.router;
    const QString workspaceId = m_services.workspaceId;
    return {
        // Returns at once; the deployment ends on Rooms.
        .onDeploy =
            [deployment, router, workspaceId](const QList<AgentRecipe> &crew, const QString &id,
                                              const QString &name,
                                              const std::optional<QString> &room) {
                // A room chosen here is the room the deploy goes into, as one it came from.
                if (room)
                    router->pendingTeamBindRoomID = room;
                QCoro::connect(deployment->deployTeam(crew, id, name, workspaceId), deployment,
                               [] {});
            },
        .onDeleted =
            [self, router, deployment, workspaceId] {
                router->manageTeamId.reset();
                // The workspace's copy goes at once: a library left with no team takes back the
                // copies it finds.
                QCoro::connect(deployment->services().syncWorkspaceObjects(workspaceId), deployment,
                               [] {});
                if (self)
                    self->choose();
            },
        .onRebind =
            [self, router](const QString &id) {
                router->manageTeamId = id;
                if (self)
                    self->choose();
            },
        .onLeadChanged =
            [deployment, workspaceId] {
                QCoro::connect(deployment->services().syncWorkspaceObjects(workspaceId), deployment,
                               [] {});
            },
        // The team the page was built for, whatever the router manages by the time it runs.
        .seatNewLead = [deployment, teamId, workspaceId]() -> QCoro::Task<std::optional<QString>> {
            return deployment->seatNewLead(teamId, workspaceId);
        },
        .roomPending = [router] { return router->pendingTeamBindRoomID.has_value(); },
    };
}

void TeamDestination::choose()
{
    const TeamScreenChoice choice
        = chooseTeamScreen(m_services.router.manageTeamId, m_services.recipes.savedTeams());
    if (m_screen && choice == m_choice)
        return;
    m_choice = choice;
    // The old screen may be the one asking (a page that just deleted its team): it goes later.
    if (QWidget *old = m_screen) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    const bool detail = choice.kind == TeamScreenChoice::Kind::Detail;
    m_screen = detail ? m_services.makePage(choice.teamId, callbacks(choice.teamId), this)
                      : m_services.makeHome(this);
    static_cast<QVBoxLayout *>(layout())->addWidget(m_screen, 1);
    m_backRow->setVisible(detail);
    m_screen->show();
}
