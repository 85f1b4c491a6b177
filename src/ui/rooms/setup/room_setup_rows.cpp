/*
 * Paints the team rows, surfaces and dividers of the room-setup sheets, and turns a deployed team
 * into the short member text a row can show. Colours are resolved against the widget during each
 * paint rather than stored as plain colours, so a repaint picks up the current appearance. The two
 * row classes keep their own selected flag, apart from the button's checked state: a click does
 * not change it, so the owner calls setSelected, which schedules the repaint. Both rows lay out
 * their two text lines through one shared helper.
 */
#include "ui/rooms/setup/room_setup_rows.h"

#include "foundation/agent_id.h"
#include "realtime/workspace_roster_store.h"
#include "ui/kit/app_destination.h"
#include "ui/kit/icons.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

namespace {

// The radio row and the build row use this in full; the plain row takes 4 off, giving 46.
constexpr int teamRowHeight = 50;

// Centres the two lines as one block with a 1-pixel gap. With line heights of 18 and 14 the block
// is 33 tall, so in a 50-pixel row the title starts at 8.5 and the detail at 27.5. Each line is
// elided to the width of `rect`, so callers keep text off their icons by narrowing that rectangle.
void drawRowTexts(QPainter &p, const QWidget *w, const QRectF &rect, const QString &title,
                  const QString &detail)
{
    const QFont titleFont = kitFont(Tokens::typeBody);
    const QFont detailFont = kitFont(Tokens::typeBadge);
    const QFontMetricsF tm(titleFont);
    const QFontMetricsF dm(detailFont);
    const qreal total = tm.height() + 1 + dm.height();
    const qreal top = rect.center().y() - total / 2;
    p.setFont(titleFont);
    p.setPen(Tokens::ink.resolve(w));
    p.drawText(QRectF(rect.left(), top, rect.width(), tm.height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               tm.elidedText(title, Qt::ElideRight, rect.width()));
    p.setFont(detailFont);
    p.setPen(Tokens::inkTertiary.resolve(w));
    p.drawText(QRectF(rect.left(), top + tm.height() + 1, rect.width(), dm.height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               dm.elidedText(detail, Qt::ElideRight, rect.width()));
}

} // namespace

RoomSetupSurface::RoomSetupSurface(DynamicColor fill, QWidget *parent)
    : QWidget(parent)
    , m_fill(std::move(fill))
{ }

void RoomSetupSurface::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_fill.resolve(this));
}

RoomSetupDivider::RoomSetupDivider(QWidget *parent, Qt::Orientation orientation)
    : QWidget(parent)
{
    // Only the thickness is fixed; the length is left to the layout.
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
}

void RoomSetupDivider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Tokens::hairline.resolve(this));
}

RoomTeamRow::RoomTeamRow(const QString &name, const QString &summary, Style style, QWidget *parent)
    : QAbstractButton(parent)
    , m_name(name)
    , m_summary(summary)
    , m_style(style)
{
    setCursor(Qt::PointingHandCursor);
    // The row paints its name and summary itself and sets no button text, so assistive technology
    // gets them from these two properties.
    setAccessibleName(name);
    setAccessibleDescription(summary);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RoomTeamRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize RoomTeamRow::sizeHint() const
{
    // The Expanding policy lets a layout widen the row past 300, while the Fixed one holds it to
    // this height.
    return {300, m_style == Style::Radio ? teamRowHeight : teamRowHeight - 4};
}

void RoomTeamRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Tokens::accent.resolve(this);
    // The half-pixel inset puts the middle of the 1-pixel border on pixel centres, so the line
    // stays sharp and is not cut off at the widget's edge.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, 12, 12);
    if (m_style == Style::Radio) {
        p.fillPath(shape, m_selected ? withAlpha(accent, 0.12) : Tokens::card.resolve(this));
        p.setPen(QPen(m_selected ? accent : Tokens::hairline.resolve(this), 1));
        p.drawPath(shape);
        // With its 1.5 pen the ring reaches 0.75 beyond this rectangle, so it covers 12 to 32
        // across: a 20-pixel mark, 12 from the edge and 12 before the text at 44.
        const QRectF mark(12.75, height() / 2.0 - 9.25, 18.5, 18.5);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(m_selected ? accent : Tokens::hairline.resolve(this), 1.5));
        p.drawEllipse(mark);
        if (m_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            p.drawEllipse(mark.center(), 5, 5);
        }
        const QRectF symbol(width() - 12 - 12, height() / 2.0 - 6, 12, 12);
        paintKitIcon(p, symbol, QStringLiteral("bookmark.fill"),
                     m_selected ? accent : Tokens::inkTertiary.resolve(this));
        // The text stops 36 short of the right edge and the bookmark starts 24 short of it. In a
        // 300-wide row the text runs from 44 to 264 and the icon from 276 to 288.
        drawRowTexts(p, this, QRectF(44, 0, width() - 44 - 36, height()), m_name, m_summary);
    } else {
        // The plain style does not read the selected flag; its fill depends on the pointer alone.
        p.fillPath(shape,
                   underMouse() ? Tokens::cardRaised.resolve(this) : Tokens::card.resolve(this));
        const QRectF symbol(12, height() / 2.0 - 5.5, 11, 11);
        paintKitIcon(p, symbol, QStringLiteral("bookmark.fill"), accent);
        drawRowTexts(p, this, QRectF(31, 0, width() - 31 - 12, height()), m_name, m_summary);
    }
    if (hasFocus()) {
        p.setPen(QPen(Tokens::accentRing(), 2));
        p.setBrush(Qt::NoBrush);
        // The ring lies one pixel further in than the frame, and its radius drops from 12 to 11 to
        // keep the corners concentric.
        p.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 11, 11);
    }
}

