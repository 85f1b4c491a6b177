// The words Objects, Activity and Search put on a fact and on the person's own upload, in the
// running program at its default size: a fact reads as the sentence Memory shows, never its
// stored key, the program's own as the program's, and what the person uploaded is "you". With
// TALLOWIN_SCREENSHOT_DIR set, it saves pictures of each in both colour schemes.
#include "api/api_client.h"
#include "memory/collections/activity_view_model.h"
#include "memory/search/search_view_model.h"
#include "memory_workspace.h"
#include "program_test.h"
#include "rooms/supervision/room_coordinator_record.h"
#include "roster.h"
#include "screenshots.h"
#include "tallowin_kit/url_encoding.h"
#include "task_runner.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/controls.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/theme.h"
#include "ui/memory/activity_view.h"
#include "ui/memory/models/object_rows_model.h"
#include "ui/memory/models/objects_view_model.h"
#include "ui/memory/objects_view.h"
#include "ui/memory/search/search_view.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"

#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace memory_words_program_test {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

class MemoryWords : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud());
        ASSERT_NO_FATAL_FAILURE(startProgram({.awaitWorkspace = true,
                                              .stepsTakenOut = true,
                                              .lookAroundDismissed = true,
                                              .awaitSidebar = true,
                                              .size = QSize(1080, 720),
                                              .active = true}));
        memory = TestSupport::MemoryWorkspace::seed(*cloud, ws, app->context().signIn().api);
        ASSERT_FALSE(memory.file.isEmpty());
        cloud->state().area<LocalCloud::Roster>().workspaces[ws].agents
            << QJsonObject {{"id", "agt_kit"},
                            {"agent_id", "claude-kit"},
                            {"display_name", "Kit"},
                            {"kind", "claude"},
                            {"created_at", "2026-03-01T12:00:00Z"}};
        // The room's coordinator as the program writes it: a fact the stand-in also keeps as an
        // object of type "fact" titled with the fact's key.
        const RoomCoordinatorRecord record {.room = memory.room,
                                            .coordinator = "claude-kit",
                                            .setAt = "2026-12-29T10:00:00Z",
                                            .setBy = "host-1",
                                            .reason = "user"};
        const auto written = TestSupport::runTask(app->context().signIn().api.send(
            APIRequest::withJson(HTTPMethod::Put,
                                 TallowinKit::workspacePath(ws) + "/facts/"
                                     + TallowinKit::pathSegment(record.factKey()),
                                 QJsonObject {{"value", *record.factValue()}})));
        ASSERT_TRUE(written && *written);
        key = record.factKey();
    }

    template<typename Screen> Screen *screen() const
    {
        QWidget *detail = window()->currentDetail();
        return detail ? detail->findChild<Screen *>() : nullptr;
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
        QTest::keyClick(window(), key, modifiers);
    }

    static QStringList lines(QListView *list, int role)
    {
        QStringList shown;
        for (int row = 0; list && row < list->model()->rowCount(); ++row)
            shown << list->model()->index(row, 0).data(role).toString();
        return shown;
    }

    void picture(const QString &name)
    {
        TestSupport::saveWindowInBothSchemes(app->ui().theme(), name, window(),
                                             [](const QWidget *) { return false; });
    }

    TestSupport::MemoryWorkspace memory;
    QString key;
};

TEST_F(MemoryWords, AFactReadsAsItsSentenceTheProgramsAsDizuriAndThePersonsOwnAsYou)
{
    const QString sentence = "Kit coordinates Ship the beta";
    // Objects: the fact's row reads as Memory reads it, from the program that keeps it.
    press(Qt::Key_3);
    ASSERT_TRUE(waitUntil(
        [&] {
            return lines(screen<ObjectsView>() ? screen<ObjectsView>()->list() : nullptr,
                         Qt::DisplayRole)
                .contains(sentence);
        },
        TestSupport::programBound))
        << lines(screen<ObjectsView>() ? screen<ObjectsView>()->list() : nullptr, Qt::DisplayRole)
               .join(" | ")
               .toStdString();
    QListView *objects = screen<ObjectsView>()->list();
    const QStringList titles = lines(objects, Qt::DisplayRole);
    const qsizetype factRow = titles.indexOf(sentence);
    EXPECT_EQ(lines(objects, ObjectRowsModel::SubtitleRole).at(factRow), "Fact · from Dizuri");
    EXPECT_EQ(lines(objects, Qt::AccessibleTextRole).at(factRow), sentence);
    for (const QString &title : titles)
        EXPECT_FALSE(title.contains(key) || title.contains("room-coordinator:"))
            << title.toStdString();
    picture("h135c-objects-fact-as-its-sentence");

    // Activity: who wrote it, then the same sentence.
    press(Qt::Key_1);
    ASSERT_EQ(app->router().selection(), AppDestination::Activity);
    ASSERT_TRUE(waitUntil(
        [&] {
            return lines(screen<ActivityView>() ? screen<ActivityView>()->list() : nullptr,
                         Qt::DisplayRole)
                .contains("Dizuri noted: " + sentence);
        },
        TestSupport::programBound))
        << lines(screen<ActivityView>() ? screen<ActivityView>()->list() : nullptr, Qt::DisplayRole)
               .join(" | ")
               .toStdString();
    for (const QString &title : lines(screen<ActivityView>()->list(), Qt::DisplayRole))
        EXPECT_FALSE(title.contains("room-coordinator:")) << title.toStdString();
    picture("h135c-activity-fact-as-its-sentence");

    // Search: the person's own upload is theirs.
    press(Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(
        waitUntil([&] { return screen<SearchView>() != nullptr; }, TestSupport::programBound));
    SearchView *search = screen<SearchView>();
    QLineEdit *field = search->field()->field();
    // The screen takes the workspace once shown, which empties its field.
    ASSERT_TRUE(waitUntil([&] { return field->isVisible() && search->model().workspaceId() == ws; },
                          TestSupport::programBound));
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, "release-notes");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil(
        [&] { return search->model().phase().kind == SearchViewModel::Phase::Case::Loaded; },
        TestSupport::programBound))
        << field->text().toStdString();
    EXPECT_EQ(lines(search->resultList(), Qt::DisplayRole), QStringList {"release-notes.md"});
    EXPECT_EQ(lines(search->resultList(), TWListRowDelegate::TrailingRole),
              QStringList {"from you"});
    picture("h135c-search-upload-from-you");
}

} // namespace memory_words_program_test
