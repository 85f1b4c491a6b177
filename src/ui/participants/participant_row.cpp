/*
 * Shows an agent in the participants sidebar, either as a full row or as a small avatar face,
 * together with the stat card, menus and loading placeholder that go with them. Both forms wrap
 * their content in an AvatarCardButton, whose click opens the card in a popup. Widgets are built
 * once in the constructors; after that, setAgent stores the new agent and reads its current state
 * from the ParticipantsSidebarModel, and a row then hides, shows and retexts what it already has.
 * Agent actions go back to the model through QPointer guards, so they do nothing once the model is
 * gone. Menu items are fetched from the model when a menu is opened.
 */
#include "participant_row.h"

#include "models/participants_sidebar_model.h"
#include "working_aura.h"

#include "agents/live_state/agent_activity.h"
#include "ui/agents/agent_avatar.h"
#include "ui/agents/agent_stat_card.h"
#include "ui/agents/thinking_dots.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/attention_cues.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/help_link.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/report_bug_menu.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/tokens.h"
#include "ui/kit/window_placement.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

// The status dot at the avatar's corner, ringed in the panel's colour.
class ParticipantStatusDot final : public QWidget
{
public:
    explicit ParticipantStatusDot(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(11, 11);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setColor(const DynamicColor &color)
    {
        // Rows set the colour on each refresh, so an unchanged pair returns early and costs no
        // repaint.
        if (color.dark == m_color.dark && color.light == m_color.light)
            return;
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Tokens::surface.resolve(this), 2));
        painter.setBrush(m_color.resolve(this));
        // The pen is 2 wide and centred on the outline, so the 9 by 9 ellipse at (1, 1) paints
        // from 0 to 11 and exactly fills the fixed 11 by 11 widget. A larger ellipse or pen would
        // have its ring clipped.
        painter.drawEllipse(QRectF(1, 1, 9, 9));
    }

private:
    DynamicColor m_color = Tokens::inkTertiary;
};

namespace {

const QString rowDot = QStringLiteral(" \u00B7 ");

// The thinking bubble in place of the dot: white dots on an accent capsule.
class ThinkingBubble final : public QWidget
{
public:
    explicit ThinkingBubble(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 3, 4, 3);
        layout->addWidget(new ThinkingDots(Qt::white, 3, this));
        // The bubble needs its real size at once: ParticipantRow::buildLeading reads its width and
        // height to place it, before any layout pass or show has happened.
        adjustSize();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Tokens::surface.resolve(this), 1.5));
        painter.setBrush(Tokens::accent.resolve(this));
        // Insetting by 0.75, half the 1.5 pen, keeps the whole stroke inside the widget. A corner
        // radius of half the height turns the rectangle into a capsule at any width.
        const QRectF shape = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
    }
};

