/*
 * Builds the casting object from the app context, binding the readiness check and the kickoff ask
 * as lambdas that look their services up at call time.
 */
#include "ui/rooms/lobby/models/room_casting_wiring.h"

#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "rooms/room_services.h"
#include "ui/rooms/lobby/models/room_team_casting.h"

#include <QPointer>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

RoomTeamCasting *makeRoomTeamCasting(AppContext &app, TeamDeployment &deployment, QObject *parent)
{
    // The lambdas keep this raw pointer and call through it later, so the context has to outlive
    // the casting.
    AppContext *context = &app;
    RoomTeamCasting::Services services {
        .deployment = deployment,
        .coordinators = app.rooms().coordinatorOverrides,
        .readiness = [context] { return context->terminals().cliReadiness.readiness(); },
        .askKickoff
        = [context](QString coordinator, QString roomID, QString question) -> QCoro::Task<bool> {
            // Looked up per question, so a delivery that is absent now gives false and no question
            // goes out.
            QPointer<AgentDeliveryService> delivery = context->deliveryService();
            if (!delivery)
                co_return false;
            const bool asked = co_await delivery->askKickoff(coordinator, roomID, roomID, question);
            co_return asked;
        }};
    return new RoomTeamCasting(std::move(services), parent);
}
