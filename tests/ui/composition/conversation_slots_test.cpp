// The conversations' slots: the signed-in conversation screens. What each conversation's
// neighbours are given is the area's constructor input, which the compiler checks.
#include "composition_world.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace composition_conversation_slots {

using namespace composition_world;

namespace {

const std::vector<CompositionSlot> &conversationsSlots()
{
    static const std::vector<CompositionSlot> slots {
        // The Lobby composer's "New Steps" opens the program's editor sheet, and its avatars
        // draw the team library's persona pictures.
        {"composer.recipeEditor", Scope::Workspace,
         [](TallowinApp &a) {
             CoordinationWindow *window = a.openLobby();
             auto *screen
                 = window ? qobject_cast<DiscussionView *>(window->destination()) : nullptr;
             return screen && isOwnImplementation<RecipeEditorSheetOpening>(a.ui().recipeEditors())
                 && &screen->composer()->services().recipeEditor == &a.ui().recipeEditors()
                 && &screen->composer()->services().recipes == &a.context().teams().recipes;
         }},
        // The feed's rows show the publish request and receipt cards over the program's
        // store and centre.
        {"feed.hostedCards", Scope::Workspace,
         [](TallowinApp &a) {
             CoordinationWindow *window = a.openLobby();
             auto *screen
                 = window ? qobject_cast<DiscussionView *>(window->destination()) : nullptr;
             const HostedCards *cards
                 = screen ? &screen->feedPane()->feed()->rowServices().hostedCards : nullptr;
             const bool filled = cards && isOwnImplementation<HostedCards>(*cards);
             if (window)
                 window->close();
             return filled;
         }},
        // The Lobby's conversation screen acts through the program's shared stores and
        // registries.
        {"signedIn.conversationScreen", Scope::Workspace,
         [](TallowinApp &a) {
             CoordinationWindow *window = a.openLobby();
             auto *screen
                 = window ? qobject_cast<DiscussionView *>(window->destination()) : nullptr;
             bool filled = false;
             if (screen) {
                 const DiscussionScreenServices &services = screen->controller().services();
                 filled = &services.drafts == &a.context().conversations().drafts
                     && &services.prefill == &a.context().conversations().prefill
                     && &services.approvals == &a.context().conversations().approvals
                     && &services.boardHolds == &a.context().coordination().boardHolds
                     && &services.pauses == &a.context().terminals().pauses
                     && &services.attention == &a.context().terminals().attention
                     && &services.probe == &a.context().conversations().feedProbe
                     && &services.replyArcs == &a.context().conversations().replyArcs
                     && &services.pulses == &a.context().rooms().pulses
                     && &services.boards == &a.context().rooms().boardIndex;
             }
             if (window)
                 window->close();
             return filled;
         }},
        // A cleared room reloads the open conversation: its feed epoch follows the
        // navigation's.
        {"signedIn.conversationFeedEpoch", Scope::Workspace,
         [](TallowinApp &a) {
             CoordinationWindow *window = a.openLobby();
             auto *screen
                 = window ? qobject_cast<DiscussionView *>(window->destination()) : nullptr;
             bool follows = false;
             if (screen) {
                 RoomsNav &nav = a.context().rooms().nav;
                 nav.raiseFeedEpoch();
                 follows = screen->controller().loader().feedEpoch() == nav.feedEpoch();
             }
             if (window)
                 window->close();
             return follows;
         }},
        // The Lobby's screen, its composer and its reply threads read the program's
        // Steps store.
        {"signedIn.lobbySteps", Scope::Workspace,
         [](TallowinApp &a) {
             CoordinationWindow *window = a.openLobby();
             auto *screen
                 = window ? qobject_cast<DiscussionView *>(window->destination()) : nullptr;
             bool filled = false;
             if (screen) {
                 ComposerViewModel &composer = screen->composer()->model();
                 composer.setText(QStringLiteral("/"));
                 filled = &screen->controller().services().steps == &a.context().teams().steps
                     && !composer.recipeSuggestions().isEmpty()
                     && composer.recipeSuggestions().size()
                         == a.context().teams().steps.recipes().size();
                 composer.setText({});
             }
             if (window)
                 window->close();
             return filled;
         }},
        // The participants column beside the Lobby's conversation, over the same shared
        // stores and registries, its owner closures wired.
        {"signedIn.participantsSidebar", Scope::Workspace,
         [](TallowinApp &a) {
             CoordinationWindow *window = a.openLobby();
             auto *sidebar = window ? qobject_cast<ParticipantsSidebar *>(window->side()) : nullptr;
             bool filled = false;
             if (sidebar) {
                 AppContext &c = a.context();
                 const ParticipantsSidebarShared &shared = sidebar->model().shared();
                 const ParticipantsSidebarActions &actions = sidebar->model().actions();
                 filled = &shared.roster == &c.realtime().roster()
                     && &shared.recipes == &c.teams().recipes
                     && &shared.pauses == &c.terminals().pauses
                     && &shared.wake == &c.terminals().wake && &shared.busy == &c.terminals().busy
                     && &shared.working == &c.liveState().working
                     && &shared.usage == &c.usage().registry
                     && &shared.windows == c.usage().windows.get()
                     && &shared.loadingCounts == &c.shell().loadingCounts
                     && shared.hasConsoleWindow.isInstalled()
                     && shared.interactionTranscript.isInstalled() && actions.onWake.isInstalled()
                     && actions.onReveal.isInstalled() && actions.onAction.isInstalled()
                     && actions.onAttend.isInstalled() && actions.onBulk.isInstalled()
                     && actions.manageTeams.isInstalled() && actions.copyText.isInstalled();
             }
             if (window)
                 window->close();
             return filled;
         }},
        // The agent cards beside the Lobby read the program's defect corpus.
        {"participants.defectCorpus", Scope::Workspace,
         [](TallowinApp &a) {
             CoordinationWindow *window = a.openLobby();
             auto *sidebar = window ? qobject_cast<ParticipantsSidebar *>(window->side()) : nullptr;
             const bool filled = sidebar
                 && &sidebar->services().defects == &a.context().diagnostics().defectCorpus;
             if (window)
                 window->close();
             return filled;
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
