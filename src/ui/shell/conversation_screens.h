#pragma once

#include "discussion/discussion_mode.h"
#include "rooms/board/room_blocked_queue.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class AppContext;
class DestinationScreens;
class DiscussionThreadsView;
class DiscussionView;
class QWidget;
class UIContext;
struct ConversationFeedShared;
struct DiscussionScreenInputs;

// What the screen around a conversation does for it; each is optional (without one, object
// links and titles stay plain and a settings change reloads nothing around it).
struct ConversationScreenHooks
{
    // Opens a workspace object from a row; none where the window has no detail pane.
    std::optional<std::function<void(const QString &objectId)>> openObject;
    // What a discussion's changed settings refresh; none where no list shows them.
    std::optional<std::function<QCoro::Task<>()>> discussionConfigChanged;
    // A room's answer to its blocked cards' questions (whether the board took the move); none
    // outside a room.
    std::optional<
        std::function<QCoro::Task<bool>(RoomBlockedQueue::BlockedCard, RoomBlockedQueue::Action)>>
        blockedCardAction;
};

// The conversation screen of a scope in a workspace, over the program's shared registries and
// stores: drafts and prefills, board holds, pauses, the live-state registries, the approvals
// centre, the terminals, the in-app responder and the shell's work-stopped notice.
DiscussionView *makeConversationScreen(AppContext &context, UIContext &ui,
                                       ConversationFeedShared &shared, const QString &workspaceId,
                                       const DiscussionScreenInputs &inputs,
                                       ConversationScreenHooks hooks = {},
                                       QWidget *parent = nullptr);

// The discussion list of a workspace: its own list model over the program's API client, the
// shared direct-message opener, defaults and team store, coordinator candidates from the live
// roster, and the conversation screen above for the selection, which opens objects through
// `openObject` and reloads the list when it changed a discussion's settings.
DiscussionThreadsView *makeDiscussionList(AppContext &context, UIContext &ui,
                                          ConversationFeedShared &shared,
                                          const QString &workspaceId,
                                          std::function<void(const QString &objectId)> openObject,
                                          QWidget *parent = nullptr);

// The discussion destination: the workspace's discussion list above, its conversations over the
// feed services `shared` gives (the Lobby window's, made on first use).
void addConversationScreens(DestinationScreens &screens, AppContext &context, UIContext &ui,
                            std::function<ConversationFeedShared &()> shared);
