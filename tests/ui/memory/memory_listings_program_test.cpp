// Every screen of the running program that lists memory objects or their links, over one
// workspace holding what makes a stored key leak: a fact the program wrote for a coordinator the
// workspace never ran, the program's own team and Steps list, a link to a decision since
// deleted, links of every kind the program and agents make, an archived fact, a collection of
// them, a tool's own object and an agent's message that mentions the fact. Each screen is a row
// of the table, built from the places that name objects, writers and links (`ObjectNaming`,
// `MemoryWords`, `FactReading` and the list readers before them) and from every destination the
// sidebar lists; each shows no id, fact key, wire type or source word.
#include "api/api_client.h"
#include "board_objects.h"
#include "event_log.h"
#include "memory/collections/collections_service.h"
#include "memory/memory_services.h"
#include "memory_objects.h"
#include "memory_workspace.h"
#include "program_test.h"
#include "relationships.h"
#include "rooms/supervision/room_coordinator_record.h"
#include "roster.h"
#include "screenshots.h"
#include "tallowin_kit/url_encoding.h"
#include "task_runner.h"
#include "ui/chrome/collections_destination.h"
#include "ui/chrome/object_detail_pane.h"
#include "ui/chrome/ui_context.h"
#include "ui/discussion/conversation_feed_pane.h"
#include "ui/discussion/discussion_feed_view.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/message_body_view.h"
#include "ui/discussion/message_row.h"
#include "ui/kit/app_destination.h"
#include "ui/kit/controls.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/memory/activity_view.h"
#include "ui/memory/collection_detail_view.h"
#include "ui/memory/context_panel.h"
#include "ui/memory/graph/graph_canvas.h"
#include "ui/memory/graph/graph_tree_view.h"
#include "ui/memory/graph/graph_view.h"
#include "ui/memory/graph/graph_why_panel.h"
#include "ui/memory/graph_root_picker.h"
#include "ui/memory/link_object_sheet.h"
#include "ui/memory/manual_save_form.h"
#include "ui/memory/memory_home_view.h"
#include "ui/memory/models/activity_rows_model.h"
#include "ui/memory/models/memory_list_model.h"
#include "ui/memory/models/object_rows_model.h"
#include "ui/memory/object_context_tab.h"
#include "ui/memory/object_detail_view.h"
#include "ui/memory/objects_view.h"
#include "ui/memory/search/search_view.h"
#include "ui/settings/reset/archive_settings_view.h"
#include "ui/settings/settings_view.h"
#include "ui/shell/coordination_window.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

