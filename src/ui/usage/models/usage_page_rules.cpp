#include "ui/usage/models/usage_page_rules.h"

#include "agents/adapters/coding_tools.h"
#include "tallowin_kit/coordination_contract.h"
#include "usage/agent_usage_registry.h"
#include "usage/plan_limits.h"
#include "usage/usage_readings.h"

#include <QStringList>

#include <algorithm>

namespace UsagePage {

int providerRank(const QString &provider)
{
    int rank = 0;
    for (const CodingTool &tool : CodingTools::all()) {
        if (!tool.usageRanked)
            continue;
        if (tool.usageProviderName == provider)
            return rank;
        ++rank;
    }
    return 100;
}

bool providerOrder(const QString &a, const QString &b)
{
    const int left = providerRank(a);
    const int right = providerRank(b);
    return left != right ? left < right : a < b;
}

QList<ProviderGroup> providerGroups(const QList<DiscussionAgent> &roster)
{
    QList<ProviderGroup> groups;
    for (const DiscussionAgent &agent : roster) {
        if (!agent.isOnline())
            continue;
        const QString provider = UsageReadings::providerName(agent.kind);
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const ProviderGroup &g) { return g.provider == provider; });
        if (group == groups.end()) {
            groups.append({provider, {}});
            group = groups.end() - 1;
        }
        group->agents.append(agent);
    }
    for (ProviderGroup &group : groups) {
        std::stable_sort(group.agents.begin(), group.agents.end(),
                         [](const DiscussionAgent &a, const DiscussionAgent &b) {
                             return a.displayName < b.displayName;
                         });
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const ProviderGroup &a, const ProviderGroup &b) {
                         return providerOrder(a.provider, b.provider);
                     });
    return groups;
}

QStringList waitingProviders(const QList<DiscussionAgent> &roster)
{
    QStringList providers;
    for (const DiscussionAgent &agent : roster) {
        // The roster's person and "everyone" rows, and agents no tool of this computer runs,
        // spend no plan here.
        const QString kind = agent.kind.value_or(QString()).trimmed().toLower();
        if (!TallowinKit::CoordinationContract::isKnownAgentKind(kind))
            continue;
        const QString provider = UsageReadings::providerName(agent.kind);
        if (!providers.contains(provider))
            providers.append(provider);
    }
    std::stable_sort(providers.begin(), providers.end(), providerOrder);
    return providers;
}

QString onlineKey(const QList<DiscussionAgent> &roster)
{
    QStringList parts;
    for (const DiscussionAgent &agent : roster)
        parts << agent.agentId
                + (agent.isOnline() ? QStringLiteral(":true") : QStringLiteral(":false"));
    return parts.join(QLatin1Char(','));
}

QString agentCount(qsizetype count)
{
    return QString::number(count)
        + (count == 1 ? QStringLiteral(" agent") : QStringLiteral(" agents"));
}

CardReading cardReading(const ProviderGroup &group, const PlanLimitRegistry &limits,
                        bool probeCompleted, bool waitedOut)
{
    for (const DiscussionAgent &agent : group.agents) {
        if (agent.agentId.isEmpty())
            continue;
        const QList<PlanWindow> windows = limits.windows(agent.agentId);
        if (windows.isEmpty())
            continue;
        const std::optional<PlanWindow> headline = UsageReadings::headlineWindow(windows);
        QList<PlanWindow> others = windows;
        if (headline)
            others.removeOne(*headline);
        return {CardReading::Kind::Window, headline, {}, others};
    }
    const std::optional<QString> kind
        = group.agents.isEmpty() ? std::nullopt : group.agents.first().kind;
    if (!waitedOut && PlanLimits::awaitsReading(kind, probeCompleted))
        return {CardReading::Kind::Checking, std::nullopt, {}};
    return {CardReading::Kind::Note, std::nullopt, PlanLimits::noReadingNote(kind)};
}

QString otherWindowLine(const PlanWindow &window)
{
    QString line = window.label + QStringLiteral(" · ") + QString::number(window.usedPercent)
        + QStringLiteral("% used");
    // A reset not known reads as "—": no refill to tell of.
    if (!window.resetsAt.isEmpty() && window.resetsAt != QStringLiteral("—"))
        line += QStringLiteral(" · refills ") + window.resetsAt;
    return line;
}

const DynamicColor &usedColor(qint64 percent)
{
    if (percent <= 54)
        return Tokens::success;
    return percent <= 69 ? Tokens::warning : Tokens::danger;
}

TWDialogSpec wakeDialog(const QList<DiscussionAgent> &offer, const std::optional<QString> &teamName,
                        std::function<void()> turnOn)
{
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Confirm;
    spec.key = QStringLiteral("wakeTeam");
    spec.symbol = QStringLiteral("power.circle");
    spec.scope = teamName.value_or(QStringLiteral("the team"));
    spec.title = QStringLiteral("Turn on the team?");
    spec.body = QStringLiteral("Plan usage is read through each agent's own coding tool, so it "
                               "only shows for agents that are running. They'll sit idle until "
                               "you send work.");
    for (const DiscussionAgent &agent : offer)
        spec.who.append({agent.displayName, agent.isOnline(), agent.agentId});
    spec.primary.title = offer.size() == 1 ? QStringLiteral("Turn on ") + offer.first().displayName
                                           : QStringLiteral("Turn on %1 agents").arg(offer.size());
    spec.primary.perform = [turnOn = std::move(turnOn)](const QString &) { turnOn(); };
    spec.cancelTitle = QStringLiteral("Cancel");
    return spec;
}

} // namespace UsagePage
