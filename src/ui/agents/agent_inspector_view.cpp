#include "ui/agents/agent_inspector_view.h"

#include "ui/agents/agent_roster_avatar.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/layouts.h"
#include "ui/kit/status_views.h"
#include "ui/kit/tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A filled rounded rectangle in a token colour, behind whatever it holds.
class InspectorSurface final : public QWidget
{
public:
    InspectorSurface(DynamicColor fill, qreal radius, QWidget *parent)
        : QWidget(parent)
        , m_fill(std::move(fill))
        , m_radius(radius)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        p.fillPath(shape, m_fill.resolve(this));
    }

private:
    DynamicColor m_fill;
    qreal m_radius;
};

QString seatButtonID(const QString &agentId, const QString &part)
{
    return QStringLiteral("settings.agent.") + accessibilitySlug(agentId) + QLatin1Char('.') + part;
}

QToolButton *seatButton(const QString &symbol, const QString &help, const QString &id,
                        QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setObjectName(id);
    button->setIconSize(QSize(14, 14));
    button->setProperty("kitSymbol", symbol);
    button->setIcon(kitIcon(symbol, 14, Tokens::inkSecondary));
    return button;
}

} // namespace

AgentInspectorView::AgentInspectorView(AgentRosterActions actions, QWidget *parent)
    : QFrame(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("settings.agents.inspector"));
    setFixedWidth(cardWidth);
    setAutoFillBackground(false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    buildHeader(column);
    buildSeats(column);
    buildRunsOn(column);
    buildActions(column);
    column->addStretch(1);
    refresh();
}

void AgentInspectorView::buildHeader(QVBoxLayout *column)
{
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    m_avatar = new AgentRosterAvatar(44, this);
    header->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto *name = new TWText(QString(), Tokens::typeHeadline, Tokens::ink, this);
    name->setElided(true);
    name->setObjectName(QStringLiteral("settings.agents.inspector.name"));
    m_name = name;
    auto *subtitle = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary, this);
    subtitle->setElided(true);
    subtitle->setObjectName(QStringLiteral("settings.agents.inspector.subtitle"));
    m_subtitle = subtitle;
    lines->addWidget(m_name);
    lines->addWidget(m_subtitle);
    header->addLayout(lines, 1);
    column->addLayout(header);
}

void AgentInspectorView::buildSeats(QVBoxLayout *column)
{
    auto *section = new QVBoxLayout;
    section->setSpacing(8);
    section->addWidget(new TWSectionLabel(QStringLiteral("Working in"), this));
    m_noSeats = new TWText(QStringLiteral("Not in a room"), Tokens::typeCaption,
                           Tokens::inkTertiary, this);
    section->addWidget(m_noSeats);
    m_seatRows = new QWidget(this);
    m_seatLayout = new QVBoxLayout(m_seatRows);
    m_seatLayout->setContentsMargins(0, 0, 0, 0);
    m_seatLayout->setSpacing(8);
    section->addWidget(m_seatRows);
    column->addLayout(section);
}

void AgentInspectorView::buildRunsOn(QVBoxLayout *column)
{
    auto *section = new QVBoxLayout;
    section->setSpacing(4);
    section->addWidget(new TWSectionLabel(QStringLiteral("Runs on"), this));
    m_runsOn = new TWText(QString(), Tokens::typeCaption, Tokens::ink, this);
    m_runsOn->setWordWrap(true);
    m_runsOn->setObjectName(QStringLiteral("settings.agents.inspector.runsOn"));
    section->addWidget(m_runsOn);
    column->addLayout(section);
}

void AgentInspectorView::buildActions(QVBoxLayout *column)
{
    auto *section = new QVBoxLayout;
    section->setSpacing(8);
    m_managedNote = new TWText(QStringLiteral("Included with your workspace. Always available."),
                               Tokens::typeCaption, Tokens::inkTertiary, this);
    m_managedNote->setWordWrap(true);
    m_managedNote->setAlignment(Qt::AlignHCenter);
    section->addWidget(m_managedNote);

    m_edit = new QPushButton(this);
    m_edit->setObjectName(QStringLiteral("settings.agents.inspector.edit"));
    m_edit->setCursor(Qt::PointingHandCursor);
    connect(m_edit, &QPushButton::clicked, this, [this] { m_actions.edit(m_entry); });
    section->addWidget(m_edit);

    m_send = new QPushButton(QStringLiteral("Send to a room…"), this);
    m_send->setObjectName(QStringLiteral("settings.agents.inspector.sendToRoom"));
    m_send->setToolTip(QStringLiteral("Puts this persona in a room you pick: it joins the "
                                      "room's team, or leads a new team there."));
    m_send->setCursor(Qt::PointingHandCursor);
    connect(m_send, &QPushButton::clicked, this, [this] { m_actions.sendToRoom(m_entry); });
    section->addWidget(m_send);

    m_remove = new QPushButton(this);
    m_remove->setObjectName(QStringLiteral("settings.agents.inspector.remove"));
    m_remove->setFlat(true);
    m_remove->setCursor(Qt::PointingHandCursor);
    connect(m_remove, &QPushButton::clicked, this, [this] { m_actions.remove(m_entry); });
    section->addWidget(m_remove);
    column->addLayout(section);
    applyColours();
}

