// Every road by which a person puts a team into a room, in the running program against the
// stand-in with real clicks at the default window size: the room's ask (picking the team there,
// or recruiting it from the team page), the team page's Deploy into a room made before, the new
// room's team step, and a cast from the room's menu; each with a lead that runs here and with the
// workspace's managed coordinator, which this workspace does not run. Every road ends in the same
// room: bound to the team here and in the workspace's copy of the team, one coordinator (the lead,
// or the member that runs in its place), the agents' ready posts in the room, at most one notice,
// which counts the agents that did start and names one remedy; and after a restart the room is
// the same and asks nothing. With TALLOWIN_SCREENSHOT_DIR set, saves each road's room after the
// restart in both schemes.
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "app/shell_services.h"
#include "app/shell_toast_center.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "foundation/agent_id.h"
#include "program_test.h"
#include "rooms/room_services.h"
#include "rooms/work_packages_view_model.h"
#include "teams/recipe_store.h"
#include "teams/team_services.h"
#include "ui/chrome/dizuri_sidebar.h"
#include "ui/composer/composer_text_edit.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/dashboard_router.h"
#include "ui/rooms/interior/room_interior_view.h"
#include "ui/rooms/setup/create_work_package_form.h"
#include "ui/rooms/setup/new_room_wizard.h"
#include "ui/rooms/setup/room_team_picker.h"
#include "ui/settings/settings_view.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"
#include "ui/teams/home/teams_home_cards.h"
#include "ui/teams/home/teams_home_view.h"
#include "ui/teams/page/team_detail_view.h"
#include "ui/teams/page/team_header_panel.h"
#include "ui/teams/persona_library/persona_library_view.h"
#include "ui/teams/persona_library/send_to_room_sheet.h"

#include "board_objects.h"
#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "memory_objects.h"
#include "menu_clicks.h"
#include "screenshots.h"
#include "sidebar_rooms.h"
#include "task_runner.h"
#include "team_prompts.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace team_room_roads_program_test {

