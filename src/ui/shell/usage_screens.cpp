/*
 * Registers the Usage destination as a factory that makes a new usage view each time it is called,
 * wires it to the stores and services of the app and UI contexts, and hands it a coroutine that
 * refreshes its readings.
 */
#include "usage_screens.h"

#include "teams/team_services.h"
#include "ui/chrome/ui_context.h"
#include "usage/usage_services.h"

#include "app/app_context.h"
#include "app/shell_notifications.h"
#include "app/workspace_realtime.h"
#include "realtime/workspace_roster_store.h"
#include "teams/recipe_store.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/usage/usage_view.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

QCoro::Task<> refreshUsageReadings(UsageServices *usage, const TallowinKit::Clock *clock)
{
    // The poll is awaited first, so the probe starts once it has finished, and the clock is read
    // only then.
    co_await usage->store.refreshNow();
    co_await usage->probe.probe(clock->now(), usage->planLimits);
}

} // namespace

void addUsageScreens(DestinationScreens &screens, AppContext &context, UIContext &ui)
{
    screens.add(
        AppDestination::Usage, [&context, &ui](DestinationContext &, QWidget *parent) -> QWidget * {
            // Plain pointers, so the refresh lambda and the coroutine it starts keep copies rather
            // than references to locals of this factory.
            UsageServices *usage = &context.usage();
            const TallowinKit::Clock *clock = &context.clock();
            return new UsageView({context.realtime().roster(), usage->planLimits, usage->probe,
                                  context.teams().recipes, ui.dialogs(), ui.shimmer(), *clock,
                                  context.sleeper(), context.notificationHub(),
                                  [usage, clock] { return refreshUsageReadings(usage, clock); }},
                                 parent);
        });
}
