// The memory, files and usage screens of the signed-in dashboard, and the object pages.
#include "composition_world.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace composition_memory_slots {

using namespace composition_world;

namespace {

const std::vector<CompositionSlot> &memorySlots()
{
    static const std::vector<CompositionSlot> slots {
        {"signedIn.usageStore", Scope::Workspace,
         [](TallowinApp &a) { return a.context().usage().store.isPolling(); }},
        // The Usage destination over the meter's registries and probe, the roster and
        // the team.
        {"signedIn.usageScreen", Scope::Workspace,
         [](TallowinApp &a) {
             const std::optional<QString> workspace = a.context().selectedWorkspaceId();
             if (!workspace)
                 return false;
             std::unique_ptr<QWidget> detail(
                 a.chrome().makeDetail(AppDestination::Usage, *workspace, a.router(), nullptr));
             auto *screen = detail ? detail->findChild<UsageView *>() : nullptr;
             if (!screen)
                 return false;
             const UsageView::Services &services = screen->services();
             UsageServices &usage = a.context().usage();
             return &services.limits == &usage.planLimits && &services.probe == &usage.probe
                 && &services.roster == &a.context().realtime().roster()
                 && &services.recipes == &a.context().teams().recipes
                 && &services.hub == &a.context().notificationHub()
                 && &services.clock == &a.context().clock();
         }},
        // The objects browser: a model of its own over the program's client for the
        // selected workspace, opening objects through the pane.
        {"signedIn.objectsScreen", Scope::Workspace,
         [](TallowinApp &a) {
             std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Objects);
             auto *objects = detail ? detail->findChild<ObjectsDestination *>() : nullptr;
             return objects && &objects->model().api() == &a.context().signIn().api
                 && objects->model().workspaceId() == a.context().selectedWorkspaceId()
                 && objects->model().pageSize() == ObjectsDestination::pageSize;
         }},
        // The journal: a model of its own over the program's client for the selected
        // workspace, its screen over the program's shared stores and thumbnails.
        {"signedIn.journalScreen", Scope::Workspace,
         [](TallowinApp &a) {
             std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Journal);
             auto *journal = detail ? detail->findChild<JournalDestination *>() : nullptr;
             return journal && journal->view()
                 && &journal->model().api() == &a.context().signIn().api
                 && journal->model().workspaceId() == a.context().selectedWorkspaceId();
         }},
        // The collections list and a pushed collection's page, each a model of its own
        // over that service.
        {"signedIn.collectionsScreen", Scope::Workspace,
         [](TallowinApp &a) {
             std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Collections);
             auto *screen = detail ? detail->findChild<CollectionsDestination *>() : nullptr;
             return screen && &screen->model().service() == &a.context().memory().collections;
         }},
        {"signedIn.collectionPage", Scope::Workspace,
         [](TallowinApp &a) {
             const std::optional<QString> workspace = a.context().selectedWorkspaceId();
             if (!workspace)
                 return false;
             std::unique_ptr<QWidget> page(a.chrome().makePushedPage(
                 DashboardRoute::collection("col_probe"), *workspace, a.router(), nullptr));
             auto *shown = qobject_cast<CollectionPage *>(page.get());
             return shown && &shown->model().service() == &a.context().memory().collections
                 && shown->model().collectionId() == "col_probe";
         }},
        // The activity feed: a model of its own over the program's client for the
        // selected workspace, 100 entries.
        {"signedIn.activityScreen", Scope::Workspace,
         [](TallowinApp &a) {
             std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Activity);
             auto *feed = detail ? detail->findChild<ActivityDestination *>() : nullptr;
             return feed && &feed->model().api() == &a.context().signIn().api
                 && feed->model().workspaceId() == a.context().selectedWorkspaceId()
                 && feed->model().maxEntries() == ActivityDestination::maxEntries;
         }},
        // The memory home: a model of its own over the program's client for the
        // selected workspace.
        {"signedIn.memoryScreen", Scope::Workspace,
         [](TallowinApp &a) {
             std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Memory);
             auto *memory = detail ? detail->findChild<MemoryHomeDestination *>() : nullptr;
             return memory && &memory->model().api() == &a.context().signIn().api
                 && memory->model().workspaceId() == a.context().selectedWorkspaceId();
         }},
        // The object page of a pushed object pane, over a model of its own.
        {"signedIn.objectPage", Scope::Workspace,
         [](TallowinApp &a) {
             std::unique_ptr<QWidget> page = pushedObjectPane(a, "obj_probe");
             auto *pane = qobject_cast<ObjectDetailPane *>(page.get());
             return pane && pane->detail() && &pane->model().api() == &a.context().signIn().api
                 && pane->model().workspaceId() == a.context().selectedWorkspaceId()
                 && pane->model().objectId() == "obj_probe";
         }},
        // The graph without a centre offers the object picker.
        {"signedIn.graphPicker", Scope::Workspace,
         [](TallowinApp &a) {
             if (a.ui().graphRoot().selection())
                 return false;
             std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Graph);
             auto *picker = detail ? detail->findChild<GraphRootPicker *>() : nullptr;
             return picker && picker->model().workspaceId() == a.context().selectedWorkspaceId()
                 && picker->model().excluding().isEmpty();
         }},
        // The graph around a centre: a model of its own over the program's client for
        // the selected workspace and that centre, under the graph screen.
        {"signedIn.graphScreen", Scope::Workspace,
         [](TallowinApp &a) {
             const std::optional<GraphRootSelection> before = a.ui().graphRoot().selection();
             a.ui().graphRoot().setSelection(GraphRootSelection {"obj_probe", "Probe", ""});
             std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Graph);
             auto *destination = detail ? detail->findChild<GraphDestination *>() : nullptr;
             auto *model
                 = destination ? dynamic_cast<GraphViewModel *>(&destination->model()) : nullptr;
             const bool filled = model && destination->findChild<GraphView *>()
                 && &model->api() == &a.context().signIn().api
                 && model->workspaceId() == a.context().selectedWorkspaceId()
                 && model->rootId() == "obj_probe" && model->rootTitle() == "Probe"
                 && !model->rootTypeSlug();
             a.ui().graphRoot().setSelection(before);
             return filled;
         }},
        // Search: a model of its own over the program's client, waiting 350 ms after
        // typing, under the search screen.
        {"signedIn.searchScreen", Scope::Workspace,
         [](TallowinApp &a) {
             std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Search);
             auto *destination = detail ? detail->findChild<SearchDestination *>() : nullptr;
             auto *model
                 = destination ? dynamic_cast<SearchViewModel *>(&destination->model()) : nullptr;
             return model && destination->findChild<SearchView *>()
                 && &model->api() == &a.context().signIn().api
                 && model->debounce() == TallowinKit::Milliseconds(350);
         }},
        // The MarrowQL console: a model of its own over the program's client for the
        // selected workspace, its history in the program's user defaults.
        {"signedIn.queryConsole", Scope::Workspace,
         [](TallowinApp &a) {
             std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Marrowql);
             auto *console = detail ? detail->findChild<MarrowQLDestination *>() : nullptr;
             return console && &console->model().api() == &a.context().signIn().api
                 && console->model().queryText() == MarrowQLExample::defaultQuery();
         }},
        // The object pane's files rail is the artifact screens'.
        {"objectPane.filesRail", Scope::Workspace,
         [](TallowinApp &a) {
             std::unique_ptr<QWidget> page = pushedObjectPane(a, "obj_probe");
             auto *rail = page ? page->findChild<ArtifactNavRail *>("objectPane.rail") : nullptr;
             return rail && &rail->store().api() == &a.context().signIn().api
                 && rail->store().workspaceId() == a.context().selectedWorkspaceId();
         }},
        // The Files page: a store of its own over the program's client for the selected
        // workspace.
        {"signedIn.filesScreen", Scope::Workspace,
         [](TallowinApp &a) {
             std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Files);
             auto *files = detail ? detail->findChild<FilesDestination *>() : nullptr;
             return files && &files->store().api() == &a.context().signIn().api
                 && files->store().workspaceId() == a.context().selectedWorkspaceId();
         }},
    };
    return slots;
}

} // namespace

TEST_F(Composition, MemoryAndFileSlotsAreFilled)
{
    expectFilled(memorySlots());
}

} // namespace composition_memory_slots
