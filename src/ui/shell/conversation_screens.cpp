/*
 * Assembles the discussion UI from services that the application context holds.
 * addConversationScreens registers a factory; when that runs it makes a discussion list, and the
 * list's services carry a further factory that makes a conversation screen for the inputs it is
 * given. Controllers and models are made here and handed on as unique_ptr, while the stored
 * lambdas hold plain pointers or references to the contexts and the shared feed, so those must
 * outlive the screens. Optional hooks travel down the same path, from the list to the single
 * conversation.
 */
#include "conversation_screens.h"

#include "agents/live_state/live_state_services.h"
#include "agents/terminal_services.h"
#include "api/sign_in_services.h"
#include "app/agent_control_services.h"
#include "coordination/coordination_services.h"
#include "diagnostics/diagnostics_services.h"
#include "discussion/conversation_services.h"
#include "rooms/room_services.h"
#include "teams/team_services.h"
#include "ui/chrome/ui_context.h"

#include "agents/live_state/agent_thinking_registry.h"
#include "agents/terminal/terminal_registry.h"
#include "api/session_controller.h"
#include "app/app_context.h"
#include "app/shell_notifications.h"
#include "app/shell_services.h"
#include "app/workspace_realtime.h"
#include "coordination/delivery/agent_control_actions.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/responders/hosted_agent_responder.h"
#include "discussion/conversation_view_support.h"
#include "discussion/direct_message.h"
#include "discussion/discussion_list_controller.h"
#include "discussion/discussion_service.h"
#include "discussion/discussion_threads_model.h"
#include "discussion/discussion_view_model.h"
#include "discussion/orchestration_service.h"
#include "realtime/workspace_roster_store.h"
#include "teams/recipe_store.h"
#include "ui/chrome/detail_coordinator.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/composer/conversation_composer.h"
#include "ui/discussion/discussion_threads_view.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/models/discussion_screen_controller.h"

#include <QPointer>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

