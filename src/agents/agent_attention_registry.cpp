/*
 * Tracks two things per agent: which terminal panes are waiting for the user, and whether the user
 * has paused it. Agent ids are put in canonical form on the way in, so different spellings of one
 * agent share an entry. Attention lives in memory, as panes per agent plus a need per pane. Pauses
 * belong to the bound workspace and are written to one file shared by all workspaces, so saving
 * reads that file first and replaces just one entry. A workspace must be bound before pauses are
 * loaded or stored.
 */
#include "agent_attention_registry.h"

#include "foundation/agent_id.h"
#include "foundation/snapshot_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace {

const QString pausedKey = QStringLiteral("paused");
// 1: one list of agent ids, made in whichever workspace was open. 2: a list per workspace id.
constexpr int unplacedSchemaVersion = 1;
constexpr int pausedSchemaVersion = 2;

// Tolerates malformed input: a value that is no array gives an empty set, and entries that are no
// strings or blank are dropped. Two spellings with the same canonical form collapse into one.
QSet<QString> pausedIds(const QJsonValue &ids)
{
    QSet<QString> paused;
    for (const QJsonValue &id : ids.toArray()) {
        const QString agent = canonicalAgentID(id.toString().trimmed());
        if (!agent.isEmpty())
            paused.insert(agent);
    }
    return paused;
}

// At most one member is filled, depending on the file's schema version.
struct PausesFile
{
    QHash<QString, QSet<QString>> byWorkspace;
    // The earlier shape's, of no workspace.
    QSet<QString> unplaced;
};

PausesFile readPauses(const QString &file)
{
    PausesFile kept;
    const auto contents = SnapshotFile::read(file, pausedKey);
    if (!contents)
        return kept;
    // Version and payload shape must both fit. A file with another version or a mismatched payload
    // reads as having no pauses.
    if (contents->schemaVersion == unplacedSchemaVersion && contents->payload.isArray()) {
        kept.unplaced = pausedIds(contents->payload);
    } else if (contents->schemaVersion == pausedSchemaVersion && contents->payload.isObject()) {
        const QJsonObject workspaces = contents->payload.toObject();
        for (auto it = workspaces.begin(); it != workspaces.end(); ++it) {
            QSet<QString> paused = pausedIds(it.value());
            if (!it.key().isEmpty() && !paused.isEmpty())
                kept.byWorkspace.insert(it.key(), std::move(paused));
        }
    }
    return kept;
}

} // namespace

void AgentAttentionRegistry::setNeedsAttention(const QString &agentId, const QString &paneId,
                                               bool on, Need need)
{
    const QString id = canonicalAgentID(agentId);
    // A working copy; the remove() below changes this copy, and m_panes is updated only at the
    // end.
    QSet<QString> panes = m_panes.value(id);
    const bool changedSet = on ? !panes.contains(paneId) : panes.remove(paneId);
    // Compared before m_needs is overwritten. A pane already waiting with Answer that now reports
    // SignIn leaves the set as it was but still counts as a change. For a new pane the default
    // equals the need, so the set alone signals it.
    const bool changedNeed = on && m_needs.value(paneId, need) != need;
    if (on)
        m_needs.insert(paneId, need);
    else
        m_needs.remove(paneId);
    if (!changedSet && !changedNeed)
        return;
    if (on)
        panes.insert(paneId);
    // An agent without waiting panes must have no entry, because needsAttention() and need() go by
    // the presence of the key.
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
    // Starts at the lowest rank, so any other need replaces it: panes with InputLine (0) and
    // FolderTrust (2) give FolderTrust. The ranks are distinct, so the set's arbitrary order does
    // not affect the result.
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
{ }

void AgentPauseRegistry::bindWorkspace(const std::optional<QString> &workspaceId)
{
    if (workspaceId == m_workspaceId)
        return;
    // Assigned before hold() and save(), since save() files the pauses under this id.
    m_workspaceId = workspaceId;
    if (!workspaceId || workspaceId->isEmpty() || !m_file || m_file->isEmpty()) {
        hold({});
        return;
    }
    const PausesFile kept = readPauses(*m_file);
    // A workspace without an entry falls back to the unplaced pauses, which are empty unless the
    // file has the earlier shape.
    hold(kept.byWorkspace.value(*workspaceId, kept.unplaced));
    // The earlier shape, moved once: its pauses were made in the workspace the run comes back to.
    if (!kept.unplaced.isEmpty())
        save();
}

// Forgets the pauses in memory and leaves the file alone. Unlike binding to no workspace a second
// time, it also drops pauses made while none was bound.
void AgentPauseRegistry::letGo()
{
    m_workspaceId.reset();
    hold({});
}

// Swaps the whole set without saving and without emitting resumed, so changing workspace does not
// look like the user resuming agents.
void AgentPauseRegistry::hold(QSet<QString> paused)
{
    if (paused == m_paused)
        return;
    m_paused = std::move(paused);
    Q_EMIT changed();
}

void AgentPauseRegistry::save() const
{
    // With no file or no workspace, pauses last only as long as this object holds them.
    if (!m_file || m_file->isEmpty() || !m_workspaceId || m_workspaceId->isEmpty())
        return;
    // The other workspaces' pauses as the file keeps them; the earlier shape's are this one's.
    QHash<QString, QSet<QString>> byWorkspace = readPauses(*m_file).byWorkspace;
    if (m_paused.isEmpty())
        byWorkspace.remove(*m_workspaceId);
    else
        byWorkspace.insert(*m_workspaceId, m_paused);
    // When the last pause of the last workspace goes, the file is removed instead of being kept
    // with an empty payload.
    if (byWorkspace.isEmpty()) {
        QFile::remove(*m_file);
        return;
    }
    QJsonObject payload;
    for (auto it = byWorkspace.cbegin(); it != byWorkspace.cend(); ++it) {
        QStringList ids(it->cbegin(), it->cend());
        // A set has no fixed order; sorting makes the same pauses produce the same list.
        ids.sort();
        payload.insert(it.key(), QJsonArray::fromStringList(ids));
    }
    SnapshotFile::write(*m_file, pausedSchemaVersion, pausedKey, payload,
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
    // Saved before the signals, so a slot that reads the file finds the new state. resumed follows
    // changed and is sent only when a pause is lifted.
    save();
    Q_EMIT changed();
    if (!paused)
        Q_EMIT resumed(id);
}

bool AgentPauseRegistry::toggle(const QString &agentId)
{
    const QString id = canonicalAgentID(agentId);
    // remove() tells whether the agent was paused: if it was, the pause is now lifted and the
    // result is false; if not, it is added next and the result is true.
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
