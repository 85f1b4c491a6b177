#pragma once

#include "agents/ports/agent_usage.h"
#include "discussion/discussion_agent.h"
#include "tallowin_kit/duration.h"
#include "ui/kit/dialog_spec.h"
#include "ui/kit/tokens.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class PlanLimitRegistry;

// What the Usage page shows, as plain rules over the roster and the plan windows.
namespace UsagePage {

inline const QString legend
    = QStringLiteral("Green has room, amber is tightening, red is nearly out.");

// One provider's online agents, sorted by display name.
struct ProviderGroup
{
    QString provider;
    QList<DiscussionAgent> agents;
    bool operator==(const ProviderGroup &) const = default;
};

// The place of the provider's tool among the `usageRanked` coding tools, by its
// `usageProviderName` (Claude 0, OpenAI Codex 1, Cursor 2, Local (Ollama) 3); any other 100.
int providerRank(const QString &provider);
// Whether `a` comes before `b`: the lower rank first (equal ranks by name).
bool providerOrder(const QString &a, const QString &b);
// The roster's online agents (exactly "online") by provider, in provider order.
QList<ProviderGroup> providerGroups(const QList<DiscussionAgent> &roster);
// The providers whose agents (of a coding tool or a model provider) the workspace holds, online
// or not, each once in provider order:
// the cards that wait for an agent before any is online. None for a workspace without agents.
QStringList waitingProviders(const QList<DiscussionAgent> &roster);
// "id:true,id:false,…" for every roster agent in roster order: it changes whenever an agent
// comes online, goes offline, joins or leaves.
QString onlineKey(const QList<DiscussionAgent> &roster);
// "1 agent", "2 agents".
QString agentCount(qsizetype count);

// How long a card waits for a reading before it gives the provider's note instead: a tool that
// reports nothing (a Codex agent before its first turn, a probe that never answers) would
// otherwise leave it checking for good.
inline constexpr TallowinKit::Milliseconds checkingTimeout {20000};

// What a provider card shows under its header: the headline window of the first agent (in name
// order) that has windows, with that agent's other windows (a Codex reading's weekly one beside
// its five-hour one) in the order the reading gave them, else the checking row while a reading is
// still expected and the card has not waited `checkingTimeout` for it, else the provider's note.
struct CardReading
{
    enum class Kind { Window, Checking, Note };
    Kind kind = Kind::Note;
    std::optional<PlanWindow> window;
    QString note;
    QList<PlanWindow> others;
    bool operator==(const CardReading &) const = default;
};
// One of a card's other windows on a line: "Weekly · 41% used · refills Mon 3:00 PM".
QString otherWindowLine(const PlanWindow &window);
CardReading cardReading(const ProviderGroup &group, const PlanLimitRegistry &limits,
                        bool probeCompleted, bool waitedOut);

// The colour of a used share: success to 54 %, warning to 69 %, danger from 70 %.
const DynamicColor &usedColor(qint64 percent);

// The offer to turn on the team's agents that are not online, for `teamName` ("the team" when
// none); its primary action is `turnOn`.
TWDialogSpec wakeDialog(const QList<DiscussionAgent> &offer, const std::optional<QString> &teamName,
                        std::function<void()> turnOn);

} // namespace UsagePage
