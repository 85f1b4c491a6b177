// The new-room wizard and the room team picker as a person uses them: typing the room, going
// on to its team, choosing a row, going back and forth, skipping, and the member lines of the
// teams each lists.
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "roster_agents.h"
#include "teams/recipe_store.h"
#include "ui/kit/kit_text.h"
#include "ui/rooms/setup/create_work_package_form.h"
#include "ui/rooms/setup/new_room_wizard.h"
#include "ui/rooms/setup/room_setup_rows.h"
#include "ui/rooms/setup/room_team_picker.h"

#include "manual_clock.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace new_room_wizard_test {

namespace {

// An in-memory source of teams and personas whose lists the tests fill directly. Changing a list
// tells nobody: a test that wants an open dialog to follow must emit the change signal itself.
class TeamsStore final : public PersonaReading
{
public:
    QList<DeployedTeam> teams;
    QList<AgentRecipe> personas;
    QList<DeployedTeam> deployedTeams() const override { return teams; }
    QList<AgentRecipe> allRecipes() const override { return personas; }
};

// The lead is not added to the agents, so a test can set up a lead who is missing from the list.
// Member recipe ids stay at their default, and a test that needs them sets them afterwards.
DeployedTeam team(const QString &id, const QString &name, const QString &lead,
                  const QStringList &agents)
{
    DeployedTeam t;
    t.id = id;
    t.name = name;
    t.leadAgentId = lead;
    t.agentIds = agents;
    return t;
}

AgentRecipe persona(const QString &id, const QString &name)
{
    AgentRecipe p;
    p.id = id;
    p.name = name;
    return p;
}

// The summary is computed from a team and a roster alone, so no wizard is opened here.
TEST(NewRoomMemberSummary, NamesTheLeadAndAgentsOnceAsTheRosterNamesThem)
{
    // Ada's name is padded and dev-3's is blank, to show that names are trimmed and that an agent
    // without a visible name is left out.
    const QList<DiscussionAgent> roster {rosterAgent("lead-1", "  Ada\t", {.rowId = "lead-1"}),
                                         rosterAgent("dev-1", "Linus", {.rowId = "dev-1"}),
                                         rosterAgent("dev-2", "Grace", {.rowId = "dev-2"}),
                                         rosterAgent("dev-3", "   ", {.rowId = "dev-3"})};
    struct Case
    {
        DeployedTeam team;
        QString expected;
    };
    // The lead comes first, then the agents, each once, with two named and the rest counted:
    // lead-1 with dev-1 and dev-2 makes three, so two names and one more. When no id is on the
    // roster, the number of listed agents is given instead.
    const QList<Case> cases {
        {team("t", "T", "lead-1", {"lead-1", "dev-1"}), "Ada, Linus"},
        {team("t", "T", "lead-1", {"dev-1", "dev-2"}), "Ada, Linus + 1 more"},
        {team("t", "T", "ghost", {"nobody", "none"}), "2 agents"},
        // The lead counts only when listed among the agents.
        {team("t", "T", "ghost", {}), "0 agents"},
        {team("t", "T", "dev-3", {"dev-3", "dev-2"}), "Grace"},
    };
    // The agent ids are printed on failure because the cases share one team id and name.
    for (const Case &c : cases)
        EXPECT_EQ(NewRoomWizard::memberSummary(c.team, roster), c.expected)
            << c.team.agentIds.join(",").toStdString();
}

// The picker's rule differs from the wizard's: personas named by the team come before anyone on
// the roster, and when neither gives a name the line says so instead of counting agents.
TEST(RoomTeamPickerMemberSummary, PrefersMemberPersonasThenTheCastOnTheRoster)
{
    const QList<DiscussionAgent> roster {rosterAgent("lead-1", "Ada", {.rowId = "lead-1"}),
                                         rosterAgent("dev-1", "Linus", {.rowId = "dev-1"}),
                                         rosterAgent("dev-2", "Grace", {.rowId = "dev-2"})};
    const QList<AgentRecipe> personas {persona("p-1", " Kai "), persona("p-2", "Mira"),
                                       persona("p-3", "Noor")};
    // Neither the lead nor the agents could supply a name here, so the result can only come from
    // the personas. Of the four recipe ids the unknown one is skipped, leaving three: two named
    // and one more.
    DeployedTeam withPersonas = team("t", "T", "nobody", {});
    withPersonas.memberRecipeIds = QStringList {"p-1", "missing", "p-2", "p-3"};
    // An unknown recipe id falls through to the roster, and x and y are not there either, so both
    // sources are used up.
    DeployedTeam strangers = team("t", "T", "x", {"y"});
    strangers.memberRecipeIds = QStringList {"missing"};
    struct Case
    {
        DeployedTeam team;
        QString expected;
    };
    const QList<Case> cases {
        // Persona names as they are, untrimmed, even with no agent on the roster.
        {withPersonas, " Kai , Mira + 1 more"},
        {strangers, "No members on the roster"},
        {team("t", "T", "ghost", {"nobody"}), "No members on the roster"},
        {team("t", "T", "lead-1", {"lead-1", "dev-1"}), "Ada, Linus"},
        {team("t", "T", "lead-1", {"dev-1", "dev-2"}), "Ada, Linus + 1 more"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RoomTeamPicker::memberSummary(c.team, personas, roster), c.expected);
}

// The wizard runs against a filled store and a real roster store on a manual clock, and its
// submissions are recorded instead of creating rooms. The clock is declared ahead of the roster
// parts and the roster because both are built from it, and store and roster ahead of the wizard
// that reads them.
class NewRoomWizardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The ids hold a dot and a space on purpose. The rows' object names turn either into a
        // dash, as in team-one and team-two, while the choice handed on must keep the id as it is.
        store.teams = {team("team.one", "Launch crew", "lead-1", {"lead-1", "dev-1"}),
                       team("team two", "Docs crew", "dev-2", {"dev-2"})};
        roster.setAgents({rosterAgent("lead-1", "Ada", {.rowId = "lead-1"}),
                          rosterAgent("dev-1", "Linus", {.rowId = "dev-1"}),
                          rosterAgent("dev-2", "Grace", {.rowId = "dev-2"})});
        make();
    }
    void make()
    {
        // Replaces the current wizard, so a test that changes the teams can call this to get one
        // built from the new list. Recorded submissions are kept across calls.
        wizard = std::make_unique<NewRoomWizard>(
            [this](const WorkPackageDraft &draft, const NewRoomTeamChoice &choice) {
                created.append({draft, choice});
            },
            store, roster);
        wizard->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard.get()));
    }
    void typeRoom(const QString &name, const QString &objective)
    {
        // The casts also check the layout: the wizard's form is the compact one, whose objective
        // is a text area, and any other editor gives null and fails below.
        auto *nameField
            = qobject_cast<QLineEdit *>(wizard->form()->field(CreateWorkPackageForm::Field::Name));
        auto *objectiveField = qobject_cast<QPlainTextEdit *>(
            wizard->form()->field(CreateWorkPackageForm::Field::Objective));
        ASSERT_TRUE(nameField && objectiveField);
        QTest::keyClicks(nameField, name);
        QTest::keyClicks(objectiveField, objective);
    }
    void next() { QTest::mouseClick(wizard->form()->primaryButton(), Qt::LeftButton); }
    // Finds a row by object name and gives null when there is none, so a renamed row shows up as a
    // failed lookup.
    template<typename T> T *row(const QString &name) { return wizard->findChild<T *>(name); }
    // The visible words sit in a text widget inside the button, not in the button's own text.
    QString primaryText() const
    {
        const auto *label = wizard->createButton()->findChild<TWText *>();
        return label ? label->text() : QString();
    }

    TeamsStore store;
    TestSupport::ManualClock clock;
    TestSupport::QuietRosterParts rosterParts {clock};
    WorkspaceRosterStore roster {clock, clock, rosterParts.collaborators()};
    std::unique_ptr<NewRoomWizard> wizard;
    QList<std::pair<WorkPackageDraft, NewRoomTeamChoice>> created;
};

