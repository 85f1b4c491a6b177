// The agents' slots the shell fills once it is composed: the lifecycle's consoles, cue and
// toasts, the adapters' parsers, and what the panes reach of the shell.
#include "composition_world.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace composition_agent_slots {

using namespace composition_world;

namespace {

const std::vector<CompositionSlot> &agentsSlots()
{
    static const std::vector<CompositionSlot> slots {
        // The in-app provider the factory builds holds the program's model manager.
        {"agentControl.models", Scope::Application,
         [](TallowinApp &a) {
             AgentControlServices &control = a.context().agentControl();
             const std::shared_ptr<InferenceProvider> provider
                 = control.providerFactory.make("embedded", std::nullopt, std::nullopt);
             const auto *embedded = dynamic_cast<const EmbeddedProvider *>(provider.get());
             return embedded && &embedded->manager() == &control.models;
         }},
        // The agent lifecycle: fed the shell's notifications, driving the consoles, raising the
        // starting cue and the toasts.
        {"lifecycle.subscribed", Scope::Application,
         [](TallowinApp &a) { return a.context().agentControl().lifecycle.isSubscribed(); }},
        {"lifecycle.consoleWindows", Scope::Application,
         [](TallowinApp &a) {
             return a.context().agentControl().lifecycle.hasShellConsoleWindows();
         }},
        {"lifecycle.startingCue", Scope::Application,
         [](TallowinApp &a) {
             return a.context().agentControl().lifecycle.showStartingCue.isInstalled();
         }},
        {"lifecycle.toasts", Scope::Application,
         [](TallowinApp &a) {
             return a.context().agentControl().lifecycle.showToast.isInstalled();
         }},
        {"lifecycle.serviceStatus", Scope::Application,
         [](TallowinApp &a) { return a.context().agentControl().lifecycle.readsServiceStatus(); }},
        {"lifecycle.decisionProfile", Scope::Application,
         [](TallowinApp &a) {
             return a.context().agentControl().lifecycle.readsDecisionProfile();
         }},
        // The adapters' output-consumer parsers.
        {"adapters.cursorUsageParser", Scope::Application,
         [](TallowinApp &a) {
             const auto parser = a.context().terminals().adapters.makeCursorUsageParser();
             return parser && isOwnImplementation<CursorUsageParsing>(*parser);
         }},
        {"adapters.ollamaEgressParser", Scope::Application,
         [](TallowinApp &a) {
             const auto parser = a.context().terminals().adapters.makeOllamaEgressParser();
             return parser && isOwnImplementation<OllamaEgressParsing>(*parser);
         }},
        {"controls.recordTerminal", Scope::Workspace,
         [](TallowinApp &a) {
             WorkspaceGraph *graph = a.context().workspaceGraph();
             WorkspaceResponders *responders = graph ? graph->responders() : nullptr;
             return responders
                 && responders->controlActions().collaborators().recordTerminal.isInstalled();
         }},
        {"terminals.screenLooks", Scope::Application,
         [](TallowinApp &a) {
             return a.context().workspaceServices().looks == &a.context().rooms().workSummaries;
         }},
        // The coordinators' hand-off carries the workspace's track record from the corpus.
        {"recycler.trackRecordLine", Scope::Application,
         [](TallowinApp &a) {
             return a.context().terminals().recycler.sources().trackRecordLine.isInstalled();
         }},
        {"runtime.revealConsoleToReattach", Scope::Application,
         [](TallowinApp &a) {
             return &a.context().workspaceServices().consoles != &TerminalConsoleVisibility::none();
         }},
        // The readiness probes' word on each tool's sign-in reaches its panes.
        {"terminals.toolSignedOut", Scope::Application,
         [](TallowinApp &a) {
             return a.context().workspaceServices().toolSignedOut.isInstalled();
         }},
        // The usage meter: the panes' output readers and the stat card take its window
        // table, the presence sync reports its readings, and its store polls once a
        // workspace has started.
        {"adapters.contextWindows", Scope::Application,
         [](TallowinApp &a) {
             const auto &windows = a.context().terminals().adapters.contextWindows;
             return windows && isOwnImplementation<ContextWindowTable>(*windows);
         }},
    };
    return slots;
}

} // namespace

TEST_F(Composition, AgentSlotsAreFilled)
{
    expectFilled(agentsSlots());
}

} // namespace composition_agent_slots
