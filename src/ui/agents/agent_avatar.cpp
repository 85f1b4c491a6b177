/*
 * Paints an agent's round avatar from its picture, or from an initial on a coloured disc when no
 * picture is found. An index is resolved first, that index is drawn into a square image, and the
 * widget clips the image to a circle and adds a ring. The setters ask for a repaint when a value
 * differs, while index and colour are worked out afresh at each paint, so a repaint picks up what
 * the persona store holds by then.
 */
#include "ui/agents/agent_avatar.h"

#include "discussion/sender_avatar_style.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/avatar_library.h"
#include "tallowin_kit/coordination_contract.h"
#include "teams/persona_reading.h"
#include "ui/kit/tokens.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace {

// Saturation 0, alpha kept.
QImage desaturated(QImage image)
{
    // Gives four bytes per pixel, which the QRgb cast below relies on, and undoes premultiplied
    // alpha, so the grey comes from the true colours. Opaque pure red, for example, becomes 87,
    // 87, 87.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(line[x]);
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
    return image;
}

} // namespace

std::optional<int> agentAvatarIndex(const std::optional<QString> &agentId,
                                    std::optional<int> avatarIndexOverride,
                                    const QHash<QString, int> &bindings)
{
    // An override outside the range is ignored rather than refused: 9 falls through to the seat
    // and binding rules below.
    if (avatarIndexOverride && *avatarIndexOverride >= TallowinKit::AvatarLibrary::firstIndex
        && *avatarIndexOverride <= TallowinKit::AvatarLibrary::lastIndex)
        return avatarIndexOverride;
    if (!agentId)
        return std::nullopt;
    if (canonicalAgentID(*agentId) == TallowinKit::CoordinationContract::managedSeatPrefix)
        return int(TallowinKit::AvatarLibrary::managedSeatIndex);
    // The binding is looked up with the id as given, and trusted as stored.
    const auto bound = bindings.constFind(*agentId);
    if (bound != bindings.cend())
        return *bound;
    return std::nullopt;
}

// The pictures sit in this static library; the linker keeps them only when named.
static void initAvatarResources()
{
    // The static's initialiser runs once, however many pictures are drawn. The function stays
    // outside the anonymous namespace because Q_INIT_RESOURCE cannot be used inside one.
    static const bool done = [] {
        Q_INIT_RESOURCE(avatars);
        return true;
    }();
    Q_UNUSED(done)
}

QImage agentAvatarPicture(int index, int side)
{
    initAvatarResources();
    const QString asset
        = QStringLiteral(":/avatars/%1.svg").arg(TallowinKit::avatarAssetName(index));
    // An index without a file gives a null image, which the paint code takes as its cue to draw
    // the initial.
    if (!QFile::exists(asset) || side <= 0)
        return {};
    QSvgRenderer renderer(asset);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Proportions kept, filling the square; what overflows is cut off.
    const QSizeF natural
        = renderer.defaultSize().isEmpty() ? QSizeF(side, side) : QSizeF(renderer.defaultSize());
    // For example, a 100 by 50 picture on a side of 40 scales to 80 by 40 and is drawn from x =
    // -20, losing 20 pixels at each side.
    const QSizeF filled = natural.scaled(side, side, Qt::KeepAspectRatioByExpanding);
    renderer.render(
        &painter,
        QRectF(QPointF((side - filled.width()) / 2, (side - filled.height()) / 2), filled));
    return image;
}

