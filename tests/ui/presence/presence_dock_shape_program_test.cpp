// The presence dock's open panel in the running program against the stand-in, on a 1440x900
// screen, at the window's default size and maximised: a team deployed in a room, one of its
// agents online on this computer ("vm") and the others offline. Every text of the panel shows
// whole inside the panel (the tally, "Show all", each row's host line) and each row's "…" lies
// inside it; an agent's name and a host name too long for the row end in "…". A row's name,
// state line and host line wear their own colours in both schemes. With TALLOWIN_SCREENSHOT_DIR
// set, saves the window with the open panel in both schemes.
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "foundation/user_defaults.h"
#include "local_cloud_server.h"
#include "program_test.h"
#include "rooms/room_services.h"
#include "rooms/rooms_nav.h"
#include "roster.h"
#include "teams/recipe_store.h"
#include "teams/team_services.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/participants/participants_sidebar.h"
#include "ui/presence/models/presence_dock_model.h"
#include "ui/presence/presence_dock.h"
#include "ui/shell/dashboard_shell.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"

#include "board_objects.h"
#include "screenshots.h"
#include "settled_layout.h"
#include "test_environment.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace presence_dock_shape_program_test {

namespace {

using namespace std::chrono_literals;
using TestSupport::programBound;
using TestSupport::waitUntil;

QJsonObject agentRow(const QString &id, const QString &name, const QString &color)
{
    return {{"id", "agt_" + id}, {"agent_id", id},        {"display_name", name},
            {"kind", "claude"},  {"avatar_color", color}, {"created_at", "2026-03-01T12:00:00Z"}};
}

struct WindowSize
{
    const char *name;
    QSize size;
};

void PrintTo(const WindowSize &row, std::ostream *out)
{
    *out << row.name;
}

struct SchemeRow
{
    const char *name;
    ColorScheme scheme;
};

void PrintTo(const SchemeRow &row, std::ostream *out)
{
    *out << row.name;
}

// The text a label draws: an eliding kit label draws its text cut to its width.
QString drawnText(const QLabel *label)
{
    if (const auto *text = qobject_cast<const TWText *>(label))
        return text->shownText();
    return label->text();
}

// The span of `widget` that `ancestor` shows along `orientation`, in `ancestor`'s coordinates:
// each parent on the way up cuts it to its own bounds, up to `scrolling`, a viewport that scrolls
// along it to show what it holds.
std::pair<int, int> shownSpan(const QWidget *widget, const QWidget *ancestor,
                              Qt::Orientation orientation, const QWidget *scrolling = nullptr)
{
    const auto along = [&](const QPoint &point) {
        return orientation == Qt::Horizontal ? point.x() : point.y();
    };
    const auto length = [&](const QWidget *part) {
        return orientation == Qt::Horizontal ? part->width() : part->height();
    };
    int from = 0;
    int to = length(widget);
    bool scrolled = false;
    for (const QWidget *at = widget; at && at != ancestor; at = at->parentWidget()) {
        from += along(at->pos());
        to += along(at->pos());
        const QWidget *parent = at->parentWidget();
        scrolled = scrolled || parent == scrolling;
        if (parent && !scrolled) {
            from = std::max(from, 0);
            to = std::min(to, length(parent));
        }
    }
    return {from, to};
}

// The kit label of `row` named `name` that the row shows.
const TWText *rowText(const QWidget *row, const QString &name)
{
    for (const TWText *label : row->findChildren<TWText *>(name))
        if (label->isVisibleTo(row))
            return label;
    return nullptr;
}

class DockPanel : public TestSupport::ProgramTest
{
protected:
    virtual QSize windowSize() const = 0;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud(
            {.agents
             = {agentRow("shelley", onlineName, "#A855F7"), agentRow("ondrel", "Ondrel", "#F59E0B"),
                agentRow("milo", "Milo", "#3B82F6"), agentRow("verity", "Verity", "#10B981"),
                agentRow("ada", "Ada", "#EF4444")},
             .welcome = Welcome::Seen}));
        // This computer runs one of them.
        auto &roster = cloud->state().area<LocalCloud::Roster>().workspaces[ws];
        roster.hosts.append({"host-1",
                             "s1",
                             hostName,
                             "linux",
                             "tallowin",
                             {},
                             {"shelley"},
                             QDateTime::currentDateTimeUtc()});
        LocalCloud::CloudState &state = cloud->state();
        room = state.area<LocalCloud::BoardObjects>()
                   .addWorkPackage(state, ws, "Landing page")
                   .value("id")
                   .toString();
        UserDefaults stored(TestSupport::testHome() + QStringLiteral("/defaults.conf"));
        stored.setValue(PresenceDockModel::expandedKey, true);
        stored.sync();
        ASSERT_NO_FATAL_FAILURE(
            startProgram({.awaitWorkspace = true, .lookAroundDismissed = true}));
        QRect frame(QPoint(0, 0), windowSize());
        frame.moveCenter(window()->screen()->availableGeometry().center());
        window()->setGeometry(frame);
        ASSERT_TRUE(waitUntil([&] { return window()->size() == windowSize(); }, programBound));
    }

    void TearDown() override
    {
        app->context().terminals().registry.terminateAll(QStringLiteral("test over"));
        waitUntil([&] { return app->context().terminals().registry.liveAgentIDs().isEmpty(); });
        ProgramTest::TearDown();
    }

    PresenceDock &dock() { return app->dashboardShell()->presenceDock(); }

    // The host keeps reporting, as a running host does: its agent stays online however long a
    // loaded machine takes to get the panel open (its report counts for 90 s).
    void keepHostSeen()
    {
        for (LocalCloud::Roster::Host &host :
             cloud->state().area<LocalCloud::Roster>().workspaces[ws].hosts) {
            if (host.id == QLatin1String("host-1"))
                host.lastSeen = QDateTime::currentDateTimeUtc();
        }
    }

    // The team deployed under `name` with the five of them, cast into the room and bound to it,
    // as a deploy into a room leaves it: a room bound to no team has no one in it.
    void deploy(const QString &name)
    {
        RecipeStore &recipes = app->context().teams().recipes;
        recipes.recordDeployment({.teamId = QStringLiteral("team-desk"),
                                  .teamName = name,
                                  .mintedAgentIds = {"shelley", "ondrel", "milo", "verity", "ada"},
                                  .roomId = room,
                                  .makeCurrent = true});
        recipes.assignTeam(QStringLiteral("team-desk"), room);
    }

    // The room shown with the team deployed into it under `teamName`, and its open panel.
    QWidget *openInRoom(const QString &teamName)
    {
        deploy(teamName);
        app->router().select(AppDestination::Work);
        app->context().rooms().nav.setSelection(RoomSelection::room(room));
        EXPECT_TRUE(waitUntil(
            [&] {
                keepHostSeen();
                return dock().model().scope().roomID == room;
            },
            programBound));
        return openPanel(teamName);
    }

    // The open panel once its opening motion has ended (at its own height, faded in whole), its
    // own list shows the room's team, with the team's name on its switcher and the online agent's
    // row drawn online, with its host, and its layout has settled (nothing in it moved or changed
    // size over a few turns of the event loop): what the tests read, in the panel they read it
    // in, rather than in whichever list is found first or in rows not laid out yet.
    QWidget *openPanel(const QString &teamName)
    {
        QWidget *shown = nullptr;
        TestSupport::LayoutStillness settled;
        EXPECT_TRUE(waitUntil(
            [&] {
                keepHostSeen();
                shown = nullptr;
                for (QWidget *part : dock().findChildren<QWidget *>("dock.panel"))
                    if (part->isVisible())
                        shown = part;
                if (!shown || shown->height() != dock().model().panelHeight()
                    || shown->graphicsEffect())
                    return false;
                auto *list = shown->findChild<ParticipantsSidebar *>();
                const QWidget *row
                    = list ? list->findChild<QWidget *>("participants.agent.shelley") : nullptr;
                const QWidget *switcher
                    = list ? list->findChild<QWidget *>("participants.teamSwitcher") : nullptr;
                return row && row->isVisible() && rowText(row, "participants.hostLine")
                    && list->model().onlineCount() == 1 && switcher
                    && switcher->accessibleName() == "Active team: " + teamName && settled(shown);
            },
            programBound));
        return shown;
    }

    // Every text and button of `panel` whole: nothing cut across, nothing cut up or down but by
    // the panel's own scroll view, each text as wide and as tall as its font draws it. The texts
    // and button titles shown.
    QStringList expectWhole(const QWidget *panel)
    {
        // The panel's scroll view scrolls its list up and down; nothing in it is cut otherwise.
        const QWidget *scrolling = nullptr;
        for (auto *view : panel->findChildren<QAbstractScrollArea *>("dock.list"))
            scrolling = view->viewport();
        EXPECT_TRUE(scrolling);
        const auto whole = [&](const QWidget *part) {
            const QPoint at = part->mapTo(panel, QPoint(0, 0));
            const auto [left, right] = shownSpan(part, panel, Qt::Horizontal);
            EXPECT_EQ(left, at.x()) << "cut at its left";
            EXPECT_EQ(right, at.x() + part->width())
                << "cut at its right: " << right - left << " of " << part->width() << " px shown";
            EXPECT_GE(at.x(), 1);
            EXPECT_LE(at.x() + part->width(), panel->width() - 1)
                << "past the panel's outline, " << panel->width() << " px wide";
            const auto [top, bottom] = shownSpan(part, panel, Qt::Vertical, scrolling);
            EXPECT_EQ(bottom - top, part->height()) << "cut from above or below: " << bottom - top
                                                    << " of " << part->height() << " px shown";
        };
        QStringList seen;
        for (const QLabel *label : panel->findChildren<QLabel *>()) {
            if (!label->isVisibleTo(panel) || label->text().isEmpty())
                continue;
            const QString text = drawnText(label);
            seen << text;
            SCOPED_TRACE(text.toStdString());
            whole(label);
            if (label->wordWrap())
                continue;
            const QRect content = label->contentsRect();
            const QFontMetrics metrics = label->fontMetrics();
            EXPECT_LE(metrics.horizontalAdvance(text), content.width())
                << "the text is wider than its label";
            EXPECT_GE(content.height(), metrics.height()) << "the label is shorter than its font";
        }
        for (const QAbstractButton *button : panel->findChildren<QAbstractButton *>()) {
            if (!button->isVisibleTo(panel))
                continue;
            SCOPED_TRACE(button->objectName().toStdString() + " " + button->text().toStdString());
            seen << button->text();
            whole(button);
        }
        return seen;
    }

    QString room;
    QString onlineName = QStringLiteral("Shelley");
    QString hostName = QStringLiteral("vm");
};

