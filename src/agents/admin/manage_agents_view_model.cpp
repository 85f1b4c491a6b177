/*
 * Keeps a filtered, sorted copy of the workspace's agents and changes them through the admin
 * service. A change awaits the server and then calls load(), whose reply passes through
 * applyList() to replace the rows and signal the UI. The coroutines hold a guarded pointer and
 * their own copy of the service, since the view model may be destroyed while they are suspended;
 * members are touched again only after that pointer is checked. The ids of hidden rows are
 * remembered too, because new ids must avoid them. The default agents come from the coding tools
 * that have a colour.
 */
#include "manage_agents_view_model.h"

#include "agents/adapters/coding_tools.h"
#include "agents/admin/agent_ids.h"
#include "agents/providers/provider_registry.h"
#include "tallowin_kit/coordination_contract.h"

#include <QCollator>
#include <QPointer>

#include <algorithm>

namespace Contract = TallowinKit::CoordinationContract;

const QList<DefaultAgentSeed> &defaultAgentSeeds()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid. The tool's kind doubles as the agent id.
    static const QList<DefaultAgentSeed> seeds = [] {
        QList<DefaultAgentSeed> list;
        for (const CodingTool &tool : CodingTools::all()) {
            if (tool.defaultAgentColor)
                list.append({tool.kind, tool.providerName, *tool.defaultAgentColor});
        }
        return list;
    }();
    return seeds;
}

const QSet<QString> &defaultAgentIDs()
{
    static const QSet<QString> ids = [] {
        QSet<QString> set;
        for (const DefaultAgentSeed &seed : defaultAgentSeeds())
            set.insert(seed.agentID);
        return set;
    }();
    return ids;
}

const QStringList &cliBackendKinds()
{
    return Contract::cliAgentKinds();
}

// Nothing is fetched here; the phase stays Loading until load() has finished once.
ManageAgentsViewModel::ManageAgentsViewModel(APIClient &api, QString workspaceId, QObject *parent)
    : QObject(parent)
    , m_service(api, std::move(workspaceId))
{ }

ManageAgentsViewModel::~ManageAgentsViewModel() = default;

void ManageAgentsViewModel::setErrorMessage(std::optional<QString> message)
{
    // Setting the same text twice emits once, so a repeated failure is signalled again only if the
    // message was cleared or changed in between.
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    Q_EMIT errorMessageChanged();
}

void ManageAgentsViewModel::fail(const QString &text)
{
    setErrorMessage(text);
}

bool ManageAgentsViewModel::isListed(const DiscussionAgent &agent)
{
    const QString id = agent.agentId.trimmed().toLower();
    // These two ids are refused whatever their kind, and a row without a kind cannot be
    // classified, so it is hidden too.
    if (id == QStringLiteral("all") || id == QStringLiteral("human") || !agent.kind)
        return false;
    const QString kind = agent.kind->trimmed().toLower();
    if (Contract::cliAgentKinds().contains(kind))
        return true;
    const std::optional<ProviderDescriptor> row = ProviderDescriptor::find(kind);
    // A registry row of another provider kind does not reject the agent; it still gets the
    // server-hosted test below.
    if (row && (row->kind == ProviderKind::Cloud || row->kind == ProviderKind::Embedded))
        return true;
    return Contract::isServerHostedKind(kind);
}

bool ManageAgentsViewModel::sortsBefore(const DiscussionAgent &a, const DiscussionAgent &b)
{
    const bool aOnline = a.effectiveStatus == QStringLiteral("online");
    const bool bOnline = b.effectiveStatus == QStringLiteral("online");
    // Status outranks the name: "Zed" online comes before "Amy" offline. The collator decides only
    // when both are online or both are not.
    if (aOnline != bOnline)
        return aOnline;
    // Built once per thread, since a sort calls this function many times.
    static thread_local const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a.displayName, b.displayName) < 0;
}

QList<DiscussionAgent> ManageAgentsViewModel::listedAndSorted(const QList<DiscussionAgent> &rows)
{
    QList<DiscussionAgent> kept;
    for (const DiscussionAgent &row : rows) {
        if (isListed(row))
            kept << row;
    }
    // Names that differ only in case compare as equal, and the stable sort keeps such rows in the
    // order of the reply, so they don't swap places between reloads.
    std::stable_sort(kept.begin(), kept.end(), &ManageAgentsViewModel::sortsBefore);
    return kept;
}

void ManageAgentsViewModel::applyList(const QList<DiscussionAgent> &rows)
{
    // Ids are collected from the unfiltered reply, before hidden rows are dropped, because
    // create() and createLocalAgent() must avoid those as well.
    m_replyAgentIDs.clear();
    for (const DiscussionAgent &row : rows)
        m_replyAgentIDs.insert(row.agentId);
    m_agents = listedAndSorted(rows);
    // Emitted before the phase changes, so on the first load a slot connected here still reads
    // Loading.
    Q_EMIT agentsChanged();
    m_phase = Phase::Ready;
    Q_EMIT phaseChanged();
}