DiscussionView *makeConversationScreen(AppContext &context, UIContext &ui,
                                       ConversationFeedShared &shared, const QString &workspaceId,
                                       const DiscussionScreenInputs &inputs,
                                       ConversationScreenHooks hooks, QWidget *parent)
{
    // The user id is copied once, at this moment. With nobody signed in it is nullopt, and a
    // sign-in that comes later does not change what this model was made with.
    const AuthState &auth = context.signIn().session.state();
    const std::optional<QString> userId
        = auth.user ? std::optional<QString>(auth.user->id) : std::nullopt;
    auto model = std::make_unique<DiscussionViewModel>(context.conversations().discussions,
                                                       context.conversationContext(), workspaceId,
                                                       SendScope {}, userId);

    // The lambdas below are stored in the services and run after this function has returned, so
    // they copy these pointers instead of referring to locals.
    AppContext *app = &context;
    WorkspaceRosterStore *roster = &context.realtime().roster();
    // Designated initialisers must keep the order in which the struct declares its members. The
    // two hook members, onDiscussionConfigChanged and onBlockedCardAction, are left out on
    // purpose: they keep their defaults unless the caller's hooks replace them below.
    DiscussionScreenServices services {
        .drafts = context.conversations().drafts,
        .prefill = context.conversations().prefill,
        .clock = context.clock(),
        .boardHolds = context.coordination().boardHolds,
        .pauses = context.terminals().pauses,
        .working = context.liveState().working,
        .thinking = context.liveState().thinking,
        .attention = context.terminals().attention,
        .activity = context.liveState().activity,
        .approvals = context.conversations().approvals,
        .openQuestions = context.coordination().roomQuestions,
        .steps = context.teams().steps,
        .recipes = context.teams().recipes,
        .boards = context.rooms().boardIndex,
        .probe = context.conversations().feedProbe,
        .replyArcs = context.conversations().replyArcs,
        .stall = context.diagnostics().stallContext,
        .pulses = context.rooms().pulses,
        .resumes = context.rooms().resumes,
        .hostedStamps = context.conversations().neighbours.hostedStamps,
        .hasTerminal =
            [app](const QString &agentId) {
                // The registry is asked on every call, so the answer follows terminals that start
                // or end while the screen is open.
                return app->terminals().registry.runtime(agentId) != nullptr;
            },
        .interruptTerminal
        = [app](const QString &agentId) { return app->terminals().registry.interrupt(agentId); },
        .cancelHostedReplies =
            [app](const QString &agentId) {
                // The delivery service may be absent, so it is fetched and tested at each call
                // instead of being captured once. Without one there is nothing to cancel and the
                // count is 0.
                AgentDeliveryService *delivery = app->deliveryService();
                return delivery ? delivery->responder().cancelResponders(agentId) : 0;
            },
        .workStopped =
            [app](const WorkStopped &stopped) {
                app->notificationHub().post(ShellNotification::workStopped,
                                            ShellNotification::workStoppedPayload(stopped));
            },
        .refreshRoster = [roster] { return roster->refresh(true); }};
    // Installed, not made from: a screen given neither keeps the hooks' defaults.
    if (hooks.discussionConfigChanged)
        services.onDiscussionConfigChanged = std::move(*hooks.discussionConfigChanged);
    // `hooks` was taken by value, so its functions can be moved out one by one; openObject stays
    // behind for the view services at the end.
    if (hooks.blockedCardAction)
        services.onBlockedCardAction = std::move(*hooks.blockedCardAction);
    // Comes after both hook assignments, so that the controller is given the services complete.
    auto controller
        = std::make_unique<DiscussionScreenController>(services, std::move(model), inputs);
    // A cleared room or board reloads every open conversation.
    DiscussionScopeLoader *loader = &controller->loader();
    const RoomsNav *nav = &context.rooms().nav;
    // The signal tells only of later changes, so the current epoch is set by hand first. The
    // loader then starts level with the navigation even if something was cleared before this
    // screen was made.
    loader->setFeedEpoch(nav->feedEpoch());
    // The controller is the connection's context object: Qt drops the connection when the
    // controller is destroyed, and the raw `loader` pointer taken from it is not used after that.
    QObject::connect(nav, &RoomsNav::feedEpochChanged, controller.get(),
                     [loader, nav] { loader->setFeedEpoch(nav->feedEpoch()); });

    // Goes into the view services twice, for the conversation and for its reply thread, so both
    // composers work over the same stores.
    const ComposerViewModel::Shared composer {context.clock(),
                                              context.liveState().working,
                                              context.teams().steps,
                                              context.teams().recipes,
                                              context.conversations().firstMessage,
                                              context.shell().agentReplyMilestone,
                                              ui.firstRunOverlays()};
    // Not const like its neighbours, because liveState is still to be assigned; that has to happen
    // before `view` is filled.
    ComposerWidget::Services composerWidget {ui.recipeEditors(), context.teams().recipes,
                                             ConversationComposer::chooseFilesToAttach};
    // Addresses, not snapshots: the lambda below copies this struct, and each call then reads the
    // registries as they are at that time.
    const AgentLiveStateSources liveStates {
        &context.liveState().working, &context.liveState().thinking, &context.terminals().pauses,
        &context.terminals().wake, &context.terminals().attention};
    const TallowinKit::Clock *clock = &context.clock();
    composerWidget.liveState = [liveStates, clock](const DiscussionAgent &agent) {
        // The clock is read at each call, so the state is worked out for the moment of asking and
        // not for when the screen was made.
        return liveStates.state(agent.agentId, agent.isOnline(), clock->now());
    };
    // A reply thread opened from the feed.
    const ConversationNeighbours &neighbours = context.conversations().neighbours;
    // Filled by position, so the order here must match the struct's declaration. `neighbours` is
    // itself a reference, and the lambda's capture therefore refers to the shared object behind
    // it, not to this call's stack.
    DiscussionThreadViewModel::Services thread {
        context.conversations().discussions,
        context.realtime().wakeCenter(),
        context.sleeper(),
        context.clock(),
        context.realtime().roster(),
        context.liveState().thinking,
        context.teams().steps,
        context.teams().recipes,
        context.rooms().boardIndex,
        neighbours.sendLedger,
        neighbours.hostedStamps,
        [&neighbours](const TallowinKit::CoordinationEvent &posted) {
            // The hook is looked up when a message is posted, so one that is installed after this
            // screen was built is still called.
            neighbours.humanMessagePostedHook(posted);
        }};
    // The nested group holding `thread` repeats shared.rows and the live-state registries, which
    // keeps an open reply thread on the same data as the conversation beside it.
    const DiscussionViewServices view {
        {shared.rows, shared.typing, context.liveState().thinking,
         context.conversations().discussions, context.sleeper(), context.conversations().replyArcs,
         context.terminals().pauses, context.terminals().wake, context.terminals().attention},
        composer,
        composerWidget,
        context.realtime().roster(),
        ui.shimmer(),
        {thread,
         {shared.rows, context.liveState().thinking, context.terminals().pauses,
          context.liveState().working, context.terminals().wake, context.terminals().attention,
          context.conversations().drafts, composer, composerWidget, context.sleeper()}},
        context.conversations().orchestration,
        std::move(hooks.openObject)};
    // The parent widget deletes the view, as Qt does for its children; with the default null
    // parent the caller owns it.
    return new DiscussionView(view, std::move(controller), parent);
}

