// The selected workspace's graph, built at each selection: its directory, monitor, lease,
// egress bridge, delivery service and what each reaches of the program.
#include "composition_world.h"
#include "coordination/delivery/delivery_hooks.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace composition_workspace_graph_slots {

using namespace composition_world;

namespace {

// The table is built on the first call and then shared by reference. Its probes capture no outside
// state and read everything from the application they are handed, so one table serves any
// application. A row pairs a slot's name with a question that must be answered true once the slot
// is wired.
const std::vector<CompositionSlot> &workspaceGraphSlots()
{
    static const std::vector<CompositionSlot> slots {
        // The selected workspace's graph and what its coordinator directory reads.
        {"graph.coordinatorDirectory", Scope::Workspace,
         [](TallowinApp &a) { return directoryOf(a) != nullptr; }},
        {"graph.dispatchMonitor", Scope::Workspace,
         [](TallowinApp &a) { return dispatchMonitorOf(a) != nullptr; }},
        // The lease keeper runs for the selected workspace.
        {"graph.leaseKeeper", Scope::Workspace,
         [](TallowinApp &a) {
             // The keeper lives in the application's coordination services, not in the graph, so
             // "running" alone would also be true of a keeper working for another workspace.
             // Comparing its workspace id with the graph's ties the two together, and without a
             // graph the row answers false before any id is read.
             const WorkspaceGraph *graph = a.context().workspaceGraph();
             return graph && a.context().coordination().leaseRenewal.isRunning()
                 && a.context().coordination().leaseRenewal.workspaceID() == graph->workspaceId();
         }},
        // The delivery service: started with the graph, filling the six hook slots the panes
        // and the conversations forward to.
        {"graph.deliveryService", Scope::Workspace,
         [](TallowinApp &a) { return deliveryOf(a) && deliveryOf(a)->isStarted(); }},
        {"graph.deliveryHooks", Scope::Workspace,
         [](TallowinApp &a) {
             // The hook slots sit on the context and can be looked at without a graph, so the
             // probe asks for a delivery service as well. One empty slot out of the six is enough
             // to fail the row.
             const DeliveryHooks &hooks = a.context().deliveryHooks();
             return deliveryOf(a) && hooks.eventPosted.isInstalled()
                 && hooks.permissionSettled.isInstalled() && hooks.localReply.isInstalled()
                 && hooks.localFileRequest.isInstalled() && hooks.agentReady.isInstalled()
                 && hooks.sessionScope.isInstalled();
         }},
        {"graph.delivery.responder", Scope::Workspace,
         [](TallowinApp &a) {
             // The service is looked up once and tested first, so a run without a selected
             // workspace gives false instead of a null dereference. The four rows for responder,
             // wake, reconciler and publisher share this shape.
             AgentDeliveryService *service = deliveryOf(a);
             return service && isOwnImplementation<HostedAgentResponder>(service->responder());
         }},
        {"graph.delivery.wake", Scope::Workspace,
         [](TallowinApp &a) {
             AgentDeliveryService *service = deliveryOf(a);
             return service && isOwnImplementation<CoordinatorWake>(service->wake());
         }},
        {"graph.delivery.scopeReconciler", Scope::Workspace,
         [](TallowinApp &a) {
             AgentDeliveryService *service = deliveryOf(a);
             return service
                 && isOwnImplementation<DispatchScopeReconciler>(service->scopeReconciler());
         }},
        {"graph.delivery.notePublisher", Scope::Workspace,
         [](TallowinApp &a) {
             AgentDeliveryService *service = deliveryOf(a);
             return service && isOwnImplementation<HostNotePublisher>(service->notePublisher());
         }},
        {"graph.delivery.boardHolds", Scope::Workspace,
         [](TallowinApp &a) {
             // The registry names the workspace whose holds it keeps. It must be the service's own
             // workspace, otherwise holds from one workspace would steer delivery in another.
             return deliveryHas(a, [](const AgentDeliveryService::Dependencies &d) {
                 return d.boardHolds.workspaceId() == d.workspaceId;
             });
         }},
        {"monitor.ladderLog", Scope::Workspace,
         [](TallowinApp &a) {
             return dispatchMonitorOf(a) && ladderLogIsProvided(*dispatchMonitorOf(a));
         }},
        {"directory.roomBoardIndex", Scope::Workspace,
         [](TallowinApp &a) {
             // The addresses are compared, not the contents: a second index with equal entries
             // would look right at first and then miss later changes.
             return directoryOf(a)
                 && &directoryOf(a)->collaborators().boardIndex == &a.context().rooms().boardIndex;
         }},
        {"observation.mirror", Scope::Workspace,
         [](TallowinApp &a) {
             // The shared set comes back as an optional, so it is tested before its mirror's
             // address is taken.
             const std::optional<CoordinatorObservationShared> shared = observationSharedOf(a);
             return shared && &shared->mirror == &a.context().diagnostics().debugMirror;
         }},
        {"responder.mirror", Scope::Workspace,
         [](TallowinApp &a) {
             return responderHas(a, [&a](const WorkspaceAgentResponder::Services &s) {
                 return &s.mirror == &a.context().diagnostics().debugMirror;
             });
         }},
        {"graph.delivery.resumeQuestion", Scope::Workspace,
         [](TallowinApp &a) {
             return deliveryHas(a, [&a](const AgentDeliveryService::Dependencies &d) {
                 // The expected id is asked of the rooms' registry and not spelled out, so the
                 // question and the lookup of its answer stay on one key.
                 const QString key = a.context().rooms().resumes.key("wp_1");
                 const std::optional<QJsonObject> question
                     = d.resumeQuestion("wp_1", "Website", "claude");
                 return question && question->value("id").toString() == key;
             });
         }},
        {"graph.delivery.kickoffQuestion", Scope::Workspace,
         [](TallowinApp &a) {
             return deliveryHas(a, [](const AgentDeliveryService::Dependencies &d) {
                 // Here the id is written out: a question for room "wp_1" must carry
                 // "kickoff:wp_1", so a changed prefix fails the row.
                 const std::optional<QJsonObject> question
                     = d.kickoffQuestion("wp_1", "Ready?", "claude");
                 return question && question->value("id").toString() == "kickoff:wp_1";
             });
         }},
        // Delivery records each card it hands to an agent in the rooms' registry, and the
        // panes' keep-alive offers the agents' screens to the rooms' work summaries.
        {"graph.delivery.cardDispatches", Scope::Workspace,
         [](TallowinApp &a) {
             return deliveryHas(a, [&a](const AgentDeliveryService::Dependencies &d) {
                 return &d.cardDispatches == &a.context().rooms().cardDispatches;
             });
         }},
    };
    return slots;
}

} // namespace

// The rows here all have workspace scope. They need a selected workspace with a live graph: the
// lease row, for example, answers false as soon as the graph is null.
TEST_F(Composition, WorkspaceGraphSlotsAreFilled)
{
    expectFilled(workspaceGraphSlots());
}

} // namespace composition_workspace_graph_slots
