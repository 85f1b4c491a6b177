/*
 * Turns bug claims into JSON and back, builds the claim for a stalled main thread, and words
 * claims for display. One table supplies both the stored and the shown name of a kind; the
 * encoding, the decoding and the fingerprint go through it. Display titles draw agent names from
 * the roster first and then from the retired names. The text cuts at the end count graphemes, so
 * that no user-perceived character is split. Nothing here keeps state between calls.
 */
#include "bug_claim.h"

#include "diagnostics/debug_mirror/debug_event.h"

#include "discussion/discussion_agent.h"
#include "discussion/sender_attribution.h"
#include "realtime/workspace_roster_store.h"
#include "tallowin_kit/iso8601_date_parser.h"
#include "tallowin_kit/text_rules.h"

#include <QTextBoundaryFinder>

#include <array>

namespace {

struct KindNames
{
    const char *raw;
    const char *label;
};

// Indexed by the enum's value, so rows must stay in BugClaimKind's order: a row out of place
// misnames kinds in both directions. Changing a raw name makes claims stored under the old one
// fail to decode.
constexpr std::array<KindNames, bugClaimKindCount> claimKindNames {{
    {"workEnded", "Working state"},
    {"attributionFallback", "Attribution"},
    {"presenceChange", "Presence"},
    {"attentionRaised", "Attention"},
    {"dispatchAnomaly", "Delivery"},
    {"boardMove", "Board"},
    {"boardRule", "Board rules"},
    {"markdownDepthRefused", "Rendering"},
    {"mainThreadStall", "Responsiveness"},
    {"appCrash", "Stability"},
}};

} // namespace

QString rawValue(BugClaimKind kind)
{
    return QString::fromLatin1(claimKindNames.at(std::size_t(kind)).raw);
}

std::optional<BugClaimKind> bugClaimKindFromRawValue(const QString &raw)
{
    for (std::size_t i = 0; i < claimKindNames.size(); ++i) {
        if (raw == QLatin1String(claimKindNames.at(i).raw))
            return BugClaimKind(i);
    }
    return std::nullopt;
}

QString label(BugClaimKind kind)
{
    return QString::fromLatin1(claimKindNames.at(std::size_t(kind)).label);
}

