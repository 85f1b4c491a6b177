/*
 * Paints team cards, tiles, pill buttons and cast cells directly with QPainter, and adds the
 * section header and the layouts that place such widgets. Setters store new content and ask for a
 * repaint; the paint methods then work out positions from fixed gaps and font metrics. The size
 * calculations repeat the sums of the painting, so both have to change together or text gets
 * elided or cut. Avatars go through one shared function backed by a picture cache that lives as
 * long as the process. Colours are resolved from tokens while painting, so none are stored in the
 * widgets.
 */
#include "ui/teams/home/teams_home_cards.h"

#include "ui/agents/agent_avatar.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/tokens.h"

#include <QHBoxLayout>
#include <QHash>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>

namespace {

// Tooltip hit testing, measuring and painting of the team card all use these two sizes. The
// smaller gaps between its parts, such as 16, 8 and 2, are written out in each of the three places
// and must be kept equal by hand.
constexpr int homeCardPadding = 12;
constexpr int homeCardAvatar = 34;
constexpr int homeCrewAvatar = 20;
// Shared by the crew tiles and the "Build your own" button, so they line up in one strip.
constexpr int homeCrewHeight = 44;

QFont homeFont(int size, QFont::Weight weight = QFont::Normal, bool mono = false)
{
    return kitFont(TypeToken {size, weight, mono});
}

QFont homeTracked(QFont f, qreal tracking)
{
    // The spacing is absolute, in pixels added after each letter, not a percentage. The font is
    // taken by value, so the caller's stays as it was.
    f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return f;
}

// The badge's 9.5 pt type: the kit's sizes are whole pixels, so it is set by hand.
QFont liveBadgeFont()
{
    QFont f = homeFont(10, QFont::Bold, true);
    // 9.5 * 72 / 96 = 7.125 points, which is 9.5 pixels at 96 dpi. It replaces the size of 10 that
    // homeFont() was given.
    f.setPointSizeF(9.5 * 72.0 / 96.0);
    return homeTracked(f, 0.6);
}

int homeTextWidth(const QFont &f, const QString &text)
{
    return QFontMetrics(f).horizontalAdvance(text);
}

// One picture per index and size; the SVG is drawn once.
QImage homeAvatarImage(int index, int side)
{
    // Entries stay until the process ends. A null picture is stored too, so an index that gave
    // none is not tried again. There is no lock, so calls have to stay on one thread, as painting
    // widgets does.
    static QHash<QPair<int, int>, QImage> cache;
    const QPair<int, int> key {index, side};
    auto found = cache.constFind(key);
    if (found != cache.cend())
        return *found;
    const QImage image = agentAvatarPicture(index, side);
    cache.insert(key, image);
    return image;
}

QString homePersonaName(const AgentRecipe &persona)
{
    return persona.name;
}

} // namespace

// ---------------------------------------------------------------------------------------------

FlowStrip::FlowStrip(qreal spacing, QWidget *parent)
    : FlowLayout(spacing, spacing, parent, options)
{ }

FlowResult flowStripArrange(const QList<FlowItem> &items, std::optional<qreal> width, qreal spacing)
{
    // Uses one spacing for both directions and the options of FlowStrip itself, as its constructor
    // does, so an arrangement computed here follows the same settings as the widget's.
    return flowArrange(items, width, spacing, spacing, FlowStrip::options);
}

// ---------------------------------------------------------------------------------------------

SectionHeader::SectionHeader(const QString &title, const std::optional<QString> &trailing,
                             QWidget *parent)
    : QWidget(parent)
    , m_title(new TWText(QString(), TypeToken {11, QFont::Normal, true}, Tokens::inkTertiary))
    , m_trailing(new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary))
{
    m_title->setTracking(1.4);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_title);
    row->addWidget(m_trailing);
    // The divider alone has a stretch, so it takes the width that the two texts leave.
    row->addWidget(new TWDivider(Qt::Horizontal), 1, Qt::AlignVCenter);
    // Must follow the addWidget() calls: the texts are created without a parent, and the layout
    // gives them one. Making the trailing text visible before that would open it as a window of
    // its own.
    setTexts(title, trailing);
}

void SectionHeader::setTexts(const QString &title, const std::optional<QString> &trailing)
{
    // The upper-case form is what gets stored, so title() returns "TEAMS" after "Teams" was set.
    m_title->setText(title.toUpper());
    m_trailing->setText(trailing.value_or(QString()));
    m_trailing->setVisible(trailing.has_value());
}

