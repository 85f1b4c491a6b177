/*
 * Draws one member of a team's page from the values given to setMember, and turns clicks, drags
 * and the menu button into what the page listens for. setMember stores the values and calls
 * refresh, which copies them into the child widgets; the constructor and a palette change call
 * refresh as well. The nested card holds everything but the menu button: its click becomes
 * `opened`, and a long enough pull with the left button starts a drag that carries dragPayload.
 * The static helpers work from a persona alone, so the page can make a model line before it has a
 * row.
 */
#include "ui/teams/members/team_roster_row.h"

#include "tallowin_kit/coordination_contract.h"
#include "teams/bench/bench_grouping.h"
#include "teams/catalog/cli_catalog.h"
#include "teams/persona_readiness.h"
#include "teams/personas/add_agent.h"
#include "ui/agents/agent_avatar.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/status_views.h"
#include "ui/kit/tokens.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr qreal cornerRadius = 12;

// The warning text on a capsule of its own colour.
class WarningBadge final : public TWText
{
public:
    explicit WarningBadge(QWidget *parent)
        : TWText(QString(), Tokens::typeCaption, Tokens::warning, parent)
    {
        setContentsMargins(6, 1, 6, 1);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Tokens::warning.resolve(this), 0.12));
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
        // The base class paints the text on this same widget, and a widget takes one active
        // painter at a time, so this one has to end first. The text then lies over the capsule.
        painter.end();
        TWText::paintEvent(event);
    }
};

} // namespace

// The clickable part of the row; it also starts the drag of a member.
class TeamRosterRow::Card final : public QAbstractButton
{
public:
    explicit Card(TeamRosterRow *row)
        : QAbstractButton(row)
        , m_row(row)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The ring in the persona's colour around its picture.
        painter.setPen(QPen(colorFromHex(m_row->m_recipe.colorHex), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The avatar is a child of this card, so its geometry is already in the card's
        // coordinates.
        painter.drawEllipse(QRectF(m_row->m_avatar->geometry()).adjusted(-1.5, -1.5, 1.5, 1.5));
        if (!hasFocus())
            return;
        painter.setPen(QPen(Tokens::accent.resolve(this), 1.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_pressedAt = event->position().toPoint();
        QAbstractButton::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // A move goes on to the base class as a plain button move if the row has nothing to carry,
        // the left button is up, or the pointer is still near the press. With Qt's usual start
        // distance of 10, a pull of 6 across and 3 down (9) does nothing yet, while 6 and 4 (10)
        // starts the drag.
        const std::optional<QString> payload = m_row->dragPayload();
        if (!payload || !(event->buttons() & Qt::LeftButton)
            || (event->position().toPoint() - m_pressedAt).manhattanLength()
                < QApplication::startDragDistance()) {
            QAbstractButton::mouseMoveEvent(event);
            return;
        }
        // The drag takes the mouse release, so the card would stay drawn and held as pressed if it
        // were not let go here.
        setDown(false);
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        data->setText(*payload);
        drag->setMimeData(data);
        drag->setPixmap(m_row->grab());
        drag->setHotSpot(m_pressedAt);
        RowLifetime::runDrag(*drag, Qt::MoveAction | Qt::CopyAction);
    }

private:
    TeamRosterRow *m_row;
    QPoint m_pressedAt;
};

TeamRosterRow::TeamRosterRow(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);

    m_card = new Card(this);
    auto *label = new QHBoxLayout(m_card);
    label->setContentsMargins(2, 2, 0, 2);
    label->setSpacing(12);
    m_avatar
        = new AgentAvatar(std::nullopt, QString(), std::nullopt, 44, true, std::nullopt, m_card);
    label->addWidget(m_avatar);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(8);
    m_name = new TWText(QString(), Tokens::typeBody, Tokens::ink, m_card);
    m_name->setWeight(QFont::DemiBold);
    m_badge = new WarningBadge(m_card);
    nameLine->addWidget(m_name);
    nameLine->addWidget(m_badge);
    nameLine->addStretch(1);
    auto *roleLine = new QHBoxLayout;
    roleLine->setSpacing(4);
    m_roleDot = new TWDot(6, Tokens::inkTertiary, m_card);
    m_role = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary, m_card);
    m_role->setElided(true);
    roleLine->addWidget(m_roleDot, 0, Qt::AlignVCenter);
    roleLine->addWidget(m_role, 1);
    m_model = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary, m_card);
    m_model->setElided(true);
    lines->addLayout(nameLine);
    lines->addLayout(roleLine);
    lines->addWidget(m_model);
    label->addLayout(lines, 1);
    row->addWidget(m_card, 1);
    connect(m_card, &QAbstractButton::clicked, this, &TeamRosterRow::opened);

    m_menuButton = new QToolButton(this);
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setFixedSize(20, 18);
    // Qt draws a small arrow on a tool button that has a menu; the ellipsis icon stands alone
    // without it.
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    m_menuButton->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_menuButton, 0, Qt::AlignVCenter);
    // setMember returns early when its values equal the stored ones, and those start as defaults.
    // This call gives the children their texts even if no differing value ever arrives.
    refresh();
}

void TeamRosterRow::setMember(const QString &teamId, const AgentRecipe &recipe, bool isLead,
                              const std::optional<QString> &warning, const QString &modelLine)
{
    // The page calls this at each of its refreshes, so an unchanged row stops here. A new field
    // shown by the row must join this comparison, or a change in it alone would not be drawn.
    if (teamId == m_teamId && recipe == m_recipe && isLead == m_isLead && warning == m_warning
        && modelLine == m_modelLine)
        return;
    m_teamId = teamId;
    m_recipe = recipe;
    m_isLead = isLead;
    m_warning = warning;
    m_modelLine = modelLine;
    refresh();
}