// The file's own namespace: test programs compile several files as one unit.
namespace memory_listings_program_test {

using namespace std::chrono_literals;
using TestSupport::runTask;
using TestSupport::waitUntil;

// Drives the running program from screen to screen and collects the text each one shows, so that
// two tests can judge it. A fixture starts a local cloud and the program, fills one workspace and
// keeps the ids it made. A static table then pairs a screen's name with a function that navigates
// there, waits for its data and returns its texts. The first test runs the whole table and
// searches the texts for those ids and other stored words; the second picks rows by their index
// and polls until given phrases appear. Rows share one window, so each does its own navigation and
// closes any form or sheet it opened.
class MemoryListings;

// One screen that lists objects or links: how the person reaches it, and every text it shows
// once its list is in.
struct Listing
{
    // Used as the trace in failures and as part of the screenshot's file name, so two rows with
    // one name would write to the same file.
    std::string name;
    // Takes the fixture as an argument because the table outlives any one fixture. It must bear
    // being called again and again in the same program, since the second test polls it.
    std::function<QStringList(MemoryListings &)> shown;
};

// gtest builds a new fixture for each test, so both tests start from a newly seeded workspace
// while the table of screens is built just once.
class MemoryListings : public TestSupport::ProgramTest
{
public:
    void SetUp() override
    {
        // An ASSERT inside a helper returns from that helper alone; this wrapper stops SetUp as
        // well when the start failed, before `cloud` or `app` is used.
        ASSERT_NO_FATAL_FAILURE(startCloud());
        ASSERT_NO_FATAL_FAILURE(startProgram({.role = QStringLiteral("owner"),
                                              .awaitWorkspace = true,
                                              .stepsTakenOut = true,
                                              .lookAroundDismissed = true,
                                              .awaitSidebar = true,
                                              .size = QSize(1080, 720),
                                              .active = true}));
        APIClient &api = app->context().signIn().api;
        memory = TestSupport::MemoryWorkspace::seed(*cloud, ws, api);
        ASSERT_FALSE(memory.file.isEmpty());
        LocalCloud::CloudState &state = cloud->state();
        // A reference into the cloud's live state: objects created through it are in the workspace
        // without a request from the program.
        auto &objects = state.area<LocalCloud::MemoryObjects>();
        // What the program keeps of its own, written with the person's sign-in and no source.
        team = objects.create(state, ws, "team", "Launch crew", QJsonObject {{"team_id", "t1"}})
                   .value("id")
                   .toString();
        steps = objects.create(state, ws, "steps", "Ship it", QJsonObject {{"steps_id", "s1"}})
                    .value("id")
                    .toString();
        // The room's coordinator as "Create your first team" leaves it in a workspace that runs
        // no managed coordinator: chosen, never on the roster.
        coordinatorFact = putFact(RoomCoordinatorRecord::factPrefix + memory.room,
                                  *RoomCoordinatorRecord {.room = memory.room,
                                                          .coordinator = "ondrel",
                                                          .setAt = "2026-12-29T10:00:00Z",
                                                          .setBy = "host-1",
                                                          .reason = "user"}
                                       .factValue());
        // An agent's message in the Lobby that names the fact in its text, as agents do.
        mention = state.area<LocalCloud::EventLog>()
                      .injectAsAgent(state, ws, "claude", "agent.message", "agent.message",
                                     {{"text", "Settled in " + coordinatorFact + " for now."}})
                      .value("id")
                      .toString();
        // Written through the API like any fact, then stamped as archived straight in the cloud's
        // stored object. It is the one object archived here, and the Archive row waits for a count
        // of exactly one.
        const QString archivedFact = putFact("steps-progress:" + memory.room, "{}");
        objects.find(ws, archivedFact)->insert("archived_at", state.timestamp());
        // A decision the file references, since deleted, and the links the program and agents
        // make between the rest.
        const QString gone = objects
                                 .create(state, ws, "architecture_decision", "Ship on Fridays",
                                         QJsonObject {{"body", "Ship on Fridays"}},
                                         QJsonObject {{"source", "codex"}})
                                 .value("id")
                                 .toString();
        // Links need the ids on both ends, so they come after the objects. Three of the four touch
        // the file, which is why the context column, the graph and the object page are all read
        // from it.
        auto &links = state.area<LocalCloud::Relationships>();
        links.add(state, ws, memory.file, gone, "references");
        links.add(state, ws, memory.room, memory.task, "contains");
        links.add(state, ws, memory.room, memory.file, "produced");
        links.add(state, ws, memory.file, team, "active");
        // Must follow the link to `gone`: removing the object afterwards leaves the file with a
        // link whose far end no longer exists, which the second test expects to read as "a deleted
        // object".
        objects.remove(ws, gone);
        // Kept for `rawKeys`, which looks for each id anywhere inside a text. An object added to
        // this workspace is covered by that search once its id is put here.
        for (const QString &id : {gone, team, steps, coordinatorFact, archivedFact})
            keys << id;
        for (const QString &id : {memory.file, memory.room, memory.task, memory.flagged})
            keys << id;
        // The collection goes through the program's own service rather than the cloud's state, so
        // it is made the way the program makes one.
        CollectionsService &collections = app->context().memory().collections;
        const auto made = runTask(collections.createCollection("Launch", std::nullopt));
        // The result has two layers, and both must hold before `value()` may be read on the next
        // line.
        ASSERT_TRUE(made && *made);
        collection = made->value().id;
        // Three members, none of them with a source. The Collection row waits for exactly three
        // rows, so a change here needs the same change there.
        const auto added = runTask(collections.addObjects(
            collection, {coordinatorFact, team, steps}, CollectionMemberSource::Objects));
        ASSERT_TRUE(added && *added);
    }

