#pragma once

#include "agents/ports/cli_catalog_source.h"
#include "agents/terminal/terminal_attention.h"
#include "agents/terminal/terminal_workspace_model.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"

#include <QTemporaryDir>

#include <utility>

namespace TestSupport {

// What a workspace model reports to and reads beside its registry, for a test that looks at
// none of it: every preference unset (in a temporary file), an empty catalogue, an attention
// center of an application in front, pane events that record nothing and no console windows.
// Outlives the models it is given to.
struct QuietPaneParts
{
    QTemporaryDir folder;
    UserDefaults defaults {folder.filePath("defaults.conf")};
    AppPreferences preferences {defaults};
    CLICatalogSource catalog;
    TerminalAttentionCenter attention {[] { return true; }};
    TerminalPaneEvents events;
    TerminalConsoleVisibility consoles;

    TerminalWorkspaceServices services(TerminalRegistry &registry, TerminalRuntimeServices runtime)
    {
        return services(registry, std::move(runtime), events);
    }
    // The same, telling the panes' events to `reported`.
    TerminalWorkspaceServices services(TerminalRegistry &registry, TerminalRuntimeServices runtime,
                                       TerminalPaneEvents &reported)
    {
        return {.registry = registry,
                .runtime = std::move(runtime),
                .preferences = preferences,
                .catalog = catalog,
                .attention = attention,
                .events = reported,
                .consoles = consoles,
                .looks = TerminalScreenLooks::none(),
                .toolSignedOut = [](const QString &) { return false; }};
    }
};

} // namespace TestSupport
