/*
 * Draws the lobby's room card and the "New room" tile beside it as custom-painted buttons. A card
 * paints its frame, status dot, texts and footer itself, while the avatar stack and progress bar
 * are child widgets that placeChildren fits into the space the painting leaves. Both sides use the
 * same margins and font helpers, so a change to one needs the matching change in the other. New
 * values come in through setValue, which leads to refresh, where names, children and geometry are
 * brought up to date.
 */
#include "ui/rooms/lobby/room_lobby_card.h"

#include "ui/kit/accessibility_ids.h"
#include "ui/kit/icons.h"
#include "ui/kit/status_views.h"
#include "ui/rooms/lobby/agent_avatar_stack.h"
#include "ui/rooms/lobby/room_grid_layout.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

constexpr int margin = 12;
constexpr int gap = 12;
constexpr int avatarSize = 24;
constexpr int dotSize = 8;
constexpr int footerHeight = 14;

QFont titleFont()
{
    return kitFont(TypeToken {15, QFont::DemiBold});
}

QFont objectiveFont()
{
    return kitFont(Tokens::typeCaption);
}

QFont footerFont()
{
    return kitFont(Tokens::typeBadge);
}

// Up to `lines` lines of `text` wrapped in `width`, the last one elided.
QStringList wrappedLines(const QString &text, const QFont &font, int width, int lines)
{
    QStringList out;
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QFontMetrics metrics(font);
    // All lines but the last are taken as the layout breaks them. For the last one, everything
    // from its start to the end of the text is joined and elided, so the ellipsis appears exactly
    // when text is left over. Text that ends early returns fewer lines, and empty text can be
    // drawn without a special case.
    while (out.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const QString piece = text.mid(line.textStart(), line.textLength());
        if (out.size() == lines - 1) {
            const QString rest = text.mid(line.textStart()).simplified();
            out.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        out.append(piece.trimmed());
    }
    layout.endLayout();
    return out;
}

} // namespace

const DynamicColor &roomStatusColor(WPStatus status)
{
    switch (status) {
    case WPStatus::Active:
        return Tokens::info;
    case WPStatus::Blocked:
        return Tokens::warning;
    case WPStatus::Shipped:
        return Tokens::success;
    // These leave the switch and share the neutral colour after it. Without a default branch, the
    // compiler can warn when a new status is not handled.
    case WPStatus::Abandoned:
    case WPStatus::Unknown:
        break;
    }
    return Tokens::inkTertiary;
}

QString roomCardCountText(const WPTaskRollup &rollup)
{
    // A room without tasks shows a dash instead of "0/0"; 3 done of 8 reads "3/8".
    if (rollup.total < 1)
        return QStringLiteral("—");
    return QStringLiteral("%1/%2").arg(rollup.done).arg(rollup.total);
}

double roomCardFraction(const WPTaskRollup &rollup)
{
    // The same test as in roomCardCountText, here to avoid dividing by zero: 3 of 8 gives 0.375,
    // and no tasks an empty bar.
    return rollup.total < 1 ? 0.0 : double(rollup.done) / double(rollup.total);
}