QString SectionHeader::title() const
{
    return m_title->text();
}

std::optional<QString> SectionHeader::trailing() const
{
    // Visibility records whether a trailing text was given, so an empty string that was given
    // still counts as one. isVisibleTo() asks about the label relative to this header and so works
    // before the header is on screen, where isVisible() would be false.
    return m_trailing->isVisibleTo(this) ? std::optional(m_trailing->text()) : std::nullopt;
}

SectionHeader *sectionHeader(const QString &title, const std::optional<QString> &trailing,
                             QWidget *parent)
{
    return new SectionHeader(title, trailing, parent);
}

// ---------------------------------------------------------------------------------------------

void paintPersonaAvatar(QPainter &painter, const QRectF &rect, int avatar, const QColor &ring,
                        qreal ringWidth, const QColor &outline, qreal outlineWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The picture is requested in device pixels, so it stays sharp on scaled screens: 34 wide at a
    // ratio of 1.25 is 42.5, rounded up to 43. Each screen scale therefore gets its own cache
    // entry.
    const QImage image = homeAvatarImage(avatar, qCeil(rect.width() * dpr));
    QPainterPath circle;
    circle.addEllipse(rect);
    painter.setPen(Qt::NoPen);
    // The disc is filled first, so there is something to see behind transparent parts of the
    // picture, or when there is no picture at all.
    painter.setBrush(outline);
    painter.drawEllipse(rect);
    if (!image.isNull()) {
        // The clip is confined to this inner save and restore. If it stayed on, the ring drawn
        // outside the circle would be cut away.
        painter.save();
        painter.setClipPath(circle);
        painter.drawImage(rect, image);
        painter.restore();
    }
    painter.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so the outline moves in by half its width: at width 2 it
    // moves in by 1 and covers the outer 2 pixels of the picture.
    const qreal inner = outlineWidth / 2;
    painter.setPen(QPen(outline, outlineWidth));
    painter.drawEllipse(rect.adjusted(inner, inner, -inner, -inner));
    // The ring sits just outside the picture.
    const qreal out = ringWidth / 2;
    // Moved out by half its width, a ring of 1.5 reaches 1.5 beyond `rect`. Callers have to leave
    // that much room around the avatar.
    painter.setPen(QPen(ring, ringWidth));
    painter.drawEllipse(rect.adjusted(-out, -out, out, out));
    painter.restore();
}

void paintPresenceDot(QPainter &painter, const QRectF &avatar,
                      TeamsHomeController::Presence presence, const QWidget *widget)
{
    using Presence = TeamsHomeController::Presence;
    const QColor fill = presence == Presence::Online ? Tokens::success.resolve(widget)
        : presence == Presence::Working              ? Tokens::warning.resolve(widget)
                                                     : Tokens::inkTertiary.resolve(widget);
    // The dot is 9 wide and sticks out 1 past the avatar's right and bottom edges. Its border, in
    // the surface colour, adds 1 more outside and separates the dot from the picture.
    const QRectF dot(avatar.right() - 9 + 1, avatar.bottom() - 9 + 1, 9, 9);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(fill);
    painter.setPen(QPen(Tokens::surface.resolve(widget), 2));
    painter.drawEllipse(dot);
    painter.restore();
}

// ---------------------------------------------------------------------------------------------

QString TeamCardContent::footerText() const
{
    // TeamCard paints the deployed text itself, in two colours, and uses this method only for the
    // agent count. A change of wording has to be made in both places.
    if (deployedRoom)
        return QStringLiteral("Deployed in # ") + *deployedRoom;
    return agentCountText(int(personas.size()));
}

std::optional<QString> TeamCardContent::badgeText() const
{
    // `live` decides whether there is a badge and `online` only what it says, so a team that is
    // online but not live has none.
    if (!live)
        return std::nullopt;
    return online ? QStringLiteral("LIVE") : QStringLiteral("OFFLINE");
}

QString TeamCardContent::accessibleLabel() const
{
    QStringList names;
    for (const AgentRecipe &persona : personas)
        names.append(homePersonaName(persona));
    return team.name + QStringLiteral(". ") + names.join(QStringLiteral(", "))
        + QStringLiteral(".");
}

