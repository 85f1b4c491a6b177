/*
 * Builds the shared records in member order, so the telemetry and the board holds exist before the
 * records that take them.
 */
#include "coordination_services.h"

CoordinationServices::CoordinationServices(Around around)
    : telemetry(DispatchTelemetry::defaultTracePath(), around.clock, around.outward)
    , leaseRenewal(around.clock, around.sleeper, telemetry)
    , interruptedWork(around.clock, around.sleeper, telemetry)
    , dispatchState(boardHolds, around.boardIndex)
    , board(around.api)
{
    leaseRenewal.setWorkingState(&around.working);
}