QCoro::Task<> ManageAgentsViewModel::load()
{
    QPointer<ManageAgentsViewModel> self(this);
    AgentAdminService service = m_service;
    const APIResult<QList<DiscussionAgent>> listed = co_await service.list();
    // Nothing of the object may be read past this point if it was destroyed during the request.
    if (!self)
        co_return;
    if (!listed) {
        // Applies to a failed reload as well: the phase goes from Ready to Failed while m_agents
        // keeps its rows.
        m_phase = Phase::Failed;
        Q_EMIT phaseChanged();
        fail(loadFailedText);
        co_return;
    }
    applyList(listed.value());
}

QSet<QString> ManageAgentsViewModel::existingAgentIDs() const
{
    QSet<QString> ids;
    for (const DiscussionAgent &agent : m_agents)
        ids.insert(agent.agentId);
    return ids;
}

QList<DefaultAgentSeed> ManageAgentsViewModel::missingDefaultAgents() const
{
    // Until a load has succeeded m_agents is empty, so every default agent counts as missing.
    const QSet<QString> existing = existingAgentIDs();
    QList<DefaultAgentSeed> missing;
    for (const DefaultAgentSeed &seed : defaultAgentSeeds()) {
        if (!existing.contains(seed.agentID))
            missing << seed;
    }
    return missing;
}

QCoro::Task<bool> ManageAgentsViewModel::create(QString name, QString kind, QString model,
                                                QString avatarColor, QString reasoningEffort)
{
    // Hidden rows keep their ids: a new agent under one would overwrite it.
    const QString agentId = agentSlug(name, existingAgentIDs() | m_replyAgentIDs);
    QPointer<ManageAgentsViewModel> self(this);
    AgentAdminService service = m_service;
    // A named value: GCC destroys a braced temporary in a co_await twice.
    AgentAdminService::NewAgent agent {agentId, name, kind, model, avatarColor, reasoningEffort};
    const APIResult<DiscussionAgent> created = co_await service.create(std::move(agent));
    // Without the view model there is no list to refresh or message to set, but the caller still
    // learns what the server answered.
    if (!self)
        co_return created.ok();
    if (!created) {
        fail(changeFailedText);
        co_return false;
    }
    // The reload's outcome does not change the result. If creating works and reloading fails, this
    // returns true while errorMessage holds loadFailedText.
    co_await load();
    co_return true;
}

// The server's row is returned even if the view model is gone or the reload fails, so that
// LocalCoordinatorSetup::run() can go on with the new agent's id.
QCoro::Task<std::optional<DiscussionAgent>> ManageAgentsViewModel::createLocalAgent(QString name,
                                                                                    QString model)
{
    const QString agentId = agentSlug(name, existingAgentIDs() | m_replyAgentIDs);
    QPointer<ManageAgentsViewModel> self(this);
    AgentAdminService service = m_service;
    AgentAdminService::NewAgent agent {
        agentId, name, QStringLiteral("embedded"), model, localAgentColor, Contract::defaultEffort};
    const APIResult<DiscussionAgent> created = co_await service.create(std::move(agent));
    if (!created) {
        if (self)
            fail(changeFailedText);
        co_return std::nullopt;
    }
    if (self)
        co_await load();
    co_return created.value();
}

QCoro::Task<bool> ManageAgentsViewModel::setCoordinator(QString agentID)
{
    QPointer<ManageAgentsViewModel> self(this);
    AgentAdminService service = m_service;
    const APIResult<void> set = co_await service.setCoordinator(agentID);
    if (!self)
        co_return set.ok();
    if (!set) {
        fail(changeFailedText);
        co_return false;
    }
    // As in create(), true means that the server accepted the change, not that the list was
    // refreshed.
    co_await load();
    co_return true;
}

// Takes the agent by value, since a reference into m_agents would not survive the reload that
// replaces the list.
QCoro::Task<bool> ManageAgentsViewModel::remove(DiscussionAgent agent)
{
    QPointer<ManageAgentsViewModel> self(this);
    AgentAdminService service = m_service;
    const APIResult<void> removed = co_await service.remove(agent.agentId);
    if (!self)
        co_return removed.ok();
    // After a failure too: the server may have removed it all the same.
    co_await load();
    // load() suspends too, so the earlier check no longer holds and is repeated.
    if (!self)
        co_return removed.ok();
    // Set after the reload so that this text has the last word; if the reload fails as well, its
    // loadFailedText is overwritten.
    if (!removed)
        fail(changeFailedText);
    co_return removed.ok();
}

QCoro::Task<bool> ManageAgentsViewModel::restoreDefaultAgents()
{
    // Worked out once, before the first suspension, so a reload running meanwhile cannot alter the
    // list being walked. With nothing missing, the loop is skipped and the method just reloads.
    const QList<DefaultAgentSeed> missing = missingDefaultAgents();
    QPointer<ManageAgentsViewModel> self(this);
    AgentAdminService service = m_service;
    for (const DefaultAgentSeed &seed : missing) {
        // The id is passed as the kind too, as a default agent is named after its tool's kind.
        // Model and reasoning effort are left empty.
        AgentAdminService::NewAgent agent {seed.agentID, seed.displayName, seed.agentID,
                                           QString(),    seed.avatarColor, QString()};
        const APIResult<DiscussionAgent> created = co_await service.create(std::move(agent));
        // Returns false even if this create succeeded, because the remaining agents were not
        // attempted.
        if (!self)
            co_return false;
        if (!created) {
            fail(changeFailedText);
            co_return false;
        }
    }
    co_await load();
    co_return true;
}
