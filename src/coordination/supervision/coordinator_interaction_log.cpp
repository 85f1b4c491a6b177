/*
 * Keeps the latest agent turns in memory and renders them as text. append() stores and trims,
 * entries() filters and limits, and transcript() formats what entries() returns, so both readers
 * select the same turns.
 */
#include "coordinator_interaction_log.h"

#include "foundation/agent_id.h"

void CoordinatorInteractionLog::append(Entry entry)
{
    // Replaces whatever id the caller set.
    entry.id = QUuid::createUuid();
    m_ring.append(std::move(entry));
    if (m_ring.size() > maxEntries)
        m_ring.remove(0, m_ring.size() - maxEntries);
}

QList<CoordinatorInteractionLog::Entry>
CoordinatorInteractionLog::entries(const std::optional<QString> &agentId, int limit) const
{
    QList<Entry> matching;
    if (!agentId) {
        matching = m_ring;
    } else {
        const QString wanted = canonicalAgentID(*agentId);
        for (const Entry &entry : m_ring) {
            if (canonicalAgentID(entry.agentId) == wanted)
                matching.append(entry);
        }
    }
    // The limit applies after the agent filter, so 5 means that agent's last five turns, however
    // many others came between. A negative limit counts as zero and gives an empty list.
    const qsizetype keep = std::max(0, limit);
    if (matching.size() > keep)
        matching.remove(0, matching.size() - keep);
    return matching;
}

QString CoordinatorInteractionLog::transcript(const std::optional<QString> &agentId,
                                              int limit) const
{
    const QList<Entry> turns = entries(agentId, limit);
    // Also reached with a limit of zero or less. Past this point last() below has an element to
    // return.
    if (turns.isEmpty())
        return QStringLiteral("No recorded interactions for this agent yet. (It answers "
                              "in-process; a turn is logged here each time it's dispatched.)");
    const QString rule = QString(72, u'=');
    QString text = QStringLiteral("Interaction log for ") + turns.last().agentName
        + QStringLiteral(" — %1 turn(s), newest last.\n").arg(turns.size());
    for (qsizetype i = 0; i < turns.size(); ++i) {
        const Entry &turn = turns.at(i);
        text += u'\n' + rule + u'\n';
        // Numbers count within this selection, so the first of the last five turns is Turn 1.
        // arg() runs on the literal alone, so a "%1" in the transport is left as it is.
        text += QStringLiteral("Turn %1 · ").arg(i + 1) + turn.transport + QStringLiteral(" · ")
            + turn.at.toUTC().toString(Qt::ISODate) + QStringLiteral(" · scope: ")
            + turn.scope.value_or(QStringLiteral("Lobby")) + u'\n';
        text += rule + u'\n';
        text += QStringLiteral("--- INPUT (%1 message(s)) ---\n").arg(turn.input.size());
        for (const Message &message : turn.input)
            text += u'[' + message.role.toUpper() + QStringLiteral("]\n") + message.content
                + QStringLiteral("\n\n");
        text += QStringLiteral("--- RAW MODEL OUTPUT ---\n") + turn.rawOutput
            + QStringLiteral("\n\n");
        text += QStringLiteral("--- PUBLISHED ---\n") + turn.finalText + u'\n';
    }
    return text;
}