    // Puts a fact through the signed-in API and returns the id of the object that holds it, read
    // from `data.object_id` in the reply. A failed write is recorded as a test failure and gives
    // an empty id; gtest's ASSERT cannot be used here because the method returns a value.
    QString putFact(const QString &key, const QString &value)
    {
        // The key is encoded as a single path segment, since the keys used here hold a colon and
        // end in a room's id.
        const auto written = runTask(app->context().signIn().api.send(APIRequest::withJson(
            HTTPMethod::Put,
            TallowinKit::workspacePath(ws) + "/facts/" + TallowinKit::pathSegment(key),
            QJsonObject {{"value", value}})));
        EXPECT_TRUE(written && *written);
        return written && *written ? QJsonDocument::fromJson(written->value())
                                         .object()
                                         .value("data")
                                         .toObject()
                                         .value("object_id")
                                         .toString()
                                   : QString();
    }

    // A shortcut as the person presses it, in the active window.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        // Qt delivers window shortcuts to the active window, so the key is sent only after the
        // activation has taken effect.
        window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
        QTest::keyClick(window(), key, modifiers);
    }

    // Looks for the screen among the descendants of what the window shows now. It gives null while
    // another destination is still up, so callers ask again inside their waits instead of keeping
    // the first answer.
    template<typename Screen> Screen *screen() const
    {
        QWidget *detail = window()->currentDetail();
        return detail ? detail->findChild<Screen *>() : nullptr;
    }

    // The pushed pane's object page once loaded.
    ObjectDetailView *openPage(const QString &id)
    {
        // Waits in two stages: first for the pane of this very object, as a page of another object
        // may still be showing, then for its model to finish loading. A missed wait is recorded
        // but does not stop the row, and the result is null if no pane came, so callers check it.
        app->router().push(DashboardRoute::objectDetail(id));
        // Read anew at each call, because the push replaces the current detail while the wait is
        // running.
        const auto pane
            = [&] { return qobject_cast<ObjectDetailPane *>(window()->currentDetail()); };
        EXPECT_TRUE(waitUntil([&] { return pane() && pane()->objectId() == id; },
                              TestSupport::programBound));
        ObjectDetailView *page = pane() ? pane()->detail() : nullptr;
        EXPECT_TRUE(page
                    && waitUntil(
                        [&] {
                            return page->model().phase().kind
                                == ObjectDetailViewModel::Phase::Case::Loaded;
                        },
                        30s));
        return page;
    }