namespace {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

enum class Road {
    // A room made elsewhere asks who is in it; the person picks the team in the ask.
    PickedInTheRoomsAsk,
    // The room's ask sends the person to recruit; the team's page deploys into that room.
    RecruitedFromTheRoomsAsk,
    // A room made first, without a team; the team's page deploys into it.
    DeployedFromTheTeamPage,
    // The new room's team step names the team.
    ChosenWhileMakingTheRoom,
    // A team deployed on its own, then cast into the room from the room's menu.
    CastFromTheRoomsMenu,
    // The room took the team without Verity; Settings → Agents sends her there from her row's
    // "Send to a room…".
    SentFromThePersonaLibrary,
};

struct RoadCase
{
    const char *name;
    Road road;
    // The lead runs on this computer; else it is the workspace's managed coordinator, which
    // this workspace does not run.
    bool leadRunsHere;
};

class TeamRoomRoads
    : public TestSupport::ProgramTest
    , public testing::WithParamInterface<RoadCase>
{
protected:
    void SetUp() override
    {
        cli.setScenario("claude", "turn = reply\n");
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::PastWithTools}));
        ASSERT_NO_FATAL_FAILURE(start());
    }

    void TearDown() override
    {
        endProgram();
        ProgramTest::TearDown();
    }

    void start()
    {
        ASSERT_NO_FATAL_FAILURE(startProgram({.awaitWorkspace = true,
                                              .lookAroundDismissed = true,
                                              .awaitSidebar = true,
                                              .size = QSize(1080, 720)}));
        ASSERT_TRUE(waitUntil([&] { return app->context().rooms().workPackages(); },
                              TestSupport::programBound));
        // What the program tells the person of a team put into a room, as a toast or in the
        // room's banner.
        notices.clear();
        const auto noted = [this](const QString &text) {
            if (text.startsWith(QStringLiteral("Deployed \u201c"))
                || text.startsWith(QStringLiteral("Couldn't create agents")))
                notices << text;
        };
        QObject::connect(&app->context().shell().toasts, &ShellToastCenter::currentChanged,
                         app.get(), [this, noted] {
                             if (const auto &toast = app->context().shell().toasts.current())
                                 noted(toast->text);
                         });
        WorkPackagesViewModel *rooms = app->context().rooms().workPackages();
        QObject::connect(rooms, &WorkPackagesViewModel::errorChanged, app.get(), [rooms, noted] {
            if (rooms->error())
                noted(*rooms->error());
        });
    }

    // The program ends, its panes with it; the stand-in keeps running.
    void endProgram()
    {
        if (!app)
            return;
        TerminalRegistry &panes = app->context().terminals().registry;
        panes.terminateAll(QStringLiteral("test over"));
        waitUntil([&] { return panes.liveAgentIDs().isEmpty(); });
        app.reset();
    }

    RecipeStore &recipes() { return app->context().teams().recipes; }

    // The first visible button of that name in the window.
    QAbstractButton *button(const QString &name)
    {
        QAbstractButton *found = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] {
                found = nullptr;
                for (QAbstractButton *each : window()->findChildren<QAbstractButton *>(name))
                    if (each->isVisible())
                        found = each;
                return found != nullptr;
            },
            TestSupport::programBound))
            << name.toStdString();
        return found;
    }

    // The team of the case: "Dev Pod" from the teams home's crew tile (led by the managed
    // coordinator), or a team whose lead, Kit, runs on Claude Code here.
    QString makeTeam()
    {
        if (GetParam().leadRunsHere)
            return recipes().createTeam("Web Crew", "coder", {"quick-coder", "reviewer"}).value();
        QTest::mouseClick(button("nav.teams"), Qt::LeftButton);
        QTest::mouseClick(button("teamsHome.crew.dev-pod"), Qt::LeftButton);
        EXPECT_EQ(recipes().savedTeams().size(), 1);
        return recipes().savedTeams().value(0).id;
    }

    QString addRoomElsewhere(const char *title)
    {
        LocalCloud::CloudState &state = cloud->state();
        const QString id = state.area<LocalCloud::BoardObjects>()
                               .addWorkPackage(state, ws, title)
                               .value("id")
                               .toString();
        TestSupport::runTask(app->context().rooms().workPackages()->load(), 30s);
        return id;
    }

    // "New room", its name and objective typed, "Next", `pick` (a row's name) clicked when
    // given, then `press`; the room's id.
    QString makeRoomThroughTheWizard(const QString &pick,
                                     QPushButton *(NewRoomWizard::*press)() const,
                                     const QString &title = QStringLiteral("Landing page"))
    {
        QTest::mouseClick(button("nav.newRoom"), Qt::LeftButton);
        QPointer<NewRoomWizard> wizard;
        EXPECT_TRUE(waitUntil([&] {
            wizard = window()->findChild<NewRoomWizard *>();
            return wizard && wizard->isVisible();
        }));
        if (!wizard)
            return {};
        QTest::keyClicks(
            qobject_cast<QLineEdit *>(wizard->form()->field(CreateWorkPackageForm::Field::Name)),
            title);
        QTest::keyClicks(qobject_cast<QPlainTextEdit *>(
                             wizard->form()->field(CreateWorkPackageForm::Field::Objective)),
                         "Ship the launch page");
        QTest::mouseClick(wizard->form()->primaryButton(), Qt::LeftButton);
        if (!pick.isEmpty()) {
            auto *row = wizard->findChild<QAbstractButton *>(pick);
            EXPECT_TRUE(row) << pick.toStdString();
            if (!row)
                return {};
            QTest::mouseClick(row, Qt::LeftButton);
        }
        QTest::mouseClick(((*wizard).*press)(), Qt::LeftButton);
        EXPECT_TRUE(
            waitUntil([&] { return !wizard || !wizard->isVisible(); }, TestSupport::programBound));
        QString id;
        EXPECT_TRUE(waitUntil(
            [&] {
                for (const WorkPackageSummaryDTO &room : app->context().rooms().nav.rooms())
                    if (room.displayTitle() == title)
                        id = room.id;
                return !id.isEmpty();
            },
            TestSupport::programBound));
        return id;
    }

    RoomInteriorView *shownRoom(const QString &id)
    {
        RoomInteriorView *view = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] {
                view = nullptr;
                for (RoomInteriorView *each : window()->findChildren<RoomInteriorView *>())
                    if (each->isVisible() && each->room().roomID() == id)
                        view = each;
                return view && view->room().board().roomDetailLoaded();
            },
            TestSupport::programBound));
        return view;
    }

    RoomInteriorView *openRoom(const QString &id)
    {
        EXPECT_TRUE(TestSupport::clickSidebarRoom(window(), id));
        return shownRoom(id);
    }

    // The team's page, through the sidebar's Teams and its card on the home when the page does
    // not show at once.
    TeamDetailView *openTeamPage(const QString &team)
    {
        if (app->router().selection() != AppDestination::Team)
            QTest::mouseClick(button("nav.teams"), Qt::LeftButton);
        TeamDetailView *page = nullptr;
        waitUntil(
            [&] {
                page = window()->findChild<TeamDetailView *>();
                return (page && page->isVisible()) || window()->findChild<TeamsHomeView *>();
            },
            30s);
        if (!page || !page->isVisible())
            QTest::mouseClick(button("teamsHome.team." + accessibilitySlug(team)), Qt::LeftButton);
        EXPECT_TRUE(waitUntil(
            [&] {
                page = window()->findChild<TeamDetailView *>();
                return page && page->isVisible() && page->panel()->deployButton()->isEnabled();
            },
            60s));
        return page;
    }

    void deployFromThePage(const QString &team, const std::optional<QString> &intoRoom)
    {
        TeamDetailView *page = openTeamPage(team);
        ASSERT_TRUE(page);
        QTest::mouseClick(page->panel()->deployButton(), Qt::LeftButton);
        if (intoRoom) {
            QMenu *menu = nullptr;
            ASSERT_TRUE(waitUntil(
                [&] {
                    menu = window()->findChild<QMenu *>(page->panel()->deployButton()->objectName()
                                                        + "Menu");
                    return menu && menu->isVisible();
                },
                60s));
            auto *into
                = menu->findChild<QAction *>("team.deployInto." + accessibilitySlug(*intoRoom));
            ASSERT_TRUE(into);
            ASSERT_TRUE(TestSupport::clickMenuItem(menu, into));
        }
        ASSERT_TRUE(
            waitUntil([&] { return app->router().selection() == AppDestination::Work; }, 60s));
    }

    // The room's menu in the sidebar, its Team, then the team.
    void castFromTheRoomsMenu(const QString &room, const QString &teamName)
    {
        const QModelIndex row = TestSupport::sidebarRoomRow(window(), room);
        ASSERT_TRUE(row.isValid());
        QListView *list = window()->findChild<TWDizuriSidebar *>()->roomsList();
        // The menu, its Team, then the team; false when the menu closed before: the focus the
        // window system hands back once the ask's window went can arrive late on a busy machine
        // and close what opened in between, and the person opens it again.
        const auto chooseTheTeam = [&] {
            TestSupport::rightClick(list->viewport(), list->visualRect(row).center());
            QPointer<QMenu> menu;
            EXPECT_TRUE(waitUntil(
                [&] {
                    for (QMenu *each : window()->findChildren<QMenu *>())
                        if (each->isVisible() && each->objectName() == "roomMenu")
                            menu = each;
                    return menu != nullptr;
                },
                60s));
            if (!menu)
                return false;
            QAction *teams = nullptr;
            for (QAction *action : menu->actions())
                if (action->text() == "Team")
                    teams = action;
            EXPECT_TRUE(teams && teams->menu());
            if (!teams || !teams->menu())
                return false;
            QPointer<QMenu> submenu = teams->menu();
            if (!TestSupport::clickMenuItem(menu, teams))
                return false;
            // The submenu opens on the menu's own timer, which a busy start can hold back.
            waitUntil(
                [&] { return !menu || !menu->isVisible() || (submenu && submenu->isVisible()); },
                60s);
            if (!menu || !submenu || !submenu->isVisible())
                return false;
            QAction *chosen = nullptr;
            for (QAction *action : submenu->actions())
                if (action->text() == teamName)
                    chosen = action;
            EXPECT_TRUE(chosen) << teamName.toStdString();
            // A room without a team takes it at once, unasked.
            return chosen && TestSupport::clickMenuItem(submenu, chosen);
        };
        bool chosen = false;
        for (int attempt = 0; attempt < 3 && !chosen && !HasFailure(); ++attempt)
            chosen = chooseTheTeam();
        ASSERT_TRUE(chosen) << "the team menu";
    }

    // The road of the case, with the person's clicks; the room the team went into.
    QString takeTheRoad(const QString &team, const QString &teamName)
    {
        switch (GetParam().road) {
        case Road::PickedInTheRoomsAsk:
        case Road::RecruitedFromTheRoomsAsk: {
            const QString room = addRoomElsewhere("Landing page");
            RoomInteriorView *view = openRoom(room);
            EXPECT_TRUE(view);
            if (!view)
                return {};
            EXPECT_TRUE(waitUntil([&] { return view->sheet() && view->sheet()->isVisible(); }));
            if (!view->sheet())
                return {};
            if (GetParam().road == Road::PickedInTheRoomsAsk) {
                auto *row = view->sheet()->findChild<QAbstractButton *>("room.team."
                                                                        + accessibilitySlug(team));
                EXPECT_TRUE(row) << "the team the person just made is offered";
                if (row)
                    QTest::mouseClick(row, Qt::LeftButton);
            } else {
                auto *recruit = view->sheet()->findChild<QPushButton *>("room.teamRecruit");
                EXPECT_TRUE(recruit);
                if (recruit)
                    QTest::mouseClick(recruit, Qt::LeftButton);
                deployFromThePage(team, std::nullopt);
            }
            return room;
        }
        case Road::DeployedFromTheTeamPage: {
            app->router().select(AppDestination::Work);
            const QString room = makeRoomThroughTheWizard({}, &NewRoomWizard::skipButton);
            deployFromThePage(team, room);
            return room;
        }
        case Road::ChosenWhileMakingTheRoom:
            app->router().select(AppDestination::Work);
            return makeRoomThroughTheWizard("room.wizard.team." + accessibilitySlug(team),
                                            &NewRoomWizard::createButton);
        case Road::SentFromThePersonaLibrary: {
            for (const SavedTeam &saved : recipes().savedTeams()) {
                if (saved.id != team)
                    continue;
                for (const QString &member : saved.memberRecipeIds)
                    if (personaName(member) == "Verity")
                        recipes().removeTeamMember(team, member);
            }
            app->router().select(AppDestination::Work);
            const QString room = makeRoomThroughTheWizard(
                "room.wizard.team." + accessibilitySlug(team), &NewRoomWizard::createButton);
            EXPECT_TRUE(waitUntil([&] { return readyPosts().contains("milo"); }, 60s));
            notices.clear();
            sendFromTheLibrary("reviewer", room);
            return room;
        }
        case Road::CastFromTheRoomsMenu: {
            deployFromThePage(team, std::nullopt);
            notices.clear();
            const QString room = addRoomElsewhere("Landing page");
            // Left alone by the person: its ask is put away.
            RoomInteriorView *view = openRoom(room);
            if (view && waitUntil([&] { return view->sheet() && view->sheet()->isVisible(); })) {
                QTest::mouseClick(qobject_cast<RoomTeamPicker *>(view->sheet())->notNowButton(),
                                  Qt::LeftButton);
                // Gone, and the window active again: a menu opened before would close with it.
                EXPECT_TRUE(waitUntil([&] { return !view->sheet(); }));
                window()->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(window()));
            }
            castFromTheRoomsMenu(room, teamName);
            return room;
        }
        }
        return {};
    }

    // Settings → Agents, the persona's row, its "…", "Send to a room…", then the room.
    void sendFromTheLibrary(const QString &personaId, const QString &room)
    {
        app->router().select(AppDestination::Settings);
        SettingsView *settings = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                settings = window()->findChild<SettingsView *>();
                return settings && settings->isVisible();
            },
            TestSupport::programBound));
        QTest::mouseClick(settings->row(SettingsSection::Agents), Qt::LeftButton);
        PersonaLibraryRow *row = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                row = nullptr;
                if (auto *view = window()->findChild<PersonaLibraryView *>())
                    for (PersonaLibraryRow *each : view->rows())
                        if (each->entry().key == personaId && each->isVisible())
                            row = each;
                return row && !row->optionsButton()->rect().isEmpty();
            },
            TestSupport::programBound));
        ASSERT_TRUE(TestSupport::chooseFromButtonMenu(row->optionsButton(), "Send to a room…"));
        QPointer<SendToRoomSheet> sheet;
        ASSERT_TRUE(waitUntil([&] {
            sheet = window()->findChild<SendToRoomSheet *>();
            return sheet && sheet->isVisible();
        }));
        auto *choice = sheet->findChild<QPushButton *>("settings.agents.sendToRoom."
                                                       + accessibilitySlug(room));
        ASSERT_TRUE(choice);
        TestSupport::saveWindowInBothSchemes(
            app->ui().theme(), QStringLiteral("roads-send-to-a-room-sheet"), window(),
            [](const QWidget *top) { return qobject_cast<const SendToRoomSheet *>(top); });
        QTest::mouseClick(choice, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return app->router().selection() == AppDestination::Work; },
                              TestSupport::programBound));
    }

    QStringList agentCreates() const
    {
        QStringList ids;
        for (const LocalCloud::HttpRequest &request : cloud->received())
            if (request.method == "POST" && request.path.endsWith("/agents"))
                ids << request.jsonBody().value_or(QJsonObject {}).value("agent_id").toString();
        return ids;
    }

    // Each agent's ready announcement: agent id -> the room it went to ("" for the Lobby).
    QHash<QString, QString> readyPosts() const
    {
        QHash<QString, QString> rooms;
        for (const LocalCloud::HttpRequest &request : cloud->received()) {
            if (request.method != "POST" || !request.path.endsWith("/events"))
                continue;
            const QJsonObject body = request.jsonBody().value_or(QJsonObject {});
            if (body.value("payload").toObject().contains("host_status"))
                rooms.insert(body.value("on_behalf_of").toString(),
                             body.value("subject_object_id").toString());
        }
        return rooms;
    }

    // The rooms the workspace's copy of the team names.
    QStringList publishedRooms(const QString &teamName)
    {
        for (const QJsonObject &object :
             cloud->state().area<LocalCloud::MemoryObjects>().objects(ws)) {
            const QJsonObject content = object.value("content").toObject();
            if (object.value("type").toString() == "team"
                && content.value("name").toString() == teamName) {
                QStringList rooms;
                for (const QJsonValue &room : content.value("room_ids").toArray())
                    rooms << room.toString();
                return rooms;
            }
        }
        return {};
    }

    QString personaName(const QString &personaId)
    {
        for (const AgentRecipe &persona : recipes().allRecipes())
            if (persona.id == personaId)
                return persona.name;
        return {};
    }

    QString coordinatorOf(const QString &room)
    {
        return app->context().rooms().coordinatorOverrides.overrides().value(room);
    }

    TestSupport::FakeCliFolder cli;
    QStringList notices;
};

} // namespace