TWText *captionText(const QString &text, const DynamicColor &color, QWidget *parent)
{
    auto *label = new TWText(text, Tokens::typeBadge, color, parent);
    // Captions carry names, reasons and other text from data; as plain text, any markup in it is
    // shown literally and not rendered.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A caption with its help glyph after it; `caption` is set to its text.
QWidget *captionWithGlyph(const QString &text, HelpSurface surface, const QString &identifier,
                          HelpLinks &help, QWidget *parent, TWText **caption = nullptr)
{
    auto *row = new QWidget(parent);
    row->setObjectName(identifier);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *label = captionText(text, Tokens::inkTertiary, row);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    if (caption)
        *caption = label;
    // makeGlyph may return null, and the caption then stands alone. Top alignment keeps the glyph
    // beside the first line when the caption wraps.
    if (QWidget *glyph = help.makeGlyph(surface, row))
        layout->addWidget(glyph, 0, Qt::AlignTop);
    return row;
}

// Draws the symbol at twice the shown size, so a side of 13 gives a 26 pixel pixmap in a 13 pixel
// icon and stays sharp on dense screens. The colour is resolved against the parent, so the parent
// must not be null here.
QToolButton *symbolButton(const QString &symbol, const DynamicColor &color, int side,
                          QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(QIcon(kitIconPixmap(symbol, side * 2, color.resolve(parent))));
    button->setIconSize(QSize(side, side));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The agent card's three actions, through the roster's owner closures.
AvatarCardButton::Actions cardActions(ParticipantsSidebarModel &model)
{
    // The closures are stored in the card button and run on later clicks, so each takes its own
    // copy of the guard and checks it before touching the model.
    QPointer<ParticipantsSidebarModel> guard(&model);
    return {[guard](const DiscussionAgent &agent) {
                if (guard)
                    guard->actions().onReveal(agent);
            },
            [guard](const DiscussionAgent &agent) {
                if (guard)
                    guard->actions().onWake(agent);
            },
            [guard](const DiscussionAgent &agent) {
                if (guard)
                    guard->actions().onAction(agent, ParticipantMenuAction::Shutdown);
            }};
}

} // namespace

// A context menu that goes away with its closing; its row stays while it is open.
void popUpParticipantMenu(QMenu *menu, const QContextMenuEvent &event, QWidget *row)
{
    // Each right-click builds a new menu with the row as its parent. Without this attribute,
    // closed menus would pile up until the row itself is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    RowLifetime::popupMenu(menu, event.globalPos(), row);
}

// Appends to the menu without clearing it, so callers pass a new menu or one they have just
// cleared. Dividers and bug reports are handled first and skip the rest of the loop; what remains
// becomes an action that hands its item back to the model's perform.
void fillParticipantMenu(QMenu &menu, const QList<ParticipantMenuItem> &items,
                         const DiscussionAgent &agent, ParticipantsSidebarModel &model)
{
    QPointer<ParticipantsSidebarModel> guard(&model);
    for (const ParticipantMenuItem &item : items) {
        if (item.does == ParticipantMenuItem::Does::Divider) {
            menu.addSeparator();
            continue;
        }
        if (item.does == ParticipantMenuItem::Does::ReportBug) {
            // makeItem may return null, in which case the menu simply has no report entry. The
            // menu is passed as the parent, so it owns the action.
            if (QAction *report = model.shared().reports.makeItem(
                    BugReportSubject::agent(agent.agentId), BugClaimKind::PresenceChange, &menu))
                menu.addAction(report);
            continue;
        }
        QAction *action = menu.addAction(item.title);
        // An empty symbol or one the icon kit doesn't have leaves the action with its title alone.
        if (!item.symbol.isEmpty() && hasKitIcon(item.symbol))
            action->setIcon(QIcon(kitIconPixmap(item.symbol, 32, menu.palette().text().color())));
        if (item.destructive)
            action->setProperty("destructive", true);
        // The agent and item are captured by value, since the references passed in may be gone by
        // the time the user clicks. With the menu as context object, the connection ends with the
        // menu, or earlier when clearing the menu deletes the action.
        QObject::connect(action, &QAction::triggered, &menu, [guard, agent, item] {
            if (guard)
                guard->perform(agent, item);
        });
    }
}

// Places the leading widget on the left and stacks the content lines in a column that takes the
// remaining width. The widgets may arrive without a parent: adding them to the installed layout
// makes this widget their owner.
ParticipantRowLayout::ParticipantRowLayout(QWidget *leading, const QList<QWidget *> &content,
                                           QWidget *parent)
    : QWidget(parent)
{
    setMinimumHeight(minimumHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(leading, 0, Qt::AlignVCenter);
    auto *lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    for (QWidget *line : content) {
        if (qobject_cast<QLabel *>(line)) {
            // A long text line is cut at the column's edge rather than widening it.
            line->setMinimumWidth(0);
            // Ignored makes the layout disregard the label's preferred width. Its vertical policy
            // is passed back unchanged, so its height is handled as before.
            line->setSizePolicy(QSizePolicy::Ignored, line->sizePolicy().verticalPolicy());
            lines->addWidget(line);
        } else {
            // Anything that isn't a label keeps its own width at the left edge; without the
            // alignment flag it could be stretched across the column.
            lines->addWidget(line, 0, Qt::AlignLeft);
        }
    }
    layout->addLayout(lines, 1);
    layout->setAlignment(lines, Qt::AlignVCenter);
}

ParticipantsSkeleton::ParticipantsSkeleton(ShimmerClock &shimmer, int rows, const QString &label,
                                           QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("participants.skeleton"));
    setAccessibleName(label);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    const int count = rowCount(rows);
    for (int i = 0; i < count; ++i) {
        // The three blocks of a row share one phase, so they shimmer together while the rows
        // differ from one another.
        const qreal p = phase(i, count);
        auto *avatar = new TWSkeleton(shimmer, 13, 26, 26, p);
        auto *name = new TWSkeleton(shimmer, 8, nameWidth(i), 12, p);
        auto *status = new TWSkeleton(shimmer, 8, statusWidth(i), 10, p);
        auto *row = new ParticipantRowLayout(avatar, {name, status}, this);
        row->setContentsMargins(8, 0, 8, 0);
        layout->addWidget(row);
    }
    layout->addStretch();
}

qreal ParticipantsSkeleton::phase(int index, int count)
{
    if (count < 2 || index == 0)
        return 0;
    return 0.62 * std::min(index, count - 1) / qreal(count - 1);
}

// Varies the bar widths so the placeholder looks like real names. The pattern repeats after 5
// rows, so index 5 gives 42 again, as index 0 does. The index must not be negative.
int ParticipantsSkeleton::nameWidth(int index)
{
    static constexpr int widths[] {42, 58, 36, 64, 48};
    return widths[index % 5];
}

// Has the same period of 5 as nameWidth, so a given row pairs the same two widths each time: row 0
// has 42 over 96, row 1 has 58 over 84. Changing the table's length means changing the divisor
// too.
int ParticipantsSkeleton::statusWidth(int index)
{
    static constexpr int widths[] {96, 84, 104, 88, 92};
    return widths[index % 5];
}

AvatarCardButton::AvatarCardButton(DiscussionAgent agent, Actions actions,
                                   const ParticipantsSidebarModel &model,
                                   const ParticipantsViewServices &services, QWidget *label,
                                   std::optional<QString> workspaceId, QWidget *parent)
    : QAbstractButton(parent)
    , m_agent(std::move(agent))
    , m_actions(std::move(actions))
    , m_model(model)
    , m_services(services)
    , m_workspaceId(std::move(workspaceId))
    , m_label(label)
{
    setCursor(Qt::PointingHandCursor);
    // The agent parameter has been moved from by now, so the text has to come from m_agent.
    setToolTip(
        plainToolTip(QStringLiteral("Show ") + m_agent.displayName + QStringLiteral("'s stats")));
    setAccessibleName(m_agent.displayName + QStringLiteral(" stats"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    label->setParent(this);
    // Lets the mouse pass through the label and its children to the button; otherwise they could
    // take the click that should open the card.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(label);
    connect(this, &QAbstractButton::clicked, this, [this] { setShowCard(true); });
}

AvatarCardButton::~AvatarCardButton()
{
    // Removes an open popup before the button's own members go. The card's closures use this,
    // m_agent and m_actions, so the popup must not outlast them.
    delete m_popup;
}

void AvatarCardButton::setAgent(const DiscussionAgent &agent)
{
    // An equal agent needs no new tooltip or accessible name, but it is still passed to an open
    // card, because a row also calls this when just the live state behind the agent may have
    // changed.
    if (agent == m_agent) {
        if (m_card)
            m_card->setAgent(m_agent);
        return;
    }
    m_agent = agent;
    setToolTip(
        plainToolTip(QStringLiteral("Show ") + m_agent.displayName + QStringLiteral("'s stats")));
    setAccessibleName(m_agent.displayName + QStringLiteral(" stats"));
    if (m_card)
        m_card->setAgent(m_agent);
}

QSize AvatarCardButton::sizeHint() const
{
    return m_label->sizeHint();
}

void AvatarCardButton::paintEvent(QPaintEvent *)
{
    // The label draws itself; the button is flat.
}

// Opens or closes the stat card. At most one popup exists at a time: a call to show while one is
// open returns without building another. Closing also deletes the popup, through its
// delete-on-close attribute, so the next opening builds a new card from the current m_agent.
void AvatarCardButton::setShowCard(bool show)
{
    if (!show) {
        if (m_popup)
            m_popup->close();
        return;
    }
    if (m_popup)
        return;
    const ParticipantsSidebarShared &shared = m_model.shared();
    AgentStatCard::Services services {
        .usage = shared.usage,
        .pauses = shared.pauses,
        .windows = shared.windows,
        .hasWindow = shared.hasConsoleWindow,
        .defects = m_services.defects,
        .dialogs = m_services.dialogs,
        .liveState = [model = QPointer<const ParticipantsSidebarModel>(&m_model)](
                         const DiscussionAgent &agent) -> std::optional<AgentLiveStateInputs> {
            // The closure holds a weak pointer, so a card still open after the model is destroyed
            // gets no live state instead of reading freed memory.
            if (!model)
                return std::nullopt;
            return model->liveStateInputs(agent);
        }};
    auto *popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setObjectName(QStringLiteral("participants.agentCard"));
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    // The card's close action may be called when the popup has already closed and been deleted;
    // the guard then makes it do nothing.
    QPointer<QFrame> guard(popup);
    // The card lives in the button's popup: the button outlives every call.
    AgentStatCard::Actions actions {[this] { m_actions.onViewTerminal(m_agent); },
                                    [this] { m_actions.onWake(m_agent); },
                                    [this] { m_actions.onShutdown(m_agent); },
                                    [guard] {
                                        if (guard)
                                            guard->close();
                                    }};
    m_card = new AgentStatCard(m_agent, actions, m_services.api, m_workspaceId, services, popup);
    // A window shorter than the card scrolls it; the popup takes the size the card needs.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new PopoverScroll(m_card, this, popup));
    m_popup = popup;
    // The order matters: the popup gets its size first, is then placed against the button, and is
    // shown last, so it doesn't appear at another spot and jump.
    popup->adjustSize();
    WindowPlacement::placePopover(popup, this, 4);
    popup->show();
}

ParticipantRow::ParticipantRow(const DiscussionAgent &agent, ParticipantsSidebarModel &model,
                               const ParticipantsViewServices &services, QWidget *parent)
    : QWidget(parent)
    , m_agent(agent)
    , m_model(model)
    , m_services(services)
{
    setObjectName(QStringLiteral("participants.agent.") + accessibilitySlug(agent.agentId));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(8);
    // The two build calls create the leading and line widgets without parents, and
    // ParticipantRowLayout takes them over. They may run in either order, as neither uses widgets
    // made by the other. Together with buildTrailing they fill the members that refresh
    // dereferences, so refresh must come last.
    m_card = new AvatarCardButton(agent, cardActions(model), model, services,
                                  new ParticipantRowLayout(buildLeading(), buildLines()),
                                  model.scope().workspaceId, this);
    layout->addWidget(m_card, 1);
    buildTrailing(layout);
    refresh();
}

QWidget *ParticipantRow::buildLeading()
{
    // Avatar with its aura, and the thinking bubble or the status dot at its corner.
    m_leading = new QWidget;
    m_avatar = new AgentAvatar(m_agent.agentId, m_agent.displayName, m_agent.avatarColor, 26,
                               m_agent.isOnline());
    m_avatar->setRecipes(&m_model.shared().recipes);
    m_aura = new WorkingAura(m_avatar, 26, false, m_leading);
    m_aura->move(0, 0);
    m_bubble = new ThinkingBubble(m_leading);
    // Centres the bubble 2 pixels beyond the avatar's right edge, with its bottom 3 below the
    // avatar. A bubble 20 wide and 12 high would land at x = 26 + 6 - 10 - 4 = 18 and y = 29 - 12
    // = 17.
    m_bubble->move(26 + 6 - m_bubble->width() / 2 - 4, 26 + 3 - m_bubble->height());
    m_dot = new ParticipantStatusDot(m_leading);
    m_dot->setObjectName(QStringLiteral("participants.statusDot"));
    // At (17, 17) the 11 pixel dot ends at 28, so it overhangs the 26 pixel avatar by 2 and still
    // fits the 30 by 30 area that refreshLeading sets.
    m_dot->move(26 - 9, 26 - 9);
    return m_leading;
}

// Creates every line the row can show, in top to bottom order, mostly with empty text. Nothing is
// added or removed later: refreshLines picks what is visible, so a new line needs both an entry in
// this list and a visibility rule there.
QList<QWidget *> ParticipantRow::buildLines()
{
    const ParticipantsSidebarShared &shared = m_model.shared();
    m_name = new TWText(QString(), Tokens::typeBody, Tokens::ink);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setObjectName(QStringLiteral("participants.name"));
    m_name->setElided(true);
    QList<QWidget *> lines {m_name};
    m_workLine = new ParticipantWorkLine(
        m_agent, QString(),
        {shared.working, shared.activity, shared.horizons, shared.clock, m_services.help});
    lines << m_workLine;
    m_state = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary);
    m_state->setTextFormat(Qt::PlainText);
    m_state->setObjectName(QStringLiteral("participants.stateLine"));
    m_workCaption = captionText(QString(), Tokens::inkTertiary, nullptr);
    m_workCaption->setObjectName(QStringLiteral("participants.workCaption"));
    // refreshLines elides the text to the same 148 pixels; the two numbers have to change
    // together, or text is clipped or cut too early.
    m_workCaption->setMaximumWidth(148);
    m_seatHint = captionWithGlyph(QStringLiteral("Included with your workspace. Always available."),
                                  HelpSurface::ParticipantsManagedSeatHint,
                                  QStringLiteral("participants.managedSeatHint"), m_services.help,
                                  nullptr);
    // m_checkIn is the container that gets shown or hidden, while m_checkInText, set through the
    // last argument, is the label inside it that receives the text.
    m_checkIn = captionWithGlyph(QString(), HelpSurface::RoomRemoteAgents,
                                 QStringLiteral("participants.remoteCheckIn"), m_services.help,
                                 nullptr, &m_checkInText);
    m_host = captionText(QString(), Tokens::inkTertiary, nullptr);
    m_host->setObjectName(QStringLiteral("participants.hostLine"));
    m_host->setElided(true);
    m_conflict = captionText(QString(), Tokens::warning, nullptr);
    m_conflict->setObjectName(QStringLiteral("participants.conflict"));
    m_ended = captionText(QString(), Tokens::inkTertiary, nullptr);
    m_ended->setObjectName(QStringLiteral("participants.endReason"));
    // refreshLines reads this limit back through maximumWidth() when it elides the reason, so it
    // is set in this one place.
    m_ended->setMaximumWidth(180);
    lines << m_state << m_workCaption << m_seatHint << m_checkIn << m_host << m_conflict << m_ended;
    return lines;
}

void ParticipantRow::buildTrailing(QHBoxLayout *layout)
{
    m_spinner = new TWLoader(TWLoader::Scale::Inline, std::nullopt, Tokens::accent, this);
    m_spinner->setObjectName(QStringLiteral("participants.spinner"));
    layout->addWidget(m_spinner);
    m_attend
        = symbolButton(QStringLiteral("exclamationmark.triangle.fill"), Tokens::warning, 13, this);
    m_attend->setObjectName(QStringLiteral("participants.attention"));
    QPointer<ParticipantsSidebarModel> guard(&m_model);
    // m_agent is read at the moment of the click, so the action gets the agent from the latest
    // setAgent and not the one the row was built with.
    connect(m_attend, &QToolButton::clicked, this, [this, guard] {
        if (guard)
            guard->actions().onAttend(m_agent);
    });
    layout->addWidget(m_attend);
    m_controls = symbolButton(QStringLiteral("ellipsis"), Tokens::inkTertiary, 13, this);
    m_controls->setObjectName(QStringLiteral("participants.controls"));
    m_controls->setPopupMode(QToolButton::InstantPopup);
    m_controls->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;}"));
    auto *menu = new QMenu(m_controls);
    connect(menu, &QMenu::aboutToShow, this, [this, menu, guard] {
        // The menu is kept and refilled each time it opens, so its items match the model's state
        // at that moment. Without the clear, entries would double with each opening. If the model
        // is gone, the menu stays empty.
        menu->clear();
        if (guard)
            fillParticipantMenu(*menu, guard->controlsItems(m_agent), m_agent, *guard);
    });
    m_controls->setMenu(menu);
    // The menu belongs to m_controls and so to this row; deleting the row while the menu is open
    // would take the menu away under the user's cursor.
    RowLifetime::holdWhileShown(menu, this);
    m_controlsCue = new AttentionCueTarget(m_controls, QStringLiteral("participants-agentControls"),
                                           AttentionCue::Edge::Leading, false);
    layout->addWidget(m_controls);
}

// Refreshes even when the agent is equal to the old one, because much of what the row shows comes
// from the model and can change on its own.
void ParticipantRow::setAgent(const DiscussionAgent &agent)
{
    m_agent = agent;
    refresh();
}

void ParticipantRow::refresh()
{
    // One snapshot of the inputs feeds all three refresh steps, so the dot, the text and the
    // buttons can't disagree within a single refresh.
    const AgentRowState::Inputs inputs = m_model.rowInputs(m_agent);
    const QString label = AgentRowState::label(inputs);
    const auto figures = ParticipantRowText::contextFigures(m_model.usageReading(m_agent));
    setAccessibleName(m_agent.displayName + QStringLiteral(", ") + label
                      + figures.accessibilitySuffix);
    refreshLeading(inputs);
    refreshLines(inputs, label);
    refreshTrailing(inputs);
    m_card->setAgent(m_agent);
}

void ParticipantRow::refreshLeading(const AgentRowState::Inputs &inputs)
{
    const bool online = inputs.isOnline;
    m_avatar->setAgent(m_agent.agentId, m_agent.displayName, m_agent.avatarColor);
    m_avatar->setOnline(online);
    m_aura->setActive(online && inputs.isWorking && !inputs.isUnobserved);
    // A need for attention outranks thinking: an agent that is both shows the dot and not the
    // bubble, which leaves the dot's colour visible. Exactly one of the two is shown.
    const bool thinking = online && inputs.isThinking && !inputs.needsAttention;
    m_bubble->setVisible(thinking);
    m_dot->setVisible(!thinking);
    // The area widens to make room for the bubble, which reaches past the avatar. A bubble 20 wide
    // gives 26 + 6 + 10 = 42 in place of 30, and its right edge, at 38, fits inside.
    m_leading->setFixedSize(thinking ? 26 + 6 + m_bubble->width() / 2 : 30, 30);
    switch (AgentRowState::dot(inputs)) {
    case AgentRowState::Dot::Online:
        m_dot->setColor(DynamicColor {"#21C45E", "#21C45E"});
        break;
    case AgentRowState::Dot::Warning:
        m_dot->setColor(Tokens::warning);
        break;
    case AgentRowState::Dot::Muted:
        m_dot->setColor(Tokens::inkTertiary);
        break;
    }
}

void ParticipantRow::refreshLines(const AgentRowState::Inputs &inputs, const QString &label)
{
    const bool online = inputs.isOnline;
    m_name->setText(m_agent.displayName);
    m_name->setToolTip(
        plainToolTip(ParticipantRowText::rolesLine(m_agent.roles).value_or(QString())));
    // The work line and the state line replace each other. While the agent is online and working,
    // the label goes to the work line; otherwise, or if there is no work line, m_state shows it.
    const bool working = online && inputs.isWorking && m_workLine;
    if (m_workLine) {
        m_workLine->setVisible(working);
        if (working)
            m_workLine->setAgent(m_agent, label);
    }
    const auto figures = ParticipantRowText::contextFigures(m_model.usageReading(m_agent));
    m_state->setVisible(!working);
    // The context caption is joined on with a middle dot when there is one; without it the label
    // stands alone, with no trailing separator.
    m_state->setText(label + (figures.caption ? rowDot + *figures.caption : QString()));
    m_state->setColor(AgentRowState::dot(inputs) == AgentRowState::Dot::Warning
                          ? Tokens::warning
                          : Tokens::inkTertiary);
    m_state->setToolTip(figures.help);
    // The caption is left out while the work line is showing, and the model isn't asked for it
    // then.
    const std::optional<QString> work = working ? std::nullopt : m_model.workLine(m_agent);
    m_workCaption->setVisible(work.has_value());
    if (work)
        m_workCaption->setText(m_workCaption->fontMetrics().elidedText(
            QStringLiteral("\u25B8 ") + *work, Qt::ElideRight, 148));

    const bool seat = ParticipantRowText::isServerHostedSeat(m_agent);
    // The seat hint, the check-in text and the host line exclude one another, in that order of
    // precedence. A server-hosted seat skips the check-in lookup, and the host line needs neither
    // of the others, an online agent and a known host.
    const std::optional<QString> checkIn = seat
        ? std::nullopt
        : ParticipantRowText::remoteCheckInText(m_agent, m_model.shared().clock.now());
    m_seatHint->setVisible(seat);
    m_checkIn->setVisible(checkIn.has_value());
    m_checkInText->setText(checkIn.value_or(QString()));
    const bool hosted = !seat && !checkIn && online && m_agent.hostedBy;
    m_host->setVisible(hosted);
    if (hosted) {
        m_host->setText(QStringLiteral("\u2302 ") + m_agent.hostedBy->name);
        m_host->setToolTip(plainToolTip(QStringLiteral("Hosted on ") + m_agent.hostedBy->name));
    }
    // Why its CLI ended, on one line; the whole reason on hover.
    const bool ended = inputs.state == AgentLiveState::Exited && inputs.end;
    m_ended->setVisible(ended);
    if (ended) {
        // Reading inputs.end is valid here because ended requires it to be set. The text is cut by
        // pixel width in the label's own font, and the tooltip keeps the full reason.
        m_ended->setText(m_ended->fontMetrics().elidedText(inputs.end->reason, Qt::ElideRight,
                                                           m_ended->maximumWidth()));
        m_ended->setToolTip(plainToolTip(inputs.end->reason));
    }
    // A conflict concerns an agent that isn't running here, so an online agent shows none,
    // whatever the model would report.
    const std::optional<QString> conflict = online ? std::nullopt : m_model.conflictText(m_agent);
    m_conflict->setVisible(conflict.has_value());
    if (conflict) {
        m_conflict->setText(QStringLiteral("\u26A0 ") + *conflict);
        m_conflict->setToolTip(
            plainToolTip(*conflict + QStringLiteral(". Quit it there to run it here.")));
    }
}

void ParticipantRow::refreshTrailing(const AgentRowState::Inputs &inputs)
{
    // This one value decides which of the spinner, the attention button and the controls menu are
    // visible. Tooltips and accessible names of the two buttons are set even while they are
    // hidden, so they are current when shown.
    const AgentRowState::Accessory accessory = AgentRowState::accessory(
        inputs, ParticipantsSidebarModel::ownerAttends, ParticipantsSidebarModel::ownerActs);
    const QString &name = m_agent.displayName;
    m_spinner->setVisible(accessory.busyText.has_value());
    if (accessory.busyText) {
        m_spinner->setToolTip(
            plainToolTip(*accessory.busyText + QLatin1Char(' ') + name + QStringLiteral("\u2026")));
        m_spinner->setAccessibleName(*accessory.busyText + QLatin1Char(' ') + name);
    }
    m_attend->setVisible(accessory.showsAttentionButton);
    m_attend->setToolTip(
        plainToolTip(name + QStringLiteral(" needs attention \u2014 open console")));
    m_attend->setAccessibleName(name + QStringLiteral(" needs attention"));
    m_controls->setVisible(accessory.showsControlsMenu);
    // The cue points at the controls button, so it is wanted only while that button is shown; when
    // it is hidden, the model isn't asked.
    m_controlsCue->setWanted(accessory.showsControlsMenu && m_model.wantsAgentControlsCue(m_agent));
    m_controls->setToolTip(plainToolTip(name + QStringLiteral(" controls")));
    m_controls->setAccessibleName(name + QStringLiteral(" controls"));
}

// Builds a new menu on each call from the model's current items. Unless it is shown through
// popUpParticipantMenu, which deletes it on closing, it lives as long as its parent.
QMenu *ParticipantRow::buildContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    fillParticipantMenu(*menu, m_model.rowContextItems(m_agent), m_agent, m_model);
    return menu;
}

