/*
 * Merges what agents wait on into one list: first the permission requests that need a human
 * decision, in the order given, then one entry per agent blocked at the computer, oldest note
 * first. items() walks the requests before the events, because the agents it meets there decide
 * which notes are dropped. Each coordinator note still inside the window goes through
 * notePrompt(), which answers with an agent and a text, or with nothing.
 */
#include "permission_triage.h"

#include "agent_routing.h"
#include "coordination_contract.h"
#include "coordinator_note.h"

#include <algorithm>

namespace TallowinKit::PermissionTriage {

const QSet<QString> &macOnlyFindingCodes()
{
    static const QSet<QString> codes {QStringLiteral("terminal_wall"),
                                      QStringLiteral("tool_usage_limit")};
    return codes;
}

QString Item::id() const
{
    // A missing request leaves the bare prefix instead of reading an empty optional.
    if (kind == Kind::Answerable)
        return QStringLiteral("req:") + (request ? request->id : QString());
    return QStringLiteral("mac:") + agentID;
}

QList<std::pair<QString, QString>> notePrompt(const Note &note)
{
    if (note.kind == QLatin1String("permission_pending"))
        return {{note.targetAgentId,
                 note.text.isEmpty() ? QStringLiteral("An agent is waiting for a permission you "
                                                      "can only grant at your computer.")
                                     : note.text}};
    // A diagnostic needs both the fault flag and at least one of the listed codes; a
    // permission_pending note counts on its kind alone.
    if (note.kind == CoordinationContract::diagnosticType && note.fault
        && std::any_of(note.findingCodes.begin(), note.findingCodes.end(),
                       [](const QString &code) { return macOnlyFindingCodes().contains(code); }))
        return {{note.targetAgentId,
                 note.text.isEmpty() ? QStringLiteral("An agent is stuck at a prompt only you "
                                                      "can clear at your computer.")
                                     : note.text}};
    return {};
}

QList<Item> items(const QList<PermissionRequest> &requests, const QList<CoordinationEvent> &events,
                  const QDateTime &now, Milliseconds window)
{
    QList<Item> result;
    QSet<QString> answerableAgents;
    for (const PermissionRequest &request : requests) {
        if (!request.needsHumanDecision())
            continue;
        result.append(Item::answerable(request));
        answerableAgents.insert(AgentRouting::canonicalKind(request.agent_id));
    }

    struct Entry
    {
        QString agentID;
        QString text;
        QDateTime at;
    };
    QList<Entry> entries;
    for (const CoordinationEvent &event : events) {
        const auto parsed = CoordinatorNote::parse(event, now);
        if (!parsed)
            continue;
        const Note note {parsed->kind,  parsed->text,         parsed->targetAgentId,
                         parsed->fault, parsed->findingCodes, parsed->at};
        const Milliseconds age(note.at.msecsTo(now));
        // Both ends of the window count: with the default 1200 seconds a note exactly 20 minutes
        // old stays. A note dated after `now` has a negative age and is dropped.
        if (age < Milliseconds(0) || age > window)
            continue;
        for (const auto &[agent, text] : notePrompt(note)) {
            if (!AgentRouting::namesAnAgent(agent) || answerableAgents.contains(agent))
                continue;
            auto existing
                = std::find_if(entries.begin(), entries.end(),
                               [&name = agent](const Entry &e) { return e.agentID == name; });
            // At most one entry per agent: a newer note replaces text and time, and on equal times
            // the one met first stays.
            if (existing == entries.end())
                entries.append({agent, text, note.at});
            else if (existing->at < note.at)
                *existing = {agent, text, note.at};
        }
    }
    // Stable, so entries of equal time keep the order in which their agents were first met.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.at < b.at; });
    for (const Entry &entry : std::as_const(entries))
        result.append(Item::atYourMac(entry.agentID, entry.text));
    return result;
}

} // namespace TallowinKit::PermissionTriage
