#include "ui/rooms/lobby/models/room_casting_wiring.h"

#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "rooms/room_services.h"
#include "ui/rooms/lobby/models/room_team_casting.h"

#include <QPointer>

RoomTeamCasting *makeRoomTeamCasting(AppContext &app, TeamDeployment &deployment, QObject *parent)
{
    AppContext *context = &app;
    RoomTeamCasting::Services services {deployment, app.rooms().coordinatorOverrides};
    services.readiness = [context] { return context->terminals().cliReadiness.readiness(); };
    services.askKickoff
        = [context](QString coordinator, QString roomID, QString question) -> QCoro::Task<bool> {
        QPointer<AgentDeliveryService> delivery = context->deliveryService();
        if (!delivery)
            co_return false;
        const bool asked = co_await delivery->askKickoff(coordinator, roomID, roomID, question);
        co_return asked;
    };
    return new RoomTeamCasting(std::move(services), parent);
}
