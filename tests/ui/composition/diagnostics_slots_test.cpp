// The diagnostics' slots: what the area makes for itself that a type cannot prove (the help
// corpus, the takes folder, the relay's client), the dispatch telemetry's mirror, the loopback
// pages' avatar pictures the shell draws, and what the areas built after the diagnostics give
// them later: the debug mirror's injector.
#include "composition_world.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace composition_diagnostics_slots {

using namespace composition_world;

namespace {

const std::vector<CompositionSlot> &diagnosticsSlots()
{
    static const std::vector<CompositionSlot> slots {
        // The help pages compiled into the program are found.
        {"diagnostics.helpCorpus", Scope::Application,
         [](TallowinApp &a) {
             return a.context().diagnostics().helpCorpus.get().registry().has_value();
         }},
        // "/export" and "/takes" on the program's loopback server, reading its mirror.
        {"diagnostics.takesRouter", Scope::Application,
         [](TallowinApp &a) {
             const auto &takes = a.context().diagnostics().takes;
             return takes && takes->folder == DebugTakeStore::takesFolder();
         }},
        // The remote debugger's relay: a socket client over the session's token, made at
        // each start; a history take names its objects through the conversations' store.
        {"diagnostics.relayClient", Scope::Application,
         [](TallowinApp &a) {
             DebugMirror &mirror = a.context().diagnostics().debugMirror;
             mirror.startRelay();
             const bool socket
                 = dynamic_cast<DebugRelaySocketClient *>(mirror.relayClient()) != nullptr;
             mirror.stopRelay();
             return socket && !mirror.relayClient()
                 && bool(a.context().diagnostics().takeSources.lookups.resolveName);
         }},
        // The loopback pages' avatar pictures: the shell gives them, as the UI draws them.
        {"diagnostics.castAvatars", Scope::Application,
         [](TallowinApp &a) {
             return a.context().diagnostics().castPages->avatarPicture.isInstalled();
         }},
        // The debug mirror's routes: the workspace injector behind its writes and listings,
        // built last in the context over the areas it writes into.
        {"debugMirror.injector", Scope::Application,
         [](TallowinApp &a) {
             DebugInjector *injector = a.context().diagnostics().debugMirror.injector();
             return injector && isOwnImplementation<DebugInjector>(*injector);
         }},
    };
    return slots;
}

} // namespace

TEST_F(Composition, DiagnosticsSlotsAreFilled)
{
    expectFilled(diagnosticsSlots());
}

} // namespace composition_diagnostics_slots
