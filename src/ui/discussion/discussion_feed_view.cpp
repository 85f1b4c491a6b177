#include "discussion_feed_view.h"

#include "decision_question_views.h"
#include "feed_scroll_area.h"
#include "models/discussion_scroll_driver.h"
#include "models/feed_tail_follower.h"
#include "permission_request_row.h"
#include "permission_request_stack.h"
#include "reply_arc_caption_view.h"

#include "ui/kit/icons.h"
#include "ui/kit/keep_clear.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/tokens.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const char *const leavingTypingRow = "tw.typingRowLeaving";

// A widget put in a shown layout is shown now rather than by the layout's queued call, so it
// takes its room at once and the rows around it are where they will be drawn.
void showNow(QWidget *widget)
{
    if (widget->isHidden() && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
        widget->show();
}

// A typing row comes in and goes out with a fade (none while motion is reduced); a leaving row
// is deleted once faded.
void fadeTypingRow(QWidget *row, bool in)
{
    if (reduceMotion(row)) {
        if (!in)
            RowLifetime::retire(row);
        return;
    }
    auto *effect = new QGraphicsOpacityEffect(row);
    effect->setOpacity(in ? 0.0 : 1.0);
    row->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", row);
    fade->setDuration(200);
    fade->setEndValue(in ? 1.0 : 0.0);
    QObject::connect(fade, &QPropertyAnimation::finished, row, [row, in] {
        if (in)
            row->setGraphicsEffect(nullptr); // drawn directly again
        else
            RowLifetime::retire(row);
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// The row of the projection's newest scroll target, by its object name.
std::optional<QString> feedNewestTarget(const QList<FeedItem> &items)
{
    for (auto item = items.crbegin(); item != items.crend(); ++item) {
        if (item->row.isLatest)
            return QStringLiteral("chat.message.") + item->id();
    }
    return std::nullopt;
}

// A row's column in the feed: the message with its divider, receipts and caption. The feed's
// column asks every row its height each time it is laid out, at more than one width (its natural
// width, the viewport's), and a box layout remembers one: each ask would lay every loaded row's
// parts out again. The heights are kept by width until a part of the row changes.
class FeedRowStack final : public QVBoxLayout
{
public:
    using QVBoxLayout::QVBoxLayout;

    // How often the row was measured anew rather than from what it kept.
    int measures() const { return m_counted; }

    int heightForWidth(int width) const override { return measured(width).height; }
    int minimumHeightForWidth(int width) const override { return measured(width).minimum; }
    void invalidate() override
    {
        m_measures.clear();
        QVBoxLayout::invalidate();
    }

private:
    struct Measure
    {
        int width = 0;
        int height = 0;
        int minimum = 0;
    };
    // A few widths: the column's natural one and the viewport's, with and without its bar.
    static constexpr qsizetype keptWidths = 4;

    const Measure &measured(int width) const
    {
        for (qsizetype i = 0; i < m_measures.size(); ++i) {
            if (m_measures.at(i).width == width)
                return m_measures.at(i);
        }
        if (m_measures.size() == keptWidths)
            m_measures.removeFirst();
        ++m_counted;
        // The box's least height is read from the measure it just made at this width: its own
        // call back into the height finds the height kept here.
        m_measures.append({width, QVBoxLayout::heightForWidth(width), 0});
        const int minimum = QVBoxLayout::minimumHeightForWidth(width);
        m_measures.last().minimum = minimum;
        return m_measures.last();
    }

    mutable QList<Measure> m_measures;
    mutable int m_counted = 0;
};

// The feed's content: its size hint is the column's natural width and the height the rows take
// at the width they are shown at. A widget's own would ask every row its height at the column's
// natural width too, a width they are never shown at, which changes whenever a row wider than
// the others comes or goes.
class FeedContent final : public QWidget
{
public:
    QSize sizeHint() const override
    {
        QLayout *column = layout();
        if (!column)
            return QWidget::sizeHint();
        // The box's own hint, its rows at their natural sizes: no row is asked at another width.
        const QSize natural = column->sizeHint();
        // Not yet sized by the scroll area: its first width is none the rows are shown at.
        if (!testAttribute(Qt::WA_Resized))
            return natural;
        return {natural.width(), heightForWidth(width())};
    }
};

} // namespace

DiscussionJumpButton::DiscussionJumpButton(QWidget *parent)
    : QPushButton(parent)
{
    setObjectName(QStringLiteral("chat.jumpToLatest"));
    setToolTip(QStringLiteral("Scroll to latest"));
    setAccessibleName(QStringLiteral("Scroll to latest message"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(32, 32);
}

void DiscussionJumpButton::place()
{
    if (const QWidget *over = parentWidget())
        move(over->width() - width() - 16, over->height() - height() - 16);
    raise();
}

void DiscussionJumpButton::setShown(bool shown)
{
    place();
    setVisible(shown);
}

void DiscussionJumpButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Tokens::hairline.resolve(this), 1));
    p.setBrush(Tokens::surface.resolve(this));
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    paintKitIcon(p, QRectF(9, 9, 14, 14), QStringLiteral("chevron.down"),
                 Tokens::ink.resolve(this));
}

DiscussionFeedView::DiscussionFeedView(MessageRowServices &rows, TypingRowServices &typing,
                                       TallowinKit::Sleeper &sleeper, QWidget *parent)
    : QScrollArea(parent)
    , m_rowServices(rows)
    , m_typingServices(typing)
    , m_content(new FeedContent)
    , m_lead(new QVBoxLayout)
    , m_placeholderSlot(new QVBoxLayout)
    , m_rows(new QVBoxLayout)
    , m_typing(new QVBoxLayout)
    , m_anchor(new QWidget)
    , m_jump(new DiscussionJumpButton)
{
    setObjectName(QStringLiteral("chat.feed"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QVBoxLayout(m_content);
    // The anchor ends the content: at the bar's end it sits on the viewport's bottom edge.
    column->setContentsMargins(16, 8, 16, 0);
    column->setSpacing(0);
    column->addStretch(1);
    m_lead->setSpacing(0);
    m_rows->setSpacing(0);
    m_typing->setSpacing(0);
    column->addLayout(m_lead);
    column->addLayout(m_placeholderSlot);
    column->addLayout(m_rows);
    column->addLayout(m_typing);
    m_anchor->setObjectName(DiscussionScrollDriver::bottomAnchor);
    m_anchor->setFixedHeight(1);
    column->addWidget(m_anchor);
    setWidget(m_content);
    m_content->installEventFilter(this);
    keepLinesInSight();

    m_moreRows.setSingleShot(true);
    m_moreRows.setInterval(0);
    connect(&m_moreRows, &QTimer::timeout, this, [this] { setItems(m_wanted); });

    m_scrolling = std::make_unique<FeedScrollArea>(*this);
    m_tail = std::make_unique<FeedTailFollower>(*m_scrolling, m_follow, sleeper);

    m_jump->setParent(viewport());
    m_jump->hide();
    connect(m_jump, &QPushButton::clicked, this, &DiscussionFeedView::jumpToLatest);
    connect(m_tail.get(), &FeedTailFollower::jumpVisibleChanged, m_jump,
            &DiscussionJumpButton::setShown);

    QScrollBar *bar = verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &DiscussionFeedView::sample);
    // The reader's row is taken where the reader scrolled to, not from the rows' places in the
    // middle of a layout: the column may be laid out before any filter sees its request.
    connect(bar, &QScrollBar::valueChanged, this, [this] {
        if (!m_keeping)
            m_readerPlace = topRowPlace();
    });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        // While following, the end of the content stays in view as it grows, in the same
        // frame: the follower's requests run a turn later (and, settled, glide for 250 ms), and
        // without the pin a grown feed shows its old bottom until then. A glide still running
        // aims at the end the content had when it began (a row trimmed off the top moves it up)
        // and would pull the bar back above the end; the pin supersedes it.
        if (m_follow.follow.followTail) {
            m_scrolling->stopScrolling();
            bar->setValue(maximum);
        }
        sample();
    });
}

// The follower's passes end before the scrolling adapter they move.
DiscussionFeedView::~DiscussionFeedView() = default;

void DiscussionFeedView::sample()
{
    if (!m_anchor->isVisible() && !isVisible())
        return;
    const double viewportHeight = viewport()->height();
    m_metrics = m_scrolling->measure(*m_anchor);
    m_follow.sample(m_metrics.sentinelInViewport, m_metrics.contentHeight, viewportHeight);
    Q_EMIT sampled(m_metrics.sentinelInViewport, m_metrics.contentHeight, viewportHeight);
}

void DiscussionFeedView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    m_jump->place();
    sample();
}

