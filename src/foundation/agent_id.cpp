/*
 * Canonicalises agent ids wholly through the kit's alias folding.
 */
#include "agent_id.h"

#include "tallowin_kit/coding_tool_aliases.h"

QString canonicalAgentID(const QString &agentId)
{
    return TallowinKit::CodingToolAliases::folded(agentId);
}
