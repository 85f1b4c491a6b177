/*
 * Builds the sentences that tell a coordinator about its team, a deadline and a note. castMember
 * merges what the roster holds on an agent with the persona seated for it, and both teamCast and
 * rosterLine start from that merge, so the two views agree on role, strength, model and effort.
 * The lines from rosterLines are in the form teamSnapshot takes. Nothing is stored between calls,
 * and the current time comes in as an argument.
 */
#include "coordinator_briefing_texts.h"

#include "coordination/delivery/delivery_predicates.h"
#include "coordination/ports/seat_reading.h"
#include "discussion/discussion_agent.h"
#include "dispatch_state_fact.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/json_value.h"
#include "tallowin_kit/text_rules.h"

#include <QMap>

#include <cmath>

namespace {

// The agent's non-empty roles, untrimmed.
QStringList filledRoles(const DiscussionAgent &agent)
{
    QStringList roles;
    for (const QString &role : agent.roles.value_or(QStringList())) {
        if (!role.isEmpty())
            roles.append(role);
    }
    return roles;
}

// Skips empty parts so that a separator stands only between two texts: {"", "high"} joined with "
// · " gives "high". Two empty parts give an empty string, which rosterLine tests to leave a
// section out.
QString joinedFilled(const QStringList &parts, const QString &separator)
{
    QStringList filled;
    for (const QString &part : parts) {
        if (!part.isEmpty())
            filled.append(part);
    }
    return filled.join(separator);
}

} // namespace

