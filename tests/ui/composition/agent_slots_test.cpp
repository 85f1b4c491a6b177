// The agents' slots filled after their owner is made: what the shell's windows give the
// lifecycle and the panes, and the adapters' window table.
#include "composition_world.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace composition_agent_slots {

using namespace composition_world;

namespace {

const std::vector<CompositionSlot> &agentsSlots()
{
    static const std::vector<CompositionSlot> slots {
        // The lifecycle's consoles, starting cue and toasts are the shell's windows, made after
        // the context; the coordination never includes the UI.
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
        // The console windows are the shell's too, given to the context once they exist.
        {"runtime.revealConsoleToReattach", Scope::Application,
         [](TallowinApp &a) {
             return &a.context().workspaceServices().consoles != &TerminalConsoleVisibility::none();
         }},
        // The panes' output readers take the usage meter's window table (a shared pointer,
        // which a type does not prove filled).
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
