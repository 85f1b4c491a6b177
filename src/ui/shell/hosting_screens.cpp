/*
 * Connects the hosting services to the places that show them: the publish centre's panels, the
 * Published destination and two groups in the settings panes. The screens are made by lambdas that
 * hold the contexts by reference, so both contexts must outlive the registrations.
 */
#include "hosting_screens.h"

#include "hosting/hosting_services.h"
#include "ui/chrome/ui_context.h"

#include "api/session_controller.h"
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/hosting/hosted_feed_cards.h"
#include "ui/hosting/hosted_projects_section.h"
#include "ui/hosting/hosting_settings_group.h"
#include "ui/hosting/publish_panel.h"
#include "ui/hosting/publish_sheet.h"
#include "ui/hosting/published_destination.h"
#include "ui/settings/settings_panes.h"

#include <QDesktopServices>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

std::unique_ptr<HostedPublishSheets> makePublishSheets(AppContext &context)
{
    auto sheets
        = std::make_unique<HostedPublishSheets>(context.sleeper(), desktopHostedCardActions());
    // The maker is built over the sheets object itself, not the unique_ptr. Returning the pointer
    // leaves that object where it is, but the caller has to keep it for as long as the centre can
    // make panels.
    context.hosting().center.setPanelMaker(publishPanelMaker(context.hosting().center, *sheets));
    return sheets;
}

HostedProjectsListServices hostedProjectsListServices(UIContext &ui)
{
    // The lambda outlives this call, so it captures a pointer to the UIContext and not the local
    // reference's scope.
    UIContext *shell = &ui;
    return {desktopHostedCardActions(), ui.dialogs(),
            [shell](QWidget *window) { shell->attachWindow(window); }};
}

void addHostingScreens(DestinationScreens &screens, AppContext &context, UIContext &ui)
{
    screens.add(AppDestination::Published,
                [&context, &ui](DestinationContext &, QWidget *parent) -> QWidget * {
                    return new PublishedDestination(&context.signIn().api, context.hosting().store,
                                                    hostedProjectsListServices(ui), ui.helpLinks(),
                                                    parent);
                });
    ui.settingsPanes().hostingGroup = [&context, &ui](QWidget *parent) -> QWidget * {
        return new HostingSettingsGroup(
            context.preferences(), context.hosting().loginItem, ui.helpLinks(),
            [](const QUrl &folder) { QDesktopServices::openUrl(folder); }, parent);
    };
    ui.settingsPanes().hostedProjects = [&context, &ui](QWidget *parent) -> QWidget * {
        // Read once, when the section is built: a null client means signed out, and a later
        // sign-in or sign-out does not change the section already made.
        const bool signedIn = context.signIn().session.state().kind == AuthState::Kind::SignedIn;
        return new HostedProjectsSection(signedIn ? &context.signIn().api : nullptr,
                                         context.hosting().store, hostedProjectsListServices(ui),
                                         ui.helpLinks(), parent);
    };
}