    // Each row's texts under these roles.
    static QStringList rows(const QAbstractItemModel *model, const QList<int> &roles)
    {
        // Reads column 0 of the top-level rows from the model itself, so rows scrolled out of
        // sight count too. A null model gives an empty list.
        QStringList shown;
        for (int row = 0; model && row < model->rowCount(); ++row) {
            for (const int role : roles) {
                const QVariant value = model->index(row, 0).data(role);
                // A role the model does not answer yields an invalid value, and both it and empty
                // text are left out, so the size of the result counts real texts.
                if (value.canConvert<QString>() && !value.toString().isEmpty())
                    shown << value.toString();
            }
        }
        return shown;
    }
    // The same reading for a list widget, through its items; null gives an empty list here as
    // well.
    static QStringList rows(const QListWidget *list, const QList<int> &roles)
    {
        QStringList shown;
        for (int row = 0; list && row < list->count(); ++row) {
            for (const int role : roles) {
                const QString text = list->item(row)->data(role).toString();
                if (!text.isEmpty())
                    shown << text;
            }
        }
        return shown;
    }
    // Every text a part of a screen draws: labels, buttons, fields and their grey hints.
    static QStringList texts(const QWidget *root)
    {
        // Goes by widget type: text drawn by any other kind of widget, or painted by an item view,
        // is not found here and has to be added by the caller.
        QStringList shown;
        if (!root)
            return shown;
        // `isVisibleTo` the window asks whether the widget would show with the window shown, so
        // hidden tabs and panels are skipped even if the window itself is not on screen.
        for (const TWText *text : root->findChildren<TWText *>())
            if (text->isVisibleTo(root->window()) && !text->text().isEmpty())
                shown << text->text();
        for (const QLabel *label : root->findChildren<QLabel *>())
            if (label->isVisibleTo(root->window()) && !label->text().isEmpty())
                shown << label->text();
        for (const QAbstractButton *button : root->findChildren<QAbstractButton *>())
            if (button->isVisibleTo(root->window()) && !button->text().isEmpty())
                shown << button->text();
        // Fields and combo boxes are read without the visibility test, so a key waiting in a
        // hidden field or in a closed drop-down is collected too.
        for (const QLineEdit *field : root->findChildren<QLineEdit *>())
            shown << field->text() << field->placeholderText();
        for (const QComboBox *box : root->findChildren<QComboBox *>())
            for (int item = 0; item < box->count(); ++item)
                shown << box->itemText(item);
        // The row's subtitle and trailing text are optional; a missing one becomes an empty string
        // here and is dropped below.
        for (const TWListRow *row : root->findChildren<TWListRow *>())
            if (row->isVisibleTo(root->window()))
                shown << row->content().title << row->content().subtitle.value_or(QString())
                      << row->content().trailing.value_or(QString());
        // Qt compares a null string equal to an empty one, so this removes both kinds.
        shown.removeAll(QString());
        return shown;
    }

    // A stored key in a text: an object's id, a fact's key, or a stored word shown alone.
    QStringList rawKeys(const QStringList &shown) const
    {
        // Compared with the whole trimmed text and by case: "team" alone is a leak, while "Team"
        // or "Launch crew" is not. Ordinary sentences may therefore use these words.
        static const QStringList words {"team",     "steps",    "fact",       "task",   "artifact",
                                        "contains", "produced", "references", "active", "manual",
                                        "codex",    "claude",   "ondrel",     "note"};
        // Finds lower-case words joined by an underscore anywhere in a text, such as
        // "architecture_decision". It needs a letter or underscore after the first one, so an id
        // like "obj_12" slips past it; the "obj_" test below catches that.
        static const QRegularExpression wire(QStringLiteral("\\b[a-z]+_[a-z_]+\\b"));
        QStringList found;
        for (const QString &text : shown) {
            const bool leaks = text.contains("obj_") || text.contains("room-coordinator:")
                || text.contains("steps-progress:") || words.contains(text.trimmed())
                || wire.match(text).hasMatch()
                || std::any_of(keys.cbegin(), keys.cend(),
                               [&](const QString &key) { return text.contains(key); });
            // Keeps the whole text rather than the matched part, so the failure message shows
            // where on the screen the key stood.
            if (leaks)
                found << text;
        }
        return found;
    }

    // Every text the lists under `root` show (a row's line, subtitle, trailing text, tooltip and
    // spoken name), and every text it draws: what a destination lists, whatever its screen.
    static QStringList listed(const QWidget *root)
    {
        // Starts from the widgets' texts and adds the item views, whose rows are painted from a
        // model and have no widgets for `texts` to find.
        QStringList shown = texts(root);
        if (!root)
            return shown;
        for (const QAbstractItemView *view : root->findChildren<QAbstractItemView *>()) {
            if (!view->isVisibleTo(root->window()))
                continue;
            // Tooltips and spoken names are read along with the visible line, as a key can hide in
            // either without being drawn.
            QList<int> roles {Qt::DisplayRole, Qt::ToolTipRole, Qt::AccessibleTextRole};
            // The kit's row delegate draws two more lines from its own roles.
            if (qobject_cast<const TWListRowDelegate *>(view->itemDelegate()))
                roles << TWListRowDelegate::SubtitleRole << TWListRowDelegate::TrailingRole;
            shown += rows(view->model(), roles);
        }
        return shown;
    }