namespace {

// The persona line: the first name strong, the others quieter, set as plain runs.
void layoutPersonaLine(QTextLayout &layout, const QList<AgentRecipe> &personas, int width,
                       const QWidget *widget)
{
    QString text;
    QList<QTextLayout::FormatRange> formats;
    auto run = [&](const QString &part, const QColor &color, QFont::Weight weight) {
        QTextCharFormat format;
        format.setForeground(color);
        format.setFontWeight(weight);
        // The range starts at the length of the text so far, so it must be recorded before the
        // part is appended. "Ann" and "Bo" give 0 to 3 for the first name, 3 to 5 for the comma
        // and space, and 5 to 7 for the second name.
        formats.append({int(text.size()), int(part.size()), format});
        text += part;
    };
    for (int i = 0; i < personas.size(); ++i) {
        if (i == 0) {
            run(homePersonaName(personas[i]), Tokens::ink.resolve(widget), QFont::DemiBold);
            continue;
        }
        run(QStringLiteral(", "), Tokens::inkTertiary.resolve(widget), QFont::Normal);
        run(homePersonaName(personas[i]), Tokens::inkSecondary.resolve(widget), QFont::Normal);
    }
    layout.setText(text);
    layout.setFont(homeFont(12));
    layout.setFormats(formats);
    QTextOption option;
    // Breaking anywhere is the fallback for a single name wider than the card.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    // Creates at most two lines. Names that do not fit in them are left out, without an ellipsis.
    for (int lines = 0; lines < 2; ++lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

} // namespace

TeamCard::TeamCard(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TeamCard::setContent(const TeamCardContent &content)
{
    if (content == m_content)
        return;
    m_content = content;
    setObjectName(QStringLiteral("teamsHome.team.") + accessibilitySlug(content.team.id));
    setToolTip(QStringLiteral("Open ") + content.team.name);
    setAccessibleName(content.accessibleLabel());
    setText(content.team.name);
    // The height can change with the content, since the names take one line or two.
    updateGeometry();
    update();
}

bool TeamCard::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const QPoint at = static_cast<QHelpEvent *>(event)->pos();
        // 12 + 16 + 8 + 2 = 38, the top at which paintEvent() draws the avatars. With a step of 34
        // - 10 = 24, the first covers x 12 to 46 and the second 36 to 70, so at x = 40 the first
        // one answers.
        const int top = homeCardPadding + 16 + 8 + 2;
        // The first persona is drawn on top, so it answers first where avatars overlap.
        for (int i = 0; i < m_content.personas.size(); ++i) {
            const QRect circle(homeCardPadding + i * (homeCardAvatar - 10), top, homeCardAvatar,
                               homeCardAvatar);
            // The test covers the square around the avatar, corners included. Anywhere else the
            // base class shows the card's own "Open" tooltip.
            if (circle.contains(at)) {
                const AgentRecipe &persona = m_content.personas[i];
                QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(),
                                   persona.name + QStringLiteral(" — ") + persona.role, this);
                return true;
            }
        }
    }
    return QAbstractButton::event(event);
}

int TeamCard::personaLineHeight(int width) const
{
    // Without personas one line of height is still reserved, and since measuring and painting both
    // ask this method, the footer stays in step.
    if (m_content.personas.isEmpty())
        return QFontMetrics(homeFont(12)).height();
    QTextLayout layout;
    layoutPersonaLine(layout, m_content.personas, width, this);
    return qCeil(layout.boundingRect().height());
}

int TeamCard::heightForWidth(int width) const
{
    // Never below 1, so a card narrower than its padding still gives the text layout a positive
    // width.
    const int inner = qMax(1, width - 2 * homeCardPadding);
    // Adds the parts in painting order. The fixed ones come to 112, and the heights of the team
    // name, the persona lines and the footer are added to that. The 16 of the badge row count even
    // without a badge.
    return homeCardPadding + 16 + 8 + (homeCardAvatar + 4) + 8
        + QFontMetrics(homeFont(14, QFont::DemiBold)).height() + 8 + personaLineHeight(inner) + 8
        + 2 + QFontMetrics(homeFont(12)).height() + homeCardPadding;
}

QSize TeamCard::sizeHint() const
{
    return {240, heightForWidth(240)};
}

void TeamCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool live = m_content.live;
    // Moving in by half a pixel puts the middle of the 1 pixel pen on pixel centres, so the border
    // is crisp and lies fully inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(live ? Tokens::surface.resolve(this) : Tokens::card.resolve(this));
    painter.setPen(QPen(
        live ? withAlpha(Tokens::accent.resolve(this), 0.55) : Tokens::hairline.resolve(this), 1));
    painter.drawRoundedRect(frame, 16, 16);
    if (underMouse() || hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withAlpha(Tokens::accent.resolve(this), 0.35), 1));
        painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 15, 15);
    }

    const int left = homeCardPadding;
    const int inner = width() - 2 * homeCardPadding;
    int y = homeCardPadding;
    if (const std::optional<QString> badgeText = m_content.badgeText()) {
        const QFont badge = liveBadgeFont();
        const QString &text = *badgeText;
        // Padding 6, dot 6, gap 4, text, padding 6. The text therefore starts at 16 and has w - 16
        // left, which includes the right padding.
        const int w = 6 + 6 + 4 + homeTextWidth(badge, text) + 6;
        const int h = QFontMetrics(badge).height() + 4;
        // Set against the right padding and centred on the 16 high row. A capsule taller than 16
        // reaches out equally above and below it.
        const QRectF capsule(width() - homeCardPadding - w, y + (16 - h) / 2.0, w, h);
        // Green while it runs; the quiet ink while nobody of it is online.
        const QColor green
            = (m_content.online ? Tokens::success : Tokens::inkTertiary).resolve(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(green, 0.14));
        painter.drawRoundedRect(capsule, h / 2.0, h / 2.0);
        painter.setBrush(green);
        painter.drawEllipse(QRectF(capsule.left() + 6, capsule.center().y() - 3, 6, 6));
        painter.setPen(green);
        painter.setFont(badge);
        painter.drawText(QRectF(capsule.left() + 16, capsule.top(), w - 16, h),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    // Moves on whether or not a badge was drawn, so the avatars of neighbouring cards stay level.
    y += 16 + 8;

    // The first persona is drawn last, on top.
    const QColor edge = Tokens::card.resolve(this);
    for (int i = int(m_content.personas.size()) - 1; i >= 0; --i) {
        const AgentRecipe &persona = m_content.personas[i];
        const QRectF circle(left + i * (homeCardAvatar - 10), y + 2, homeCardAvatar,
                            homeCardAvatar);
        // The avatars sit 2 below the top of their 38 high row, which leaves room for the ring of
        // 1.5 above and below.
        paintPersonaAvatar(painter, circle, persona.avatar, colorFromHex(persona.colorHex), 1.5,
                           edge, 2);
    }
    y += homeCardAvatar + 4 + 8;

    const QFont nameFont = homeFont(14, QFont::DemiBold);
    const int nameHeight = QFontMetrics(nameFont).height();
    painter.setFont(nameFont);
    painter.setPen(Tokens::ink.resolve(this));
    painter.drawText(QRect(left, y, inner, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(nameFont).elidedText(m_content.team.name, Qt::ElideRight, inner));
    y += nameHeight + 8;

    QTextLayout line;
    layoutPersonaLine(line, m_content.personas, inner, this);
    line.draw(&painter, QPointF(left, y));
    // The height comes from personaLineHeight() and not from the layout just drawn, so it matches
    // heightForWidth() even when there are no personas.
    y += personaLineHeight(inner) + 8 + 2;

    const QFont footer = homeFont(12);
    const int footerHeight = QFontMetrics(footer).height();
    painter.setFont(footer);
    painter.setPen(Tokens::inkTertiary.resolve(this));
    if (m_content.deployedRoom) {
        const QString lead = QStringLiteral("Deployed in");
        const int leadWidth = homeTextWidth(footer, lead);
        painter.drawText(QRect(left, y, leadWidth, footerHeight), Qt::AlignVCenter, lead);
        const QFont room = homeFont(12, QFont::DemiBold);
        painter.setFont(room);
        painter.setPen(Tokens::accent.resolve(this));
        // Whatever follows the lead and a gap of 6 goes to the room name, which is elided. With
        // 216 inside and a lead of 70 that is 140; on a very narrow card it stops at 0 instead of
        // going negative.
        const int roomWidth = qMax(0, inner - leadWidth - 6);
        painter.drawText(
            QRect(left + leadWidth + 6, y, roomWidth, footerHeight), Qt::AlignVCenter,
            QFontMetrics(room).elidedText(QStringLiteral("# ") + *m_content.deployedRoom,
                                          Qt::ElideRight, roomWidth));
    } else {
        painter.drawText(QRect(left, y, inner, footerHeight), Qt::AlignVCenter,
                         m_content.footerText());
    }
}

// ---------------------------------------------------------------------------------------------

NewTeamTile::NewTeamTile(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("teamsHome.newTeamTile"));
    setToolTip(QStringLiteral("Build a new team from the bench"));
    setText(QStringLiteral("New team"));
    setAccessibleName(QStringLiteral("New team"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void NewTeamTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(withAlpha(Tokens::card.resolve(this), 0.4));
    QPen dashed(underMouse() ? withAlpha(Tokens::accent.resolve(this), 0.6)
                             : Tokens::hairline.resolve(this),
                1);
    // Dash lengths count in pen widths, and the pen is 1 wide, so this means 5 pixels drawn and 4
    // left out.
    dashed.setDashPattern({5, 4});
    painter.setPen(dashed);
    painter.drawRoundedRect(frame, 16, 16);

    const QFont title = homeFont(13, QFont::DemiBold);
    const QFont hint = homeFont(12);
    const int titleHeight = QFontMetrics(title).height();
    const int hintHeight = QFontMetrics(hint).height();
    const QString hintText = QStringLiteral("Start with a lead, add from the bench");
    // The hint is measured with the same width and wrapping flags as when it is drawn, because its
    // real height is needed to centre the whole block.
    const QRect hintBox = QFontMetrics(hint).boundingRect(
        QRect(0, 0, width() - 16, 2 * hintHeight), Qt::AlignHCenter | Qt::TextWordWrap, hintText);
    // Icon, title and hint are centred as one block. With a title of 16 and a hint of 30 the total
    // is 78, so in a tile 200 high the icon starts at y = 61.
    const int total = 24 + 4 + titleHeight + 4 + hintBox.height();
    int y = (height() - total) / 2;
    const QColor secondary = Tokens::inkSecondary.resolve(this);
    paintKitIcon(painter, QRectF((width() - 24) / 2.0, y, 24, 24), QStringLiteral("plus"),
                 secondary);
    y += 24 + 4;
    painter.setFont(title);
    painter.setPen(secondary);
    painter.drawText(QRect(0, y, width(), titleHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                     text());
    y += titleHeight + 4;
    painter.setFont(hint);
    painter.setPen(Tokens::inkTertiary.resolve(this));
    painter.drawText(QRect(8, y, width() - 16, hintBox.height()),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, hintText);
}

// ---------------------------------------------------------------------------------------------

CrewTile::CrewTile(const CrewPreset &crew, QWidget *parent)
    : QAbstractButton(parent)
    , m_crew(crew)
{
    setObjectName(QStringLiteral("teamsHome.crew.") + accessibilitySlug(crew.id));
    setToolTip(QStringLiteral("Start from ") + crew.name + QStringLiteral(": ") + crew.blurb);
    setText(crew.name);
    setAccessibleName(crew.name);
    setCursor(Qt::PointingHandCursor);
}

void CrewTile::setMembers(const QList<AgentRecipe> &members, const std::optional<QString> &needs)
{
    // Skips the new layout and repaint when neither the members nor the need changed.
    if (members == m_members && needs == m_needs)
        return;
    m_members = members;
    m_needs = needs;
    const QString start
        = QStringLiteral("Start from ") + m_crew.name + QStringLiteral(": ") + m_crew.blurb;
    // Rebuilt from the crew each time, so an earlier need does not linger in the tooltip once
    // `needs` is empty.
    setToolTip(needs ? start + QStringLiteral(" (") + *needs + QStringLiteral(")") : start);
    updateGeometry();
    update();
}

QString CrewTile::rolesLine() const
{
    QStringList roles;
    for (const AgentRecipe &member : m_members)
        roles.append(member.role);
    return roles.join(QStringLiteral(" · "));
}

QSize CrewTile::sizeHint() const
{
    // Each avatar after the first adds 14, since they overlap by 6, and a gap of 8 follows: three
    // members take 20 + 28 + 8 = 56. Without members the text starts at the left padding.
    // paintEvent() repeats this sum.
    const int avatars = m_members.isEmpty()
        ? 0
        : homeCrewAvatar + (int(m_members.size()) - 1) * (homeCrewAvatar - 6) + 8;
    const int texts = qMax(homeTextWidth(homeFont(13, QFont::DemiBold), m_crew.name),
                           homeTextWidth(homeFont(11), secondLine()));
    // A pixel of slack: the texts are measured again when drawn.
    return {9 + avatars + texts + 2 + 13, homeCrewHeight};
}

void CrewTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(Tokens::card.resolve(this));
    painter.setPen(QPen(underMouse() ? withAlpha(Tokens::accent.resolve(this), 0.6)
                                     : Tokens::hairline.resolve(this),
                        1));
    // A radius of half the height makes the ends full half circles.
    painter.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);

    int x = 9;
    const qreal top = (height() - homeCrewAvatar) / 2.0;
    const QColor edge = Tokens::surface.resolve(this);
    // Drawn from last to first, so that each avatar overlaps the one after it and the first lies
    // on top.
    for (int i = int(m_members.size()) - 1; i >= 0; --i) {
        const AgentRecipe &member = m_members[i];
        paintPersonaAvatar(
            painter, QRectF(x + i * (homeCrewAvatar - 6), top, homeCrewAvatar, homeCrewAvatar),
            member.avatar, colorFromHex(member.colorHex), 1, edge, 1.5);
    }
    if (!m_members.isEmpty())
        x += homeCrewAvatar + (int(m_members.size()) - 1) * (homeCrewAvatar - 6) + 8;

    const QFont name = homeFont(13, QFont::DemiBold);
    const QFont roles = homeFont(11);
    const int nameHeight = QFontMetrics(name).height();
    const int rolesHeight = QFontMetrics(roles).height();
    const int textTop = (height() - nameHeight - rolesHeight) / 2;
    // At the width from sizeHint() this comes to the measured text plus 4, so rounding does not
    // elide a text that fits.
    const int available = width() - x - 13 + 2;
    painter.setFont(name);
    painter.setPen(Tokens::ink.resolve(this));
    painter.drawText(QRect(x, textTop, available, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(name).elidedText(m_crew.name, Qt::ElideRight, available));
    painter.setFont(roles);
    painter.setPen((m_needs ? Tokens::warning : Tokens::inkTertiary).resolve(this));
    painter.drawText(QRect(x, textTop + nameHeight, available, rolesHeight),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(roles).elidedText(secondLine(), Qt::ElideRight, available));
}

// ---------------------------------------------------------------------------------------------

BuildOwnButton::BuildOwnButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("teamsHome.buildOwn"));
    setText(QStringLiteral("Build your own →"));
    setCursor(Qt::PointingHandCursor);
}

QSize BuildOwnButton::sizeHint() const
{
    // The text is drawn centred and not elided, so this width, with 12 on each side, is what it
    // needs to show in full.
    return {12 + homeTextWidth(homeFont(13), text()) + 12, homeCrewHeight};
}

void BuildOwnButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(Tokens::card.resolve(this));
    painter.setPen(QPen(underMouse() ? withAlpha(Tokens::accent.resolve(this), 0.6)
                                     : Tokens::hairline.resolve(this),
                        1));
    painter.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    painter.setFont(homeFont(13));
    painter.setPen(Tokens::inkSecondary.resolve(this));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// ---------------------------------------------------------------------------------------------

HomeActionButton::HomeActionButton(const QString &symbol, const QString &title, Look look,
                                   QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_look(look)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
}

void HomeActionButton::setTitle(const QString &title)
{
    if (title == text())
        return;
    setText(title);
    updateGeometry();
    update();
}

void HomeActionButton::setMenu(QMenu *menu)
{
    m_menu = menu;
    // A menu makes the button 20 wider for its chevron, so the layout has to ask for the size
    // again.
    updateGeometry();
    update();
}

QSize HomeActionButton::sizeHint() const
{
    // The two looks that always have a solid fill get 1 pixel more above and below, so they come
    // out 2 taller than the others.
    const int vertical = m_look == Look::Prominent || m_look == Look::Plain ? 9 : 8;
    const QFontMetrics metrics(homeFont(13, QFont::DemiBold));
    // A pixel of slack: the title is measured again when drawn.
    return {12 + 12 + 6 + metrics.horizontalAdvance(text()) + 2 + (m_menu ? 20 : 0) + 12,
            vertical * 2 + metrics.height()};
}

QRect HomeActionButton::chevronRect() const
{
    // Wider than the chevron that is drawn, to make it easier to hit. Without a menu the rectangle
    // is empty and contains no point.
    return m_menu ? QRect(width() - 28, 0, 28, height()) : QRect();
}

void HomeActionButton::mousePressEvent(QMouseEvent *event)
{
    if (m_menu && event->button() == Qt::LeftButton && chevronRect().contains(event->pos())) {
        // The press does not reach the base class, so opening the menu neither pushes the button
        // down nor leads to a click. Presses elsewhere on the button work as usual.
        RowLifetime::popupMenu(m_menu, mapToGlobal(QPoint(0, height())), this);
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void HomeActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Tokens::accent.resolve(this);
    QColor fill = Qt::transparent;
    QColor edge = Qt::transparent;
    QColor ink = Tokens::inkSecondary.resolve(this);
    switch (m_look) {
    case Look::Quiet:
        edge = Tokens::hairline.resolve(this);
        break;
    case Look::Tinted:
        fill = withAlpha(accent, 0.12);
        edge = withAlpha(accent, 0.40);
        ink = accent;
        break;
    case Look::Prominent:
        fill = accent;
        ink = Qt::white;
        break;
    case Look::Plain:
        fill = Tokens::card.resolve(this);
        edge = Tokens::hairline.resolve(this);
        break;
    }
    if (isDown())
        fill = fill.alpha() ? fill.darker(110) : withAlpha(accent, 0.08);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(fill);
    painter.setPen(edge.alpha() ? QPen(edge, 1) : Qt::NoPen);
    painter.drawRoundedRect(frame, 12, 12);

    const QFont title = homeFont(13, QFont::DemiBold);
    const QFontMetrics metrics(title);
    const int menuWidth = m_menu ? 20 : 0;
    // Takes off the padding of 24, the icon and its gap of 18, and the chevron. A title of 60
    // without a menu gives a hint of 104 wide and 64 here, so it is not elided.
    const int available = width() - 24 - 18 - menuWidth + 2;
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, qMax(0, available));
    const int content = 12 + 6 + metrics.horizontalAdvance(shown);
    const bool fills = m_look == Look::Prominent || m_look == Look::Plain;
    // Filled looks centre icon and title in the part left of the chevron, the others start at the
    // padding. At 200 wide, with a menu and a content of 80, x is (200 - 20 - 80) / 2 = 50.
    int x = fills ? (width() - menuWidth - content) / 2 : 12;
    const qreal iconTop = (height() - 12) / 2.0;
    // This look draws its own heavier plus and does not use m_symbol.
    if (m_look == Look::Tinted) {
        QPen bold(ink, 2.2);
        painter.save();
        painter.setPen(bold);
        painter.drawLine(QPointF(x + 6, iconTop + 1), QPointF(x + 6, iconTop + 11));
        painter.drawLine(QPointF(x + 1, iconTop + 6), QPointF(x + 11, iconTop + 6));
        painter.restore();
    } else {
        paintKitIcon(painter, QRectF(x, iconTop, 12, 12), m_symbol, ink);
    }
    x += 12 + 6;
    painter.setFont(title);
    painter.setPen(ink);
    painter.drawText(QRect(x, 0, metrics.horizontalAdvance(shown) + 1, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (m_menu)
        paintKitIcon(painter, QRectF(width() - 22, (height() - 10) / 2.0, 10, 10),
                     QStringLiteral("chevron.down"), ink);
}

// ---------------------------------------------------------------------------------------------

CastCell::CastCell(QWidget *parent)
    : QWidget(parent)
{ }

void CastCell::setMember(const TeamsHomeController::CastMember &member)
{
    if (member == m_member)
        return;
    m_member = member;
    setObjectName(QStringLiteral("teamsHome.cast.") + accessibilitySlug(member.id));
    setAccessibleName(member.name);
    update();
}

void CastCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Starts at 1.5 because the ring of that width lies outside the picture; further left it would
    // be cut off at the widget's edge.
    const QRectF avatar(1.5, (height() - 30) / 2.0, 30, 30);
    paintPersonaAvatar(painter, avatar, m_member.avatar, colorFromHex(m_member.colorHex), 1.5,
                       Tokens::surface.resolve(this), 0);
    // Comes after the avatar, so the dot covers the ring where they meet.
    paintPresenceDot(painter, avatar, m_member.presence, this);

    const int x = 32 + 8;
    const int available = width() - x;
    const QFont name = homeFont(13, QFont::DemiBold);
    const QFont role = homeFont(11);
    const int nameHeight = QFontMetrics(name).height();
    // A role that is missing or empty takes no height, so the name is then centred alone.
    const bool hasRole = m_member.role && !m_member.role->isEmpty();
    const int roleHeight = hasRole ? QFontMetrics(role).height() : 0;
    const int top = (height() - nameHeight - roleHeight) / 2;
    painter.setFont(name);
    painter.setPen(Tokens::ink.resolve(this));
    painter.drawText(QRect(x, top, available, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(name).elidedText(m_member.name, Qt::ElideRight, available));
    if (hasRole) {
        painter.setFont(role);
        painter.setPen(Tokens::inkTertiary.resolve(this));
        painter.drawText(QRect(x, top + nameHeight, available, roleHeight),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(role).elidedText(*m_member.role, Qt::ElideRight, available));
    }
}

// ---------------------------------------------------------------------------------------------

AdaptiveGridLayout::AdaptiveGridLayout(int minimum, int maximum, int spacing, int rowSpacing,
                                       QWidget *parent)
    : QLayout(parent)
    , m_minimum(minimum)
    , m_maximum(maximum)
    , m_spacing(spacing)
    , m_rowSpacing(rowSpacing)
{
    // arrange() uses the full rectangle and does not subtract margins, so they are set to zero
    // here.
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout()
{
    // A layout owns its items, so they are deleted here. The widgets inside them belong to their
    // parent widget and are not deleted by this.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

QPair<int, int> AdaptiveGridLayout::columns(int width, int minimum, int maximum, int spacing)
{
    // n columns need n * minimum + (n - 1) * spacing, which gives this division. At 700 wide with
    // 220, 280 and 12, 712 / 232 makes 3 columns of (700 - 24) / 3 = 225.
    const int count = qMax(1, (width + spacing) / (minimum + spacing));
    const int each = qMax(0, (width - spacing * (count - 1)) / count);
    // The cap can leave space at the right: 440 wide with the same numbers gives one column of
    // 280. Below the minimum there is still one column, as narrow as the width.
    return {count, qMin(maximum, each)};
}

void AdaptiveGridLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *AdaptiveGridLayout::takeAt(int index)
{
    // QLayout expects null for an index out of range, and the destructor's loop ends on it. An
    // item that is returned belongs to the caller.
    if (index < 0 || index >= m_items.size())
        return nullptr;
    invalidate();
    return m_items.takeAt(index);
}

// Measuring and placing share this one pass, with `apply` as the only difference, so the height
// promised by heightForWidth() is the height used.
int AdaptiveGridLayout::arrange(const QRect &rect, bool apply) const
{
    const auto [count, each] = columns(rect.width(), m_minimum, m_maximum, m_spacing);
    int y = rect.top();
    QList<QLayoutItem *> visible;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            visible.append(item);
    for (int start = 0; start < visible.size(); start += count) {
        int rowHeight = 0;
        const int end = qMin(int(visible.size()), start + count);
        for (int i = start; i < end; ++i) {
            QLayoutItem *item = visible[i];
            const int h = item->hasHeightForWidth() ? item->heightForWidth(each)
                                                    : item->sizeHint().height();
            // The tallest item sets the height, and the whole row is given it, so cards side by
            // side end level.
            rowHeight = qMax(rowHeight, qMax(h, item->minimumSize().height()));
        }
        if (apply) {
            for (int i = start; i < end; ++i)
                visible[i]->setGeometry(
                    QRect(rect.left() + (i - start) * (each + m_spacing), y, each, rowHeight));
        }
        // The row gap is added only when another row follows. Rows of 100, 100 and 80 with a gap
        // of 12 come to 304.
        y += rowHeight + (end < visible.size() ? m_rowSpacing : 0);
    }
    return y - rect.top();
}

int AdaptiveGridLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize AdaptiveGridLayout::sizeHint() const
{
    // The height is measured at the same width that the hint offers, so the two agree.
    return {m_maximum, heightForWidth(m_maximum)};
}

QSize AdaptiveGridLayout::minimumSize() const
{
    // No minimum height is asked for, because the height depends on the width and comes from
    // heightForWidth().
    return {m_minimum, 0};
}

void AdaptiveGridLayout::setGeometry(const QRect &rect)
{
    // The base class records the rectangle for geometry(); placing the items is left to arrange().
    QLayout::setGeometry(rect);
    arrange(rect, true);
}