TEST_F(NewRoomWizardTest, NextKeepsTheDraftAndAFreshTeamStepCreatesWithoutATeam)
{
    EXPECT_EQ(wizard->step(), NewRoomWizard::Step::Room);
    EXPECT_EQ(wizard->width(), NewRoomWizard::sheetWidth);
    // With no objective typed yet, the first step cannot be left.
    EXPECT_FALSE(wizard->form()->primaryButton()->isEnabled());
    typeRoom("  Docs site ", "Publish the guides");
    next();
    ASSERT_EQ(wizard->step(), NewRoomWizard::Step::Team);
    // The draft is already tidied when the second step opens: the typed name had spaces on both
    // sides.
    EXPECT_EQ(wizard->draft().name, "Docs site");
    EXPECT_EQ(wizard->draft().objective, "Publish the guides");
    EXPECT_TRUE(wizard->skipButton()->isVisible());
    EXPECT_EQ(primaryText(), "Create room");
    auto *first = row<RoomTeamRow>("room.wizard.team.team-one");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->summary(), "Ada, Linus");
    EXPECT_TRUE(row<RoomTeamRow>("room.wizard.team.team-two"));
    // Next only moves on to the team step; nothing is handed to the owner until that step is
    // submitted.
    EXPECT_TRUE(created.isEmpty());

    // No row was clicked, and an untouched team step counts as skipping.
    QTest::mouseClick(wizard->createButton(), Qt::LeftButton);
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0].first.name, "Docs site");
    EXPECT_EQ(created[0].second, NewRoomTeamChoice::skip());
}

