#include "ui/agents/agent_roster_avatar.h"

#include "ui/agents/agent_avatar.h"
#include "ui/kit/tokens.h"

#include <QPainter>
#include <QPainterPath>

AgentRosterAvatar::AgentRosterAvatar(int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_agentAvatar(
          new AgentAvatar(std::nullopt, QString(), std::nullopt, size, false, std::nullopt, this))
{
    setFixedSize(size, size);
    m_agentAvatar->hide();
}

void AgentRosterAvatar::setEntry(const AgentRosterEntry &entry)
{
    if (entry.persona) {
        m_agentAvatar->hide();
        if (m_persona != entry.persona) {
            m_persona = entry.persona;
            update();
        }
        return;
    }
    if (m_persona) {
        m_persona.reset();
        update();
    }
    if (!entry.agent) {
        m_agentAvatar->hide();
        return;
    }
    m_agentAvatar->setAgent(entry.agent->agentId, entry.agent->displayName,
                            entry.agent->avatarColor);
    m_agentAvatar->setOnline(entry.agent->effectiveStatus == QStringLiteral("online"));
    m_agentAvatar->show();
}

void AgentRosterAvatar::setRecipes(const PersonaReading *recipes)
{
    m_agentAvatar->setRecipes(recipes);
}

std::optional<int> AgentRosterAvatar::personaAvatar() const
{
    return m_persona ? std::optional(m_persona->avatar) : std::nullopt;
}

void AgentRosterAvatar::paintEvent(QPaintEvent *)
{
    if (!m_persona)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, m_size, m_size);
    QPainterPath circle;
    circle.addEllipse(square);
    const qreal ratio = devicePixelRatioF();
    QImage picture = agentAvatarPicture(m_persona->avatar, qRound(m_size * ratio));
    if (!picture.isNull()) {
        picture.setDevicePixelRatio(ratio);
        p.save();
        p.setClipPath(circle);
        p.drawImage(square, picture);
        p.restore();
    }
    QColor ring = colorFromHex(m_persona->colorHex);
    ring.setAlphaF(0.6);
    p.setPen(QPen(ring, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(square.adjusted(0.75, 0.75, -0.75, -0.75));
}
