#pragma once

#include "foundation/hook.h"

#include <QPointer>
#include <QWidget>

class AdaptiveGridLayout;
class AttentionCueTarget;
class CastCell;
class CrewTile;
class FlowStrip;
class HelpLinks;
class HomeActionButton;
class NewTeamTile;
class QHBoxLayout;
class QMenu;
class SectionHeader;
class QScrollArea;
class SectionHeader;
class ShellNotificationHub;
class TeamCard;
class TeamRecommendOverlay;
class TeamRecommendService;
class TeamsHomeController;
class TWText;

// What the home opens beyond its controller: the help pages, the reminder row's notifications
// and the community gallery over a window.
struct TeamsHomeSheets
{
    HelpLinks &help;
    ShellNotificationHub &notifications;
    // "Browse the community".
    Required<void(QWidget *window)> openCommunity;
};

// The landing screen of the team destination: the running team with its cast, the saved teams,
// the new-team tile and the crews, and "Recommend a team" over the screen. Built once; it
// redraws from the controller, recreating cards only when their number changes. It owns the
// recommendation service for its lifetime, reset before each recommendation and cancelled
// whenever the overlay goes.
class TeamsHomeView final : public QWidget
{
    Q_OBJECT
public:
    TeamsHomeView(TeamsHomeController &home, TeamRecommendService &recommender,
                  TeamsHomeSheets sheets, QWidget *parent = nullptr);
    ~TeamsHomeView() override;

    TeamsHomeController &home() const { return m_home; }
    TeamRecommendService &recommender() const { return m_recommender; }
    bool recommending() const;
    TeamRecommendOverlay *overlay() const;
    // The "teams-newTeam" cue on "New team".
    AttentionCueTarget *newTeamCue() const { return m_newTeamCue; }
    QWidget *runningCard() const { return m_running; }
    QList<TeamCard *> teamCards() const { return m_teamCards; }
    QList<CastCell *> castCells() const { return m_castCells; }
    QList<CrewTile *> crewTiles() const { return m_crewTiles; }

    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildRunning();
    QWidget *buildSaved();
    QWidget *buildCrews();
    void refreshRunning();
    void refreshSaved();
    void startRecommending();
    void endRecommending();

    TeamsHomeController &m_home;
    TeamRecommendService &m_recommender;
    TeamsHomeSheets m_sheets;
    QScrollArea *m_scroll = nullptr;
    TWText *m_title = nullptr;
    // The title's line with the buttons beside it or under it.
    QWidget *m_headingLine = nullptr;
    TWText *m_subtitle = nullptr;
    HomeActionButton *m_recommend = nullptr;
    HomeActionButton *m_newTeam = nullptr;
    HomeActionButton *m_community = nullptr;
    AttentionCueTarget *m_newTeamCue = nullptr;
    // "Working now".
    QWidget *m_runningSection = nullptr;
    QWidget *m_running = nullptr;
    TWText *m_runningName = nullptr;
    SectionHeader *m_runningHeader = nullptr;
    TWText *m_runningDot = nullptr;
    TWText *m_runningBadge = nullptr;
    TWText *m_roomChip = nullptr;
    TWText *m_onlineSummary = nullptr;
    QWidget *m_castGrid = nullptr;
    AdaptiveGridLayout *m_castLayout = nullptr;
    QList<CastCell *> m_castCells;
    HomeActionButton *m_openRoom = nullptr;
    QMenu *m_openMenu = nullptr;
    HomeActionButton *m_manageCast = nullptr;
    // The saved teams.
    SectionHeader *m_savedHeader = nullptr;
    QWidget *m_savedGrid = nullptr;
    AdaptiveGridLayout *m_savedLayout = nullptr;
    QList<TeamCard *> m_teamCards;
    NewTeamTile *m_newTeamTile = nullptr;
    // The crews.
    QList<CrewTile *> m_crewTiles;
    QPointer<TeamRecommendOverlay> m_overlay;
    // An overlay fading out after it was dismissed; it still reads the service.
    QPointer<TeamRecommendOverlay> m_leaving;
};