void DiscussionFeedView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // Each time it comes on screen the feed settles at its newest row again.
    if (!event->spontaneous())
        m_tail->open();
}

void DiscussionFeedView::hideEvent(QHideEvent *event)
{
    QScrollArea::hideEvent(event);
    if (!event->spontaneous())
        m_tail->endOpening();
}

void DiscussionFeedView::beginScope()
{
    m_follow.resumeTail();
    if (isVisible())
        m_tail->open();
    else
        m_tail->disarm(); // it settles once it shows
}

bool DiscussionFeedView::chevronArmed() const
{
    return m_tail->armed();
}

bool DiscussionFeedView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && (event->type() == QEvent::Resize))
        QMetaObject::invokeMethod(this, &DiscussionFeedView::sample, Qt::QueuedConnection);
    // What a change of the feed leaves to be laid out a turn later is laid out here, before the
    // column's layout takes the request: the reader's row stays put as well.
    if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        if (const std::optional<RowPlace> reading = readersPlace())
            keepRowAt(*reading);
    }
    return QScrollArea::eventFilter(watched, event);
}

void DiscussionFeedView::setBottomStrip(int pixels)
{
    m_bottomStrip = pixels;
    setViewportMargins(0, m_topStrip, 0, m_bottomStrip);
    keepLinesInSight();
}

