#include "agent_attention_registry.h"

#include "foundation/agent_id.h"
#include "foundation/snapshot_file.h"

#include <QFile>
#include <QJsonArray>

namespace {

const QString pausedKey = QStringLiteral("paused");
constexpr int pausedSchemaVersion = 1;

} // namespace

void AgentAttentionRegistry::setNeedsAttention(const QString &agentId, const QString &paneId,
                                               bool on, Need need)
{
    const QString id = canonicalAgentID(agentId);
    QSet<QString> panes = m_panes.value(id);
    const bool changedSet = on ? !panes.contains(paneId) : panes.remove(paneId);
    const bool changedNeed = on && m_needs.value(paneId, need) != need;
    if (on)
        m_needs.insert(paneId, need);
    else
        m_needs.remove(paneId);
    if (!changedSet && !changedNeed)
        return;
    if (on)
        panes.insert(paneId);
    if (panes.isEmpty())
        m_panes.remove(id);
    else
        m_panes.insert(id, panes);
    Q_EMIT changed();
}

bool AgentAttentionRegistry::needsAttention(const QString &agentId) const
{
    return m_panes.contains(canonicalAgentID(agentId));
}

std::optional<TerminalAttention::Need> AgentAttentionRegistry::need(const QString &agentId) const
{
    const auto panes = m_panes.constFind(canonicalAgentID(agentId));
    if (panes == m_panes.cend())
        return std::nullopt;
    const auto rank = [](Need need) {
        switch (need) {
        case Need::SignIn:
            return 3;
        case Need::FolderTrust:
            return 2;
        case Need::Answer:
            return 1;
        case Need::InputLine:
            break;
        }
        return 0;
    };
    Need strongest = Need::InputLine;
    for (const QString &pane : *panes) {
        const Need need = m_needs.value(pane, Need::Answer);
        if (rank(need) > rank(strongest))
            strongest = need;
    }
    return strongest;
}

AgentPauseRegistry::AgentPauseRegistry(QString file, QObject *parent)
    : QObject(parent)
    , m_file(std::move(file))
{
    const auto contents = SnapshotFile::read(*m_file, pausedKey);
    if (!contents || contents->schemaVersion != pausedSchemaVersion)
        return;
    for (const QJsonValue &id : contents->payload.toArray()) {
        const QString agent = canonicalAgentID(id.toString().trimmed());
        if (!agent.isEmpty())
            m_paused.insert(agent);
    }
}

void AgentPauseRegistry::save() const
{
    if (!m_file || m_file->isEmpty())
        return;
    if (m_paused.isEmpty()) {
        QFile::remove(*m_file);
        return;
    }
    QStringList ids(m_paused.cbegin(), m_paused.cend());
    ids.sort();
    SnapshotFile::write(*m_file, pausedSchemaVersion, pausedKey, QJsonArray::fromStringList(ids),
                        SnapshotFile::Privacy::OwnerOnly);
}

void AgentPauseRegistry::setPaused(const QString &agentId, bool paused)
{
    const QString id = canonicalAgentID(agentId);
    if (m_paused.contains(id) == paused)
        return;
    if (paused)
        m_paused.insert(id);
    else
        m_paused.remove(id);
    save();
    Q_EMIT changed();
    if (!paused)
        Q_EMIT resumed(id);
}

bool AgentPauseRegistry::toggle(const QString &agentId)
{
    const QString id = canonicalAgentID(agentId);
    const bool paused = !m_paused.remove(id);
    if (paused)
        m_paused.insert(id);
    save();
    Q_EMIT changed();
    if (!paused)
        Q_EMIT resumed(id);
    return paused;
}

bool AgentPauseRegistry::isPaused(const QString &agentId) const
{
    return m_paused.contains(canonicalAgentID(agentId));
}
