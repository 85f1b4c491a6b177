/*
 * Draws the Chat and Board buttons and turns clicks into new layout states. Two inputs decide how
 * they look: the layout holds what the person asked for, and the fit holds what the current width
 * allows. factsOf combines them into shown, locked and auto-hidden, from which refresh sets each
 * button's state and help text. A click computes its result with toggle and emits it, and the
 * owner sends the resulting fit and layout back through the setters.
 */
#include "ui/rooms/interior/room_pane_toggles.h"

#include "ui/kit/accessibility_ids.h"
#include "ui/kit/tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

QString paneTitle(RoomPane pane)
{
    return pane == RoomPane::Chat ? QStringLiteral("Chat") : QStringLiteral("Board");
}

struct PaneFacts
{
    bool shown = false;
    bool locked = false;
    bool autoHidden = false;
};

PaneFacts factsOf(RoomPane pane, const RoomLayoutState::Fit &fit, const RoomLayoutState &layout)
{
    PaneFacts facts;
    facts.shown = fit.panes.contains(pane);
    const bool ownFlag = pane == RoomPane::Chat ? layout.chatVisible : layout.boardVisible;
    // A shown pane is locked when hiding it would leave nothing: either its own flag is off and
    // the fit shows it regardless, or it is the only pane asked for. With just the chat flag on,
    // Chat is locked while Board can still be switched on.
    facts.locked = facts.shown
        && (!ownFlag
            || RoomLayoutState::visiblePanes(layout.chatVisible, layout.boardVisible).size() < 2);
    facts.autoHidden = pane == RoomPane::Board && fit.boardAutoHidden;
    return facts;
}

// A pane button: a window outline with its left or right half filled, a raised surface behind
// it while the pointer is over it.
class PaneButton final : public QToolButton
{
public:
    PaneButton(RoomPane pane, QWidget *parent)
        : QToolButton(parent)
        , m_pane(pane)
    {
        setFixedSize(24, 20);
        setAutoRaise(true);
        // Hover tracking repaints the button as the pointer enters and leaves, which the raised
        // surface depends on.
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);
    }
    void setShown(bool shown)
    {
        m_shown = shown;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() && isEnabled()) {
            QPainterPath back;
            back.addRoundedRect(QRectF(rect()), 8, 8);
            painter.fillPath(back, Tokens::cardRaised.resolve(this));
        }
        QColor tint = m_shown ? Tokens::accent.resolve(this) : Tokens::inkTertiary.resolve(this);
        if (!isEnabled())
            tint.setAlphaF(tint.alphaF() * 0.6);
        // Centred in the 24 by 20 button: 5.5 is left on both sides and 4.5 above and below. The
        // halves meet at x = 12, Chat filling 5.5 to 12 and Board 12 to 18.5.
        const QRectF frame(5.5, 4.5, 13, 11);
        painter.setPen(QPen(tint, 1.3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame, 2, 2);
        const QRectF half = m_pane == RoomPane::Chat
            ? QRectF(frame.left(), frame.top(), frame.width() / 2, frame.height())
            : QRectF(frame.center().x(), frame.top(), frame.width() / 2, frame.height());
        QPainterPath filled;
        filled.addRoundedRect(half, 2, 2);
        painter.fillPath(filled, tint);
    }

private:
    RoomPane m_pane;
    bool m_shown = false;
};

} // namespace

RoomPaneToggles::RoomPaneToggles(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("room.panes"));
    setAccessibleName(QStringLiteral("Panes"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (RoomPane pane : {RoomPane::Chat, RoomPane::Board}) {
        auto *button = new PaneButton(pane, this);
        button->setObjectName(QStringLiteral("room.pane.")
                              + accessibilitySlug(roomPaneRawValue(pane)));
        button->setAccessibleName(paneTitle(pane) + QStringLiteral(" pane"));
        layout->addWidget(button, 0, Qt::AlignVCenter);
        connect(button, &QToolButton::clicked, this, [this, pane] {
            // Whether a click shows or hides depends on what the fit has on screen, not on the
            // pane's flag.
            const bool shown = m_fit.panes.contains(pane);
            // The new state is stored before it is emitted, so when the owner sends the same state
            // back, setLayoutState finds it equal and stops. The fit is still the old one here,
            // and the shown marks change when setFit brings the next.
            m_layout = toggle(m_layout, pane, shown);
            refresh();
            Q_EMIT layoutStateChanged(m_layout);
        });
        (pane == RoomPane::Chat ? m_chat : m_board) = button;
    }
    // A fit for zero width serves until the owner supplies a real one. refresh must wait for the
    // loop to end, since it needs both buttons.
    m_fit = m_layout.fit(0);
    refresh();
}

QToolButton *RoomPaneToggles::button(RoomPane pane) const
{
    return pane == RoomPane::Chat ? m_chat : m_board;
}

void RoomPaneToggles::setFit(const RoomLayoutState::Fit &fit)
{
    if (fit == m_fit)
        return;
    m_fit = fit;
    refresh();
}

void RoomPaneToggles::setLayoutState(const RoomLayoutState &layout)
{
    if (layout == m_layout)
        return;
    m_layout = layout;
    refresh();
}

RoomLayoutState RoomPaneToggles::toggle(RoomLayoutState layout, RoomPane pane, bool shown)
{
    // The reference points into the by-value copy, so the caller's layout is untouched. Showing
    // sets the flag; hiding clears it only if more than one pane is asked for, and otherwise the
    // layout comes back unchanged.
    bool &flag = pane == RoomPane::Chat ? layout.chatVisible : layout.boardVisible;
    if (!shown) {
        flag = true;
        return layout;
    }
    if (flag && RoomLayoutState::visiblePanes(layout.chatVisible, layout.boardVisible).size() > 1)
        flag = false;
    return layout;
}

QString RoomPaneToggles::helpText(RoomPane pane, const RoomLayoutState::Fit &fit,
                                  const RoomLayoutState &layout)
{
    const PaneFacts facts = factsOf(pane, fit, layout);
    // Tested first because an auto-hidden board is also not shown and would otherwise offer "Show
    // Board", which cannot help at this width.
    if (facts.autoHidden)
        return QStringLiteral("Not enough width for the board \u2014 the chat keeps its ")
            + QString::number(int(RoomLayoutState::chatMinWidth))
            + QStringLiteral("pt minimum. Widen the window to bring the board back.");
    if (!facts.shown)
        return QStringLiteral("Show ") + paneTitle(pane);
    if (facts.locked)
        return QStringLiteral("A room always shows at least one pane");
    return QStringLiteral("Hide ") + paneTitle(pane);
}

void RoomPaneToggles::refresh()
{
    for (RoomPane pane : {RoomPane::Chat, RoomPane::Board}) {
        // The cast holds because the constructor fills both members with PaneButton objects and
        // nothing else here assigns them.
        auto *paneButton = static_cast<PaneButton *>(button(pane));
        const PaneFacts facts = factsOf(pane, m_fit, m_layout);
        paneButton->setShown(facts.shown);
        // An auto-hidden board is disabled along with a locked pane: its flag is not what keeps it
        // away, so a click would change nothing.
        paneButton->setEnabled(!facts.locked && !facts.autoHidden);
        paneButton->setToolTip(helpText(pane, m_fit, m_layout));
        paneButton->setAccessibleDescription(facts.autoHidden
                                                 ? QStringLiteral("hidden \u2014 not enough width")
                                                 : facts.shown ? QStringLiteral("shown")
                                                               : QStringLiteral("hidden"));
    }
}