TEST_P(TeamRoomRoads, EveryRoadEndsInTheSameRoom)
{
    const QString team = makeTeam();
    ASSERT_FALSE(team.isEmpty());
    const QString teamName = recipes().savedTeams().value(0).name;
    const QString room = takeTheRoad(team, teamName);
    ASSERT_FALSE(room.isEmpty());

    // The room holds the team, here and in the workspace's copy of it.
    ASSERT_TRUE(waitUntil([&] { return recipes().teamByRoom().value(room) == team; }, 60s));
    EXPECT_TRUE(waitUntil([&] { return publishedRooms(teamName).contains(room); },
                          TestSupport::programBound))
        << publishedRooms(teamName).join(", ").toStdString();
    // One coordinator: the lead, or the member that runs in its place.
    const QString coordinator = GetParam().leadRunsHere ? "kit" : "milo";
    EXPECT_TRUE(
        waitUntil([&] { return coordinatorOf(room) == coordinator; }, TestSupport::programBound))
        << coordinatorOf(room).toStdString();
    // Each agent that started says it is ready, in the room.
    const QStringList started = GetParam().leadRunsHere ? QStringList {"kit", "milo", "verity"}
                                                        : QStringList {"milo", "verity"};
    ASSERT_TRUE(waitUntil([&] { return readyPosts().size() == started.size(); }, 60s))
        << QStringList(readyPosts().keys()).join(", ").toStdString();
    for (const QString &agent : started) {
        SCOPED_TRACE(agent.toStdString());
        EXPECT_EQ(readyPosts().value(agent), room);
    }
    // At most one notice, counting the agents that started, with one remedy.
    TestSupport::processEventsFor(300ms);
    notices.removeDuplicates();
    if (GetParam().leadRunsHere) {
        EXPECT_TRUE(notices.isEmpty()) << notices.join(" | ").toStdString();
    } else {
        EXPECT_EQ(notices.join(" | ").toStdString(),
                  "Deployed \u201cDev Pod\u201d: 2 of 3 agents started. Ondrel didn\u2019t start: "
                  "this workspace runs no managed coordinator. Milo takes the room\u2019s "
                  "messages instead; for a lead that runs here, choose \u201cMake Milo the "
                  "lead\u201d in its menu on the team page.");
    }

    // Started again, the program shows the same room and asks nothing.
    const qsizetype creates = agentCreates().size();
    ASSERT_NO_FATAL_FAILURE(endProgram());
    TestSupport::TeamPrompts prompts;
    ASSERT_NO_FATAL_FAILURE(start());
    RoomInteriorView *view = openRoom(room);
    ASSERT_TRUE(view);
    EXPECT_TRUE(waitUntil([&] { return recipes().teamByRoom().value(room) == team; },
                          TestSupport::programBound));
    EXPECT_TRUE(
        waitUntil([&] { return coordinatorOf(room) == coordinator; }, TestSupport::programBound))
        << coordinatorOf(room).toStdString();
    // The room's header says who takes its messages.
    const QString takes = (GetParam().leadRunsHere ? QStringLiteral("Kit") : QStringLiteral("Milo"))
        + QStringLiteral(" takes this room\u2019s messages");
    EXPECT_TRUE(waitUntil([&] { return view->coordinatorText()->text() == takes; },
                          TestSupport::programBound))
        << view->coordinatorText()->text().toStdString();
    EXPECT_TRUE(view->coordinatorText()->isVisible());
    TestSupport::processEventsFor(500ms);
    EXPECT_EQ(prompts.shown, 0) << "the room asks nothing";
    EXPECT_FALSE(view->sheet());
    EXPECT_EQ(agentCreates().size(), creates) << "no agent made again";
    TestSupport::saveWindowInBothSchemes(
        app->ui().theme(),
        QStringLiteral("roads-%1-after-a-restart").arg(QString::fromLatin1(GetParam().name)),
        window(), [](const QWidget *) { return false; });
}

