#include "participant_row.h"

#include "models/participants_sidebar_model.h"
#include "working_aura.h"

#include "agents/live_state/agent_activity.h"
#include "ui/agents/agent_avatar.h"
#include "ui/agents/agent_stat_card.h"
#include "ui/agents/thinking_dots.h"
#include "ui/diagnostics/report_bug_menu.h"
#include "ui/help/help_link.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/tokens.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString rowDot = QStringLiteral(" \u00B7 ");

// The status dot at the avatar's corner, ringed in the panel's colour.
class StatusDot final : public QWidget
{
public:
    StatusDot(const DynamicColor &color, QWidget *parent)
        : QWidget(parent)
        , m_color(color)
    {
        setFixedSize(11, 11);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Tokens::surface.resolve(this), 2));
        painter.setBrush(m_color.resolve(this));
        painter.drawEllipse(QRectF(1, 1, 9, 9));
    }

private:
    DynamicColor m_color;
};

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
        adjustSize();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Tokens::surface.resolve(this), 1.5));
        painter.setBrush(Tokens::accent.resolve(this));
        const QRectF shape = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
    }
};

TWText *captionText(const QString &text, const DynamicColor &color, QWidget *parent)
{
    auto *label = new TWText(text, Tokens::typeBadge, color, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A caption with its help glyph after it.
QWidget *captionWithGlyph(const QString &text, HelpSurface surface, const QString &identifier,
                          HelpLinks *help, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(identifier);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *caption = captionText(text, Tokens::inkTertiary, row);
    caption->setWordWrap(true);
    layout->addWidget(caption, 1);
    if (help) {
        if (QWidget *glyph = help->makeGlyph(surface, row))
            layout->addWidget(glyph, 0, Qt::AlignTop);
    }
    return row;
}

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
AvatarCardButton::Actions cardActions(ParticipantsSidebarModel &model, const DiscussionAgent &agent)
{
    QPointer<ParticipantsSidebarModel> guard(&model);
    return {[guard, agent] {
                if (guard && guard->actions().onReveal)
                    guard->actions().onReveal(agent);
            },
            [guard, agent] {
                if (guard && guard->actions().onWake)
                    guard->actions().onWake(agent);
            },
            [guard, agent] {
                if (guard && guard->actions().onAction)
                    guard->actions().onAction(agent, ParticipantMenuAction::shutdown);
            }};
}

} // namespace

// A context menu that goes away with its closing.
void popUpParticipantMenu(QMenu *menu, const QContextMenuEvent &event)
{
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event.globalPos());
}