namespace BugClaims {

QJsonObject toJson(const BugClaim &claim)
{
    QJsonObject json {{QStringLiteral("id"), claim.id.toString(QUuid::WithoutBraces).toUpper()},
                      {QStringLiteral("at"), debugJSONDate(claim.at)},
                      {QStringLiteral("kind"), rawValue(claim.kind)},
                      {QStringLiteral("summary"), claim.summary}};
    if (claim.agentId)
        json.insert(QStringLiteral("agentId"), *claim.agentId);
    if (claim.detail)
        json.insert(QStringLiteral("detail"), *claim.detail);
    if (claim.scope)
        json.insert(QStringLiteral("scope"), *claim.scope);
    return json;
}

std::optional<BugClaim> fromJson(const QJsonValue &value)
{
    const QJsonObject json = value.toObject();
    const QUuid id = QUuid::fromString(json.value(QLatin1String("id")).toString());
    const std::optional<QDateTime> at = TallowinKit::ISO8601DateParser::parse(
        std::optional<QString>(json.value(QLatin1String("at")).toString()));
    const std::optional<BugClaimKind> kind
        = bugClaimKindFromRawValue(json.value(QLatin1String("kind")).toString());
    const QJsonValue summary = json.value(QLatin1String("summary"));
    // A non-object was read as an empty object above, so those reads did no harm and the refusal
    // can wait until here. An empty summary string passes; a missing one does not.
    if (!value.isObject() || id.isNull() || !at || !kind || !summary.isString())
        return std::nullopt;
    BugClaim claim {id, *at, *kind, std::nullopt, summary.toString(), std::nullopt, std::nullopt};
    // A member of the wrong type counts as absent and does not sink the claim.
    const auto optionalText = [&json](const char *key) -> std::optional<QString> {
        const QJsonValue member = json.value(QLatin1String(key));
        return member.isString() ? std::optional(member.toString()) : std::nullopt;
    };
    claim.agentId = optionalText("agentId");
    claim.detail = optionalText("detail");
    claim.scope = optionalText("scope");
    return claim;
}

QString fingerprint(const BugClaim &claim)
{
    // A board move by a1 without detail gives "boardMove|a1|"; id, time, summary and scope play no
    // part.
    return rawValue(claim.kind) + QLatin1Char('|') + claim.agentId.value_or(QString())
        + QLatin1Char('|') + claim.detail.value_or(QString());
}

BugClaim mainThreadStall(quint64 nanoseconds, const std::optional<QString> &note,
                         const QDateTime &at)
{
    // 2,340,000,000 ns becomes "2.3s". The length is part of the detail and so of the fingerprint:
    // stalls of 2.3s and 2.4s do not count as repeats.
    QString detail = QString::asprintf("%.1fs", double(nanoseconds) / 1e9);
    if (note)
        detail += QStringLiteral(" · ") + *note;
    return BugClaim {QUuid::createUuid(),
                     at,
                     BugClaimKind::MainThreadStall,
                     std::nullopt,
                     QStringLiteral("the app stopped responding, then recovered"),
                     detail,
                     std::nullopt};
}

std::optional<QString> agentDisplayName(const QString &agentId,
                                        const QList<DiscussionAgent> &agents,
                                        const QHash<QString, QString> &retiredNames)
{
    if (agentId.trimmed().isEmpty())
        return std::nullopt;
    if (const std::optional<DiscussionAgent> agent
        = WorkspaceRosterStore::resolveAgent(agentId, agents)) {
        const QString name = agent->displayName.trimmed();
        if (!name.isEmpty())
            return name;
    }
    // Also reached when the roster knows the agent but its name is blank. A missing key yields an
    // empty string, which counts as no name.
    const QString retired = retiredNames.value(canonicalClientID(agentId));
    if (!retired.isEmpty())
        return retired;
    return std::nullopt;
}

QString displayTitle(const BugClaim &claim, const QList<DiscussionAgent> &agents,
                     const QHash<QString, QString> &retiredNames)
{
    if (claim.agentId) {
        return agentDisplayName(*claim.agentId, agents, retiredNames)
                   .value_or(QStringLiteral("An agent"))
            + QLatin1Char(' ') + claim.summary;
    }
    if (claim.summary.isEmpty())
        return claim.summary;
    // The first user-perceived character, upper-cased.
    const QString first = TallowinKit::TextRules::graphemePrefix(claim.summary, 1);
    // Skips by the original character's length, since upper-casing can lengthen it: "ß" becomes
    // "SS".
    return first.toUpper() + claim.summary.mid(first.size());
}

QString ageText(const QDateTime &at, const QDateTime &now)
{
    // Whole units, rounded down: 5,400 s is "1h ago". A time in the future gives a negative count
    // and reads "just now".
    const qint64 seconds = at.msecsTo(now) / 1000;
    if (seconds < 10)
        return QStringLiteral("just now");
    if (seconds < 60)
        return QStringLiteral("%1s ago").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1m ago").arg(seconds / 60);
    return QStringLiteral("%1h ago").arg(seconds / 3600);
}

} // namespace BugClaims

namespace BugTextCuts {

QString cutText(const QString &text)
{
    // Fewer code units than the limit are fewer characters too.
    if (text.size() <= fullTextLimit)
        return text;
    const QString head = TallowinKit::TextRules::graphemePrefix(text, fullTextLimit);
    // Over the limit in code units but not in characters: 1,500 two-unit emoji make 3,000 units
    // and come back uncut.
    if (head.size() == text.size())
        return text;
    return head + QStringLiteral("…[truncated]");
}

QString lastCharacters(const QString &text, qsizetype count)
{
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    qsizetype start = text.size();
    // Steps back one character at a time: "abcd" with count 2 moves start to 3, then 2, and gives
    // "cd". Reaching 0 means the whole text fits.
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous <= 0)
            return text;
        start = previous;
    }
    return text.mid(start);
}

} // namespace BugTextCuts