INSTANTIATE_TEST_SUITE_P(
    Roads, TeamRoomRoads,
    testing::Values(
        RoadCase {"PickedInTheRoomsAsk", Road::PickedInTheRoomsAsk, true},
        RoadCase {"PickedInTheRoomsAskManagedLead", Road::PickedInTheRoomsAsk, false},
        RoadCase {"RecruitedFromTheRoomsAsk", Road::RecruitedFromTheRoomsAsk, true},
        RoadCase {"RecruitedFromTheRoomsAskManagedLead", Road::RecruitedFromTheRoomsAsk, false},
        RoadCase {"DeployedFromTheTeamPage", Road::DeployedFromTheTeamPage, true},
        RoadCase {"DeployedFromTheTeamPageManagedLead", Road::DeployedFromTheTeamPage, false},
        RoadCase {"ChosenWhileMakingTheRoom", Road::ChosenWhileMakingTheRoom, true},
        RoadCase {"ChosenWhileMakingTheRoomManagedLead", Road::ChosenWhileMakingTheRoom, false},
        RoadCase {"CastFromTheRoomsMenu", Road::CastFromTheRoomsMenu, true},
        RoadCase {"CastFromTheRoomsMenuManagedLead", Road::CastFromTheRoomsMenu, false},
        RoadCase {"SentFromThePersonaLibrary", Road::SentFromThePersonaLibrary, true},
        RoadCase {"SentFromThePersonaLibraryManagedLead", Road::SentFromThePersonaLibrary, false}),
    [](const testing::TestParamInfo<RoadCase> &info) { return std::string(info.param.name); });

