/*
 * Shows a run of permission requests as one header card with a fold below it that holds a row per
 * request. The item list and the expanded flag are the shared state: setItems replaces the list,
 * toggle flips the flag, and both end in refresh, which redraws the time, the deck and the header
 * line from them. Rows exist while the stack is unfolded; they are built in toggle and handed the
 * decision callback with their own request id. A click reaches toggle through an event filter on
 * the card, and a right click offers a bug report about the first request.
 */
#include "ui/discussion/permission_request_stack.h"

#include "discussion/feed_labels.h"
#include "ui/discussion/permission_approval_sheet.h"
#include "ui/discussion/permission_chrome.h"
#include "ui/discussion/permission_request_row.h"
#include "ui/kit/fold_motion.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/report_bug_menu.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/status_views.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

// The header card's place: the card, and while folded two card-shaped layers behind it, each
// 6 narrower a side and 4 lower than the one before.
class PermissionRequestStack::Deck final : public QWidget
{
public:
    using QWidget::QWidget;

    // The deck must already have a layout when this runs, so the constructor installs one before
    // its first refresh. The folded bottom margin of 20 makes room for the layers: the farthest
    // one hangs 4 * 2 = 8 below the card, which leaves 12 clear.
    void setFolded(bool folded, QWidget *card)
    {
        m_folded = folded;
        m_card = card;
        layout()->setContentsMargins(0, 0, 0, folded ? 20 : 8);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The card is unknown until the first setFolded, and an unfolded stack shows no layers.
        if (!m_folded || !m_card)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Tokens::surface.resolve(this));
        painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
        // The card is a child of the deck, so its geometry is already in the deck's coordinates.
        // The half-pixel inset centres the 1-wide pen on whole pixels. Layer 2 then starts 12 in
        // from each side and 8 down; adding the same 4 * n to top and bottom shifts the shape
        // without changing its height. The card paints after its parent and covers the rest of the
        // layers.
        const QRectF card = QRectF(m_card->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
        // The farther layer first, so both lower edges show.
        for (int n = deckLayers; n >= 1; --n)
            painter.drawRoundedRect(card.adjusted(6 * n, 4 * n, -6 * n, 4 * n), 16, 16);
    }

private:
    bool m_folded = true;
    QWidget *m_card = nullptr;
};

// The roster, clock and report menu are kept as references, so they must outlive the stack. The
// closing refresh needs the time label, the deck with its layout and the card, so it has to stay
// last.
PermissionRequestStack::PermissionRequestStack(QList<PermissionRequestStackItem> items,
                                               OnDecide onDecide,
                                               const WorkspaceRosterStore &roster,
                                               const TallowinKit::Clock &clock,
                                               ReportBugMenu &reports, QWidget *parent)
    : QWidget(parent)
    , m_items(std::move(items))
    , m_onDecide(std::move(onDecide))
    , m_roster(roster)
    , m_clock(clock)
    , m_reports(reports)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *headerRow = new QHBoxLayout;
    headerRow->setSpacing(12);
    m_time = new TWText(QString(), {11, QFont::Normal, true}, Tokens::inkTertiary, this);
    m_time->setFixedWidth(72);
    m_time->setAlignment(Qt::AlignRight | Qt::AlignTop);
    headerRow->addWidget(m_time, 0, Qt::AlignTop);
    m_deck = new Deck(this);
    auto *deckLayout = new QVBoxLayout(m_deck);
    deckLayout->setSpacing(0);
    m_card = new PermissionPanel(16, true, m_deck);
    m_card->setObjectName(QStringLiteral("permission.stack.header"));
    m_card->setCursor(Qt::PointingHandCursor);
    m_card->installEventFilter(this);
    deckLayout->addWidget(m_card);
    headerRow->addWidget(m_deck, 1);
    column->addLayout(headerRow);

    m_rowsBox = new QWidget(this);
    // Starts hidden to match m_expanded, which is false at first.
    m_rowsBox->hide();
    m_rows = new QVBoxLayout(m_rowsBox);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    column->addWidget(m_rowsBox);
    refresh();
}

// Takes the host's new list. Unchanged items cost nothing, changed decisions go to the open rows,
// and a different set of requests rebuilds the rows if the stack is unfolded.
void PermissionRequestStack::setItems(QList<PermissionRequestStackItem> items)
{
    if (m_items == items)
        return;
    // The same ids must come in the same order, because rows are matched to items by index. Going
    // from a, b to b, a counts as different. This has to be worked out before m_items is
    // overwritten below.
    const bool sameRequests = [&] {
        if (items.size() != m_items.size())
            return false;
        for (int i = 0; i < items.size(); ++i)
            if (items.at(i).parsed.permId != m_items.at(i).parsed.permId)
                return false;
        return true;
    }();
    m_items = std::move(items);
    // While folded there are no row views, so the loop does nothing and just the header is
    // refreshed.
    if (sameRequests) {
        // The rows keep their view state; only the server's decisions move on.
        for (int i = 0; i < m_rowViews.size(); ++i)
            m_rowViews.at(i)->setDecision(m_items.at(i).decision);
    } else if (m_expanded) {
        // Clearing the flag first makes toggle flip it back to true, so it deletes the old rows,
        // builds new ones and ends unfolded. It calls refresh itself, hence the early return.
        m_expanded = false;
        toggle();
        return;
    }
    refresh();
}