    // The screens, one row each: those reached through another screen or with a list to wait
    // for, then every destination.
    static const QList<Listing> &listings();
    // The hand-written rows, kept apart from the destinations because each needs its own route,
    // its own sign that loading is done, or its own roles to read.
    static QList<Listing> reachedScreens();

    // Ids of the objects that the shared seed made; the rows open its file and its room is used in
    // the facts' keys.
    TestSupport::MemoryWorkspace memory;
    // Id of the message's event, by which the Mention row finds its row in the Lobby feed.
    QString mention;
    QString team;
    QString steps;
    QString coordinatorFact;
    QString collection;
    // Filled at the end of the seeding in SetUp and only read after that.
    QStringList keys;
};

QList<Listing> MemoryListings::reachedScreens()
{
    using Roles = QList<int>;
    // Order matters: the second test addresses Objects, Memory and Activity as rows 0, 2 and 3. A
    // new screen goes after them, or those indexes must change too.
    return {
        {"Objects",
         [](MemoryListings &t) {
             t.app->router().select(AppDestination::Objects);
             // Fetched again at each poll, since the view may not exist yet after the selection.
             // Waiting for a row count, not just for the view, keeps the row from reading a list
             // that is still filling.
             QListView *list = nullptr;
             EXPECT_TRUE(waitUntil(
                 [&] {
                     list = t.screen<ObjectsView>() ? t.screen<ObjectsView>()->list() : nullptr;
                     return list && list->model()->rowCount() >= 14;
                 },
                 TestSupport::programBound));
             // The file's links in the context column beside the list.
             ObjectsView *objects = t.screen<ObjectsView>();
             // Selecting the file loads its context separately from the list, so its links are
             // read only after `selectedContext` has a value.
             objects->model().select(t.memory.file);
             EXPECT_TRUE(waitUntil([&] { return objects->model().selectedContext().has_value(); }));
             return rows(list ? list->model() : nullptr,
                         Roles {Qt::DisplayRole, ObjectRowsModel::SubtitleRole})
                 + texts(objects->contextPanel());
         }},
        {"SaveManually",
         [](MemoryListings &t) {
             t.app->router().select(AppDestination::Objects);
             EXPECT_TRUE(waitUntil([&] { return t.screen<ObjectsView>() != nullptr; },
                                   TestSupport::programBound));
             ObjectsView *objects = t.screen<ObjectsView>();
             // The button is not enabled at once, and a click on a disabled button would do
             // nothing, leaving no form to read.
             EXPECT_TRUE(waitUntil([&] { return objects->saveManuallyButton()->isEnabled(); }));
             QTest::mouseClick(objects->saveManuallyButton(), Qt::LeftButton);
             ManualSaveForm *form = objects->manualSaveForm();
             const QStringList shown = texts(form);
             // The texts are already copied, so the form can be closed; left open, it would lie
             // over the screens that follow.
             if (form)
                 form->reject();
             return shown;
         }},
        {"Memory",
         [](MemoryListings &t) {
             t.app->router().select(AppDestination::Memory);
             QListView *list = nullptr;
             EXPECT_TRUE(waitUntil(
                 [&] {
                     MemoryHomeView *home = t.screen<MemoryHomeView>();
                     // The list belongs to an inspector inside the home view, and either may still
                     // be missing, so both are tested at each poll.
                     list = home && home->inspectorView() ? home->inspectorView()->list() : nullptr;
                     return list && list->model()->rowCount() > 10;
                 },
                 TestSupport::programBound));
             return rows(list ? list->model() : nullptr,
                         Roles {Qt::DisplayRole, MemoryListModel::SubtitleRole});
         }},
        {"Activity",
         [](MemoryListings &t) {
             t.app->router().select(AppDestination::Activity);
             QListView *list = nullptr;
             EXPECT_TRUE(waitUntil(
                 [&] {
                     list = t.screen<ActivityView>() ? t.screen<ActivityView>()->list() : nullptr;
                     return list && list->model()->rowCount() > 10;
                 },
                 TestSupport::programBound));
             return rows(list ? list->model() : nullptr,
                         Roles {Qt::DisplayRole, ActivityRowsModel::DetailRole});
         }},
        {"Search",
         [](MemoryListings &t) {
             // Search is opened by its shortcut, not through the router, which is why `press`
             // activates the window first.
             t.press(Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
             SearchView *search = nullptr;
             EXPECT_TRUE(waitUntil(
                 [&] {
                     search = t.screen<SearchView>();
                     // A visible field is not enough: the model must also hold this workspace's id
                     // before a query is typed.
                     return search && search->field()->field()->isVisible()
                         && search->model().workspaceId() == t.ws;
                 },
                 TestSupport::programBound));
             if (!search)
                 return QStringList();
             QLineEdit *field = search->field()->field();
             QTest::mouseClick(field, Qt::LeftButton);
             // A single letter keeps the query broad, and the wait below asks for at least five
             // results so that several kinds of object can be read.
             QTest::keyClicks(field, "i");
             QTest::keyClick(field, Qt::Key_Return);
             EXPECT_TRUE(waitUntil([&] { return search->resultList()->model()->rowCount() > 4; },
                                   TestSupport::programBound));
             return rows(search->resultList()->model(),
                         Roles {Qt::DisplayRole, TWListRowDelegate::SubtitleRole,
                                TWListRowDelegate::TrailingRole});
         }},
        {"GraphPicker",
         [](MemoryListings &t) {
             // The graph's root outlives a visit to the screen, so it is cleared first to get the
             // picker; the next row sets it to get the graph.
             t.app->ui().graphRoot().setSelection(std::nullopt);
             t.app->router().select(AppDestination::Graph);
             GraphRootPicker *picker = nullptr;
             EXPECT_TRUE(waitUntil(
                 [&] {
                     picker = t.screen<GraphRootPicker>();
                     return picker && picker->list()->count() > 10;
                 },
                 TestSupport::programBound));
             return rows(picker ? picker->list() : nullptr,
                         Roles {Qt::DisplayRole, GraphRootPicker::TypeLabelRole});
         }},
        {"Graph",
         [](MemoryListings &t) {
             // The root is set before the destination is selected, so that the screen opens on the
             // file's graph instead of the picker.
             t.app->ui().graphRoot().setSelection(
                 GraphRootSelection {t.memory.file, "release-notes.md", "artifact"});
             t.app->router().select(AppDestination::Graph);
             GraphView *graph = nullptr;
             EXPECT_TRUE(waitUntil(
                 [&] {
                     graph = t.screen<GraphView>();
                     return graph && graph->model().graph().nodes.size() > 4;
                 },
                 TestSupport::programBound));
             if (!graph)
                 return QStringList();
             QStringList shown
                 = rows(&graph->list()->rows(), Roles {Qt::DisplayRole, Qt::AccessibleTextRole});
             // The why panel on each node in turn, as a click on its chip shows it.
             GraphCanvas *canvas = graph->canvas();
             for (const GraphNode &node : graph->model().graph().nodes) {
                 // A node without a chip on the canvas has no rectangle and is passed over.
                 if (const std::optional<QRectF> chip = canvas->chipRect(node.id)) {
                     QTest::mouseClick(canvas->map(), Qt::LeftButton, {}, chip->center().toPoint());
                     // Collected after every click, because the one panel is reused and the next
                     // click replaces what it says.
                     shown += texts(canvas->whyPanel());
                 }
             }
             // The title's parent is read so that whatever stands beside the title is included as
             // well.
             return shown + texts(graph->titleView()->parentWidget());
         }},
        {"ObjectPage",
         [](MemoryListings &t) {
             ObjectDetailView *page = t.openPage(t.memory.file);
             if (!page)
                 return QStringList();
             EXPECT_TRUE(waitUntil([&] { return page->model().connectedCount() >= 6; },
                                   TestSupport::programBound));
             // Segments count from 0, so this is the third tab, whose texts are read next. The
             // wait above comes first, so the links are in by then.
             QTest::mouseClick(page->tabControl()->segmentButton(2), Qt::LeftButton);
             return texts(page->contextTab()) + texts(page);
         }},
        {"LinkSheet",
         [](MemoryListings &t) {
             ObjectDetailView *page = t.openPage(t.memory.file);
             if (!page)
                 return QStringList();
             // The link button is on the context tab, so that tab has to be opened before the
             // button is clicked.
             QTest::mouseClick(page->tabControl()->segmentButton(2), Qt::LeftButton);
             QTest::mouseClick(page->contextTab()->linkButton(), Qt::LeftButton);
             LinkObjectSheet *sheet = page->linkSheet();
             EXPECT_TRUE(sheet
                         && waitUntil(
                             [&] {
                                 // The sheet's picker loads its own list of objects; reading it
                                 // before it is ready would give few texts or none.
                                 return sheet->picker()->model().phase()
                                     == GraphObjectPickerModel::Phase::Ready;
                             },
                             30s));
             if (!sheet)
                 return QStringList();
             const QStringList shown = rows(sheet->picker()->list(),
                                            Roles {Qt::DisplayRole, GraphRootPicker::TypeLabelRole})
                 + texts(sheet);
             // Closes the sheet without making a link, so the workspace stays as seeded and the
             // next row has the window free.
             QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
             return shown;
         }},
        {"Collection",
         [](MemoryListings &t) {
             t.app->router().push(DashboardRoute::collection(t.collection));
             CollectionDetailView *page = nullptr;
             EXPECT_TRUE(waitUntil(
                 [&] {
                     auto *pushed = qobject_cast<CollectionPage *>(t.window()->currentDetail());
                     page = pushed ? pushed->view() : nullptr;
                     // An exact count, matching the three members added in SetUp.
                     return page && page->memberList()->model()->rowCount() == 3;
                 },
                 TestSupport::programBound));
             return rows(page ? page->memberList()->model() : nullptr,
                         Roles {Qt::DisplayRole, TWListRowDelegate::SubtitleRole,
                                TWListRowDelegate::TrailingRole});
         }},
        {"Archive",
         [](MemoryListings &t) {
             t.window()->activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(t.window()));
             auto *archive = t.openSection<ArchiveSettingsView>(SettingsSection::Archive);
             // The list must hold just the one fact archived in SetUp. Its rows are widgets, so
             // `texts` reads them without any model roles.
             EXPECT_TRUE(archive && waitUntil([&] { return archive->list()->count() == 1; }, 30s));
             return archive ? texts(archive->list()) + texts(archive->chips()) : QStringList();
         }},
        {"Mention",
         [](MemoryListings &t) {
             // A message's row once the object it names has its naming: its kind word shows.
             const auto read = [](DiscussionMessageRow *row) {
                 QStringList shown = row ? texts(row) : QStringList();
                 // The body is not one of the widget types `texts` gathers, so it is read apart.
                 // Zero-width spaces are taken out because one placed inside an id would split it,
                 // and the search for that id would miss it.
                 if (auto *body = row ? row->findChild<MessageBodyView *>() : nullptr)
                     shown << body->toPlainText().remove(QChar(0x200B));
                 return shown;
             };
             // The Lobby opens in a window of its own, so the feed is reached through that
             // window's destination and not through `screen`.
             CoordinationWindow *window = t.app->openLobby();
             auto *lobby = window ? qobject_cast<DiscussionView *>(window->destination()) : nullptr;
             QStringList inText;
             EXPECT_TRUE(waitUntil(
                 [&] {
                     // The row may be missing until the feed has loaded; `read` then gives an
                     // empty list and the wait goes on.
                     inText = read(lobby ? lobby->feedPane()->feed()->row(t.mention) : nullptr);
                     return !inText.filter("Fact").isEmpty();
                 },
                 TestSupport::programBound))
                 << inText.join(" | ").toStdString();
             // Saved here because the first test's own screenshot is of the main window and would
             // not show the Lobby.
             if (window)
                 TestSupport::saveWindowInBothSchemes(t.app->ui().theme(),
                                                      "memory-listing-MentionInTheLobby", window,
                                                      [](const QWidget *) { return false; });
             // The fact's own page, as Objects opens it.
             ObjectDetailView *page = t.openPage(t.coordinatorFact);
             return inText + texts(page);
         }},
    };
}