void ParticipantRow::contextMenuEvent(QContextMenuEvent *event)
{
    popUpParticipantMenu(buildContextMenu(this), *event, this);
}

// The compact form: an avatar alone inside the card button. Members initialise in the order they
// are declared, so m_avatar must be declared before m_button, whose constructor takes the avatar
// as its label and reparents it. setAgent runs last because it uses both.
ParticipantFace::ParticipantFace(const DiscussionAgent &agent, ParticipantsSidebarModel &model,
                                 const ParticipantsViewServices &services, QWidget *parent)
    : QWidget(parent)
    , m_agent(agent)
    , m_model(model)
    , m_services(services)
    , m_avatar(new AgentAvatar(agent.agentId, agent.displayName, agent.avatarColor, 22, false))
    , m_button(new AvatarCardButton(agent, cardActions(model), model, services, m_avatar,
                                    model.scope().workspaceId, this))
{
    setObjectName(QStringLiteral("participants.agent.") + accessibilitySlug(agent.agentId));
    m_avatar->setRecipes(&model.shared().recipes);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    setFixedSize(24, 24);
    setAgent(agent);
}

void ParticipantFace::setAgent(const DiscussionAgent &agent)
{
    // Stored first because the context menu is built from m_agent, which would otherwise offer
    // items for the previous agent.
    m_agent = agent;
    const QString label = AgentRowState::label(m_model.rowInputs(agent));
    setAccessibleName(agent.displayName + QStringLiteral(", ") + label);
    m_avatar->setAgent(agent.agentId, agent.displayName, agent.avatarColor);
    m_button->setAgent(agent);
    // This must follow the button's setAgent, which writes its own "Show ...'s stats" tooltip
    // whenever the agent has changed and would overwrite this one. The face has no text lines, so
    // the name and state appear here on hover.
    m_button->setToolTip(plainToolTip(agent.displayName + rowDot + label));
}

// Differs from the row's menu in its source, faceItems; filling and ownership work the same way.
QMenu *ParticipantFace::buildContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    fillParticipantMenu(*menu, m_model.faceItems(m_agent), m_agent, m_model);
    return menu;
}

void ParticipantFace::contextMenuEvent(QContextMenuEvent *event)
{
    popUpParticipantMenu(buildContextMenu(this), *event, this);
}
