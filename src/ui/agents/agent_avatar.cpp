#include "ui/agents/agent_avatar.h"

#include "discussion/sender_avatar_style.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/avatar_library.h"
#include "tallowin_kit/coordination_contract.h"
#include "ui/kit/tokens.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>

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
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

std::optional<int> AgentAvatar::avatarIndex() const
{
    if (m_override && *m_override >= TallowinKit::AvatarLibrary::firstIndex
        && *m_override <= TallowinKit::AvatarLibrary::lastIndex)
        return m_override;
    if (!m_agentId)
        return std::nullopt;
    if (canonicalAgentID(*m_agentId) == TallowinKit::CoordinationContract::managedSeatPrefix)
        return int(TallowinKit::AvatarLibrary::managedSeatIndex);
    return std::nullopt;
}

void AgentAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(0, 0, m_size, m_size);
    QPainterPath circle;
    circle.addEllipse(disc);
    const SenderAvatarStyle style = senderAvatarStyle(m_displayName, m_colorHex, true);
    const QColor agentColor = style.color
        ? QColor::fromRgbF(float((*style.color)[0]), float((*style.color)[1]),
                           float((*style.color)[2]))
        : Tokens::inkTertiary.resolve(this);
    // A bound picture, when the application carries it; the initial otherwise.
    if (const auto index = avatarIndex()) {
        const QString asset
            = QStringLiteral(":/avatars/%1.png").arg(TallowinKit::avatarAssetName(*index));
        if (QFile::exists(asset)) {
            QImage picture(asset);
            if (!m_online)
                picture = picture.convertToFormat(QImage::Format_Grayscale8);
            p.setOpacity(m_online ? 1.0 : 0.55);
            p.setClipPath(circle);
            p.drawImage(disc, picture);
            p.setClipping(false);
            const QColor ring = m_colorHex ? colorFromHex(*m_colorHex) : agentColor;
            p.setPen(QPen(withAlpha(ring, 0.7), std::max(1.0, m_size / 17.0)));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(disc);
            return;
        }
    }
    p.fillPath(circle, m_online ? agentColor : Tokens::inkTertiary.resolve(this));
    QFont font = this->font();
    font.setPixelSize(qMax(1, qRound(0.46 * m_size)));
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(disc, Qt::AlignCenter, style.initial);
}
