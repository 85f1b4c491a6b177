/*
 * Builds the services that file pages and object pages share, then registers the Files destination
 * over them. makeFileScreens fills a FileScreens step by step, each step dereferencing what an
 * earlier one made, and addFileScreens lends the finished services to a page factory. The lambdas
 * keep references to the contexts and a bare pointer into the FileScreens, so all of these must
 * outlive the screens built from them.
 */
#include "files_screens.h"

#include "conversation_screens.h"
#include "diagnostics/diagnostics_services.h"
#include "discussion/conversation_services.h"
#include "hosting/hosting_services.h"
#include "teams/team_services.h"
#include "ui/chrome/ui_context.h"

#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "realtime/workspace_roster_store.h"
#include "ui/artifacts/artifact_file_screens.h"
#include "ui/artifacts/artifact_screen_services.h"
#include "ui/artifacts/files_destination.h"
#include "ui/chrome/detail_coordinator.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/discussion/models/discussion_screen_scope.h"
#include "ui/hosting/hosted_publish_file_button.h"
#include "ui/memory/object_page_services.h"

#include <QPointer>

// Defaulted here and not in the header, where the types behind the unique_ptr members are only
// declared: destroying them needs the full types included above. A move hands over the pointers
// and leaves the objects at their addresses, so references between them stay good.
FileScreens::FileScreens() = default;
FileScreens::FileScreens(FileScreens &&) noexcept = default;
FileScreens &FileScreens::operator=(FileScreens &&) noexcept = default;
// Members go in reverse order of declaration, so the object pages are destroyed before the file
// screens and services they refer to.
FileScreens::~FileScreens() = default;

FileScreens makeFileScreens(AppContext &context, UIContext &ui, PublishSheets &sheets,
                            std::function<ConversationFeedShared &()> shared)
{
    FileScreens files;
    files.publishButtons = std::make_unique<HostedPublishFileButtonMaker>(
        HostedPublishFileServices {context.hosting().store,
                                   context.hosting().center,
                                   context.defaults(),
                                   context.sleeper(),
                                   sheets,
                                   ui.dialogs(),
                                   {}});
    // Dereferences the publish control, so the step above must come first.
    files.services.reset(new ArtifactScreenServices {
        context.realtime().roster(), context.teams().recipes, context.diagnostics().bugReports,
        ui.reportBugMenu(), context.clock(), context.sleeper(), ui.shimmer(), ui.mermaid(),
        ui.webSandbox(), *files.publishButtons, context.diagnostics().stallContext});
    files.pages = std::make_unique<ArtifactFileScreens>(*files.services);
    // The conversation lambda calls `shared` when an object's conversation is built, not here, so
    // the feed services need not exist yet while this function runs.
    files.objectPages.reset(new ObjectPageServices {
        context.conversations().prefill,
        MemoryNames {context.conversations().namings, context.realtime().roster()}, ui.dialogs(),
        *files.pages, context.clock(),
        [&context, &ui, shared](const QString &workspaceId, const QString &objectId,
                                std::function<void(const QString &)> onOpenObject,
                                QWidget *parent) -> QWidget * {
            DiscussionScreenInputs inputs;
            inputs.mode = DiscussionMode::object(objectId);
            return makeConversationScreen(context, ui, shared(), workspaceId, inputs,
                                          ConversationScreenHooks {std::move(onOpenObject), {}},
                                          parent);
        }});
    return files;
}

void addFileScreens(DestinationScreens &screens, AppContext &context, const FileScreens &files)
{
    // Captures the pointee's address, not `files` itself: moving the FileScreens later does no
    // harm, but destroying it does.
    ArtifactScreenServices *services = files.services.get();
    screens.add(
        AppDestination::Files,
        [&context, services](DestinationContext &destination, QWidget *parent) -> QWidget * {
            // A row can be clicked after the coordinator is gone; the QPointer is null by then and
            // the click does nothing.
            QPointer<DetailCoordinator> coordinator = &destination.coordinator;
            return new FilesDestination(
                context.signIn().api, destination.workspaceId, destination.router, *services,
                [coordinator](const QString &objectId) {
                    if (coordinator)
                        coordinator->openObject(objectId);
                },
                parent);
        });
}