AgentAvatar::AgentAvatar(std::optional<QString> agentId, QString displayName,
                         std::optional<QString> colorHex, int size, bool online,
                         std::optional<int> avatarIndexOverride, QWidget *parent)
    : QWidget(parent)
    , m_agentId(std::move(agentId))
    , m_displayName(std::move(displayName))
    , m_colorHex(std::move(colorHex))
    , m_size(size)
    , m_online(online)
    , m_override(avatarIndexOverride)
{
    setFixedSize(size, size);
    // Clicks and hovers go through to whatever widget the avatar sits on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AgentAvatar::setRecipes(const PersonaReading *recipes)
{
    if (m_recipes == recipes)
        return;
    // The pointer is kept without ownership, so the store must outlive the avatar or be replaced
    // with null first.
    m_recipes = recipes;
    update();
}

void AgentAvatar::setAgent(std::optional<QString> agentId, QString displayName,
                           std::optional<QString> colorHex, std::optional<int> avatarIndexOverride)
{
    if (agentId == m_agentId && displayName == m_displayName && colorHex == m_colorHex
        && avatarIndexOverride == m_override)
        return;
    m_agentId = std::move(agentId);
    m_displayName = std::move(displayName);
    m_colorHex = std::move(colorHex);
    m_override = avatarIndexOverride;
    update();
}

void AgentAvatar::setOnline(bool online)
{
    if (online == m_online)
        return;
    m_online = online;
    update();
}

std::optional<int> AgentAvatar::avatarIndex() const
{
    return agentAvatarIndex(m_agentId, m_override,
                            m_recipes ? m_recipes->avatarByAgent() : QHash<QString, int> {});
}

std::optional<QString> AgentAvatar::shownColorHex() const
{
    // A blank colour counts as none here, so it does not hide the persona's colour.
    if (m_colorHex && !m_colorHex->trimmed().isEmpty())
        return m_colorHex;
    // An agent the roster gives no colour wears its persona's, as the persona's card does.
    if (m_recipes && m_agentId) {
        if (const std::optional<AgentRecipe> persona = m_recipes->recipe(*m_agentId)) {
            if (!persona->colorHex.trimmed().isEmpty())
                return persona->colorHex;
        }
    }
    return m_colorHex;
}

void AgentAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF disc(0, 0, m_size, m_size);
    QPainterPath circle;
    circle.addEllipse(disc);
    const std::optional<QString> colorHex = shownColorHex();
    const SenderAvatarStyle style = senderAvatarStyle(m_displayName, colorHex, true);
    const QColor agentColor = style.color
        ? QColor::fromRgbF(float((*style.color)[0]), float((*style.color)[1]),
                           float((*style.color)[2]))
        : Tokens::inkTertiary.resolve(this);
    if (const auto index = avatarIndex()) {
        // The picture is drawn in device pixels to stay sharp: size 28 at a ratio of 1.5 asks for
        // 42 pixels.
        const qreal ratio = devicePixelRatioF();
        QImage picture = agentAvatarPicture(*index, qRound(m_size * ratio));
        if (!picture.isNull()) {
            picture.setDevicePixelRatio(ratio);
            if (!m_online)
                picture = desaturated(picture);
            // Saving the state confines the clip and the fading to the picture, so the ring is
            // drawn unclipped and at its own opacity.
            p.save();
            p.setOpacity(m_online ? 1.0 : 0.55);
            p.setClipPath(circle);
            p.drawImage(disc, picture);
            p.restore();
            // The ring reads the hex as given, unchecked; the style's colour without one.
            const QColor ring = colorHex ? colorFromHex(*colorHex) : agentColor;
            // The ring grows with the avatar but keeps at least one pixel: size 34 gives 2, size
            // 12 gives 1.
            const qreal width = std::max(1.0, m_size / 17.0);
            p.setPen(QPen(withAlpha(ring, 0.7), width));
            p.setBrush(Qt::NoBrush);
            // A pen straddles its path, so moving the path in by half the width keeps the ring's
            // outer edge on the disc's edge.
            p.drawEllipse(disc.adjusted(width / 2, width / 2, -width / 2, -width / 2));
            return;
        }
    }
    p.fillPath(circle, m_online ? agentColor : Tokens::inkTertiary.resolve(this));
    QFont font = this->font();
    // Size 28 gives 13 pixels. The lower bound is there because Qt does not accept a pixel size of
    // zero.
    font.setPixelSize(qMax(1, qRound(0.46 * m_size)));
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(disc, Qt::AlignCenter, style.initial);
}
