/*
 * Gathers what lane rules judge a room by into one context, read afresh at each call. The clock is
 * read once, so all agents are tested for work at the same moment.
 */
#include "ui/rooms/interior/models/room_rules_context.h"

#include "agents/agent_working_state.h"
#include "foundation/agent_id.h"
#include "realtime/ports/room_coordinator_overrides.h"
#include "rooms/room_cast.h"
#include "tallowin_kit/clock.h"
#include "teams/recipe_store.h"
#include "ui/rooms/interior/models/open_room.h"

RoomRulesContextReader::RoomRulesContextReader(const OpenRoom &room,
                                               const AgentWorkingState &working,
                                               const TallowinKit::Clock &clock)
    : m_room(room)
    , m_working(working)
    , m_clock(clock)
{ }

std::optional<QString> RoomRulesContextReader::coordinatorID() const
{
    // The room's own override comes first; a blank one falls back to the coordinator in the room's
    // inputs.
    return firstNonBlank(m_room.services().overrides.coordinator(m_room.roomID()),
                         m_room.inputs().coordinatorID);
}

RoomBoardRules::Context RoomRulesContextReader::context() const
{
    RoomBoardRules::Context context;
    context.now = m_clock.now();
    context.columns = m_room.board().columns();
    context.cast = m_room.cast().cast();
    context.coordinatorID = coordinatorID();
    for (const DiscussionAgent &agent : std::as_const(context.cast)) {
        const QString id = canonicalAgentID(agent.agentId);
        if (!id.isEmpty() && m_working.isWorking(id, context.now))
            context.workingAgentIDs.insert(id);
    }
    const PersonaReading &recipes = m_room.services().recipes;
    const QString &roomID = m_room.roomID();
    if (!roomID.isEmpty()) {
        // Seat keys end in a separator and the room id. For room "r7" the suffix is 3 characters
        // long, so a key of "p1", separator, "r7" is stored as "p1". With the separator included,
        // room "7" does not match that key.
        const QString suffix = QChar(0x1F) + roomID;
        for (const auto &[key, agent] : recipes.seatByPersonaRoom()) {
            if (key.endsWith(suffix))
                context.seatByPersona.insert(key.chopped(suffix.size()), agent);
        }
    }
    for (const AgentRecipe &persona : recipes.allRecipes())
        context.personaNames.insert(persona.id, persona.name);
    return context;
}
