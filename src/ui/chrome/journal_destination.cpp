#include "journal_destination.h"

#include "foundation/agent_id.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/journal/journal_home_view_model.h"

#include <QTimeZone>
#include <QVBoxLayout>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// The canonical ids of the roster's agents once it loaded, read at each rebuild.
JournalHomeViewModel::RosterAgentIDs rosterAgentIDs(WorkspaceRosterStore &roster)
{
    return [&roster]() -> std::optional<QSet<QString>> {
        if (!roster.hasLoaded())
            return std::nullopt;
        QSet<QString> ids;
        for (const DiscussionAgent &agent : roster.agents())
            ids.insert(canonicalAgentID(agent.agentId));
        return ids;
    };
}

} // namespace

JournalDestination::JournalDestination(APIClient &api, JournalHomeServices services,
                                       QString workspaceId, JournalHomeActions actions,
                                       QWidget *parent)
    : QWidget(parent)
    , m_model(new JournalHomeViewModel(api, std::move(workspaceId), services.clock,
                                       QTimeZone::systemTimeZone(), rosterAgentIDs(services.roster),
                                       this))
    , m_view(new JournalHomeView(*m_model, services, std::move(actions), this))
{
    setObjectName(QStringLiteral("destination.journal"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

JournalDestination::~JournalDestination()
{
    // The screen reads the model to its end.
    delete m_view;
}