TEST_F(NewRoomWizardTest, BuildRowRelabelsAndHidesSkipAndATeamRowBringsThemBack)
{
    typeRoom("R", "Do it");
    next();
    auto *build = row<RoomBuildTeamRow>("room.wizard.build");
    ASSERT_TRUE(build);
    // Building a team and skipping exclude each other, so this choice hides the skip button and
    // changes the main button's label.
    QTest::mouseClick(build, Qt::LeftButton);
    EXPECT_EQ(wizard->choice(), NewRoomTeamChoice::build());
    EXPECT_TRUE(build->selected());
    EXPECT_FALSE(wizard->skipButton()->isVisible());
    EXPECT_EQ(primaryText(), "Create & build");

    auto *docs = row<RoomTeamRow>("room.wizard.team.team-two");
    // The rows share one choice: picking a team clears the build row and undoes both changes it
    // made.
    QTest::mouseClick(docs, Qt::LeftButton);
    EXPECT_EQ(wizard->choice(), NewRoomTeamChoice::existing("team two"));
    EXPECT_TRUE(docs->selected());
    EXPECT_FALSE(build->selected());
    EXPECT_TRUE(wizard->skipButton()->isVisible());
    EXPECT_EQ(primaryText(), "Create room");

    QTest::mouseClick(wizard->createButton(), Qt::LeftButton);
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0].second, NewRoomTeamChoice::existing("team two"));
}

TEST_F(NewRoomWizardTest, ReturnOnTheTeamStepCreatesWithTheChosenTeam)
{
    typeRoom("R", "Do it");
    next();
    QTest::mouseClick(row<RoomTeamRow>("room.wizard.team.team-one"), Qt::LeftButton);
    // The key goes wherever the click left the focus, or to the wizard itself when nothing has it,
    // so Return must work without focus on the create button.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : wizard.get(),
                    Qt::Key_Return);
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0].second, NewRoomTeamChoice::existing("team.one"));
}

