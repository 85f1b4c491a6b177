/*
 * Draws a rounded card that presents one agent as the workspace's coordinator and offers a button
 * to make it the team's lead. The constructor builds blank widgets and fills them through setSeat,
 * the same path a later change of the seat's details takes. A click leaves only as
 * makeLeadRequested, so the row itself changes no team. Palette changes arrive in changeEvent,
 * which makes the button's icon again.
 */
#include "ui/teams/bench/managed_seat_row.h"

#include "ui/agents/agent_avatar.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

ManagedSeatRow::ManagedSeatRow(const QString &teamId, const DiscussionAgent &seat, QWidget *parent)
    : QWidget(parent)
    , m_avatar(
          new AgentAvatar(std::nullopt, QString(), std::nullopt, 28, false, std::nullopt, this))
    , m_name(new TWText(QString(), TypeToken {14, QFont::DemiBold}, Tokens::ink, this))
    , m_makeLead(new QPushButton(QStringLiteral("Make lead"), this))
{
    setObjectName(QStringLiteral("team.managedSeat"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto *stack = new QVBoxLayout;
    stack->setSpacing(1);
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    m_name->setElided(true);
    title->addWidget(m_name);
    title->addWidget(
        new TWText(QStringLiteral("Coordinator"), Tokens::typeCaption, Tokens::accent, this));
    title->addStretch();
    stack->addLayout(title);
    stack->addWidget(new TWText(QStringLiteral("Included with your workspace. Always available."),
                                Tokens::typeCaption, Tokens::inkTertiary, this));
    row->addLayout(stack, 1);
    // The team id goes into this name and is not stored, so a row can't follow its bench to
    // another team: TeamBenchStrip::setTeamId deletes the row and has a new one built.
    m_makeLead->setObjectName(QStringLiteral("team.benchLeadWithManaged.")
                              + accessibilitySlug(teamId));
    m_makeLead->setIcon(QIcon(
        kitIconPixmap(QStringLiteral("megaphone"), 14, palette().color(QPalette::ButtonText), 2)));
    m_makeLead->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_makeLead, 0, Qt::AlignVCenter);
    connect(m_makeLead, &QPushButton::clicked, this, &ManagedSeatRow::makeLeadRequested);
    setSeat(seat);
    refreshIcon();
}

void ManagedSeatRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Either palette event, the widget's own or the application's, makes the icon again so that
    // its ink is taken afresh for the new colours.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        refreshIcon();
}

void ManagedSeatRow::refreshIcon()
{
    m_makeLead->setIcon(kitIcon(QStringLiteral("megaphone"), 14, Tokens::ink));
}

void ManagedSeatRow::setSeat(const DiscussionAgent &seat)
{
    m_avatar->setAgent(seat.agentId, seat.displayName, seat.avatarColor);
    // A seat with no effective status shows as offline, as does one with any status other than
    // exactly "online".
    m_avatar->setOnline(seat.effectiveStatus.value_or(QString()) == QLatin1String("online"));
    m_name->setText(seat.displayName);
    const QString tip = QStringLiteral("Lead this team with %1. The current lead becomes a member.")
                            .arg(seat.displayName);
    m_makeLead->setToolTip(plainToolTip(tip));
}

void ManagedSeatRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
    painter.setBrush(Tokens::card.resolve(this));
    // Half a pixel in from each edge keeps the one-pixel outline, which is centred on its path,
    // wholly inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
