#include "conversation_screens.h"

#include "ui_context.h"

#include "agents/live_state/agent_thinking_registry.h"
#include "agents/terminal/terminal_registry.h"
#include "api/session_controller.h"
#include "app/app_context.h"
#include "app/shell_notifications.h"
#include "app/workspace_realtime.h"
#include "coordination/delivery/agent_control_actions.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/responders/hosted_agent_responder.h"
#include "discussion/conversation_view_support.h"
#include "discussion/direct_message.h"
#include "discussion/discussion_list_controller.h"
#include "discussion/discussion_service.h"
#include "discussion/discussion_view_model.h"
#include "discussion/orchestration_service.h"
#include "realtime/workspace_roster_store.h"
#include "teams/recipe_store.h"
#include "ui/composer/conversation_composer.h"
#include "ui/discussion/discussion_threads_view.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/models/discussion_screen_controller.h"

DiscussionView *makeConversationScreen(AppContext &context, UIContext &ui,
                                       ConversationFeedShared &shared, const QString &workspaceId,
                                       const DiscussionScreenInputs &inputs, QWidget *parent)
{
    const AuthState &auth = context.session().state();
    const std::optional<QString> userId
        = auth.user ? std::optional<QString>(auth.user->id) : std::nullopt;
    auto model = std::make_unique<DiscussionViewModel>(
        context.discussions(), context.conversationContext(), workspaceId, SendScope {}, userId);

    DiscussionScreenServices services {context.composerDrafts(), context.composerPrefill(),
                                       context.clock()};
    services.boardHolds = &context.boardHolds();
    services.pauses = &context.pauseRegistry();
    services.working = &context.workingRegistry();
    services.thinking = &context.thinkingRegistry();
    services.activity = &context.activityRegistry();
    services.approvals = &context.approvals();
    services.openQuestions = &context.roomOpenQuestions();
    services.attention = &context.attentionRegistry();
    services.probe = &context.feedProbe();
    services.replyArcs = &context.replyArcs();
    services.pulses = &context.roomPulses();
    services.recipes = &context.recipes();
    AppContext *app = &context;
    services.hasTerminal
        = [app](const QString &agentId) { return app->terminals().runtime(agentId) != nullptr; };
    services.interruptTerminal
        = [app](const QString &agentId) { return app->terminals().interrupt(agentId); };
    services.cancelHostedReplies = [app](const QString &agentId) {
        AgentDeliveryService *delivery = app->deliveryService();
        return delivery ? delivery->responder().cancelResponders(agentId) : 0;
    };
    services.workStopped = [app](const WorkStopped &stopped) {
        app->notificationHub().post(ShellNotification::workStopped,
                                    ShellNotification::workStoppedPayload(stopped));
    };
    WorkspaceRosterStore *roster = &context.realtime().roster();
    services.refreshRoster = [roster] { return roster->refresh(true); };
    auto controller
        = std::make_unique<DiscussionScreenController>(services, std::move(model), inputs);

    ComposerViewModel::Shared composer {context.clock()};
    composer.working = &context.workingRegistry();
    composer.recipeStore = &context.recipes();
    composer.sentMilestone = &context.firstMessageMilestone();
    DiscussionViewServices view {{shared.rows, shared.typing, context.thinkingRegistry(),
                                  context.discussions(), context.sleeper(), &context.replyArcs()},
                                 composer,
                                 {},
                                 context.realtime().roster(),
                                 ui.shimmer()};
    view.orchestration = &context.orchestration();

    // A reply thread opened from the feed.
    const ConversationNeighbours &neighbours = context.conversationNeighbours();
    DiscussionThreadViewModel::Services thread {
        context.discussions(), context.realtime().wakeCenter(), context.sleeper(), context.clock()};
    thread.roster = &context.realtime().roster();
    thread.thinking = &context.thinkingRegistry();
    thread.recipes = &context.recipes();
    thread.boards = &context.roomBoardIndex();
    thread.sendLedger = neighbours.sendLedger;
    thread.humanSendHook = neighbours.humanMessagePostedHook;
    view.thread.emplace(DiscussionViewServices::Thread {thread,
                                                        {shared.rows,
                                                         context.thinkingRegistry(),
                                                         context.pauseRegistry(),
                                                         context.composerDrafts(),
                                                         composer,
                                                         {},
                                                         context.sleeper()}});
    return new DiscussionView(view, std::move(controller), parent);
}

DiscussionThreadsView *makeDiscussionList(AppContext &context, UIContext &ui,
                                          ConversationFeedShared &shared,
                                          const QString &workspaceId, QWidget *parent)
{
    AppContext *app = &context;
    auto candidates = [app] {
        const ProviderRegistry &providers = app->providers();
        return eligibleCoordinators(
            app->realtime().roster().agents(),
            [&providers](const QString &kind) { return isControllableKind(kind, providers); },
            app->recipes().currentTeamAgentIds(std::nullopt));
    };
    auto controller = std::make_unique<DiscussionListController>(
        makeThreadsModel(context.api(), workspaceId), context.directMessageOpener(),
        context.defaults(), std::move(candidates));
    UIContext *windows = &ui;
    ConversationFeedShared *feed = &shared;
    DiscussionThreadsView::Services services {
        ui.dialogs(), &context.recipes(),
        [app, windows, feed, workspaceId](const DiscussionScreenInputs &inputs, QWidget *parent) {
            return makeConversationScreen(*app, *windows, *feed, workspaceId, inputs, parent);
        }};
    return new DiscussionThreadsView(std::move(services), std::move(controller), parent);
}