RoomBuildTeamRow::RoomBuildTeamRow(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Build a new team"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RoomBuildTeamRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize RoomBuildTeamRow::sizeHint() const
{
    return {300, teamRowHeight};
}

void RoomBuildTeamRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Tokens::accent.resolve(this);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPen border(m_selected ? accent : Tokens::hairline.resolve(this), 1);
    // Dash lengths count in pen widths, so at width 1 this is 4 pixels drawn and 4 left open. A
    // selected row skips it and keeps the solid accent border.
    if (!m_selected)
        border.setDashPattern({4, 4});
    p.setPen(border);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 12, 12);
    const QRectF circle(12, height() / 2.0 - 11, 22, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(accent, 0.12));
    p.drawEllipse(circle);
    // Insetting the 22-pixel disc by 5 on each side leaves a 12-pixel plus in its middle.
    paintKitIcon(p, circle.adjusted(5, 5, -5, -5), QStringLiteral("plus"), accent);
    const QRectF arrow(width() - 12 - 12, height() / 2.0 - 6, 12, 12);
    paintKitIcon(p, arrow, QStringLiteral("arrow.right"), Tokens::inkTertiary.resolve(this));
    drawRowTexts(p, this, QRectF(46, 0, width() - 46 - 36, height()),
                 QStringLiteral("Build a new team"), subtitle());
}

QString RoomBuildTeamRow::subtitle()
{
    return QStringLiteral("Cast fresh agents in ") + placeName(AppDestination::Team);
}

QString roomSetupTrimmedName(const QString &text)
{
    // Only spaces and tabs count as blank, so a line break at either end stays, unlike with
    // QString::trimmed. For a tab, a space, "Ada" and a space, start stops at 2 and end at 5,
    // leaving "Ada". In an all-blank text start reaches end, the second loop does not run and the
    // result is empty.
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QStringList rosterMemberNames(const DeployedTeam &team, const QList<DiscussionAgent> &roster)
{
    // The lead goes first, so its name heads the list, and a lead that is also among the agents
    // keeps that first place.
    QStringList ids {team.leadAgentId};
    ids += team.agentIds;
    QSet<QString> seen;
    QStringList names;
    for (const QString &id : std::as_const(ids)) {
        // The canonical form serves only to spot repeats; the roster is asked with the ID as the
        // team wrote it.
        const QString canonical = canonicalAgentID(id);
        if (canonical.isEmpty() || seen.contains(canonical))
            continue;
        // Marked before the lookup, so an agent the roster lacks is not looked up again under an
        // alias. Repeats are judged by ID, not by name: two agents who share a display name both
        // appear.
        seen.insert(canonical);
        if (const std::optional<DiscussionAgent> agent
            = WorkspaceRosterStore::resolveAgent(id, roster)) {
            const QString name = roomSetupTrimmedName(agent->displayName);
            if (!name.isEmpty())
                names.append(name);
        }
    }
    return names;
}

QString memberNamesSummary(const QStringList &names, const QString &whenNone)
{
    if (names.isEmpty())
        return whenNone;
    // At most two names are written out and the rest are counted: three names give "Ada, Bo + 1
    // more", two give "Ada, Bo", and one stands alone.
    QString text = names.mid(0, 2).join(QStringLiteral(", "));
    if (names.size() > 2)
        text += QStringLiteral(" + %1 more").arg(names.size() - 2);
    return text;
}