void DiscussionFeedView::setTopStrip(int pixels)
{
    if (pixels == m_topStrip)
        return;
    m_topStrip = pixels;
    setViewportMargins(0, m_topStrip, 0, m_bottomStrip);
    keepLinesInSight();
}

void DiscussionFeedView::keepLinesInSight()
{
    // However much room the cards at the window's foot and the banners over it take, five lines of
    // messages stay in sight: in the viewport, inside the strips along its edges.
    KeepClear::keepHeight(this,
                          keptLines * QFontMetrics(kitFont(Tokens::typeBody)).lineSpacing() + 8
                              + m_topStrip + m_bottomStrip + 2 * frameWidth());
}

void DiscussionFeedView::jumpToLatest()
{
    m_follow.returnToBottom();
    if (m_hasNewer()) {
        jumpAfterLoadingNewest();
        return;
    }
    m_scrolling->scrollToBottomOf(DiscussionScrollDriver::bottomAnchor, true);
}

QCoro::Task<> DiscussionFeedView::jumpAfterLoadingNewest()
{
    QPointer<DiscussionFeedView> self(this);
    co_await m_loadNewest();
    if (!self)
        co_return;
    // The newest page replaced the window: no glide through rows that were never there.
    m_scrolling->scrollToBottomOf(DiscussionScrollDriver::bottomAnchor, false);
}

void DiscussionFeedView::setNewestPage(std::function<bool()> hasNewer,
                                       std::function<QCoro::Task<>()> loadNewest)
{
    m_hasNewer = std::move(hasNewer);
    m_loadNewest = std::move(loadNewest);
}

void DiscussionFeedView::addLeadRow(QWidget *row)
{
    row->setParent(m_content);
    m_lead->addWidget(row);
}