AgentInspectorView::Slots AgentInspectorView::slotsFor(const AgentRosterEntry &entry)
{
    const bool managed = entry.isManaged();
    const bool hasPersona = entry.persona.has_value();
    Slots shown;
    if (!managed)
        shown.editTitle
            = hasPersona ? QStringLiteral("Edit persona") : QStringLiteral("Edit agent");
    shown.send = hasPersona;
    if ((entry.isCustom || entry.agent) && !managed)
        shown.removeTitle
            = hasPersona ? QStringLiteral("Remove from library") : QStringLiteral("Delete agent");
    return shown;
}

void AgentInspectorView::setEntry(const AgentRosterEntry &entry)
{
    if (entry == m_entry)
        return;
    m_entry = entry;
    refresh();
}

void AgentInspectorView::setActions(AgentRosterActions actions)
{
    m_actions = std::move(actions);
}

void AgentInspectorView::setRecipes(const PersonaReading *recipes)
{
    m_avatar->setRecipes(recipes);
}

void AgentInspectorView::refresh()
{
    m_avatar->setEntry(m_entry);
    m_name->setText(m_entry.name);
    m_subtitle->setText(m_entry.subtitle);
    m_runsOn->setText(m_entry.runsOn);
    m_noSeats->setVisible(m_entry.seats.isEmpty());
    m_seatRows->setVisible(!m_entry.seats.isEmpty());
    if (!m_seatsShown || m_shownSeats != m_entry.seats)
        rebuildSeatRows();

    const Slots shown = slotsFor(m_entry);
    m_managedNote->setVisible(!shown.editTitle);
    m_edit->setVisible(shown.editTitle.has_value());
    m_edit->setText(shown.editTitle.value_or(QString()));
    m_send->setVisible(shown.send);
    m_remove->setVisible(shown.removeTitle.has_value());
    m_remove->setText(shown.removeTitle.value_or(QString()));
}

void AgentInspectorView::rebuildSeatRows()
{
    m_seatsShown = true;
    m_shownSeats = m_entry.seats;
    // A row's button may be the one whose click led here: the old rows go once it returns.
    clearLayout(*m_seatLayout, ClearedWidgets::DetachAndDeleteLater);
    for (const AgentRosterEntry::Seat &seat : std::as_const(m_shownSeats)) {
        auto *row = new InspectorSurface(Tokens::cardRaised, 8, m_seatRows);
        row->setObjectName(QStringLiteral("settings.agent.") + accessibilitySlug(seat.agentId)
                           + QStringLiteral(".seat"));
        row->setFixedHeight(30);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 0, 8, 0);
        line->setSpacing(8);
        line->addWidget(new TWDot(8, seat.online ? Tokens::success : Tokens::inkTertiary, row), 0,
                        Qt::AlignVCenter);
        auto *room = new TWText(seat.roomName, Tokens::typeBody, Tokens::ink, row);
        room->setElided(true);
        line->addWidget(room, 1);
        if (seat.online) {
            const QString agentId = seat.agentId;
            if (seat.hasTerminal) {
                QToolButton *console
                    = seatButton(QStringLiteral("terminal"), QStringLiteral("Show console"),
                                 seatButtonID(agentId, QStringLiteral("showTerminal")), row);
                connect(console, &QToolButton::clicked, this,
                        [this, agentId] { m_actions.showTerminal(agentId); });
                line->addWidget(console);
            }
            QToolButton *power = seatButton(QStringLiteral("power"),
                                            QStringLiteral("Turn off in ") + seat.roomName,
                                            seatButtonID(agentId, QStringLiteral("turnOff")), row);
            connect(power, &QToolButton::clicked, this,
                    [this, agentId] { m_actions.stop(agentId); });
            line->addWidget(power);
        }
        m_seatLayout->addWidget(row);
    }
}

void AgentInspectorView::applyColours()
{
    const QColor accent = Tokens::accent.resolve(this);
    m_edit->setStyleSheet(kitButtonStyle(accent, Qt::white, accent));
    m_send->setStyleSheet(kitButtonStyle(Tokens::cardRaised.resolve(this),
                                         Tokens::ink.resolve(this),
                                         Tokens::hairline.resolve(this)));
    const QColor danger = Tokens::danger.resolve(this);
    m_remove->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: "
                                           "transparent; padding: 6px; }")
                                .arg(danger.name()));
    for (QToolButton *button : findChildren<QToolButton *>()) {
        const QString symbol = button->property("kitSymbol").toString();
        if (!symbol.isEmpty())
            button->setIcon(kitIcon(symbol, 14, Tokens::inkSecondary));
    }
}

void AgentInspectorView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(shape, Tokens::surface.resolve(this));
}

void AgentInspectorView::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyColours();
}