DiscussionThreadsView *makeDiscussionList(AppContext &context, UIContext &ui,
                                          ConversationFeedShared &shared,
                                          const QString &workspaceId,
                                          std::function<void(const QString &objectId)> openObject,
                                          QWidget *parent)
{
    AppContext *app = &context;
    // Run when candidates are wanted, not now: roster, providers and current team are read afresh
    // each time, so an agent that joined since the list was made can be offered.
    auto candidates = [app] {
        const ProviderRegistry &providers = app->agentControl().providers;
        return eligibleCoordinators(
            app->realtime().roster().agents(),
            [&providers](const QString &kind) { return isControllableKind(kind, providers); },
            app->teams().recipes.currentTeamAgentIds(std::nullopt));
    };
    auto controller = std::make_unique<DiscussionListController>(
        makeThreadsModel(context.signIn().api, workspaceId),
        context.conversations().directMessageOpener, context.defaults(), std::move(candidates));
    UIContext *windows = &ui;
    ConversationFeedShared *feed = &shared;
    // Must be taken before the controller is moved away below, since get() on the emptied
    // unique_ptr returns null. A QPointer, because a conversation's hook may be called after the
    // list's controller is gone.
    QPointer<DiscussionListController> list = controller.get();
    // The factory runs later, possibly many times, so it owns copies of workspaceId and openObject
    // and copies openObject again into each set of hooks.
    DiscussionThreadsView::Services services {
        ui.dialogs(), context.teams().recipes,
        [app, windows, feed, workspaceId, list, openObject](const DiscussionScreenInputs &inputs,
                                                            QWidget *parent) {
            // A discussion's settings changed there show in the list.
            ConversationScreenHooks hooks {.openObject = openObject,
                                           .discussionConfigChanged = [list]() -> QCoro::Task<> {
                                               // Tested once before the wait; nothing touches
                                               // `list` after it. With the controller gone the task
                                               // ends without loading.
                                               if (list)
                                                   co_await list->model().loadDiscussions();
                                           },
                                           .blockedCardAction = std::nullopt};
            // With blockedCardAction left empty, the screen keeps the default answer of its
            // services.
            return makeConversationScreen(*app, *windows, *feed, workspaceId, inputs,
                                          std::move(hooks), parent);
        }};
    return new DiscussionThreadsView(std::move(services), std::move(controller), parent);
}

void addConversationScreens(DestinationScreens &screens, AppContext &context, UIContext &ui,
                            std::function<ConversationFeedShared &()> shared)
{
    // Registration builds nothing. `shared` is called inside the factory, so the feed services are
    // first asked for when a discussion destination is made.
    screens.add(
        AppDestination::Discussion,
        [&context, &ui, shared](DestinationContext &destination, QWidget *parent) -> QWidget * {
            // Held weakly, because a row's link can be followed after the destination's
            // coordinator was destroyed; the click then does nothing.
            QPointer<DetailCoordinator> coordinator = &destination.coordinator;
            const auto openObject = [coordinator](const QString &objectId) {
                if (coordinator)
                    coordinator->openObject(objectId);
            };
            return makeDiscussionList(context, ui, shared(), destination.workspaceId, openObject,
                                      parent);
        });
}