void DiscussionFeedView::setPlaceholder(const std::optional<QString> &text, QWidget *helpLink)
{
    // Its button may be the one whose click brought this change: it goes once the click is done.
    if (m_placeholder) {
        m_placeholder->hide();
        m_placeholder->deleteLater();
    }
    m_placeholder = nullptr;
    if (!text) {
        delete helpLink;
        return;
    }
    m_placeholder = new QWidget(m_content);
    m_placeholder->setObjectName(QStringLiteral("chat.feedPlaceholder"));
    auto *column = new QVBoxLayout(m_placeholder);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(8);
    auto *label = new TWText(*text, Tokens::typeBody, Tokens::inkSecondary);
    label->setWordWrap(true);
    column->addWidget(label);
    if (helpLink)
        column->addWidget(helpLink, 0, Qt::AlignLeft);
    m_placeholderSlot->addWidget(m_placeholder);
}

void DiscussionFeedView::scrollToTop()
{
    follow().holdPlace();
    layOutNow();
    verticalScrollBar()->setValue(0);
}

void DiscussionFeedView::scrollRowToTop(const QString &messageId)
{
    const Entry entry = m_entries.value(messageId);
    if (!entry.holder)
        return;
    // The rows of the new page are laid out and the content resized to them first.
    layOutNow();
    verticalScrollBar()->setValue(entry.holder->mapTo(m_content, QPoint(0, 0)).y());
}

void DiscussionFeedView::layOutNow()
{
    m_content->layout()->activate();
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &request);
}

std::optional<DiscussionFeedView::RowPlace> DiscussionFeedView::topRowPlace() const
{
    if (m_follow.follow.followTail || !isVisible())
        return std::nullopt;
    const int top = verticalScrollBar()->value();
    // The rows lie in order down the column: the first that starts in the view is the one the
    // reader is on (one cut by the top edge may itself grow or shrink); the one cut by the top
    // edge when none starts in it.
    int low = 0;
    int high = m_rows->count();
    while (low < high) {
        const int middle = (low + high) / 2;
        const QWidget *holder = m_rows->itemAt(middle)->widget();
        if (holder && holder->y() < top)
            low = middle + 1;
        else
            high = middle;
    }
    QLayoutItem *item = m_rows->itemAt(low);
    if ((!item || !item->widget() || item->widget()->y() >= top + viewport()->height()) && low > 0)
        item = m_rows->itemAt(low - 1);
    if (!item || !item->widget())
        return std::nullopt;
    QWidget *holder = item->widget();
    return RowPlace {holder, holder->y() - top};
}

bool DiscussionFeedView::event(QEvent *event)
{
    // A row that grows on its own resizes the content through this request, which moves the
    // rows below it: the reader's row stays put here too.
    if (event->type() != QEvent::LayoutRequest || m_keeping)
        return QScrollArea::event(event);
    const std::optional<RowPlace> reading = readersPlace();
    const bool handled = QScrollArea::event(event);
    if (reading)
        keepRowAt(*reading);
    return handled;
}

std::optional<DiscussionFeedView::RowPlace> DiscussionFeedView::readersPlace()
{
    if (m_follow.follow.followTail || !isVisible()) {
        m_readerPlace.reset();
        return std::nullopt;
    }
    if (!m_readerPlace || !m_readerPlace->holder || m_rows->indexOf(m_readerPlace->holder) < 0)
        m_readerPlace = topRowPlace();
    return m_readerPlace;
}

void DiscussionFeedView::keepRowAt(const RowPlace &place)
{
    if (!place.holder || m_rows->indexOf(place.holder) < 0 || m_follow.follow.followTail)
        return;
    m_keeping = true;
    layOutNow();
    const int top = place.holder->y() - place.offset;
    if (top != verticalScrollBar()->value())
        verticalScrollBar()->setValue(top);
    m_keeping = false;
    m_readerPlace = place;
}

