#pragma once

#include "discussion/conversation_message.h"
#include "foundation/hook.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

class DiscussionScreenScope;

// What shows over or in place of one conversation: the reply thread of a message, the scope
// inspector of a message, and an orchestration sheet, with what applying a dispatch template
// sets off. Main thread.
class ScreenPanels : public QObject
{
    Q_OBJECT
public:
    // Which orchestration sheet is open.
    enum class OrchestrationSheet { Templates = 0, Decisions = 1 };
    static std::optional<OrchestrationSheet> orchestrationSheet(int raw);

    // What a template's application runs: the embedding screen's own reaction, then a forced
    // refresh of the workspace roster. The screen's controller gives both.
    struct Reactions
    {
        Required<QCoro::Task<>()> onDiscussionConfigChanged;
        Required<QCoro::Task<>()> refreshRoster;
    };

    ScreenPanels(Reactions reactions, const DiscussionScreenScope &scope);

    // The message whose reply thread shows in place of the conversation; none shows the feed.
    const std::optional<DiscussionMessage> &threadRoot() const { return m_threadRoot; }
    void setThreadRoot(const std::optional<DiscussionMessage> &root);
    // A new scope shows its feed, without a signal.
    void closeThread() { m_threadRoot.reset(); }

    // The message whose scope inspector is open; none when it is closed.
    const std::optional<DiscussionMessage> &inspectMessage() const { return m_inspectMessage; }
    void setInspectMessage(const std::optional<DiscussionMessage> &message);
    // What a message's scope inspector tells: its thread root's scope (when loaded) and this
    // screen's scope.
    struct ScopeInspection
    {
        std::optional<QString> parentScopeId;
        bool parentFound = true;
        std::optional<QString> currentScopeId;
        QString currentScopeName;
    };
    ScopeInspection scopeInspection(const DiscussionMessage &message) const;

    std::optional<OrchestrationSheet> openSheet() const { return m_sheet; }
    void setOpenSheet(std::optional<OrchestrationSheet> sheet);
    // A dispatch template was applied to the discussion: the embedding screen reacts, the
    // roster is read again and copied into the conversation. The sheet stays open.
    QCoro::Task<> templateApplied();

Q_SIGNALS:
    void changed();

private:
    Reactions m_reactions;
    const DiscussionScreenScope &m_scope;
    std::optional<DiscussionMessage> m_threadRoot;
    std::optional<DiscussionMessage> m_inspectMessage;
    std::optional<OrchestrationSheet> m_sheet;
};