PermissionStackHeader PermissionRequestStack::header() const
{
    return permissionStackHeader(m_items, m_clock.now());
}

QList<PermissionRequestRow *> PermissionRequestStack::rows() const
{
    return m_rowViews;
}

void PermissionRequestStack::toggle()
{
    // The old rows are taken out of m_rowViews at once, so rows() does not hand out rows that are
    // on their way out.
    m_expanded = !m_expanded;
    const QList<PermissionRequestRow *> leaving = m_rowViews;
    m_rowViews.clear();
    if (m_expanded) {
        // On a plain unfold this list is empty. It holds rows when setItems comes through here to
        // rebuild an open stack.
        qDeleteAll(leaving);
        for (const PermissionRequestStackItem &item : std::as_const(m_items)) {
            // Copies are captured, so the callback depends neither on the loop's item nor on this
            // stack's members. Each row supplies an option and a reason, and its own request id is
            // added here.
            const OnDecide onDecide = m_onDecide;
            const QString permId = item.parsed.permId;
            auto *row = new PermissionRequestRow(
                item.parsed, item.decision, item.createdAt,
                [onDecide, permId](QString option, std::optional<QString> reason) {
                    return onDecide(permId, std::move(option), std::move(reason));
                },
                m_roster, m_clock, m_reports, this);
            m_rows->addWidget(row);
            m_rowViews.append(row);
        }
    }
    Motion::fold(m_rowsBox, m_expanded, Tokens::motionQuick);
    if (!m_expanded) {
        // The rows fold away with their box, then go.
        QList<QPointer<PermissionRequestRow>> guarded(leaving.begin(), leaving.end());
        // This is asked after the fold has begun, so it finds that fold's animation. With none
        // running there is nothing to wait for, and the rows are deleted at once.
        if (QVariantAnimation *folding = Motion::running(m_rowsBox))
            connect(folding, &QVariantAnimation::finished, this, [guarded] {
                // A row that was destroyed in the meantime has become null in its QPointer, and
                // deleting null does nothing.
                for (const QPointer<PermissionRequestRow> &row : guarded)
                    delete row;
            });
        else
            qDeleteAll(leaving);
    }
    refresh();
}

// Safe to repeat: it derives everything from m_items, m_expanded and the clock's current time, so
// it must run after either of the first two changes.
void PermissionRequestStack::refresh()
{
    const PermissionStackHeader values = header();
    setAccessibleName(values.accessibleLabel);
    // An empty list has no first item to read, so the time is left blank.
    m_time->setText(m_items.isEmpty() ? QString() : shortTimeText(m_items.first().createdAt));
    m_deck->setFolded(!m_expanded, m_card);

    // The header line, rebuilt from the values.
    delete m_headerLine;
    m_headerLine = new QWidget(m_card);
    auto *line = new QHBoxLayout(m_headerLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(permissionSymbol(QStringLiteral("exclamationmark.shield"), 13, Tokens::warning,
                                     m_headerLine));
    line->addWidget(new TWText(values.title, {13, QFont::DemiBold}, Tokens::ink, m_headerLine));
    line->addWidget(new TWStatusPill(values.risk + QStringLiteral(" risk"),
                                     permissionRiskStatus(values.risk), m_headerLine));
    line->addWidget(new PermissionAgentChip(values.agentsLabel, 6, m_headerLine));
    line->addWidget(new TWText(values.pendingText, Tokens::typeCaption,
                               values.pendingIsWarning ? Tokens::warning : Tokens::inkTertiary,
                               m_headerLine));
    line->addSpacing(8);
    line->addStretch(1);
    line->addWidget(
        permissionSymbol(m_expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                         11, Tokens::inkTertiary, m_headerLine));
    // Clicks on the text, pill, chip and symbols fall through to what lies beneath them and so
    // reach the card. This must come after the children are added, since it marks those that exist
    // now.
    for (QWidget *child : m_headerLine->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A widget takes a new layout only once its old one is gone. Deleting a layout leaves the
    // widgets it arranged alone.
    delete m_card->layout();
    auto *cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(12, 12, 12, 12);
    cardLayout->addWidget(m_headerLine);
}

bool PermissionRequestStack::eventFilter(QObject *watched, QEvent *event)
{
    // The whole header card takes one click.
    if (watched == m_card && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Qt sends the release to the widget that was pressed, even when the pointer has left it.
        // A press that is dragged off the card and let go there therefore does not toggle.
        if (mouse->button() == Qt::LeftButton && m_card->rect().contains(mouse->pos())) {
            toggle();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PermissionRequestStack::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu speaks for the first item, so there must be one.
    if (m_items.isEmpty())
        return;
    const ParsedPermissionRequest &first = m_items.first().parsed;
    QMenu menu;
    // Raised as needing the person when the request first waited: that claim goes with it.
    if (QAction *item = m_reports.makeItem(
            BugReportSubject::permission(first.permId, first.agentId, first.action, first.detail),
            BugClaimKind::AttentionRaised, &menu)) {
        menu.addAction(item);
        RowLifetime::runMenu(menu, event->globalPos(), this);
    }
}