void fillParticipantMenu(QMenu &menu, const QList<ParticipantMenuItem> &items,
                         const DiscussionAgent &agent, ParticipantsSidebarModel &model)
{
    QPointer<ParticipantsSidebarModel> guard(&model);
    for (const ParticipantMenuItem &item : items) {
        if (item.does == ParticipantMenuItem::Does::divider) {
            menu.addSeparator();
            continue;
        }
        if (item.does == ParticipantMenuItem::Does::reportBug) {
            ReportBugMenu *reports = model.shared().reports;
            if (QAction *report = reports ? reports->makeItem(ReportedSubject::agent(agent.agentId),
                                                              BugClaimKind::PresenceChange, &menu)
                                          : nullptr)
                menu.addAction(report);
            continue;
        }
        QAction *action = menu.addAction(item.title);
        if (!item.symbol.isEmpty() && hasKitIcon(item.symbol))
            action->setIcon(QIcon(kitIconPixmap(item.symbol, 32, menu.palette().text().color())));
        if (item.destructive)
            action->setProperty("destructive", true);
        QObject::connect(action, &QAction::triggered, &menu, [guard, agent, item] {
            if (guard)
                guard->perform(agent, item);
        });
    }
}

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
            line->setSizePolicy(QSizePolicy::Ignored, line->sizePolicy().verticalPolicy());
            lines->addWidget(line);
        } else {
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

int ParticipantsSkeleton::nameWidth(int index)
{
    static constexpr int widths[] {42, 58, 36, 64, 48};
    return widths[index % 5];
}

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
    setToolTip(QStringLiteral("Show ") + m_agent.displayName + QStringLiteral("'s stats"));
    setAccessibleName(m_agent.displayName + QStringLiteral(" stats"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    label->setParent(this);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(label);
    connect(this, &QAbstractButton::clicked, this, [this] { setShowCard(true); });
}

AvatarCardButton::~AvatarCardButton()
{
    delete m_popup;
}

QSize AvatarCardButton::sizeHint() const
{
    return m_label->sizeHint();
}

void AvatarCardButton::paintEvent(QPaintEvent *)
{
    // The label draws itself; the button is flat.
}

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
    AgentStatCard::Services services {shared.usage,       shared.pauses,
                                      shared.windows,     shared.hasConsoleWindow,
                                      m_services.defects, m_services.dialogs};
    auto *popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setObjectName(QStringLiteral("participants.agentCard"));
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<QFrame> guard(popup);
    AgentStatCard::Actions actions {m_actions.onViewTerminal, m_actions.onWake,
                                    m_actions.onShutdown, [guard] {
                                        if (guard)
                                            guard->close();
                                    }};
    layout->addWidget(
        new AgentStatCard(m_agent, actions, m_services.api, m_workspaceId, services, popup));
    m_popup = popup;
    popup->adjustSize();
    popup->move(mapToGlobal(QPoint(width() + 4, 0)));
    popup->show();
}

ParticipantRow::ParticipantRow(const DiscussionAgent &agent, ParticipantsSidebarModel &model,
                               const ParticipantsViewServices &services, QWidget *parent)
    : QWidget(parent)
    , m_agent(agent)
    , m_model(model)
    , m_services(services)
{
    const ParticipantsSidebarShared &shared = model.shared();
    const ParticipantsSidebarActions &owner = model.actions();
    const AgentRowState::Inputs inputs = model.rowInputs(agent);
    const QString label = AgentRowState::label(inputs);
    const bool online = agent.isOnline();
    const auto figures = ParticipantRowText::contextFigures(model.usageReading(agent));
    setObjectName(QStringLiteral("participants.agent.") + accessibilitySlug(agent.agentId));
    setAccessibleName(agent.displayName + QStringLiteral(", ") + label
                      + figures.accessibilitySuffix);

    // Avatar with its aura and mark.
    auto *leading = new QWidget;
    leading->setFixedSize(30, 30);
    auto *avatar = new AgentAvatar(agent.agentId, agent.displayName, agent.avatarColor, 26, online);
    avatar->setRecipes(&shared.recipes);
    auto *aura
        = new WorkingAura(avatar, 26, online && inputs.isWorking && !inputs.isUnobserved, leading);
    aura->move(0, 0);
    if (online && inputs.isThinking && !inputs.needsAttention) {
        auto *bubble = new ThinkingBubble(leading);
        leading->setFixedSize(26 + 6 + bubble->width() / 2, 30);
        bubble->move(26 + 6 - bubble->width() / 2 - 4, 26 + 3 - bubble->height());
    } else {
        const bool paused = online && inputs.isPaused;
        const DynamicColor dotColor = paused ? Tokens::warning
            : online                         ? DynamicColor {"#21C45E", "#21C45E"}
                                             : Tokens::inkTertiary;
        auto *dot = new StatusDot(dotColor, leading);
        dot->setObjectName(QStringLiteral("participants.statusDot"));
        dot->move(26 - 9, 26 - 9);
    }

    // The text column.
    QList<QWidget *> lines;
    auto *name = new TWText(agent.displayName, Tokens::typeBody, Tokens::ink);
    name->setTextFormat(Qt::PlainText);
    name->setToolTip(plainToolTip(ParticipantRowText::rolesLine(agent.roles).value_or(QString())));
    lines << name;
    if (online && inputs.isWorking && shared.working && shared.activity && shared.horizons) {
        lines << new ParticipantWorkLine(
            agent, label,
            {*shared.working, *shared.activity, *shared.horizons, shared.clock, services.help});
    } else {
        const bool paused = online && inputs.isPaused;
        auto *state
            = new TWText(label + (figures.caption ? rowDot + *figures.caption : QString()),
                         Tokens::typeCaption, paused ? Tokens::warning : Tokens::inkTertiary);
        state->setTextFormat(Qt::PlainText);
        state->setObjectName(QStringLiteral("participants.stateLine"));
        state->setToolTip(figures.help);
        lines << state;
        if (const std::optional<QString> work = model.workLine(agent)) {
            auto *caption
                = captionText(QStringLiteral("\u25B8 ") + *work, Tokens::inkTertiary, nullptr);
            caption->setObjectName(QStringLiteral("participants.workCaption"));
            caption->setMaximumWidth(148);
            caption->setText(
                caption->fontMetrics().elidedText(caption->text(), Qt::ElideRight, 148));
            lines << caption;
        }
    }
    const QDateTime now = shared.clock.now();
    if (ParticipantRowText::isServerHostedSeat(agent)) {
        lines << captionWithGlyph(QStringLiteral("Included with your workspace. Always available."),
                                  HelpSurface::ParticipantsManagedSeatHint,
                                  QStringLiteral("participants.managedSeatHint"), services.help,
                                  nullptr);
    } else if (const std::optional<QString> checkIn
               = ParticipantRowText::remoteCheckInText(agent, now)) {
        lines << captionWithGlyph(*checkIn, HelpSurface::RoomRemoteAgents,
                                  QStringLiteral("participants.remoteCheckIn"), services.help,
                                  nullptr);
    } else if (online && agent.hostedBy) {
        auto *host = captionText(QStringLiteral("\u2302 ") + agent.hostedBy->name,
                                 Tokens::inkTertiary, nullptr);
        host->setToolTip(plainToolTip(QStringLiteral("Hosted on ") + agent.hostedBy->name));
        lines << host;
    }
    if (!online) {
        if (const std::optional<QString> conflict = model.conflictText(agent)) {
            auto *warning
                = captionText(QStringLiteral("\u26A0 ") + *conflict, Tokens::warning, nullptr);
            warning->setObjectName(QStringLiteral("participants.conflict"));
            warning->setToolTip(*conflict + QStringLiteral(". Quit it there to run it here."));
            lines << warning;
        }
    }

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(8);
    QPointer<ParticipantsSidebarModel> guard(&model);

    auto *card = new AvatarCardButton(agent, cardActions(model, agent), model, services,
                                      new ParticipantRowLayout(leading, lines),
                                      model.scope().workspaceId, this);
    layout->addWidget(card, 1);

    // Trailing accessories.
    const AgentRowState::Accessory accessory
        = AgentRowState::accessory(inputs, bool(owner.onAttend), bool(owner.onAction));
    if (accessory.busyText) {
        auto *spinner = new TWLoader(TWLoader::Scale::inline_, std::nullopt, Tokens::accent, this);
        spinner->setObjectName(QStringLiteral("participants.spinner"));
        spinner->setToolTip(plainToolTip(*accessory.busyText + QLatin1Char(' ') + agent.displayName
                                         + QStringLiteral("\u2026")));
        spinner->setAccessibleName(*accessory.busyText + QLatin1Char(' ') + agent.displayName);
        layout->addWidget(spinner);
    }
    if (accessory.showsAttentionButton) {
        auto *attend = symbolButton(QStringLiteral("exclamationmark.triangle.fill"),
                                    Tokens::warning, 13, this);
        attend->setObjectName(QStringLiteral("participants.attention"));
        attend->setToolTip(plainToolTip(agent.displayName
                                        + QStringLiteral(" needs attention \u2014 open console")));
        attend->setAccessibleName(agent.displayName + QStringLiteral(" needs attention"));
        connect(attend, &QToolButton::clicked, this, [guard, agent] {
            if (guard && guard->actions().onAttend)
                guard->actions().onAttend(agent);
        });
        layout->addWidget(attend);
    }
    if (accessory.showsControlsMenu) {
        auto *controls = symbolButton(QStringLiteral("ellipsis"), Tokens::inkTertiary, 13, this);
        controls->setObjectName(QStringLiteral("participants.controls"));
        controls->setToolTip(agent.displayName + QStringLiteral(" controls"));
        controls->setAccessibleName(agent.displayName + QStringLiteral(" controls"));
        controls->setPopupMode(QToolButton::InstantPopup);
        controls->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;}"));
        auto *menu = new QMenu(controls);
        connect(menu, &QMenu::aboutToShow, menu, [menu, guard, agent] {
            menu->clear();
            if (guard)
                fillParticipantMenu(*menu, guard->controlsItems(agent), agent, *guard);
        });
        controls->setMenu(menu);
        layout->addWidget(controls);
    }
}

