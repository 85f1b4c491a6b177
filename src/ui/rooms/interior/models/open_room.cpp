/*
 * Builds the room's parts from its services and inputs, and takes them down in a set order.
 */
#include "ui/rooms/interior/models/open_room.h"

#include "rooms/supervision/room_rules_runner.h"

// Members are built in the order the header declares them: m_board must stay before m_cast and
// m_steps, and m_presence after the four parts it takes. The inputs are moved from, so later parts
// read m_inputs.
OpenRoom::OpenRoom(Services services, Inputs inputs, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_inputs(std::move(inputs))
    , m_rulesRunner(std::make_unique<RoomRulesRunner>(RoomRulesRunner::Source::of(services.rules),
                                                      services.claims, services.clock))
    , m_board(services.model, m_inputs.roomID)
    , m_cast({services.recipes, services.roster, services.overrides}, m_board, m_inputs.roomID,
             m_inputs.coordinatorID)
    , m_steps(services.workflowSteps, services.clock, m_board)
    , m_header(services.model, services.nav, m_inputs.roomID)
    , m_layout(services.defaults, m_inputs.roomID, m_inputs.focused)
    , m_presence({services.model, services.router, services.watch, services.recipes,
                  services.roster, services.workflowSteps, services.boardHolds, services.rules},
                 {m_board, m_cast, m_steps, m_layout}, m_inputs.roomID)
{ }

OpenRoom::~OpenRoom()
{
    // Presence ends while children and parts still exist. QObject's own destructor would delete
    // the children only after this class's members.
    m_presence.disappear();
    // What runs beside the room reads its parts to the end.
    while (!children().isEmpty())
        delete children().first();
}

RoomSummary OpenRoom::summary() const
{
    return roomSummary(m_services.model, m_inputs.roomID);
}