void TeamRosterRow::setMenu(QMenu *menu)
{
    // Setting the same menu again must stop here: further down, the previous menu is deleted, and
    // that would be the one just installed.
    if (menu == m_menu)
        return;
    QMenu *before = m_menu;
    m_menu = menu;
    // setParent without flags would turn the menu into an embedded child widget; passing its own
    // flags back keeps it a popup.
    if (menu)
        menu->setParent(this, menu->windowFlags());
    m_menuButton->setMenu(menu);
    if (menu)
        RowLifetime::holdWhileShown(menu, this);
    // One open now goes when it closes.
    if (before && before->isVisible())
        connect(before, &QMenu::aboutToHide, before, &QObject::deleteLater);
    else if (before)
        before->deleteLater();
}

QMenu *TeamRosterRow::menu() const
{
    return m_menu;
}

std::optional<QString> TeamRosterRow::dragPayload() const
{
    // The lead's row gives no payload, and neither does a row without a persona id, such as one
    // that has not been given a member yet.
    if (m_isLead || m_recipe.id.isEmpty())
        return std::nullopt;
    return TeamsHome::Drag::member(m_recipe.id).text();
}

QString TeamRosterRow::roleLabel(const AgentRecipe &recipe, bool isLead)
{
    // For a lead, " Reviewer " becomes "Coordinator · Reviewer", while an empty role or
    // "Coordinator" gives just "Coordinator" and not the word twice. The comparison is
    // case-sensitive, so "coordinator" is treated as a role of its own.
    const QString role = recipe.role.trimmed();
    if (isLead) {
        if (role.isEmpty() || role == QLatin1String("Coordinator"))
            return QStringLiteral("Coordinator");
        return QStringLiteral("Coordinator · ") + role;
    }
    return role.isEmpty() ? QStringLiteral("Specialist") : role;
}

bool TeamRosterRow::isManaged(const AgentRecipe &recipe)
{
    return TallowinKit::CoordinationContract::isServerHostedKind(recipe.effectiveKind());
}

QString TeamRosterRow::modelLine(const AgentRecipe &recipe, const CLICatalog &catalog)
{
    if (isManaged(recipe))
        return QStringLiteral("Managed by Tallowin");
    // A kind the catalog does not list leaves this empty, and the effort label is then made from
    // the recipe's effort alone.
    QStringList efforts;
    const auto kind = catalog.kinds.constFind(recipe.effectiveKind());
    if (kind != catalog.kinds.cend()) {
        for (const CLICatalogOption &effort : kind->efforts)
            efforts << effort.id;
    }
    return modelLabel(recipe, catalog) + QStringLiteral(" · ")
        + AddAgent::reasoningLabel(recipe.reasoningEffort, efforts);
}

void TeamRosterRow::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void TeamRosterRow::leaveEvent(QEvent *event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void TeamRosterRow::setHovered(bool hovered)
{
    // Enter and leave both come through here, and the property's notify signal goes out only on a
    // real change.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    update();
    Q_EMIT hoveredChanged();
}

void TeamRosterRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush((m_hovered ? Tokens::cardRaised : Tokens::card).resolve(this));
    painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
    painter.drawRoundedRect(shape, cornerRadius, cornerRadius);
}

void TeamRosterRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The row's own background resolves its colours at each paint, but what refresh hands to the
    // children, such as the menu icon, has to be handed over again.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

void TeamRosterRow::refresh()
{
    const bool managed = isManaged(m_recipe);
    const QString role = roleLabel(m_recipe, m_isLead);
    const QColor colour = colorFromHex(m_recipe.colorHex);

    m_avatar->setAgent(std::nullopt, m_recipe.name, m_recipe.colorHex, m_recipe.avatar);
    m_name->setText(m_recipe.name);
    m_badge->setText(m_warning.value_or(QString()));
    // Visibility follows whether there is a warning, because an empty text would still leave a
    // small coloured capsule.
    m_badge->setVisible(m_warning.has_value());
    m_roleDot->setFill(colour);
    m_role->setText(role);
    // Both values of the pair are the persona's colour, so the role text keeps it whichever one is
    // picked.
    m_role->setColor(DynamicColor {colour.name(), colour.name()});
    m_model->setText(m_modelLine);

    // The page reuses rows by position, so a row can come to show another persona and its object
    // names have to follow the ids.
    m_card->setObjectName(teamMemberRowID(m_teamId, m_recipe.id));
    // A disabled button emits no click, which is what keeps `opened` from coming for a managed
    // member.
    m_card->setEnabled(!managed);
    m_card->setToolTip(managed ? QString() : QStringLiteral("Opens this agent's settings"));
    m_card->setAccessibleDescription(managed ? QString()
                                             : QStringLiteral("Opens this agent's settings"));
    // Read out as "Ada, Reviewer", or "Ada, Reviewer, Not signed in" when that is the warning.
    m_card->setAccessibleName(m_recipe.name + QStringLiteral(", ") + role
                              + (m_warning ? QStringLiteral(", ") + *m_warning : QString()));

    m_menuButton->setObjectName(teamMemberMenuID(m_teamId, m_recipe.id));
    // Qt shows a tooltip as rich text when it looks like markup, and the name is free text, so it
    // goes through plainToolTip.
    m_menuButton->setToolTip(plainToolTip(QStringLiteral("Options for ") + m_recipe.name));
    m_menuButton->setAccessibleName(QStringLiteral("Options for ") + m_recipe.name);
    m_menuButton->setIcon(kitIcon(QStringLiteral("ellipsis"), 14, Tokens::inkTertiary));
}