// Built on the first call and kept for the life of the process, so the reference stays valid and
// both tests see the same order.
const QList<Listing> &MemoryListings::listings()
{
    static const QList<Listing> table = [] {
        // The hand-written rows go first, so adding a destination to the program never shifts the
        // indexes used by the second test.
        QList<Listing> table = reachedScreens();
        // What every destination shows once opened, but for the two consoles that show the
        // workspace's records as stored: Coordination's event stream and the MarrowQL console.
        for (const AppDestination destination : allAppDestinations()) {
            if (destination == AppDestination::Coordination
                || destination == AppDestination::Marrowql)
                continue;
            // The prefix keeps these names, and so their screenshots, apart from the hand-written
            // rows. The destination is captured by value, as the function runs long after the loop
            // has ended.
            table.append({"Destination" + rawValue(destination).toStdString(),
                          [destination](MemoryListings &t) {
                              t.app->router().select(destination);
                              EXPECT_TRUE(waitUntil([&] {
                                  return t.app->router().selection() == destination
                                      && t.window()->currentDetail();
                              }));
                              // There is no sign of "loaded" common to every destination, so
                              // events run for a fixed time before the screen is read.
                              TestSupport::processEventsFor(600ms);
                              return listed(t.window()->currentDetail());
                          }});
        }
        return table;
    }();
    return table;
}

