#pragma once

#include "foundation/hook.h"
#include "ui/teams/team_deployment.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class TeamPageController;

// The team destination: the page of the saved team the router manages, else the teams home,
// chosen again whenever the router or the saved teams change. The page's five requests become
// the deployment's tasks and router changes here. Above a team's page, "Your teams" leads back
// to the home, as Alt+Left does.
class TeamDestination final : public QWidget
{
    Q_OBJECT
public:
    // The host's answers to the page: deploy (ends on Rooms; into the room given, else the room
    // the person came from), whether such a room waits, leave, show another team, follow the
    // deployment's new lead, and seat it.
    struct PageCallbacks
    {
        Required<void(const QList<AgentRecipe> &crew, const QString &teamId, const QString &name,
                      const std::optional<QString> &room)>
            onDeploy;
        Required<void()> onDeleted;
        Required<void(const QString &teamId)> onRebind;
        Required<void()> onLeadChanged;
        Required<QCoro::Task<std::optional<QString>>()> seatNewLead;
        Required<bool()> roomPending;
    };

    struct Services
    {
        DashboardRouter &router;
        RecipeStore &recipes;
        TeamDeployment &deployment;
        QString workspaceId;
        // The page of a saved team with the callbacks it is given.
        Required<QWidget *(const QString &teamId, PageCallbacks callbacks, QWidget *parent)>
            makePage;
        // The teams home.
        Required<QWidget *(QWidget *parent)> makeHome;
    };

    TeamDestination(Services services, QWidget *parent = nullptr);

    const TeamScreenChoice &choice() const { return m_choice; }
    QWidget *screen() const { return m_screen; }
    // "Your teams", shown above a team's page only.
    QAbstractButton *backButton() const { return m_back; }
    TeamDeployment &deployment() const { return m_services.deployment; }
    // The five callbacks for a page of `teamId`.
    PageCallbacks callbacks(const QString &teamId);

private:
    void choose();
    QWidget *buildBack();

    Services m_services;
    TeamScreenChoice m_choice;
    QWidget *m_backRow = nullptr;
    QAbstractButton *m_back = nullptr;
    QPointer<QWidget> m_screen;
    bool m_shownOnce = false;
};
