#pragma once

#include "foundation/hook.h"
#include "message_row.h"
#include "typing_row.h"

#include "discussion/approvals/permission_request_stack_item.h"
#include "discussion/decision_asks.h"
#include "discussion/discussion_scroll_follow.h"
#include "discussion/permission_decision.h"
#include "discussion/reply_arc_registry.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class FeedScrollArea;
class FeedTailFollower;
class PermissionRequestRow;
class PermissionRequestStack;
class ReplyArcCaptionView;
class QVBoxLayout;

// One item of a feed: the message row's input and, when a new UTC day starts with it, the day
// divider's label.
struct FeedItem
{
    std::optional<QString> dayLabel;
    MessageRowInput row;
    // A reply filed under another message: indented.
    bool isReply = false;
    // Under the row: the answer to the question it asked (for whom it is a "You chose"), and the
    // summary of the staffing its plan was given.
    std::optional<DecisionAnswer> answer;
    std::optional<QString> answerViewer;
    std::optional<QString> staffingSummary;
    // A person's message on its way to an answer: the caption under it.
    struct ArcCaption
    {
        ReplyArcStage stage;
        QString agentName;
        bool observed = false;
        std::optional<AgentLiveStateInputs> agent;
        bool operator==(const ArcCaption &) const = default;
    };
    std::optional<ArcCaption> arc;
    // An agent's permission request, drawn in place of its message: one request row, or a run
    // of more than two requests folded into one stack.
    struct PermissionCard
    {
        QString eventId;
        std::optional<ParsedPermissionRequest> request;
        std::optional<PermissionDecision> decision;
        std::optional<QDateTime> createdAt;
        QList<PermissionRequestStackItem> stack;
        // Sends an option with its reason for a request, by the request's id.
        std::function<QCoro::Task<PermissionDecisionResult>(QString requestId, QString option,
                                                            std::optional<QString> reason)>
            decide;
    };
    std::optional<PermissionCard> permission;

    // What the feed keeps the item's widgets under: the request's event or the message.
    const QString &id() const { return permission ? permission->eventId : row.message.id; }
};

// The round jump-to-latest button over a feed: a chevron on the surface, ringed by a hairline.
class DiscussionJumpButton : public QPushButton
{
    Q_OBJECT
public:
    explicit DiscussionJumpButton(QWidget *parent = nullptr);

    // Shows or hides the button, 16 px in from its parent's bottom-trailing corner, above the
    // rows.
    void setShown(bool shown);
    void place();

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A conversation's feed in a scroll area: day dividers and message rows (reused by message id),
// typing rows, and the invisible bottom anchor. It follows its tail from the geometry it
// measures (the bar's value and range, the anchor's place, the viewport's height), brings its
// newest row into view while following, and shows the jump button 0.4 s after the reader left
// the bottom. Each scope, and each time the feed comes on screen, it first settles at its newest
// row: instant scrolls and no jump button for about 350 ms. Scrolled back, it keeps the reader's
// row where it is whatever changes above it, and a page of rows coming in above the loaded ones
// (an older page) goes in `rowsPerTurn` rows a turn, those nearest the reader first, so that no
// page holds the window for long. Each row's height is kept by width until a part of the row
// changes, and the content's size hint asks the rows at the width they are shown at, not at the
// column's natural width, so rows going in (an older or a newer page, a live message, a
// rebuild) measure themselves and not the loaded ones. However much room the cards at the window's
// foot take, it keeps `keptLines` lines of messages in sight.
class DiscussionFeedView : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int keptLines = 5;
    static constexpr int rowsPerTurn = 16;

    DiscussionFeedView(MessageRowServices &rows, TypingRowServices &typing,
                       TallowinKit::Sleeper &sleeper, QWidget *parent = nullptr);
    ~DiscussionFeedView() override;

    // Returns how many rows it built or redrew this turn (rows that did not change are kept as
    // they are).
    int setItems(const QList<FeedItem> &items);
    // One typing row per busy agent, faded in; rows of agents no longer busy fade out.
    void setTypingAgents(const QList<DiscussionAgent> &agents, const QSet<QString> &feedScopeIDs);

    DiscussionMessageRow *row(const QString &messageId) const;
    // How often the item's row (with its divider, receipts and caption) was measured anew: each
    // row is measured once a width until a part of it changes.
    int rowMeasures(const QString &id) const;
    // The permission request drawn for an event, alone or as a stack.
    PermissionRequestRow *permissionRow(const QString &eventId) const;
    PermissionRequestStack *permissionStack(const QString &eventId) const;
    // The rows of the agents now busy (not those fading out).
    QList<DiscussionTypingRow *> typingRows() const;
    const MessageRowServices &rowServices() const { return m_rowServices; }
    const TypingRowServices &typingServices() const { return m_typingServices; }
    const DiscussionScrollFollowController &follow() const { return m_follow; }
    DiscussionScrollFollowController &follow() { return m_follow; }
    QPushButton *jumpButton() const { return m_jump; }
    QWidget *bottomAnchor() const { return m_anchor; }
    // The geometry the follow state was last given.
    DiscussionScrollMetrics lastMetrics() const { return m_metrics; }

