#pragma once

#include "discussion/discussion_mode.h"

#include <QString>

class AppContext;
class DiscussionThreadsView;
class DiscussionView;
class QWidget;
class UIContext;
struct ConversationFeedShared;
struct DiscussionScreenInputs;

// The conversation screen of a scope in a workspace, over the program's shared registries and
// stores: drafts and prefills, board holds, pauses, the live-state registries, the approvals
// centre, the terminals, the in-app responder and the shell's work-stopped notice.
DiscussionView *makeConversationScreen(AppContext &context, UIContext &ui,
                                       ConversationFeedShared &shared, const QString &workspaceId,
                                       const DiscussionScreenInputs &inputs,
                                       QWidget *parent = nullptr);

// The discussion list of a workspace: its own list model over the program's API client, the
// shared direct-message opener, defaults and team store, coordinator candidates from the live
// roster, and the conversation screen above for the selection.
DiscussionThreadsView *makeDiscussionList(AppContext &context, UIContext &ui,
                                          ConversationFeedShared &shared,
                                          const QString &workspaceId, QWidget *parent = nullptr);
