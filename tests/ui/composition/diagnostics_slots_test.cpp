// The diagnostics' slots: the help corpus, the marked moments, the debug mirror's relay and
// routes, the loopback pages' cast, and the debug state's readers.
#include "composition_world.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace composition_diagnostics_slots {

using namespace composition_world;

namespace {

const std::vector<CompositionSlot> &diagnosticsSlots()
{
    static const std::vector<CompositionSlot> slots {
        {"diagnostics.helpCorpus", Scope::Application,
         [](TallowinApp &a) {
             return a.context().diagnostics().helpCorpus.get().registry().has_value();
         }},
        // Where a marked moment goes and the room it is marked in: the debug mirror's.
        {"diagnostics.momentMarking", Scope::Application,
         [](TallowinApp &a) {
             DiagnosticsServices &diagnostics = a.context().diagnostics();
             diagnostics.momentMarking.mark(QStringLiteral("composition probe"), "menu");
             const QList<DebugEvent> kept = diagnostics.debugMirror.ring().all();
             return diagnostics.momentMarking.canMark() && !kept.isEmpty()
                 && kept.constLast().kind == DebugEventKind::Marker
                 && kept.constLast().text == "composition probe";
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
        // A card's "File Defect…" opens the program's sheet over the one publisher, and the
        // room's board names and colours defects by their severity.
        {"ui.defectFilingSheets", Scope::Application,
         [](TallowinApp &a) {
             return dynamic_cast<ProgramDefectFilingSheets *>(&a.ui().defectFilingSheets())
                 != nullptr;
         }},
        // What the loopback pages read of the roster, the personas and the avatar pictures.
        {"diagnostics.castRoster", Scope::Application,
         [](TallowinApp &a) {
             return a.context().diagnostics().castPages->currentCast.isInstalled();
         }},
        {"diagnostics.castAvatars", Scope::Application,
         [](TallowinApp &a) {
             return a.context().diagnostics().castPages->avatarPicture.isInstalled();
         }},
        // The debug mirror's routes: the workspace injector behind its writes and listings.
        {"debugMirror.injector", Scope::Application,
         [](TallowinApp &a) {
             DebugInjector *injector = a.context().diagnostics().debugMirror.injector();
             return injector && isOwnImplementation<DebugInjector>(*injector);
         }},
        // What the debug state snapshot reads of the live stores.
        {"diagnostics.stateInputs", Scope::Application,
         [](TallowinApp &a) {
             const DebugStateInputs &in = a.context().diagnostics().stateInputs;
             return in.rosterAgents && in.terminalRuntimes && in.usage && in.workingEntry
                 && in.roomRecord && in.preference && in.loginItemStatus && in.dashboardOpen
                 && in.helperRuntimeStatus && in.loadCredential && in.clientConfigs && in.feed;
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