namespace CoordinatorBriefing {

CastMember castMember(const DiscussionAgent &agent, const SeatReading &recipes,
                      const ProviderRegistry &providers)
{
    CastMember member;
    member.name = agent.displayName.trimmed();
    // The id is tried as the roster spells it, and in lower case only if that finds no persona.
    std::optional<AgentRecipe> persona = recipes.recipe(agent.agentId);
    if (!persona)
        persona = recipes.recipe(agent.agentId.toLower());
    const QString personaRole = persona ? persona->role.trimmed() : QString();
    if (!personaRole.isEmpty()) {
        member.role = personaRole;
    } else {
        // Roles are trimmed before joining so that a blank one drops out: {" qa ", " ", "dev"}
        // becomes "qa/dev".
        QStringList roles;
        for (const QString &role : agent.roles.value_or(QStringList()))
            roles.append(role.trimmed());
        member.role = joinedFilled(roles, QStringLiteral("/"));
    }
    if (persona) {
        member.strength = persona->strength.trimmed();
        member.tagline = persona->tagline.trimmed();
    }
    member.model = agentRuntimeLabel(agent, providers).value_or(QString());
    member.effort = agent.reasoningEffort.value_or(QString()).trimmed();
    return member;
}

int castRichness(const CastMember &member)
{
    // The weights are powers of two, so a filled field outweighs all the later ones together: a
    // role alone scores 16, while strength, tagline, model and effort without a role reach 15.
    return (member.role.isEmpty() ? 0 : 16) + (member.strength.isEmpty() ? 0 : 8)
        + (member.tagline.isEmpty() ? 0 : 4) + (member.model.isEmpty() ? 0 : 2)
        + (member.effort.isEmpty() ? 0 : 1);
}

QList<CastMember> teamCast(const QList<DiscussionAgent> &roster, const QString &excludedAgentId,
                           const SeatReading &recipes, const ProviderRegistry &providers)
{
    const QString excluded = canonicalAgentID(excludedAgentId);
    // Keyed by lowercased name, which is also the order of the result.
    QMap<QString, CastMember> byName;
    for (const DiscussionAgent &agent : roster) {
        if (agent.effectiveStatus != u"online" || canonicalAgentID(agent.agentId) == excluded)
            continue;
        const QString name = agent.displayName.trimmed();
        if (name.isEmpty())
            continue;
        const CastMember member = castMember(agent, recipes, providers);
        const QString key = name.toLower();
        const auto earlier = byName.constFind(key);
        // An equal score keeps the stored entry. If that one has role and model it scores 18, and
        // a later namesake with role and strength scores 24 and replaces it.
        if (earlier != byName.cend() && castRichness(earlier.value()) >= castRichness(member))
            continue;
        byName.insert(key, member);
    }
    return byName.values();
}

std::optional<QString> rosterLine(const DiscussionAgent &agent, const SeatReading &recipes,
                                  const ProviderRegistry &providers)
{
    const QString name = agent.displayName.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    const QString presence
        = agent.effectiveStatus == u"online" ? QStringLiteral("online") : QStringLiteral("offline");
    const QStringList roles = filledRoles(agent);
    const QString joinedRoles = roles.join(u'/');
    QString rolesText
        = roles.isEmpty() ? QStringLiteral("no roles") : QStringLiteral("roles: ") + joinedRoles;
    const CastMember member = castMember(agent, recipes, providers);
    // Persona text is added only when it says more than the plain roles. If the cast role equals
    // the joined roles and there is no strength or tagline, the line stays "roles: a/b" instead of
    // naming them twice.
    if (!member.strength.isEmpty() || !member.tagline.isEmpty()
        || (!member.role.isEmpty() && member.role != joinedRoles)) {
        const QString detail = joinedFilled(
            {clippedOneLine(member.strength, 90), clippedOneLine(member.tagline, 80)},
            QStringLiteral(" — "));
        QString head;
        if (member.role.isEmpty())
            head = detail;
        else if (detail.isEmpty())
            head = member.role;
        else
            head = member.role + QStringLiteral(": ") + detail;
        // With no roles the head replaces "no roles", otherwise the roles follow it. Role
        // "Reviewer", strength "finds races" and roles {"qa"} give "Reviewer: finds races, roles:
        // qa".
        rolesText = roles.isEmpty() ? head : head + QStringLiteral(", ") + rolesText;
    }
    const QString runtime = joinedFilled({member.model, member.effort}, QStringLiteral(" · "));
    QString line = name + QStringLiteral(" — ") + presence + QStringLiteral(", ") + rolesText;
    if (!runtime.isEmpty())
        line += QStringLiteral(" [") + runtime + u']';
    return line;
}

QStringList rosterLines(const QList<DiscussionAgent> &roster, const SeatReading &recipes,
                        const ProviderRegistry &providers)
{
    QStringList lines;
    for (const DiscussionAgent &agent : roster) {
        if (const std::optional<QString> line = rosterLine(agent, recipes, providers))
            lines.append(*line);
    }
    return lines;
}

std::optional<QString> teamIntro(const std::optional<QString> &teamName)
{
    if (!teamName || teamName->trimmed().isEmpty())
        return std::nullopt;
    return QStringLiteral(" Your team is \"") + oneLineForm(*teamName) + QStringLiteral("\".");
}

QString teamSnapshot(const QStringList &lines, const std::optional<QDateTime> &readAt,
                     const QDateTime &now)
{
    // An empty list changes the instruction itself, because there is nobody to hand work to.
    if (lines.isEmpty())
        return QStringLiteral(" There are no other agents in this workspace yet — the "
                              "hand-it-off rule is suspended: answer requests yourself, or tell "
                              "the human.");
    return QStringLiteral(" Team snapshot (") + freshnessText(readAt, now)
        + QStringLiteral("; presence and roles may have changed since — list_agents re-checks): ")
        + lines.join(QStringLiteral("; "))
        + QStringLiteral(". Hand each card to the teammate whose role fits it, and weigh model and "
                         "effort against the card's difficulty — hard work to a stronger model, "
                         "routine cards to a cheaper seat.");
}

QString dueText(const QDateTime &estimate, const QDateTime &now)
{
    // Divided as doubles so that the rounding sees the fraction: 45 s is 0.75 and gives "due in
    // 1m", 29 s gives "due now", and 30 s past the estimate is -0.5, which rounds to -1 and gives
    // "overdue 1m".
    const double seconds = double(now.msecsTo(estimate)) / 1000.0;
    const qint64 minutes = qint64(std::round(seconds / 60.0));
    if (minutes == 0)
        return QStringLiteral("due now");
    if (minutes < 0)
        return QStringLiteral("overdue %1m").arg(-minutes);
    return QStringLiteral("due in %1m").arg(minutes);
}

std::optional<QString> noteSummary(const QString &text)
{
    QString summary = text;
    // Text that does not decode stays as it is, and so does JSON that is neither an object nor a
    // string, such as 42.
    if (const std::optional<TallowinKit::JSONValue> json
        = TallowinKit::JSONValue::decode(text.toUtf8())) {
        if (json->isObject()) {
            const std::optional<QString> note
                = TallowinKit::stringMember(json, QStringLiteral("note"));
            // An object without a string "note" yields no summary, so its raw JSON is not shown as
            // one.
            if (!note)
                return std::nullopt;
            summary = *note;
        } else if (const std::optional<QString> quoted = json->stringValue()) {
            summary = *quoted;
        }
    }
    summary = singleLine(summary);
    if (summary.isEmpty())
        return std::nullopt;
    // Measured after flattening, on the text that is returned, and in graphemes so that the cut
    // cannot split a combined character. 601 graphemes become 599 plus the ellipsis, 600 in all.
    if (TallowinKit::TextRules::graphemeCount(summary) > 600)
        return TallowinKit::TextRules::graphemePrefix(summary, 599) + u'…';
    return summary;
}

} // namespace CoordinatorBriefing
