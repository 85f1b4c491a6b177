/*
 * Keeps the in-memory record of which agents' walls were reported in which scopes, and words the
 * notices for three kinds of wall. The two halves don't call each other: the caller posts a
 * notice, records it, and clears the entry when the wall may be reported again.
 */
#include "coordination/delivery/usage_wall_ledger.h"

#include "coordination/supervision/supervision_texts.h"

namespace UsageWallLedger {

// Recording a pair twice changes nothing, and nothing is returned, so a caller who needs to know
// whether a scope is new must look in byAgent first.
void Noted::record(const QString &scope, const QStringList &agents)
{
    for (const QString &agent : agents)
        byAgent[agent].insert(scope);
}

void Noted::clear(const QString &scope, const QString &agent)
{
    // Uses find because operator[] would add an empty entry for an unknown agent.
    const auto it = byAgent.find(agent);
    if (it == byAgent.end())
        return;
    it->remove(scope);
    // An empty set left behind would make this ledger compare unequal to one that never held the
    // agent.
    if (it->isEmpty())
        byAgent.erase(it);
}

QString planUsedUpNotice(const QStringList &names)
{
    const QString list = naturalList(names);
    return QStringLiteral("🚧 ") + list
        + QStringLiteral(
               " can't run: Cursor's plan for it is used up. That is Cursor's usage limit, "
               "not a Dizuri limit — nothing here is blocking it. Switch ")
        + list + QStringLiteral("'s model or raise Cursor's spend limit, then wake ") + list
        + QStringLiteral(" again.");
}

QString toolTooOldNotice(const QStringList &names)
{
    const QString list = naturalList(names);
    return QStringLiteral("🚧 ") + list
        + QStringLiteral(" can't run: its coding tool is too old for the model it was given, and "
                         "the tool refuses it on every turn. Nothing in Dizuri is blocking it. "
                         "Update the tool on that computer, or give ")
        + list + QStringLiteral(" another model, then wake ") + list + QStringLiteral(" again.");
}

QString updatePromptNotice(const QStringList &names)
{
    const QString list = naturalList(names);
    return QStringLiteral("🚧 ") + list
        + QStringLiteral(" can't run: its coding tool is waiting at an update prompt, in a window "
                         "nobody is watching. Nothing in Dizuri is blocking it. Update the tool "
                         "on that computer, or open ")
        + list
        + QStringLiteral("'s terminal and press Enter to continue without updating, then wake ")
        + list + QStringLiteral(" again.");
}

} // namespace UsageWallLedger