RoomLobbyCard::RoomLobbyCard(RoomCardValue value, const PersonaReading *recipes, QWidget *parent)
    : QAbstractButton(parent)
    , m_value(std::move(value))
    , m_avatars(new AgentAvatarStack(5, avatarSize, recipes, this))
    , m_progress(new TWProgressBar(0, Tokens::info, this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(RoomGridLayout::minimumRow);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag the grid would use the size hint and never ask heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    refresh();
}

void RoomLobbyCard::setValue(RoomCardValue value)
{
    // An equal value returns early, which spares replacing the progress bar and repainting.
    if (value == m_value)
        return;
    m_value = std::move(value);
    refresh();
}

void RoomLobbyCard::setContextMenuHandler(std::function<void(const QPoint &)> handler)
{
    m_contextMenu = std::move(handler);
}

// Brings everything derived from the value up to date; the constructor and setValue both end here.
// The child widgets must exist before it runs.
void RoomLobbyCard::refresh()
{
    const WorkPackageSummaryDTO &room = m_value.room;
    setObjectName(QStringLiteral("room.lobbyCard.") + accessibilitySlug(room.id));
    setAccessibleName(room.displayTitle());
    setToolTip(room.objective);
    QStringList ids;
    for (const DiscussionAgent &agent : m_value.cast)
        ids.append(agent.agentId);
    m_avatars->setAgents(ids, m_value.cast);
    // Hiding the empty stack does not shorten the card, as heightForWidth reserves its row
    // regardless.
    m_avatars->setVisible(!ids.isEmpty());
    // Fraction and colour are handed to the bar when it is constructed, so a new value means a new
    // bar. The old one is deleted at once, and no pointer to it may be kept elsewhere.
    delete m_progress;
    m_progress
        = new TWProgressBar(roomCardFraction(m_value.rollup), roomStatusColor(room.status), this);
    // A child created after its parent became visible stays hidden until it is shown.
    m_progress->show();
    // The new bar has no geometry yet and the count may have changed width, and no resize event is
    // due to correct either.
    placeChildren();
    updateGeometry();
    update();
}

// One title line, 3 px, and two objective lines, counted even when the objective is shorter, so
// cards keep the same height whatever their text.
int RoomLobbyCard::headerHeight() const
{
    const QFontMetrics title(titleFont());
    const QFontMetrics objective(objectiveFont());
    return title.height() + 3 + 2 * objective.lineSpacing();
}

// The width is ignored because the texts are elided rather than wrapped further. The fixed parts
// add up to 99 px, including 1 px for the divider, so the minimum of 152 holds until the header
// exceeds 53 px.
int RoomLobbyCard::heightForWidth(int) const
{
    const int natural
        = margin + headerHeight() + gap + avatarSize + gap + 1 + gap + footerHeight + margin;
    return std::max(RoomGridLayout::minimumRow, natural);
}

QSize RoomLobbyCard::sizeHint() const
{
    return {RoomGridLayout::minimumColumn, heightForWidth(RoomGridLayout::minimumColumn)};
}

QSize RoomLobbyCard::minimumSizeHint() const
{
    return {RoomGridLayout::minimumColumn, RoomGridLayout::minimumRow};
}

void RoomLobbyCard::placeChildren()
{
    const int inner = width() - 2 * margin;
    m_avatars->setGeometry(margin, margin + headerHeight() + gap,
                           std::min(inner, m_avatars->sizeHint().width()), avatarSize);
    const QFontMetrics metrics(footerFont());
    // The label and count must be the same strings in the same font as paintEvent draws, since the
    // bar fills what they leave, with 8 px on either side. At a card width of 260 with a 28 px
    // label and a 20 px count, the bar starts at 48 and is 236 - 28 - 20 - 16 = 172 wide. A card
    // too narrow for it gets a bar of width 0.
    const int labelWidth = metrics.horizontalAdvance(QStringLiteral("tasks"));
    const int countWidth = metrics.horizontalAdvance(roomCardCountText(m_value.rollup));
    // The footer is measured from the bottom edge, so in a row made taller by another card it
    // stays at the bottom while the avatars stay under the header.
    const int footerTop = height() - margin - footerHeight;
    const int barLeft = margin + labelWidth + 8;
    const int barWidth = std::max(0, inner - labelWidth - countWidth - 16);
    m_progress->setGeometry(barLeft, footerTop + (footerHeight - 5) / 2, barWidth, 5);
}

void RoomLobbyCard::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    placeChildren();
}

void RoomLobbyCard::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // Colours are resolved while painting, so a repaint is enough to pick up a new palette or
    // style.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
}

void RoomLobbyCard::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_contextMenu) {
        // The position is handed over in screen coordinates, which is what popping up a menu
        // takes.
        m_contextMenu(event->globalPos());
        event->accept();
    }
}

void RoomLobbyCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel of inset centres the 1 px outline on whole pixels and keeps it inside the
    // widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = Tokens::card.resolve(this);
    if (isDown())
        fill = fill.darker(104);
    painter.setPen(
        QPen(hasFocus() ? Tokens::accent.resolve(this) : Tokens::hairline.resolve(this), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(frame, 12, 12);

    const WorkPackageSummaryDTO &room = m_value.room;
    const QColor status = roomStatusColor(room.status).resolve(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(status);
    painter.drawEllipse(QRectF(margin, margin + 5, dotSize, dotSize));

    const int textLeft = margin + dotSize + 8;
    const int textWidth = width() - textLeft - margin;
    const QFont title = titleFont();
    const QFontMetrics titleMetrics(title);
    painter.setFont(title);
    painter.setPen(Tokens::ink.resolve(this));
    painter.drawText(
        QRect(textLeft, margin, textWidth, titleMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        titleMetrics.elidedText(room.displayTitle().simplified(), Qt::ElideRight, textWidth));
    const QFont objective = objectiveFont();
    const QFontMetrics objectiveMetrics(objective);
    painter.setFont(objective);
    painter.setPen(Tokens::inkTertiary.resolve(this));
    // Title height plus 3 px, then two lines at most: the same sum as headerHeight, which places
    // the avatars below.
    int y = margin + titleMetrics.height() + 3;
    for (const QString &line : wrappedLines(room.objective, objective, textWidth, 2)) {
        painter.drawText(QRect(textLeft, y, textWidth, objectiveMetrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += objectiveMetrics.lineSpacing();
    }

    const int footerTop = height() - margin - footerHeight;
    painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
    // The divider sits one gap above the footer. On a 152 px card the footer starts at 126, so the
    // line is centred at 113.5 and fills a single pixel row.
    painter.drawLine(QPointF(margin, footerTop - gap - 0.5),
                     QPointF(width() - margin, footerTop - gap - 0.5));
    const QFont footer = footerFont();
    painter.setFont(footer);
    painter.setPen(Tokens::inkTertiary.resolve(this));
    const QRect footerRow(margin, footerTop, width() - 2 * margin, footerHeight);
    painter.drawText(footerRow, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("tasks"));
    painter.drawText(footerRow, Qt::AlignRight | Qt::AlignVCenter,
                     roomCardCountText(m_value.rollup));
}

NewRoomTile::NewRoomTile(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("nav.newRoom"));
    setAccessibleName(QStringLiteral("New room"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The tile has no height of its own to ask for; this minimum keeps it at one grid row, and the
    // grid stretches it to match taller cards beside it.
    setMinimumHeight(RoomGridLayout::minimumRow);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void NewRoomTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tertiary = Tokens::inkTertiary.resolve(this);
    QPen dashed(hasFocus() ? Tokens::accent.resolve(this) : Tokens::hairline.resolve(this), 1.5);
    // Dash lengths count in pen widths, so dividing by 1.5 gives dashes and gaps of 5 px.
    dashed.setDashPattern({5 / 1.5, 5 / 1.5});
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);

    const QFont plusFont = kitFont(TypeToken {18, QFont::DemiBold});
    const QFont labelFont = kitFont(Tokens::typeCallout);
    const QFontMetrics plus(plusFont);
    const QFontMetrics label(labelFont);
    // Plus sign, 8 px and label are centred as one block. With heights of 24 and 16 the block is
    // 48, so on a 152 px tile it starts at 52 and the label at 84.
    const int block = plus.height() + 8 + label.height();
    int y = (height() - block) / 2;
    painter.setPen(tertiary);
    // The icon is drawn at 0.8 of the line height, centred in the line the "+" glyph would occupy,
    // so the label stays put whichever of the two is used.
    if (hasKitIcon(QStringLiteral("plus"))) {
        const qreal side = plus.height() * 0.8;
        paintKitIcon(painter,
                     QRectF((width() - side) / 2.0, y + (plus.height() - side) / 2.0, side, side),
                     QStringLiteral("plus"), tertiary);
    } else {
        painter.setFont(plusFont);
        painter.drawText(QRect(0, y, width(), plus.height()), Qt::AlignCenter, QStringLiteral("+"));
    }
    y += plus.height() + 8;
    painter.setFont(labelFont);
    painter.drawText(QRect(0, y, width(), label.height()), Qt::AlignCenter,
                     QStringLiteral("New room"));
}