    // The jump button's action: back to following at the bottom, the newest page fetched first
    // when the loaded window stops short of it.
    void jumpToLatest();
    // Whether the loaded window lacks the newest events, and how to fetch them.
    void setNewestPage(std::function<bool()> hasNewer, std::function<QCoro::Task<>()> loadNewest);
    // A new scope opens: following at the bottom again, and settling anew.
    void beginScope();
    // The feed has settled since it last opened.
    bool chevronArmed() const;
    // A strip of `pixels` below the rows that they never scroll into (a room's pulse chip
    // stands there, over no message).
    void setBottomStrip(int pixels);
    // The same above the rows (a room's Steps pill stands there, over no message).
    void setTopStrip(int pixels);
    // A row above the messages (a direct message's header, the older-messages control), kept in
    // the order added.
    void addLeadRow(QWidget *row);
    // The text shown in place of rows, with a help link under it; none removes it.
    void setPlaceholder(const std::optional<QString> &text, QWidget *helpLink = nullptr);
    QWidget *placeholder() const { return m_placeholder; }
    // Scrolls the message's row to the top edge (the reader's row once an older page came in).
    void scrollRowToTop(const QString &messageId);
    // To the oldest row, leaving the tail.
    void scrollToTop();

Q_SIGNALS:
    // After every geometry sample: the sentinel, the content and the viewport heights.
    void sampled(double sentinel, double content, double viewport);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void keepLinesInSight();

    int m_topStrip = 0;
    int m_bottomStrip = 0;
    // Inside keepRowAt: its own layout pass keeps no place.
    bool m_keeping = false;
    void sample();

    struct Entry
    {
        QWidget *holder = nullptr;
        DiscussionDayDivider *divider = nullptr;
        DiscussionMessageRow *row = nullptr;
        // The receipts under the row and what they were built from.
        QWidget *receipts = nullptr;
        QString receiptsKey;
        ReplyArcCaptionView *arc = nullptr;
        PermissionRequestRow *request = nullptr;
        PermissionRequestStack *stack = nullptr;
    };
    // Builds or updates the entry's content; true when it drew anything anew.
    bool placeContent(Entry &entry, const FeedItem &item);
    // Puts the holders in the column in this order, moving only those out of place.
    void placeInColumn(const QList<QWidget *> &order);
    bool placePermission(Entry &entry, const FeedItem::PermissionCard &card);
    void placeReceipts(Entry &entry, const FeedItem &item);
    void placeArcCaption(Entry &entry, const FeedItem &item);
    // Lays the rows out and sizes the content to them now, not at the next turn.
    void layOutNow();
    // A row and how far below the view's top it starts.
    struct RowPlace
    {
        QPointer<QWidget> holder;
        int offset = 0;
    };
    // The reader's row while scrolled back (the first that starts in the view, else the one cut
    // by its top edge); none while following.
    std::optional<RowPlace> topRowPlace() const;
    // Scrolls so the row starts where it did, if it is still in the column.
    void keepRowAt(const RowPlace &place);
    // The place the reader last scrolled to or was kept at, while its row is in the column;
    // else the row at the top now. None while following.
    std::optional<RowPlace> readersPlace();
    std::optional<RowPlace> m_readerPlace;
    // The items last given, while rows of them are still to go in.
    QList<FeedItem> m_wanted;
    QTimer m_moreRows;

    MessageRowServices &m_rowServices;
    TypingRowServices &m_typingServices;
    DiscussionScrollFollowController m_follow;
    QCoro::Task<> jumpAfterLoadingNewest();

    std::unique_ptr<FeedScrollArea> m_scrolling;
    // Optional: no newer page, so no jump to one, until the owner says how to find and load one.
    Hook<bool()> m_hasNewer;
    // Optional: only called once `m_hasNewer` has found a newer page.
    Hook<QCoro::Task<>()> m_loadNewest {[]() -> QCoro::Task<> { co_return; }};
    std::unique_ptr<FeedTailFollower> m_tail;
    QWidget *m_content;
    QVBoxLayout *m_lead;
    QVBoxLayout *m_placeholderSlot;
    QWidget *m_placeholder = nullptr;
    QVBoxLayout *m_rows;
    QVBoxLayout *m_typing;
    QWidget *m_anchor;
    DiscussionJumpButton *m_jump;
    QHash<QString, Entry> m_entries;
    DiscussionScrollMetrics m_metrics;
};
