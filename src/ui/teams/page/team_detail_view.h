#pragma once

#include "ui/onboarding/cli_setup_sheet.h"
#include "ui/teams/add_agent/add_agent_wizard.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QDialog;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class TeamBenchStrip;
class TeamCrewArea;
class TeamHeaderPanel;
class TeamPageController;
class TeamRosterRow;
class TWDialogCenter;
class TWDialogRequester;
class TWPageHero;
class TWText;
class UserDefaults;

// What the page's sheets are opened with beyond the controller's stores: the coding tools'
// setup sheet's services and the add-agent wizard's purpose step.
struct TeamPageSheets
{
    // Where the bench keeps its grouping.
    UserDefaults &defaults;
    CLISetupSheet::Services cliSetup;
    AddAgentPurposeStep purposeStep = AddAgentWizard::plainPurposeStep();
};

// The crew area: the member rows over the dashed add-agent button, a drop area for bench
// payloads whose hover draws the accent wash and dashed border.
class TeamCrewArea final : public QWidget
{
    Q_OBJECT
public:
    TeamCrewArea(TeamPageController &page, QWidget *parent = nullptr);

    QVBoxLayout *rows() const { return m_rows; }
    QAbstractButton *addAgentButton() const { return m_addAgent; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    TeamPageController &m_page;
    QVBoxLayout *m_rows;
    QAbstractButton *m_addAgent;
};

// The page of one saved team: the roster column (hero, crew area, caption, starters with the
// bench) beside the 260 px side panel, or, when the team is gone, a clear placeholder that
// calls `onDeleted` each time it is shown. Built once; redraws from the controller.
class TeamDetailView final : public QWidget
{
    Q_OBJECT
public:
    TeamDetailView(TeamPageController &page, TWDialogCenter &dialogs, TeamPageSheets sheets,
                   QWidget *parent = nullptr);
    ~TeamDetailView() override;

    TeamPageController &page() const { return m_page; }
    TWPageHero *hero() const { return m_hero; }
    TeamCrewArea *crewArea() const { return m_crew; }
    TeamHeaderPanel *panel() const { return m_panel; }
    QAbstractButton *startersToggle() const { return m_startersToggle; }
    // Where the bench strip sits, under the starters toggle.
    QWidget *startersContent() const { return m_startersContent; }
    QWidget *placeholder() const { return m_placeholder; }
    TeamBenchStrip *benchStrip() const { return m_bench; }
    const QList<TeamRosterRow *> &memberRows() const { return m_memberRows; }
    QDialog *openSheet() const { return m_sheet; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    enum class Sheet { None, AddAgent, PersonaDetail, CliSetup };
    void refresh();
    void refreshRows();
    void refreshDialogs();
    void refreshSheets();
    void closeSheet();
    QDialog *presentSheet(Sheet kind);

    TeamPageController &m_page;
    TeamPageSheets m_sheets;
    QWidget *m_content;
    QWidget *m_placeholder;
    QScrollArea *m_scroll;
    TWPageHero *m_hero;
    QWidget *m_pillWidget;
    TeamCrewArea *m_crew;
    QAbstractButton *m_startersToggle;
    QWidget *m_startersContent;
    QVBoxLayout *m_startersLayout;
    TeamHeaderPanel *m_panel;
    TeamBenchStrip *m_bench;
    QList<TeamRosterRow *> m_memberRows;
    // What each row's menu was built from: rebuilt only when that changes.
    QList<QPair<AgentRecipe, QString>> m_rowMenus;
    QList<AgentRecipe> m_shownPersonas;
    TWDialogRequester *m_renameDialog;
    TWDialogRequester *m_leadDialog;
    TWDialogRequester *m_redeployDialog;
    TWDialogRequester *m_restartDialog;
    QPointer<QDialog> m_sheet;
    Sheet m_sheetKind = Sheet::None;
    bool m_refreshing = false;
};
