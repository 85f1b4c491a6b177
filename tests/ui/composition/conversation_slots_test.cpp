// The conversations' slots: the signed-in conversation screens. What each conversation's
// neighbours are given is the area's constructor input, which the compiler checks.
#include "composition_world.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace composition_conversation_slots {

using namespace composition_world;

namespace {

// Opens the Lobby, hands the part of its window `part` names to `probe` as a `Widget` and
// closes the window again; false when the window or that part is not there.
template<typename Widget, typename Probe>
bool probeLobby(TallowinApp &a, QWidget *(CoordinationWindow::*part)() const, Probe probe)
{
    CoordinationWindow *window = a.openLobby();
    auto *widget = window ? qobject_cast<Widget *>((window->*part)()) : nullptr;
    const bool filled = widget && probe(*widget);
    if (window)
        window->close();
    return filled;
}

template<typename Probe> bool probeLobbyScreen(TallowinApp &a, Probe probe)
{
    return probeLobby<DiscussionView>(a, &CoordinationWindow::destination, probe);
}

template<typename Probe> bool probeLobbySidebar(TallowinApp &a, Probe probe)
{
    return probeLobby<ParticipantsSidebar>(a, &CoordinationWindow::side, probe);
}

const std::vector<CompositionSlot> &conversationsSlots()
{
    static const std::vector<CompositionSlot> slots {
        // The objects a conversation names read as the memory screens name them.
        {"namings.titling", Scope::Application,
         [](TallowinApp &a) {
             ObjectTitling &titling = a.context().conversations().namings.titling();
             return titling.title.isInstalled() && titling.namedBy.isInstalled();
         }},
        // The Lobby composer's "New Steps" opens the program's editor sheet, and its avatars
        // draw the team library's persona pictures.
        {"composer.recipeEditor", Scope::Workspace,
         [](TallowinApp &a) {
             return probeLobbyScreen(a, [&](DiscussionView &screen) {
                 return isOwnImplementation<RecipeEditorSheetOpening>(a.ui().recipeEditors())
                     && &screen.composer()->services().recipeEditor == &a.ui().recipeEditors()
                     && &screen.composer()->services().recipes == &a.context().teams().recipes;
             });
         }},
        // The feed's rows show the publish request and receipt cards over the program's
        // store and centre.
        {"feed.hostedCards", Scope::Workspace,
         [](TallowinApp &a) {
             return probeLobbyScreen(a, [](DiscussionView &screen) {
                 return isOwnImplementation<HostedCards>(
                     screen.feedPane()->feed()->rowServices().hostedCards);
             });
         }},
        // The Lobby's conversation screen acts through the program's shared stores and
        // registries.
        {"signedIn.conversationScreen", Scope::Workspace,
         [](TallowinApp &a) {
             return probeLobbyScreen(a, [&](DiscussionView &screen) {
                 const DiscussionScreenServices &services = screen.controller().services();
                 return &services.drafts == &a.context().conversations().drafts
                     && &services.prefill == &a.context().conversations().prefill
                     && &services.approvals == &a.context().conversations().approvals
                     && &services.boardHolds == &a.context().coordination().boardHolds
                     && &services.pauses == &a.context().terminals().pauses
                     && &services.attention == &a.context().terminals().attention
                     && &services.probe == &a.context().conversations().feedProbe
                     && &services.replyArcs == &a.context().conversations().replyArcs
                     && &services.pulses == &a.context().rooms().pulses
                     && &services.boards == &a.context().rooms().boardIndex;
             });
         }},
        // A cleared room reloads the open conversation: its feed epoch follows the
        // navigation's.
        {"signedIn.conversationFeedEpoch", Scope::Workspace,
         [](TallowinApp &a) {
             return probeLobbyScreen(a, [&](DiscussionView &screen) {
                 RoomsNav &nav = a.context().rooms().nav;
                 nav.raiseFeedEpoch();
                 return screen.controller().loader().feedEpoch() == nav.feedEpoch();
             });
         }},
        // The Lobby's screen, its composer and its reply threads read the program's
        // Steps store.
        {"signedIn.lobbySteps", Scope::Workspace,
         [](TallowinApp &a) {
             return probeLobbyScreen(a, [&](DiscussionView &screen) {
                 ComposerViewModel &composer = screen.composer()->model();
                 composer.setText(QStringLiteral("/"));
                 const bool filled
                     = &screen.controller().services().steps == &a.context().teams().steps
                     && !composer.recipeSuggestions().isEmpty()
                     && composer.recipeSuggestions().size()
                         == a.context().teams().steps.recipes().size();
                 composer.setText({});
                 return filled;
             });
         }},
        // The participants column beside the Lobby's conversation, over the same shared
        // stores and registries, its owner closures given as it is made.
        {"signedIn.participantsSidebar", Scope::Workspace,
         [](TallowinApp &a) {
             return probeLobbySidebar(a, [&](ParticipantsSidebar &sidebar) {
                 AppContext &c = a.context();
                 const ParticipantsSidebarShared &shared = sidebar.model().shared();
                 return &shared.roster == &c.realtime().roster()
                     && &shared.recipes == &c.teams().recipes
                     && &shared.pauses == &c.terminals().pauses
                     && &shared.wake == &c.terminals().wake && &shared.busy == &c.terminals().busy
                     && &shared.working == &c.liveState().working
                     && &shared.usage == &c.usage().registry
                     && &shared.windows == c.usage().windows.get()
                     && &shared.loadingCounts == &c.shell().loadingCounts;
             });
         }},
        // The agent cards beside the Lobby read the program's defect corpus.
        {"participants.defectCorpus", Scope::Workspace,
         [](TallowinApp &a) {
             return probeLobbySidebar(a, [&](ParticipantsSidebar &sidebar) {
                 return &sidebar.services().defects == &a.context().diagnostics().defectCorpus;
             });
         }},
        // The discussion destination: the list of the selected workspace beside its
        // conversation screen over the program's shared stores.
        {"signedIn.discussionList", Scope::Workspace,
         [](TallowinApp &a) {
             const std::optional<QString> workspace = a.context().selectedWorkspaceId();
             if (!workspace)
                 return false;
             std::unique_ptr<QWidget> detail(a.chrome().makeDetail(
                 AppDestination::Discussion, *workspace, a.router(), nullptr));
             auto *list = detail ? detail->findChild<DiscussionThreadsView *>() : nullptr;
             DiscussionView *screen = list ? list->conversation() : nullptr;
             return screen && list->controller().model().workspaceId() == *workspace
                 && &screen->controller().services().drafts == &a.context().conversations().drafts;
         }},
    };
    return slots;
}

} // namespace

TEST_F(Composition, ConversationSlotsAreFilled)
{
    expectFilled(conversationsSlots());
}

} // namespace composition_conversation_slots