// A room made with "Skip for now" after another room took a team: the room's team is the one bound
// to it, none here, so neither its cast nor its messages go to the other room's team.
class RoomWithoutATeam : public TeamRoomRoads
{
};

TEST_P(RoomWithoutATeam, HoldsNoneOfAnotherRoomsTeam)
{
    const QString team = makeTeam();
    ASSERT_FALSE(team.isEmpty());
    const QString teamName = recipes().savedTeams().value(0).name;
    const QString teamRoom = takeTheRoad(team, teamName);
    ASSERT_FALSE(teamRoom.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return recipes().teamByRoom().value(teamRoom) == team; }, 60s));
    const QStringList started = GetParam().leadRunsHere ? QStringList {"kit", "milo", "verity"}
                                                        : QStringList {"milo", "verity"};
    ASSERT_TRUE(waitUntil([&] { return readyPosts().size() == started.size(); }, 60s));

    app->router().select(AppDestination::Work);
    const QString room
        = makeRoomThroughTheWizard({}, &NewRoomWizard::skipButton, QStringLiteral("Pricing page"));
    ASSERT_FALSE(room.isEmpty());
    RoomInteriorView *view = shownRoom(room);
    ASSERT_TRUE(view);
    EXPECT_FALSE(recipes().teamByRoom().contains(room));
    EXPECT_TRUE(recipes().activeTeamAgentIds(room).isEmpty())
        << QStringList(recipes().activeTeamAgentIds(room).values()).join(", ").toStdString();
    EXPECT_TRUE(recipes().orderedActiveAgentIds(room).isEmpty())
        << recipes().orderedActiveAgentIds(room).join(", ").toStdString();
    EXPECT_TRUE(waitUntil(
        [&] {
            return view->coordinatorText()->text()
                == QStringLiteral("No one takes this room\u2019s messages yet");
        },
        TestSupport::programBound))
        << view->coordinatorText()->text().toStdString();
    // Nobody of the other room's team is in this one, as the participants beside it list.
    const QStringList members = view->room().cast().memberAgentIDs();
    for (const QString &agent : started) {
        SCOPED_TRACE(agent.toStdString());
        EXPECT_FALSE(members.contains(agent));
        EXPECT_FALSE(app->router().roomCastAgentIDs.contains(agent));
    }

    // A message that names nobody reaches none of the other room's team.
    AgentDeliveryService *delivery = app->context().deliveryService();
    ASSERT_TRUE(delivery);
    int delivered = 0;
    QObject::connect(delivery, &AgentDeliveryService::deliverNowFinished, app.get(),
                     [&delivered] { ++delivered; });
    auto *input = view->findChild<ComposerTextEdit *>();
    ASSERT_TRUE(input);
    QTest::mouseClick(input->viewport(), Qt::LeftButton);
    QTest::keyClicks(input, "Who picks up the pricing page?");
    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return delivered > 0; }, TestSupport::programBound))
        << "the post is delivered";
    // As long as a pane takes to be typed a message it was handed.
    TestSupport::processEventsFor(500ms);
    EXPECT_FALSE(cli.received("claude").contains("Who picks up the pricing page?"));
    TestSupport::saveWindowInBothSchemes(app->ui().theme(),
                                         QStringLiteral("roads-room-without-a-team"), window(),
                                         [](const QWidget *) { return false; });
}

INSTANTIATE_TEST_SUITE_P(
    Roads, RoomWithoutATeam,
    testing::Values(RoadCase {"BesideATeamWhoseLeadRunsHere", Road::ChosenWhileMakingTheRoom, true},
                    RoadCase {"BesideATeamWithAManagedLead", Road::ChosenWhileMakingTheRoom,
                              false}),
    [](const testing::TestParamInfo<RoadCase> &info) { return std::string(info.param.name); });

} // namespace team_room_roads_program_test