TEST_F(MemoryListings, NoScreenThatListsObjectsOrLinksShowsAStoredKey)
{
    for (const Listing &row : listings()) {
        // Names the screen in each failure. The checks below do not stop the loop, so one run
        // reports the leaks of every screen.
        SCOPED_TRACE(row.name);
        const QStringList shown = row.shown(*this);
        // A screen that failed to load would show no keys and pass; asking for at least two texts
        // makes such a row fail.
        EXPECT_GE(shown.size(), 2) << "the row read its screen";
        const QStringList leaks = rawKeys(shown);
        EXPECT_TRUE(leaks.isEmpty()) << leaks.join(" | ").toStdString();
        TestSupport::saveWindowInBothSchemes(
            app->ui().theme(), QStringLiteral("memory-listing-") + QString::fromStdString(row.name),
            window(), [](const QWidget *) { return false; });
    }
}

// The words that read in place of the keys, screen by screen.
TEST_F(MemoryListings, TheProgramsOwnReadAsItsAndADeletedLinkAsDeleted)
{
    // Runs the whole row again at each poll, navigation included, because names can arrive after
    // the list itself and the texts are copies. The last reading is kept for the failure message.
    const auto shows = [this](int row, const QStringList &wanted) {
        QStringList shown;
        const bool all = waitUntil(
            [&] {
                shown = listings().at(row).shown(*this);
                // `contains` on a string list compares whole entries, so a wanted phrase must be
                // the complete text of a label or role, not part of a longer one.
                return std::all_of(wanted.cbegin(), wanted.cend(),
                                   [&](const QString &text) { return shown.contains(text); });
            },
            30s);
        EXPECT_TRUE(all) << listings().at(row).name << ": " << shown.join(" | ").toStdString();
    };
    // The subtitles belong to objects stored without a source. The sentence comes from the
    // coordinator fact, whose coordinator is not on the roster, and "a deleted object" from the
    // file's links in the context column.
    shows(0,
          {"Team · from Dizuri", "Steps list · from Dizuri", "Fact · from Dizuri",
           "Ship the beta’s coordinator, Ondrel, isn’t in this workspace", "a deleted object"});
    shows(2, {"Team", "Launch crew", "Steps list"});
    // The link line is the file's reference to the removed decision: the near end keeps its name,
    // and the far end has none left to show.
    shows(3, {"Dizuri created Launch crew", "Linked release-notes.md → a deleted object", "Holds"});
}

} // namespace memory_listings_program_test