int DiscussionFeedView::setItems(const QList<FeedItem> &items)
{
    // Scrolled back, the reader stays on the row at the top of the view, whatever comes, goes
    // or changes its height above it: an older page, the oldest rows trimmed as new ones come,
    // an edit.
    const std::optional<RowPlace> reading = readersPlace();
    // Scrolled back, a page of new rows above the loaded ones (an older page) goes in
    // `rowsPerTurn` rows a turn, those nearest the loaded ones first: the reader is below them.
    m_wanted = items;
    qsizetype later = 0;
    if (reading) {
        qsizetype fresh = 0;
        while (fresh < items.size() && !m_entries.contains(items.at(fresh).id()))
            ++fresh;
        if (fresh < items.size() && fresh > rowsPerTurn)
            later = fresh - rowsPerTurn;
    }
    if (later > 0)
        m_moreRows.start();
    else
        m_moreRows.stop();
    // Each row shown in a shown column would lay the whole column out again, and a page of
    // rows would cost their number squared: the column is laid out once, with every row in
    // place.
    QLayout *column = m_content->layout();
    column->setEnabled(false);
    QHash<QString, Entry> kept;
    QList<QWidget *> order;
    order.reserve(items.size());
    int built = 0;
    for (const FeedItem &item : items.mid(later)) {
        const QString &id = item.id();
        Entry entry = m_entries.take(id);
        if (!entry.holder) {
            entry.holder = new QWidget(m_content);
            auto *stack = new FeedRowStack(entry.holder);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(0);
        }
        const QString wanted = item.dayLabel.value_or(QString());
        if (entry.divider && (!item.dayLabel || entry.divider->label() != wanted)) {
            delete entry.divider;
            entry.divider = nullptr;
        }
        if (item.dayLabel && !entry.divider) {
            entry.divider = new DiscussionDayDivider(wanted, entry.holder);
            static_cast<QVBoxLayout *>(entry.holder->layout())->insertWidget(0, entry.divider);
        }
        if (placeContent(entry, item))
            ++built;
        placeReceipts(entry, item);
        placeArcCaption(entry, item);
        entry.holder->layout()->setContentsMargins(item.isReply ? 16 : 0, 0, 0, 0);
        // What was added to a row already shown (a day divider, receipts, a caption) takes its
        // room now too.
        if (entry.holder->isVisible()) {
            for (QWidget *part :
                 {static_cast<QWidget *>(entry.divider), static_cast<QWidget *>(entry.row),
                  entry.receipts, static_cast<QWidget *>(entry.arc),
                  static_cast<QWidget *>(entry.request), static_cast<QWidget *>(entry.stack)}) {
                if (part)
                    showNow(part);
            }
        }
        order.append(entry.holder);
        kept.insert(id, entry);
    }
    // Its place in the column goes with it; a row whose menu is open stays until it closes.
    for (const Entry &gone : std::as_const(m_entries))
        RowLifetime::retire(gone.holder);
    m_entries = kept;
    placeInColumn(order);
    column->setEnabled(true);
    // The content takes its new height before the column is laid out, so the rows are laid out
    // once, where they will stay; laid out at the old height first, each would be squeezed and
    // laid out again as the content grew.
    // The scroll area sizes it so too once it takes the request the column posts.
    if (m_content->isVisible()) {
        const int width = m_content->width();
        m_content->resize(width, std::max(viewport()->height(), m_content->heightForWidth(width)));
    }
    column->activate();
    // The person's own latest message stays in sight of the cards floating over the feed.
    QString ownLatest;
    for (auto item = items.crbegin(); item != items.crend(); ++item) {
        if (!item->permission && item->row.message.role == DiscussionRole::Human) {
            ownLatest = item->id();
            break;
        }
    }
    for (auto entry = m_entries.cbegin(); entry != m_entries.cend(); ++entry) {
        if (!entry->row)
            continue;
        if (entry.key() == ownLatest)
            KeepClear::markInSight(entry->row);
        else
            KeepClear::unmark(entry->row);
    }
    m_tail->setNewestTarget(feedNewestTarget(items));
    if (reading)
        keepRowAt(*reading);
    return built;
}

