/*
 * Turns a list of agent ids into a row of overlapping round avatars with an optional count badge.
 * setAgents resolves the ids against the roster, cuts the result to the limit and counts what is
 * left over; if the picture changed, rebuild replaces the child widgets. sizeHint repeats the
 * arithmetic by which rebuild places them, so the two must change together.
 */
#include "ui/rooms/lobby/agent_avatar_stack.h"

#include "foundation/text_trimming.h"
#include "realtime/workspace_roster_store.h"
#include "ui/agents/agent_avatar.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QPainter>

namespace {

const DynamicColor ringColor {"#111E2D", "#FFFFFF"};
const DynamicColor badgeFill {"#0E1A28", "#FAFAFA"};

void paintRing(QPainter &painter, const QRectF &circle, const QWidget *widget)
{
    painter.setPen(QPen(ringColor.resolve(widget), 1.5));
    painter.setBrush(Qt::NoBrush);
    // Half of the 1.5 pen width is taken off each side, so the whole stroke stays inside the
    // widget and is not clipped at its edge.
    painter.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
}

// The ring drawn inside an avatar's edge, over it.
class AvatarRing final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintRing(painter, rect(), this);
    }
};

// "+N" on a filled circle, with the same ring.
class OverflowBadge final : public QWidget
{
public:
    // The text is fixed here, so a new count needs a new badge, which rebuild makes.
    OverflowBadge(int count, QWidget *parent)
        : QWidget(parent)
        , m_text(QStringLiteral("+") + QString::number(count))
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(badgeFill.resolve(this));
        painter.drawEllipse(rect());
        paintRing(painter, rect(), this);
        QFont font = kitFont(TypeToken {9, QFont::Medium});
        painter.setFont(font);
        painter.setPen(Tokens::inkTertiary.resolve(this));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    const QString m_text;
};

} // namespace

QList<AgentAvatarStack::Entry> AgentAvatarStack::entries(const QStringList &agentIDs,
                                                         const QList<DiscussionAgent> &roster)
{
    QList<Entry> resolved;
    for (const QString &id : agentIDs) {
        const std::optional<DiscussionAgent> agent = WorkspaceRosterStore::resolveAgent(id, roster);
        if (!agent)
            continue;
        const QString name = trimSpacesAndTabs(agent->displayName);
        if (name.isEmpty())
            continue;
        resolved.append({agent->agentId, name, agent->avatarColor, agent->isOnline()});
    }
    return resolved;
}

QString AgentAvatarStack::spokenLabel(const QList<Entry> &entries)
{
    QStringList names;
    for (const Entry &entry : entries)
        names << entry.name;
    return names.isEmpty() ? QStringLiteral("No agents") : names.join(QStringLiteral(", "));
}

AgentAvatarStack::AgentAvatarStack(int limit, int size, const PersonaReading *recipes,
                                   QWidget *parent)
    : QWidget(parent)
    , m_limit(std::max(0, limit))
    , m_size(size)
    , m_recipes(recipes)
{
    setObjectName(QStringLiteral("agentAvatarStack"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(spokenLabel({}));
}

void AgentAvatarStack::setAgents(QStringList agentIDs, const QList<DiscussionAgent> &roster)
{
    QList<Entry> resolved = entries(agentIDs, roster);
    QList<Entry> shown = resolved.mid(0, m_limit);
    // Counted from the ids given, not from the resolved entries. With a limit of 3 and 5 ids of
    // which 4 resolve, 3 are shown and the badge reads "+2". If none of 2 ids resolves, a lone
    // "+2" stands beside the spoken "No agents".
    const int overflow = int(agentIDs.size() - shown.size());
    // Set before the early return below: an agent beyond the limit can change the spoken names
    // while the picture stays the same.
    setAccessibleName(spokenLabel(resolved));
    m_entries = std::move(resolved);
    if (shown == m_shown && overflow == m_overflow && !m_children.isEmpty())
        return;
    m_shown = std::move(shown);
    m_overflow = overflow;
    rebuild();
}

void AgentAvatarStack::rebuild()
{
    // The children are deleted at once, so no pointer to an avatar, ring or badge may be kept
    // across a call to setAgents.
    qDeleteAll(m_children);
    m_children.clear();
    int x = 0;
    for (const Entry &entry : std::as_const(m_shown)) {
        auto *avatar = new AgentAvatar(entry.id, entry.name, entry.colorHex, m_size, entry.online,
                                       std::nullopt, this);
        avatar->setRecipes(m_recipes);
        avatar->setToolTip(plainToolTip(entry.name));
        avatar->setGeometry(x, 0, m_size, m_size);
        auto *ring = new AvatarRing(this);
        // Lets the mouse through to the avatar beneath, which carries the tooltip.
        ring->setAttribute(Qt::WA_TransparentForMouseEvents);
        ring->setGeometry(avatar->geometry());
        m_children << avatar << ring;
        x += m_size - overlap;
    }
    if (m_overflow >= 1) {
        auto *badge = new OverflowBadge(m_overflow, this);
        badge->setObjectName(QStringLiteral("agentAvatarStack.overflow"));
        badge->setGeometry(x, 0, m_size, m_size);
        m_children << badge;
    }
    // Each avatar is drawn above the one before it.
    for (QWidget *child : std::as_const(m_children)) {
        // The list runs avatar, ring, next avatar, so raising in that order keeps each ring over
        // its own avatar and leaves the badge on top. The explicit show is needed because Qt does
        // not show children added to an already visible parent.
        child->raise();
        child->show();
    }
    resize(sizeHint());
    updateGeometry();
}

QSize AgentAvatarStack::sizeHint() const
{
    const int items = int(m_shown.size()) + (m_overflow >= 1 ? 1 : 0);
    if (items == 0)
        return {0, m_size};
    // The first item takes its full width and each later one adds its width less the overlap: at
    // size 24, three avatars and a badge need 24 + 3 * 18 = 78.
    return {m_size + (items - 1) * (m_size - overlap), m_size};
}
