/*
 * Shows one thread of a conversation as a panel: a header, the root message with its replies, a
 * status row and a composer. The view model supplies replies and agents, and its signals, together
 * with those of the agent registries, lead to the refresh methods, which update the existing
 * widgets in place. Geometry changes of the reply list go through sample() into the follow state
 * that the tail follower shares. Draft text passes between the composer, the view and the draft
 * store through setDraft(), and a reply that fails to post comes back the same way. Showing the
 * panel loads the model and opens the tail, and hiding it undoes both.
 */
#include "discussion_thread_view.h"

#include "transcript_chrome.h"

#include "conversation_feed_pane.h"
#include "discussion_feed_view.h"
#include "feed_scroll_area.h"
#include "models/discussion_scroll_driver.h"
#include "models/feed_tail_follower.h"

#include "agents/agent_attention_registry.h"
#include "agents/agent_wake_registry.h"
#include "agents/live_state/agent_live_state.h"
#include "agents/live_state/agent_thinking_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/terminal/stop_texts.h"
#include "discussion/composer/composer_drafts.h"
#include "discussion/feed_labels.h"
#include "discussion/recovery_affordance.h"
#include "discussion/sender_attribution.h"
#include "foundation/agent_id.h"
#include "realtime/workspace_roster_store.h"
#include "tallowin_kit/iso8601_date_parser.h"
#include "ui/agents/agent_avatar.h"
#include "ui/agents/thinking_dots.h"
#include "ui/kit/icons.h"
#include "ui/kit/keep_clear.h"
#include "ui/kit/kit_text.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Rows carry this prefix plus their message id as object name, and the tail follower is given its
// target in the same form, so both sides have to build the name alike.
const QString threadRowPrefix = QStringLiteral("chat.message.");

// A rounded surface behind the thread's typing dots.
class ThreadTypingBubble final : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Tokens::surface.resolve(this));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

// A filled circle in a token colour.
class ThreadStatusDot final : public QWidget
{
public:
    // The fixed square is what makes the ellipse drawn over the full rect a circle.
    ThreadStatusDot() { setFixedSize(7, 7); }
    void setColor(const DynamicColor &color)
    {
        // A plain member change does not repaint a widget, so the new colour shows only because
        // update() asks for a paint.
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color.resolve(this));
        p.drawEllipse(QRectF(rect()));
    }

private:
    DynamicColor m_color = Tokens::inkTertiary;
};

// The back button: a plain chevron in the accent colour.
class ThreadBackButton final : public QToolButton
{
public:
    ThreadBackButton()
    {
        setObjectName(QStringLiteral("chat.thread.back"));
        setAutoRaise(true);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Back to conversation"));
        setAccessibleName(QStringLiteral("Back to conversation"));
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 14 px icon sits 4 px in on each side of the 22 px button (4 + 14 + 4), so the size
        // and this rect have to change together.
        paintKitIcon(p, QRectF(4, 4, 14, 14), QStringLiteral("chevron.left"),
                     Tokens::accent.resolve(this));
    }
};

} // namespace