void DiscussionFeedView::placeInColumn(const QList<QWidget *> &order)
{
    // Only places that changed are touched: a row kept where it was keeps its layout item and
    // the sizes it remembers, so a new message at the end (or one trimmed off the top) does not
    // make the column ask every row again.
    const QMargins margins = m_content->layout()->contentsMargins();
    const int width = m_content->width() - margins.left() - margins.right();
    for (qsizetype place = 0; place < order.size(); ++place) {
        QWidget *holder = order.at(place);
        const QLayoutItem *there = m_rows->itemAt(int(place));
        if (there && there->widget() == holder)
            continue;
        const int at = m_rows->indexOf(holder);
        if (at >= 0)
            m_rows->insertItem(int(place), m_rows->takeAt(at));
        else
            m_rows->insertWidget(int(place), holder);
        // A new row is shown at the column's width and the height it takes there: shown at a
        // widget's first size, its text would be laid out at a hundred pixels first.
        if (holder->isHidden() && width > 0)
            holder->resize(width, std::max(holder->heightForWidth(width), 0));
        showNow(holder);
    }
    while (QLayoutItem *extra = m_rows->takeAt(int(order.size())))
        delete extra;
}

bool DiscussionFeedView::placeContent(Entry &entry, const FeedItem &item)
{
    auto *column = static_cast<QVBoxLayout *>(entry.holder->layout());
    if (item.permission) {
        RowLifetime::retire(entry.row);
        entry.row = nullptr;
        return placePermission(entry, *item.permission);
    }
    RowLifetime::retire(entry.request);
    entry.request = nullptr;
    RowLifetime::retire(entry.stack);
    entry.stack = nullptr;
    if (!entry.row) {
        entry.row = new DiscussionMessageRow(m_rowServices, item.row, entry.holder);
        entry.row->setObjectName(QStringLiteral("chat.message.") + item.id());
        column->insertWidget(entry.divider ? 1 : 0, entry.row);
        return true;
    }
    const MessageRowInput &shown = entry.row->input();
    if (shown.message == item.row.message && shown.showsHeader == item.row.showsHeader
        && shown.isLatest == item.row.isLatest && shown.resolution == item.row.resolution
        && shown.repliesInThread == item.row.repliesInThread) {
        // Unchanged, but older: every row's age follows the clock, the person's as an agent's.
        entry.row->refreshAge();
        return false;
    }
    entry.row->setInput(item.row);
    return true;
}

bool DiscussionFeedView::placePermission(Entry &entry, const FeedItem::PermissionCard &card)
{
    auto *column = static_cast<QVBoxLayout *>(entry.holder->layout());
    const int place = entry.divider ? 1 : 0;
    // Scroll targets find a request's place under the same name as a message's.
    entry.holder->setObjectName(QStringLiteral("chat.message.") + card.eventId);
    const auto decide = card.decide;
    if (!card.stack.isEmpty()) {
        RowLifetime::retire(entry.request);
        entry.request = nullptr;
        if (entry.stack) {
            if (entry.stack->items() == card.stack)
                return false;
            entry.stack->setItems(card.stack);
            return true;
        }
        entry.stack = new PermissionRequestStack(
            card.stack,
            [decide](QString requestId, QString option,
                     std::optional<QString> reason) -> QCoro::Task<PermissionDecisionResult> {
                return decide(std::move(requestId), std::move(option), std::move(reason));
            },
            m_rowServices.roster, m_rowServices.clock, m_rowServices.reports, entry.holder);
        column->insertWidget(place, entry.stack);
        return true;
    }
    RowLifetime::retire(entry.stack);
    entry.stack = nullptr;
    if (!card.request) {
        const bool drawn = entry.request != nullptr;
        RowLifetime::retire(entry.request);
        entry.request = nullptr;
        return drawn;
    }
    if (entry.request && entry.request->parsed() == *card.request) {
        if (entry.request->decision() == card.decision)
            return false;
        entry.request->setDecision(card.decision);
        return true;
    }
    RowLifetime::retire(entry.request);
    entry.request = new PermissionRequestRow(
        *card.request, card.decision, card.createdAt,
        [decide, requestId = card.request->permId](QString option, std::optional<QString> reason)
            -> QCoro::Task<PermissionDecisionResult> {
            return decide(requestId, std::move(option), std::move(reason));
        },
        m_rowServices.roster, m_rowServices.clock, m_rowServices.reports, entry.holder);
    column->insertWidget(place, entry.request);
    return true;
}

