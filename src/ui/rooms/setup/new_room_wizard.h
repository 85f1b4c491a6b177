#pragma once

#include "coordination/ports/seat_reading.h"
#include "discussion/discussion_agent.h"
#include "foundation/hook.h"
#include "rooms/room_cast_outcome.h"
#include "rooms/work_package_draft.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class CreateWorkPackageForm;
class QAbstractButton;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class PersonaReading;
class TWLoader;
class TWText;
class WorkspaceRosterStore;

// The two-step "New room" sheet: the compact create-room form, then the team to cast (a
// deployed team, none, or one built next in Teams). It keeps the draft and the choice across
// both steps, hands them on in one call, and sends nothing itself. While its owner creates the
// room every button of the team step is disabled.
class NewRoomWizard final : public QDialog
{
    Q_OBJECT
public:
    enum class Step { Room, Team };
    static constexpr int sheetWidth = 480;

    NewRoomWizard(Required<void(const WorkPackageDraft &, const NewRoomTeamChoice &)> onCreate,
                  const PersonaReading &recipes, const WorkspaceRosterStore &roster,
                  QWidget *parent = nullptr);

    Step step() const { return m_step; }
    const WorkPackageDraft &draft() const { return m_draft; }
    const NewRoomTeamChoice &choice() const { return m_choice; }
    bool creating() const { return m_creating; }
    void setCreating(bool creating);

    // The lead, then the team's agents, each canonical agent once, named as the roster names
    // them: "Ada, Linus + 2 more"; with no names, the count of the team's agents ("3 agents").
    static QString memberSummary(const DeployedTeam &team, const QList<DiscussionAgent> &roster);

    CreateWorkPackageForm *form() const { return m_form; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *skipButton() const { return m_skip; }
    QPushButton *createButton() const { return m_create; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showRoomStep();
    void showTeamStep();
    void rebuildTeams();
    void choose(const NewRoomTeamChoice &choice);
    void submit(const NewRoomTeamChoice &choice);
    void refresh();
    void applyChrome();
    void fitToPage();
    QWidget *buildTeamStep();

    const Required<void(const WorkPackageDraft &, const NewRoomTeamChoice &)> m_onCreate;
    const PersonaReading &m_recipes;
    const WorkspaceRosterStore &m_roster;
    Step m_step = Step::Room;
    WorkPackageDraft m_draft;
    NewRoomTeamChoice m_choice = NewRoomTeamChoice::skip();
    bool m_creating = false;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_formPage = nullptr;
    CreateWorkPackageForm *m_form = nullptr;
    QWidget *m_teamPage = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QList<QAbstractButton *> m_rowButtons;
    QPushButton *m_back = nullptr;
    QPushButton *m_skip = nullptr;
    QPushButton *m_create = nullptr;
    TWLoader *m_loader = nullptr;
    TWText *m_createLabel = nullptr;
};