TEST_F(NewRoomWizardTest, SkipSubmitsSkipEvenWithARowSelected)
{
    typeRoom("R", "Do it");
    next();
    QTest::mouseClick(row<RoomTeamRow>("room.wizard.team.team-one"), Qt::LeftButton);
    // The skip button overrides the row chosen just before, so what is submitted is not always the
    // wizard's current choice.
    QTest::mouseClick(wizard->skipButton(), Qt::LeftButton);
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0].second, NewRoomTeamChoice::skip());
}

TEST_F(NewRoomWizardTest, BackKeepsTheDraftAndTheChosenTeam)
{
    typeRoom("Docs site", "Publish the guides");
    next();
    // This is a copy, taken to compare with the draft after a trip back to the first step and
    // forward again.
    const WorkPackageDraft first = wizard->draft();
    QTest::mouseClick(row<RoomTeamRow>("room.wizard.team.team-one"), Qt::LeftButton);
    QTest::mouseClick(wizard->backButton(), Qt::LeftButton);
    ASSERT_EQ(wizard->step(), NewRoomWizard::Step::Room);
    auto *name
        = qobject_cast<QLineEdit *>(wizard->form()->field(CreateWorkPackageForm::Field::Name));
    // The form empties itself on each submission, Next included, so finding the name here shows
    // that going back fills the form from the draft.
    EXPECT_EQ(name->text(), "Docs site");
    // Ctrl+Return is Next.
    QTest::keyClick(name, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(wizard->step(), NewRoomWizard::Step::Team);
    EXPECT_EQ(wizard->draft(), first);
    // Both are checked because the row's highlight and the stored choice could drift apart when
    // the step is shown a second time.
    EXPECT_TRUE(row<RoomTeamRow>("room.wizard.team.team-one")->selected());
    EXPECT_EQ(wizard->choice(), NewRoomTeamChoice::existing("team.one"));
}

TEST_F(NewRoomWizardTest, WhileCreatingEveryButtonOfTheTeamStepIsDisabled)
{
    typeRoom("R", "Do it");
    next();
    // The owner switches this on while the room is being made. The rows must stop reacting too, or
    // the choice could change after it was submitted.
    wizard->setCreating(true);
    EXPECT_FALSE(wizard->backButton()->isEnabled());
    EXPECT_FALSE(wizard->skipButton()->isEnabled());
    EXPECT_FALSE(wizard->createButton()->isEnabled());
    EXPECT_EQ(primaryText(), "Creating…");
    QTest::mouseClick(wizard->createButton(), Qt::LeftButton);
    QTest::mouseClick(row<RoomTeamRow>("room.wizard.team.team-one"), Qt::LeftButton);
    EXPECT_TRUE(created.isEmpty());
    // Still the starting choice, so the click on the team row had no effect.
    EXPECT_EQ(wizard->choice(), NewRoomTeamChoice::skip());
    wizard->setCreating(false);
    EXPECT_EQ(primaryText(), "Create room");
}

TEST_F(NewRoomWizardTest, WithNoDeployedTeamsOnlyTheBuildRowShowsAndCancelIsStepOnesOwn)
{
    store.teams.clear();
    // SetUp already built a wizard listing two teams, so a new one is needed to see the emptied
    // store.
    make();
    typeRoom("R", "Do it");
    next();
    auto *none = wizard->findChild<TWText *>("room.wizard.noTeams");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text(), "No teams deployed yet — build one to cast this room.");
    EXPECT_TRUE(wizard->findChildren<RoomTeamRow *>().isEmpty());
    EXPECT_TRUE(row<RoomBuildTeamRow>("room.wizard.build"));

    // A fresh wizard starts at the first step again, where the form's own cancel button is the one
    // that closes the dialog.
    make();
    // The pointer would turn null if the dialog were deleted on closing; the checks below need it
    // still there, hidden and rejected.
    QPointer<NewRoomWizard> open = wizard.get();
    QTest::mouseClick(wizard->form()->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(open->isVisible());
    EXPECT_EQ(open->result(), QDialog::Rejected);
}

// The picker is opened for a room that already exists. Both of its callbacks write to one list, so
// a test sees which of them ran, in what order, and that neither did.
class RoomTeamPickerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The lead is left out of the agents here, yet the row's summary must still name Ada
        // first.
        store.teams = {team("team.one", "Launch crew", "lead-1", {"dev-1"})};
        roster.setAgents({rosterAgent("lead-1", "Ada", {.rowId = "lead-1"}),
                          rosterAgent("dev-1", "Linus", {.rowId = "dev-1"})});
        picker = std::make_unique<RoomTeamPicker>(
            "room-1", "Docs site", [this] { calls << "recruit"; },
            [this](const QString &id) { calls << "pick " + id; }, store, roster);
        picker->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.get()));
    }
    TeamsStore store;
    TestSupport::ManualClock clock;
    TestSupport::QuietRosterParts rosterParts {clock};
    WorkspaceRosterStore roster {clock, clock, rosterParts.collaborators()};
    std::unique_ptr<RoomTeamPicker> picker;
    QStringList calls;
};