QMenu *ParticipantRow::buildContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    fillParticipantMenu(*menu, m_model.rowContextItems(m_agent), m_agent, m_model);
    return menu;
}

void ParticipantRow::contextMenuEvent(QContextMenuEvent *event)
{
    popUpParticipantMenu(buildContextMenu(this), *event);
}

ParticipantFace::ParticipantFace(const DiscussionAgent &agent, ParticipantsSidebarModel &model,
                                 const ParticipantsViewServices &services, QWidget *parent)
    : QWidget(parent)
    , m_agent(agent)
    , m_model(model)
    , m_services(services)
{
    const QString label = AgentRowState::label(model.rowInputs(agent));
    setObjectName(QStringLiteral("participants.agent.") + accessibilitySlug(agent.agentId));
    setAccessibleName(agent.displayName + QStringLiteral(", ") + label);
    auto *avatar = new AgentAvatar(agent.agentId, agent.displayName, agent.avatarColor, 22, false);
    avatar->setRecipes(&model.shared().recipes);
    auto *button = new AvatarCardButton(agent, cardActions(model, agent), model, services, avatar,
                                        model.scope().workspaceId, this);
    button->setToolTip(plainToolTip(agent.displayName + rowDot + label));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button);
    setFixedSize(24, 24);
}

QMenu *ParticipantFace::buildContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    fillParticipantMenu(*menu, m_model.faceItems(m_agent), m_agent, m_model);
    return menu;
}

void ParticipantFace::contextMenuEvent(QContextMenuEvent *event)
{
    popUpParticipantMenu(buildContextMenu(this), *event);
}