DiscussionThreadView::DiscussionThreadView(DiscussionThreadViewServices services,
                                           std::unique_ptr<DiscussionThreadViewModel> model,
                                           Required<void()> onClose, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_model(std::move(model))
    , m_onClose(std::move(onClose))
    , m_composer(std::make_unique<ComposerViewModel>(
          services.composer, [this](const QList<ArtifactRef> &refs) { send(refs); }))
{
    setObjectName(QStringLiteral("chat.thread"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(new TranscriptChrome::Divider);

    // The reply list: root row, count, replies, typing row and the bottom anchor.
    m_list = new QScrollArea;
    m_list->setObjectName(QStringLiteral("chat.thread.replies"));
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    auto *replies = new QVBoxLayout(m_content);
    replies->setContentsMargins(16, 16, 16, 0);
    replies->setSpacing(0);
    // The root row is built once and later only given new input. It needs the model, which the
    // initializer list has already set.
    m_rootRow = new DiscussionMessageRow(services.rows, rowInput(m_model->root(), true));
    m_rootRow->setObjectName(threadRowPrefix + m_model->root().id);
    replies->addWidget(m_rootRow);
    m_count = new TWText(QString(), Tokens::typeBadge, Tokens::inkTertiary);
    m_count->setObjectName(QStringLiteral("chat.thread.replyCount"));
    m_count->setContentsMargins(0, 4, 0, 4);
    // Stays hidden until refreshRows() finds at least one reply.
    m_count->hide();
    replies->addWidget(m_count);
    // Replies and the typing row have layouts of their own, so either can be rebuilt without
    // disturbing the root row, the count or the anchor.
    m_replyRows = new QVBoxLayout;
    m_replyRows->setSpacing(0);
    replies->addLayout(m_replyRows);
    m_typingSlot = new QVBoxLayout;
    replies->addLayout(m_typingSlot);
    // The column's bottom padding stays above the anchor, so it shows at the bottom.
    replies->addSpacing(28);
    m_anchor = new QWidget;
    m_anchor->setObjectName(DiscussionScrollDriver::bottomAnchor);
    // One pixel high, so that the anchor has a place in the content that can be measured and
    // scrolled to.
    m_anchor->setFixedHeight(1);
    replies->addWidget(m_anchor);
    // The content is stretched to the viewport when a thread is short; this takes up the spare
    // height, so the rows stay at the top with their own spacing.
    replies->addStretch(1);
    m_list->setWidget(m_content);
    // Both resizes matter: the content grows when rows come in or wrap anew, the viewport when the
    // panel changes size. eventFilter() handles the two.
    m_content->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    column->addWidget(m_list, 1);
    column->addWidget(new TranscriptChrome::Divider);

    // The status row, only while the agent is paused or offline.
    m_statusRow = new QWidget;
    m_statusRow->setObjectName(QStringLiteral("chat.thread.status"));
    auto *status = new QHBoxLayout(m_statusRow);
    status->setContentsMargins(12, 8, 12, 0);
    status->setSpacing(8);
    auto *dot = new ThreadStatusDot;
    m_statusDot = dot;
    status->addWidget(dot, 0, Qt::AlignVCenter);
    m_statusText = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary);
    status->addWidget(m_statusText, 0, Qt::AlignVCenter);
    status->addStretch(1);
    m_statusRow->hide();
    column->addWidget(m_statusRow);

    m_composerWidget = new ComposerWidget(*m_composer, services.composerWidget);
    auto *composerBox = new QWidget;
    // The cards floating over the window keep clear of it.
    KeepClear::mark(composerBox);
    auto *composerMargins = new QVBoxLayout(composerBox);
    composerMargins->setContentsMargins(12, 12, 12, 12);
    composerMargins->addWidget(m_composerWidget);
    column->addWidget(composerBox);

    // Following the tail.
    m_scrolling = std::make_unique<FeedScrollArea>(*m_list);
    // The follower works on the scroll area and the follow state held by this view, and starts
    // with the last message already known as its target.
    m_tail = std::make_unique<FeedTailFollower>(*m_scrolling, m_follow, services.sleeper,
                                                threadRowPrefix + lastMessageID());
    // A child of the viewport and not of the content, so it stays in its corner while the rows
    // scroll under it. No layout holds it; eventFilter() places it again on each viewport resize.
    m_chevron = new DiscussionJumpButton(m_list->viewport());
    m_chevron->setObjectName(QStringLiteral("chat.thread.scrollToLatest"));
    auto *shadow = new QGraphicsDropShadowEffect(m_chevron);
    shadow->setColor(QColor(0, 0, 0, 46));
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 2);
    m_chevron->setGraphicsEffect(shadow);
    m_chevron->hide();
    connect(m_chevron, &QAbstractButton::clicked, this, &DiscussionThreadView::jumpToBottomAnchor);
    connect(m_tail.get(), &FeedTailFollower::jumpVisibleChanged, m_chevron,
            &DiscussionJumpButton::setShown);
    QScrollBar *bar = m_list->verticalScrollBar();
    // Value changes cover scrolling, range changes cover content or viewport growing while the
    // value stays the same; the follow state needs a sample after either.
    connect(bar, &QScrollBar::valueChanged, this, &DiscussionThreadView::sample);
    connect(bar, &QScrollBar::rangeChanged, this, &DiscussionThreadView::sample);

    // The composer.
    DiscussionThreadViewModel *threadModel = m_model.get();
    // Captures the model rather than the view, as the upload is the model's work. A failed upload
    // becomes an empty result, so the error itself goes no further than here.
    m_composer->setOnUpload([threadModel](QByteArray data, QString filename,
                                          QString mime) -> QCoro::Task<std::optional<ArtifactRef>> {
        const APIResult<ArtifactRef> ref = co_await threadModel->uploadAttachment(
            std::move(data), std::move(filename), std::move(mime));
        if (!ref)
            co_return std::nullopt;
        co_return *ref;
    });
    // Attachments are scoped by the same key as the text draft, so both belong to this thread.
    m_composer->setAttachmentScope(draftKey());
    syncMentions();
    connect(m_composer.get(), &ComposerViewModel::textChanged, this,
            &DiscussionThreadView::setDraft);

    // New replies can change who may be mentioned, so the composer's list is synced along with the
    // rows.
    connect(threadModel, &DiscussionThreadViewModel::repliesChanged, this, [this] {
        syncMentions();
        refreshRows();
    });
    connect(threadModel, &DiscussionThreadViewModel::agentsChanged, this, [this] {
        syncMentions();
        refreshHeader();
        refreshRows();
    });
    connect(threadModel, &DiscussionThreadViewModel::sendingChanged, this,
            [this] { m_composer->setSending(m_model->sending()); });
    // An agent's one state moves on its own (a CLI that comes up, a pane that waits, a pause).
    connect(&services.thinking, &AgentThinkingRegistry::changed, this,
            &DiscussionThreadView::liveStateChanged);
    connect(&services.pauses, &AgentPauseRegistry::changed, this,
            &DiscussionThreadView::liveStateChanged);
    connect(&services.working, &AgentWorkingRegistry::changed, this,
            &DiscussionThreadView::liveStateChanged);
    connect(&services.wake, &AgentWakeRegistry::changed, this,
            &DiscussionThreadView::liveStateChanged);
    connect(&services.attention, &AgentAttentionRegistry::changed, this,
            &DiscussionThreadView::liveStateChanged);

    // The signals connected above report later changes only, so the state the model already has is
    // drawn once here.
    refreshHeader();
    refreshRows();
}

DiscussionThreadView::~DiscussionThreadView()
{
    // The composer's widget reads its model until it is gone.
    delete m_composerWidget;
    // Ends the model's work for this panel; a reply being sent is dealt with separately below.
    m_model->stop();
    // A reply on its way finishes (its hooks and marks) after the panel has gone.
    if (m_model->sending()) {
        // Releasing the pointer keeps the view's members from deleting the model while its send is
        // still suspended, and clearing the parent keeps a parent from doing so.
        DiscussionThreadViewModel *model = m_model.release();
        model->setParent(nullptr);
        // The model is its own context object, so the connection outlives the view. deleteLater()
        // lets the signal's emission finish before the model goes.
        connect(model, &DiscussionThreadViewModel::sendingChanged, model, [model] {
            if (!model->sending())
                model->deleteLater();
        });
    }
}

// Derived values ---------------------------------------------------------------------------

std::optional<bool> DiscussionThreadView::agentOnline(const std::optional<QString> &agentId,
                                                      const QList<DiscussionAgent> &agents)
{
    // No agent, or a blank name, gives no answer at all, which callers treat differently from
    // offline.
    if (!agentId || agentId->trimmed().isEmpty())
        return std::nullopt;
    const QString key = agentId->trimmed().toLower();
    const QString canonical = canonicalAgentID(*agentId);
    bool matched = false;
    for (const DiscussionAgent &agent : agents) {
        // An entry matches by canonical id, by its raw id or by its display name, the last two
        // trimmed and without regard to case.
        if (canonicalAgentID(agent.agentId) != canonical && agent.agentId.trimmed().toLower() != key
            && agent.displayName.trimmed().toLower() != key)
            continue;
        // One online match decides. With two entries matching, the first offline and the second
        // online, the loop notes the first in `matched`, goes on and returns true.
        if (agent.isOnline())
            return true;
        matched = true;
    }
    // False means listed but offline; no value means that no entry matched.
    return matched ? std::optional<bool>(false) : std::nullopt;
}

std::optional<AgentPresence> DiscussionThreadView::agentPresence() const
{
    const std::optional<QString> agentId = m_model->threadAgentID();
    const std::optional<bool> listed = agentOnline(agentId, m_model->agents());
    if (!listed)
        return std::nullopt;
    // The registries know the agent by its id, which a thread may name it by its name instead.
    QString id = *agentId;
    const QString key = agentId->trimmed().toLower();
    for (const DiscussionAgent &agent : m_model->agents()) {
        // Asking for the same online state picks an entry that agrees with the answer above. If an
        // offline and an online entry both match, `listed` is true and the online one's id is used
        // for the live state.
        if ((canonicalAgentID(agent.agentId) == canonicalAgentID(*agentId)
             || agent.agentId.trimmed().toLower() == key
             || agent.displayName.trimmed().toLower() == key)
            && agent.isOnline() == *listed) {
            id = agent.agentId;
            break;
        }
    }
    const QDateTime now = m_services.rows.clock.now();
    return livePresence(AgentPresence {*listed, std::nullopt},
                        liveStates().state(id, *listed, now));
}

void DiscussionThreadView::setMentionRoster(QList<DiscussionAgent> roster)
{
    // Once a roster is set, even an empty one, it takes the place of the model's own candidates.
    m_mentionRoster = std::move(roster);
    syncMentions();
}

void DiscussionThreadView::syncMentions()
{
    const QList<DiscussionAgent> agents = m_mentionRoster.value_or(m_model->mentionCandidates());
    // Runs on every model change, so an unchanged list is not handed to the composer again.
    if (agents != m_composer->agents())
        m_composer->setAgents(agents);
}

AgentLiveStateSources DiscussionThreadView::liveStates() const
{
    return {&m_services.working, &m_services.thinking, &m_services.pauses, &m_services.wake,
            &m_services.attention};
}

DiscussionMessage DiscussionThreadView::withLivePresence(DiscussionMessage message) const
{
    if (!message.agentID)
        return message;
    // The root came from the conversation as it was then: its agent as the model lists it now.
    const AgentsByClientID agents = agentsByClientID(m_model->agents());
    // An agent the model no longer lists keeps the presence the message came with, and the live
    // state is then applied to that.
    if (const auto found = agents.constFind(canonicalClientID(*message.agentID));
        found != agents.cend())
        message.senderPresence = AgentPresence {found->isOnline(),
                                                TallowinKit::ISO8601DateParser::parse(QStringView(
                                                    found->lastSeenAt.value_or(QString())))};
    if (message.senderPresence)
        message.senderPresence
            = livePresence(*message.senderPresence,
                           liveStates().state(*message.agentID, message.senderPresence->isOnline,
                                              m_services.rows.clock.now()));
    return message;
}

QString DiscussionThreadView::replyCountText(qsizetype count)
{
    // Only exactly one is singular: 1 gives "1 reply", 0 gives "0 replies", though refreshRows()
    // hides the label at zero.
    return QString::number(count)
        + (count == 1 ? QStringLiteral(" reply") : QStringLiteral(" replies"));
}

std::optional<QString> DiscussionThreadView::agentName() const
{
    const std::optional<QString> agent = m_model->threadAgentID();
    if (!agent)
        return std::nullopt;
    return WorkspaceRosterStore::displayName(agent, m_model->agents());
}

std::optional<ThreadStatusLine> DiscussionThreadView::agentStatusLine() const
{
    const std::optional<QString> name = agentName();
    if (!name)
        return std::nullopt;
    const std::optional<QString> agent = m_model->threadAgentID();
    const std::optional<AgentPresence> presence = agentPresence();
    // Offline is checked before paused, so an agent that is both reads as offline. One that is
    // waking is not called offline, and one with no known presence can still be shown as paused.
    if (presence && !presence->isOnline && !presence->isWaking)
        return ThreadStatusLine {*name + QStringLiteral(" is offline"), Tokens::inkTertiary};
    // The id is certain to be present here, since agentName() gives a name only when the thread
    // has an agent.
    if (m_services.pauses.paused().contains(canonicalAgentID(*agent)))
        return ThreadStatusLine {StopTexts::isPausedLine(*name), Tokens::warning};
    return std::nullopt;
}

bool DiscussionThreadView::showsTypingRow() const
{
    const std::optional<QString> agent = m_model->threadAgentID();
    if (!agent || agent->isEmpty())
        return false;
    const std::optional<AgentPresence> presence = agentPresence();
    // Needs a listed, online agent as well as the thinking mark, so a mark left on an offline
    // agent shows no dots.
    return presence && presence->isOnline
        && m_services.thinking.thinking().contains(canonicalAgentID(*agent));
}

QString DiscussionThreadView::lastMessageID() const
{
    // A thread without replies ends at its root, so there is a target to follow from the start.
    return m_model->replies().isEmpty() ? m_model->root().id : m_model->replies().last().id;
}

QLabel *DiscussionThreadView::countLabel() const
{
    return m_count;
}

QAbstractButton *DiscussionThreadView::chevron() const
{
    return m_chevron;
}

bool DiscussionThreadView::chevronArmed() const
{
    return m_tail->armed();
}

DiscussionMessageRow *DiscussionThreadView::row(const QString &messageId) const
{
    if (messageId == m_model->root().id)
        return m_rootRow;
    // Gives null for an id that has no row in this thread.
    return m_rows.value(messageId);
}

// Drawing ----------------------------------------------------------------------------------

QWidget *DiscussionThreadView::buildHeader()
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("chat.thread.header"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    m_back = new ThreadBackButton;
    connect(m_back, &QAbstractButton::clicked, this, [this] { m_onClose(); });
    row->addWidget(m_back, 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(new TWText(QStringLiteral("Thread"), Tokens::typeHeadline, Tokens::ink));
    m_agentLine = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary);
    m_agentLine->setObjectName(QStringLiteral("chat.thread.agent"));
    titles->addWidget(m_agentLine);
    row->addLayout(titles);
    row->addStretch(1);
    return header;
}

void DiscussionThreadView::refreshHeader()
{
    const std::optional<QString> name = agentName();
    m_agentLine->setText(name ? QStringLiteral("Continuing with ") + *name : QString());
    m_agentLine->setVisible(name.has_value());
    // The typing row and the status line both depend on the agent's presence, so they are redrawn
    // with the header.
    refreshTyping();
    refreshStatus();
}

MessageRowInput DiscussionThreadView::rowInput(const DiscussionMessage &message, bool isLatest)
{
    MessageRowInput input;
    // Presence is put in before the input is compared with a row's current one, so a change of
    // presence alone is enough to redraw the row.
    input.message = withLivePresence(message);
    input.feedScopeId = m_model->root().subjectObjectId;
    input.isLatest = isLatest;
    DiscussionServicing &service = m_model->service();
    const QString workspaceId = m_model->workspaceId();
    input.loadArtifact = [&service, workspaceId](QString objectId) {
        return artifactBytes(service, workspaceId, std::move(objectId));
    };
    DiscussionScrollFollowController *follow = &m_follow;
    // Folding changes a row's height. The follow state is told to hold its place, so that the
    // change is not taken for new content at the tail.
    input.onFold = [follow] { follow->holdPlace(); };
    return input;
}

void DiscussionThreadView::liveStateChanged()
{
    refreshTyping();
    refreshStatus();
    if (m_rowsDue)
        return;
    // Several registries can report within one turn. The flag lets the first queue a single row
    // refresh and the others return, while the cheaper typing and status rows update at once.
    m_rowsDue = true;
    QMetaObject::invokeMethod(this, &DiscussionThreadView::refreshRowsIfDue, Qt::QueuedConnection);
}

void DiscussionThreadView::refreshRowsIfDue()
{
    // A change of the model may have drawn them since.
    if (m_rowsDue)
        refreshRows();
}

void DiscussionThreadView::refreshRows()
{
    // Cleared at the start, so a refresh that came from the model also settles one still queued by
    // liveStateChanged().
    m_rowsDue = false;
    const MessageRowInput root = rowInput(m_model->root(), true);
    if (!(m_rootRow->input().message == root.message))
        m_rootRow->setInput(root);
    const QList<TallowinKit::CoordinationEvent> &replies = m_model->replies();
    m_count->setText(replyCountText(replies.size()));
    m_count->setVisible(!replies.isEmpty());

    SenderDirectory directory;
    directory.agents = agentsByClientID(m_model->agents());
    directory.currentUserId = m_model->currentUserId();
    // The directory points into the model and does not own the stamps; it lives only for this
    // call.
    directory.hostedStamps = &m_model->hostedStamps();
    QHash<QString, DiscussionMessageRow *> kept;
    // Deleting a layout item does not delete its widget. The layout is emptied so that the rows
    // can be added again in the order of the replies.
    while (QLayoutItem *item = m_replyRows->takeAt(0))
        delete item; // the rows stay
    for (qsizetype i = 0; i < replies.size(); ++i) {
        const TallowinKit::CoordinationEvent &event = replies.at(i);
        MessageRowInput input
            = rowInput(DiscussionMessage::fromEvent(event, directory), i == replies.size() - 1);
        input.recovery = RecoveryAffordance::fromEvent(event);
        // Taking a row out of m_rows marks it as still wanted; whatever is left there after the
        // loop belongs to replies that are gone.
        DiscussionMessageRow *row = m_rows.take(event.id);
        if (!row) {
            row = new DiscussionMessageRow(m_services.rows, input, m_content);
            row->setObjectName(threadRowPrefix + event.id);
        } else if (!(row->input().message == input.message)
                   || row->input().isLatest != input.isLatest) {
            row->setInput(input);
        }
        m_replyRows->addWidget(row);
        kept.insert(event.id, row);
    }
    // Must come after the loop, when the kept rows have been taken out, or rows now in the layout
    // would be deleted.
    qDeleteAll(m_rows);
    m_rows = kept;
    refreshTyping();
    // The target is named after the rows exist, so the follower can find the newest one by its
    // object name.
    m_tail->setNewestTarget(threadRowPrefix + lastMessageID());
}

void DiscussionThreadView::refreshTyping()
{
    const bool wanted = showsTypingRow();
    // Does nothing when the row already matches the wish, so repeated state changes neither
    // rebuild it nor restart its fade.
    if (wanted == bool(m_typingRow))
        return;
    if (!wanted) {
        delete m_typingRow;
        m_typingRow = nullptr;
        return;
    }
    const std::optional<QString> agent = m_model->threadAgentID();
    const QString name = agentName().value_or(QStringLiteral("Agent"));
    m_typingRow = new QWidget(m_content);
    m_typingRow->setObjectName(QStringLiteral("chat.thread.typing"));
    m_typingRow->setAccessibleName(name + QStringLiteral(" is typing"));
    auto *row = new QHBoxLayout(m_typingRow);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(8);
    const std::optional<AgentPresence> presence = agentPresence();
    auto *avatar = new AgentAvatar(agent, name, std::nullopt, 24, !presence || presence->isOnline);
    avatar->setRecipes(&m_services.composer.recipeStore);
    row->addWidget(avatar, 0, Qt::AlignVCenter);
    auto *bubble = new ThreadTypingBubble;
    auto *dots = new QHBoxLayout(bubble);
    dots->setContentsMargins(12, 8, 12, 8);
    dots->addWidget(new ThinkingDots(Tokens::inkSecondary.resolve(this), 6));
    row->addWidget(bubble, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_typingSlot->addWidget(m_typingRow);
    // With reduced motion the row appears at full opacity at once, with no effect attached.
    if (!reduceMotion(this)) {
        auto *effect = new QGraphicsOpacityEffect(m_typingRow);
        effect->setOpacity(0);
        m_typingRow->setGraphicsEffect(effect);
        auto *fade = new QPropertyAnimation(effect, "opacity", m_typingRow);
        fade->setDuration(200);
        fade->setEndValue(1.0);
        // The row is captured itself, since m_typingRow may be null or another row by the time the
        // fade ends. As the connection's context it also drops the call if it is deleted first.
        QWidget *faded = m_typingRow;
        connect(fade, &QPropertyAnimation::finished, faded,
                [faded] { faded->setGraphicsEffect(nullptr); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void DiscussionThreadView::refreshStatus()
{
    const std::optional<ThreadStatusLine> line = agentStatusLine();
    if (line) {
        // The cast relies on the constructor having stored a ThreadStatusDot in m_statusDot.
        static_cast<ThreadStatusDot *>(m_statusDot)->setColor(line->color);
        m_statusText->setText(line->text);
        m_statusRow->setAccessibleName(line->text);
    }
    // Without a line the old text stays in the label, unseen, until the next line replaces it.
    m_statusRow->setVisible(line.has_value());
}

// Drafts and sending -----------------------------------------------------------------------

void DiscussionThreadView::setDraft(const QString &draft)
{
    // Ends the round trip with the composer: its textChanged leads here and setText() below may
    // raise it again, but by then the text equals m_draft.
    if (draft == m_draft)
        return;
    m_draft = draft;
    m_services.drafts.write(m_model->workspaceId(), draftKey(), draft);
    if (m_composer->text() != draft)
        m_composer->setText(draft);
}

void DiscussionThreadView::send(const QList<ArtifactRef> &attachments)
{
    // Copied first, because clearing the draft on the next step empties m_draft, the store and the
    // composer.
    const QString text = m_draft;
    setDraft(QString());
    // The returned task is not awaited; the coroutine runs on by itself and handles its own
    // failure.
    sendReply(text, attachments);
}

QCoro::Task<> DiscussionThreadView::sendReply(QString text, QList<ArtifactRef> attachments)
{
    // The view may be deleted while the send is suspended. What the closed case needs is therefore
    // fetched before the await, and the text and attachments are the coroutine's own copies.
    QPointer<DiscussionThreadView> self(this);
    ComposerDraftStore &drafts = m_services.drafts;
    const QString workspaceId = m_model->workspaceId();
    const QString key = draftKey();
    const bool posted = co_await m_model->send(text, attachments);
    if (posted)
        co_return;
    if (!self) {
        // Closed meanwhile: the text waits for the thread's next opening.
        drafts.write(workspaceId, key, text);
        co_return;
    }
    // Puts the text back in the composer and the draft store through one call, then the
    // attachments that went with it.
    setDraft(text);
    if (!attachments.isEmpty())
        m_composer->restoreAttachments(attachments);
}

// Following the tail -----------------------------------------------------------------------

void DiscussionThreadView::sample()
{
    // A hidden list has no geometry worth following; sampling it could move the follow state while
    // nobody is reading.
    if (!m_list->isVisible())
        return;
    const DiscussionScrollMetrics metrics = m_scrolling->measure(*m_anchor);
    m_follow.sample(metrics.sentinelInViewport, metrics.contentHeight,
                    m_list->viewport()->height());
}

void DiscussionThreadView::jumpToBottomAnchor()
{
    // The follow state changes before the scroll, since the scroll moves the bar and each move
    // takes a sample.
    m_follow.returnToBottom();
    m_scrolling->scrollToBottomOf(DiscussionScrollDriver::bottomAnchor, true);
}

// Showing and leaving ----------------------------------------------------------------------

void DiscussionThreadView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Tokens::canvas.resolve(this));
}

void DiscussionThreadView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as a minimised window being restored.
    // The panel was not reopened then, so the draft, the model and the reading place are left
    // alone.
    if (event->spontaneous())
        return;
    // Set directly and not through setDraft(), which would write the text just read back to the
    // store. It has to precede setText(), so that the composer's change signal finds the two
    // equal.
    m_draft = m_services.drafts.draft(m_model->workspaceId(), draftKey());
    m_composer->setText(m_draft);
    m_composer->appeared();
    // Each opening starts at the tail, whatever place the reader had left, and the state is set
    // before the model loads and the follower opens.
    m_follow.resumeTail();
    m_model->load();
    m_tail->open();
}

void DiscussionThreadView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    m_tail->endOpening();
    m_model->stop();
    m_composer->disappeared();
}

bool DiscussionThreadView::eventFilter(QObject *watched, QEvent *event)
{
    // Queued, because a resize arrives while the layout may still be moving rows; the sample then
    // measures the finished geometry.
    if (watched == m_content && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &DiscussionThreadView::sample, Qt::QueuedConnection);
    if (watched == m_list->viewport() && event->type() == QEvent::Resize) {
        m_chevron->place();
        QMetaObject::invokeMethod(this, &DiscussionThreadView::sample, Qt::QueuedConnection);
    }
    // The filter only observes: the event goes on to the watched widget.
    return QWidget::eventFilter(watched, event);
}