TEST_F(RoomTeamPickerTest, PickingARowHandsOnItsIdAndCloses)
{
    EXPECT_EQ(picker->findChild<TWText *>("room.teamMenu.title")->text(), "Who's in Docs site?");
    // The object name has the dash form of the id, but the callback below receives team.one
    // unchanged.
    auto *row = picker->findChild<RoomTeamRow *>("room.team.team-one");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->summary(), "Ada, Linus");
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(calls, QStringList {"pick team.one"});
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(picker->result(), QDialog::Accepted);
}

TEST_F(RoomTeamPickerTest, TheTitleFollowsTheRoomsNameAndSaysThisRoomWithoutOne)
{
    auto *title = picker->findChild<TWText *>("room.teamMenu.title");
    // An empty name must not leave a gap in the title, so it falls back to a general wording.
    picker->setRoomName(QString());
    EXPECT_EQ(title->text(), "Who's in this room?");
    picker->setRoomName("Launch the beta");
    EXPECT_EQ(title->text(), "Who's in Launch the beta?");
}

TEST_F(RoomTeamPickerTest, RecruitCallsThenClosesAndNotNowOrEscapeOnlyClose)
{
    QTest::mouseClick(picker->recruitButton(), Qt::LeftButton);
    EXPECT_EQ(calls, QStringList {"recruit"});
    EXPECT_FALSE(picker->isVisible());

    // The same picker is shown again after closing. The list is cleared first so that the last
    // check covers only the two ways of leaving without a choice.
    calls.clear();
    picker->show();
    QTest::mouseClick(picker->notNowButton(), Qt::LeftButton);
    EXPECT_FALSE(picker->isVisible());
    picker->show();
    // The dialog has to be on screen again before it can be sent the Escape key.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.get()));
    QTest::keyClick(picker.get(), Qt::Key_Escape);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(RoomTeamPickerTest, ATeamDeployedWhileOpenIsListedAndNoTeamsSaysSo)
{
    store.teams.append(team("t2", "Docs crew", "x", {}));
    // The store does not announce the added team by itself, so the signal is sent by hand, as a
    // real deployment would cause while the picker is open.
    Q_EMIT store.deployedTeamsChanged();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(picker->findChild<RoomTeamRow *>("room.team.t2"));

    store.teams.clear();
    Q_EMIT store.deployedTeamsChanged();
    // A widget given up with deleteLater remains a child until its deferred delete event is
    // handled. Sending those events now keeps old rows from being found by the check that none are
    // left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(picker->findChildren<RoomTeamRow *>().isEmpty());
    // The empty-state lines are looked up by their words, so every text in the picker is gathered
    // first.
    QStringList texts;
    for (const TWText *text : picker->findChildren<TWText *>())
        texts << text->text();
    EXPECT_TRUE(texts.contains("No teams deployed yet."));
    EXPECT_TRUE(texts.contains("Build one in Teams to cast this room."));
}

} // namespace

} // namespace new_room_wizard_test