void DiscussionFeedView::placeReceipts(Entry &entry, const FeedItem &item)
{
    QString key;
    if (item.answer)
        key = item.answer->requestId + u'\n' + item.answer->optionId + u'\n' + item.answer->label
            + u'\n' + item.answer->answeredBy.value_or(QString()) + u'\n'
            + item.answerViewer.value_or(QString());
    if (item.staffingSummary)
        key += u'\x1f' + *item.staffingSummary;
    if (key == entry.receiptsKey)
        return;
    entry.receiptsKey = key;
    delete entry.receipts;
    entry.receipts = nullptr;
    if (key.isEmpty())
        return;
    entry.receipts = new QWidget(entry.holder);
    auto *column = new QVBoxLayout(entry.receipts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (item.answer)
        column->addWidget(new DecisionAnswerReceipt(*item.answer, item.answerViewer), 0,
                          Qt::AlignLeft);
    if (item.staffingSummary)
        column->addWidget(
            new TWText(*item.staffingSummary, Tokens::typeCaption, Tokens::inkTertiary));
    entry.holder->layout()->addWidget(entry.receipts);
}

void DiscussionFeedView::placeArcCaption(Entry &entry, const FeedItem &item)
{
    if (!item.arc) {
        delete entry.arc;
        entry.arc = nullptr;
        return;
    }
    if (entry.arc) {
        entry.arc->setStage(item.arc->stage, item.arc->agentName, item.arc->observed,
                            item.arc->agent);
        return;
    }
    entry.arc = new ReplyArcCaptionView(item.arc->stage, item.arc->agentName, item.arc->observed,
                                        item.arc->agent, entry.holder);
    // Last under the row, after the receipts.
    entry.holder->layout()->addWidget(entry.arc);
}

void DiscussionFeedView::setTypingAgents(const QList<DiscussionAgent> &agents,
                                         const QSet<QString> &feedScopeIDs)
{
    // A row whose agent still types stays, so its dots keep their wave.
    QList<DiscussionTypingRow *> previous;
    QList<QWidget *> leaving;
    while (QLayoutItem *item = m_typing->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            auto *row = qobject_cast<DiscussionTypingRow *>(widget);
            if (row && !row->property(leavingTypingRow).toBool())
                previous.append(row);
            else
                leaving.append(widget);
        }
        delete item;
    }
    for (const DiscussionAgent &agent : agents) {
        DiscussionTypingRow *row = nullptr;
        for (DiscussionTypingRow *kept : std::as_const(previous)) {
            if (kept->agent() == agent && kept->feedScopeIDs() == feedScopeIDs) {
                row = kept;
                previous.removeOne(kept);
                break;
            }
        }
        if (!row) {
            row = new DiscussionTypingRow(m_typingServices, agent, feedScopeIDs, m_content);
            fadeTypingRow(row, true);
        }
        m_typing->addWidget(row);
    }
    // Rows going out keep their place below until they have faded.
    for (DiscussionTypingRow *gone : std::as_const(previous)) {
        gone->setProperty(leavingTypingRow, true);
        fadeTypingRow(gone, false);
        leaving.append(gone);
    }
    for (QWidget *widget : std::as_const(leaving))
        m_typing->addWidget(widget);
}

int DiscussionFeedView::rowMeasures(const QString &id) const
{
    const QWidget *holder = m_entries.value(id).holder;
    const auto *stack = holder ? dynamic_cast<const FeedRowStack *>(holder->layout()) : nullptr;
    return stack ? stack->measures() : 0;
}

DiscussionMessageRow *DiscussionFeedView::row(const QString &messageId) const
{
    return m_entries.value(messageId).row;
}

PermissionRequestRow *DiscussionFeedView::permissionRow(const QString &eventId) const
{
    return m_entries.value(eventId).request;
}

PermissionRequestStack *DiscussionFeedView::permissionStack(const QString &eventId) const
{
    return m_entries.value(eventId).stack;
}

QList<DiscussionTypingRow *> DiscussionFeedView::typingRows() const
{
    QList<DiscussionTypingRow *> rows;
    for (DiscussionTypingRow *row : m_content->findChildren<DiscussionTypingRow *>()) {
        if (!row->property(leavingTypingRow).toBool())
            rows.append(row);
    }
    return rows;
}