class DockPanelShape
    : public DockPanel
    , public testing::WithParamInterface<WindowSize>
{
protected:
    QSize windowSize() const override { return GetParam().size; }
};

// The online agent and this computer under names longer than the panel's rows.
class DockPanelLongNames : public DockPanelShape
{
protected:
    DockPanelLongNames()
    {
        onlineName = QStringLiteral("Shelley Anastasia Montgomery-Whitfield");
        hostName = QStringLiteral("build-server-north-rack-07.internal");
    }
};

class DockRowColours
    : public DockPanel
    , public testing::WithParamInterface<SchemeRow>
{
protected:
    QSize windowSize() const override { return DashboardWindow::defaultSize; }
};

} // namespace

TEST_P(DockPanelShape, EveryTextOfTheOpenPanelShowsWhole)
{
    QWidget *panel = openInRoom(QStringLiteral("The Midnight Desk"));
    ASSERT_TRUE(panel);
    QStringList seen = expectWhole(panel);
    const auto shown = [&](const QString &text) {
        return seen.contains(text) ? testing::AssertionSuccess()
                                   : testing::AssertionFailure() << seen.join(" | ").toStdString();
    };
    EXPECT_TRUE(shown(QStringLiteral("The Midnight Desk  \u25BE")));
    EXPECT_TRUE(shown(QStringLiteral("1 of 5 online")));
    EXPECT_TRUE(shown(QStringLiteral("Show all")));
    EXPECT_TRUE(shown(QStringLiteral("\u2302 vm")));
    TestSupport::saveWindowInBothSchemes(app->ui().theme(),
                                         QStringLiteral("dock-panel-in-a-room-")
                                             + QString::fromLatin1(GetParam().name),
                                         window(), [](const QWidget *) { return false; });

    // A name longer than the panel ends in an ellipsis on the switcher; the rest stays whole.
    deploy(QStringLiteral("The Midnight Desk of the Landing Page Launch"));
    panel = openPanel(QStringLiteral("The Midnight Desk of the Landing Page Launch"));
    ASSERT_TRUE(panel);
    seen = expectWhole(panel);
    const auto switcher = std::find_if(seen.cbegin(), seen.cend(), [](const QString &text) {
        return text.startsWith(QStringLiteral("The Midnight Desk"));
    });
    ASSERT_NE(switcher, seen.cend()) << seen.join(" | ").toStdString();
    EXPECT_TRUE(switcher->endsWith(QStringLiteral("\u2026  \u25BE"))) << switcher->toStdString();
    EXPECT_TRUE(shown(QStringLiteral("1 of 5 online")));
    EXPECT_TRUE(shown(QStringLiteral("\u2302 vm")));
}

