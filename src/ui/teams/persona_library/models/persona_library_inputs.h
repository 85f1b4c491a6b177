#pragma once

#include "foundation/hook.h"
#include "ui/teams/persona_library/models/persona_library_entries.h"

class AgentTerminalWindows;
class AgentWakeRegistry;
class CLICatalogStore;
class PersonaLibraryStore;
class ProviderRegistry;
class PersonaReading;
class RoomsNav;

namespace PersonaLibraryEntries {

// The shared stores the pane's lines are read from.
struct Stores
{
    const PersonaReading &recipes;
    const PersonaLibraryStore &library;
    const CLICatalogStore &catalog;
    const RoomsNav &rooms;
    const AgentTerminalWindows &consoles;
    const ProviderRegistry &providers;
    // How each agent's CLI last ended by itself.
    const AgentWakeRegistry &wake;
};

// What the manage-agents side gives: its list and whether it loaded, the default agents' ids,
// the kind labels and the registry's cloud provider ids.
struct AgentSide
{
    QList<DiscussionAgent> agents;
    bool ready = false;
    QSet<QString> defaultAgentIds;
    QStringList cloudProviderIds;
    Hook<QString(const QString &kind)> kindLabel {[](const QString &kind) { return kind; }};
};

// The stores as they stand now, read into plain inputs.
Inputs gather(const Stores &stores, AgentSide side);

} // namespace PersonaLibraryEntries
