/*
 * Wires the registries together; paneEvents keeps references to registries that must be declared
 * before it.
 */
#include "live_state_services.h"

LiveStateServices::LiveStateServices(BugReportRecording &claims, const TallowinKit::Clock &clock,
                                     TallowinKit::Sleeper &sleeper)
    : working(claims, clock)
    , thinking(sleeper)
    , paneEvents(working, activity, dispatchScopes, clock)
{ }
