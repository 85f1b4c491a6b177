#pragma once

#include "foundation/hook.h"
#include "message_row.h"

#include "discussion/discussion_scroll_follow.h"
#include "ui/composer/composer_widget.h"
#include "ui/composer/models/composer_view_model.h"
#include "ui/discussion/models/discussion_thread_view_model.h"
#include "ui/kit/tokens.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AgentAttentionRegistry;
class AgentPauseRegistry;
class AgentThinkingRegistry;
class AgentWakeRegistry;
class AgentWorkingRegistry;
struct AgentLiveStateSources;
class ComposerDraftStore;
class DiscussionJumpButton;
class FeedScrollArea;
class FeedTailFollower;
class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class TWText;

// The shared instances a reply-thread panel draws and acts through.
struct DiscussionThreadViewServices
{
    MessageRowServices &rows;
    AgentThinkingRegistry &thinking;
    AgentPauseRegistry &pauses;
    // With the two above, what each agent's one state is read from, as the conversation's rows
    // read it.
    const AgentWorkingRegistry &working;
    const AgentWakeRegistry &wake;
    const AgentAttentionRegistry &attention;
    ComposerDraftStore &drafts;
    ComposerViewModel::Shared composer;
    ComposerWidget::Services composerWidget;
    TallowinKit::Sleeper &sleeper;
};

// What the status row above the composer says about the thread's agent.
struct ThreadStatusLine
{
    QString text;
    DynamicColor color;
};

// One reply thread in place of the conversation: a header with the way back and the agent the
// thread continues with, the root message, "n replies", the replies, a typing row while the
// agent thinks, the agent's paused or offline line, and a composer whose draft is kept per
// root. The list follows its newest reply while the reader stays at the bottom; the round
// chevron brings the reader back 0.4 s after leaving it. Polling runs while the panel shows.
// Every agent's presence here (its rows' dots and lines, the typing and status rows) is read by
// its one state, as the conversation's rows read it, and follows each change of it: the typing
// and status rows at once, the rows on the next turn of the event loop.
class DiscussionThreadView : public QWidget
{
    Q_OBJECT
public:
    static inline const QString draftPrefix = QStringLiteral("thread:");

    DiscussionThreadView(DiscussionThreadViewServices services,
                         std::unique_ptr<DiscussionThreadViewModel> model, Required<void()> onClose,
                         QWidget *parent = nullptr);
    ~DiscussionThreadView() override;

    // Whether the server lists the agent online: none when no agent of the list matches the id
    // (by canonical id, or by id or display name without regard to case).
    static std::optional<bool> agentOnline(const std::optional<QString> &agentId,
                                           const QList<DiscussionAgent> &agents);
    // The thread agent's presence by its one state: online only while present, waking while its
    // CLI starts; none when no agent of the model's list matches it.
    std::optional<AgentPresence> agentPresence() const;
    // The agents the composer offers to mention: the conversation's own roster once its screen
    // gives it (kept to its room and team), the thread's candidates until then.
    void setMentionRoster(QList<DiscussionAgent> roster);
    // "1 reply", "2 replies".
    static QString replyCountText(qsizetype count);

    DiscussionThreadViewModel &model() const { return *m_model; }
    // The agent the thread continues with, by its display name; none when unknown or unnamed.
    std::optional<QString> agentName() const;
    // "<name> is offline" or "<name> is paused"; none otherwise (an agent being woken is
    // neither).
    std::optional<ThreadStatusLine> agentStatusLine() const;
    // The thread's agent is present and thinking.
    bool showsTypingRow() const;
    // The newest reply's id, the root's when there is none.
    QString lastMessageID() const;
    QString draftKey() const { return draftPrefix + m_model->root().id; }
    const QString &draft() const { return m_draft; }

    // Parts tests and the screen reach.
    ComposerViewModel &composerModel() const { return *m_composer; }
    ComposerWidget *composer() const { return m_composerWidget; }
    QScrollArea *replyList() const { return m_list; }
    QAbstractButton *backButton() const { return m_back; }
    TWText *agentLine() const { return m_agentLine; }
    QLabel *countLabel() const;
    QWidget *typingRow() const { return m_typingRow; }
    QWidget *statusRow() const { return m_statusRow; }
    QAbstractButton *chevron() const;
    bool chevronArmed() const;
    DiscussionMessageRow *row(const QString &messageId) const;
    DiscussionScrollFollowController &follow() { return m_follow; }
    // The chevron's action: following at the bottom again, scrolled to the bottom anchor.
    void jumpToBottomAnchor();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    void refreshHeader();
    void refreshRows();
    void refreshTyping();
    void refreshStatus();
    // The typing and status rows at once, the rows on the next turn (once for a burst).
    void liveStateChanged();
    void refreshRowsIfDue();
    void syncMentions();
    AgentLiveStateSources liveStates() const;
    // The message with its sender's presence as the model's agents list it now, read by the
    // sender's one state.
    DiscussionMessage withLivePresence(DiscussionMessage message) const;
    void setDraft(const QString &draft);
    void send(const QList<ArtifactRef> &attachments);
    QCoro::Task<> sendReply(QString text, QList<ArtifactRef> attachments);
    void sample();
    MessageRowInput rowInput(const DiscussionMessage &message, bool isLatest);

    DiscussionThreadViewServices m_services;
    std::unique_ptr<DiscussionThreadViewModel> m_model;
    Required<void()> m_onClose;
    std::unique_ptr<ComposerViewModel> m_composer;
    QString m_draft;
    std::optional<QList<DiscussionAgent>> m_mentionRoster;
    bool m_rowsDue = false;
    DiscussionScrollFollowController m_follow;
    std::unique_ptr<FeedScrollArea> m_scrolling;
    // Its passes end before the scrolling adapter they move.
    std::unique_ptr<FeedTailFollower> m_tail;

    QAbstractButton *m_back = nullptr;
    TWText *m_agentLine = nullptr;
    QScrollArea *m_list = nullptr;
    QWidget *m_content = nullptr;
    DiscussionMessageRow *m_rootRow = nullptr;
    TWText *m_count = nullptr;
    QVBoxLayout *m_replyRows = nullptr;
    QHash<QString, DiscussionMessageRow *> m_rows;
    QVBoxLayout *m_typingSlot = nullptr;
    QWidget *m_typingRow = nullptr;
    QWidget *m_anchor = nullptr;
    DiscussionJumpButton *m_chevron = nullptr;
    QWidget *m_statusRow = nullptr;
    QWidget *m_statusDot = nullptr;
    TWText *m_statusText = nullptr;
    ComposerWidget *m_composerWidget = nullptr;
};