TEST_P(DockPanelLongNames, ANameOrHostTooLongForTheRowEndsInAnEllipsis)
{
    QWidget *panel = openInRoom(QStringLiteral("The Midnight Desk"));
    ASSERT_TRUE(panel);
    const QStringList seen = expectWhole(panel);
    const QWidget *row = panel->findChild<QWidget *>("participants.agent.shelley");
    ASSERT_TRUE(row);
    const TWText *name = rowText(row, "participants.name");
    const TWText *host = rowText(row, "participants.hostLine");
    ASSERT_TRUE(name && host) << seen.join(" | ").toStdString();
    EXPECT_EQ(name->text(), onlineName);
    EXPECT_EQ(host->text(), QStringLiteral("\u2302 ") + hostName);
    for (const TWText *line : {name, host}) {
        SCOPED_TRACE(line->text().toStdString());
        const QString shown = line->shownText();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026"))) << shown.toStdString();
        EXPECT_TRUE(line->text().startsWith(shown.chopped(1))) << shown.toStdString();
        EXPECT_TRUE(seen.contains(shown));
    }
}

TEST_P(DockRowColours, ARowsNameStateAndHostWearTheirOwnColours)
{
    app->ui().theme().setSchemeOverride(GetParam().scheme);
    QWidget *panel = openInRoom(QStringLiteral("The Midnight Desk"));
    ASSERT_TRUE(panel);
    const QWidget *row = panel->findChild<QWidget *>("participants.agent.shelley");
    ASSERT_TRUE(row);
    const struct
    {
        const char *name;
        DynamicColor role;
    } lines[] = {{"participants.name", Tokens::ink},
                 {"participants.stateLine", Tokens::inkTertiary},
                 {"participants.hostLine", Tokens::inkTertiary}};
    for (const auto &line : lines) {
        SCOPED_TRACE(line.name);
        const TWText *label = rowText(row, QString::fromLatin1(line.name));
        ASSERT_TRUE(label);
        const QColor expected = line.role.resolve(GetParam().scheme);
        // The colour the kit gives the label, and the one its text is drawn in.
        EXPECT_EQ(label->palette().color(QPalette::WindowText).name().toStdString(),
                  expected.name().toStdString());
        EXPECT_EQ(label->palette().color(label->foregroundRole()).name().toStdString(),
                  expected.name().toStdString());
    }
    app->ui().theme().setSchemeOverride(std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DockPanelShape,
                         testing::Values(WindowSize {"DefaultSize", DashboardWindow::defaultSize},
                                         WindowSize {"Maximised", QSize(1440, 900)}),
                         [](const testing::TestParamInfo<WindowSize> &info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Sizes, DockPanelLongNames,
                         testing::Values(WindowSize {"DefaultSize", DashboardWindow::defaultSize},
                                         WindowSize {"Maximised", QSize(1440, 900)}),
                         [](const testing::TestParamInfo<WindowSize> &info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Schemes, DockRowColours,
                         testing::Values(SchemeRow {"Light", ColorScheme::Light},
                                         SchemeRow {"Dark", ColorScheme::Dark}),
                         [](const testing::TestParamInfo<SchemeRow> &info) {
                             return std::string(info.param.name);
                         });

} // namespace presence_dock_shape_program_test
