/*
 * Builds the subjects of bug reports, words them for display and JSON, and finds the claim that
 * belongs to one. The factory methods pass what the person saw through makeExcerpt and makeText,
 * so the texts are cut before they are stored. Later steps work on the stored fields alone:
 * displayLine adds the excerpt to a name for the subject, and matchingClaim compares ids with a
 * claim's scope or agent.
 */
#include "bug_report_subject.h"

#include "bug_claim.h"
#include "discussion/discussion_agent.h"
#include "tallowin_kit/text_rules.h"

#include <QRegularExpression>

namespace {

constexpr qsizetype excerptLimit = 80;

// Both texts come from the same source: the excerpt flattened to one line, the text with its line
// breaks. The voice is None because only messages have a speaker.
BugReportSubject textSubject(BugReportSubject::Kind kind, const QString &id,
                             const std::optional<QString> &agentId,
                             const std::optional<QString> &text)
{
    return {kind,
            id,
            agentId,
            BugReportSubject::makeExcerpt(text),
            BugReportSubject::makeText(text),
            BugReportSubject::Voice::None};
}

// Walks from the back, which gives the newest match only if the list is oldest first, as the
// evidence buffer keeps it.
std::optional<BugClaim> newest(const QList<BugClaim> &claims,
                               const std::function<bool(const BugClaim &)> &matches)
{
    for (auto it = claims.crbegin(); it != claims.crend(); ++it) {
        if (matches(*it))
            return *it;
    }
    return std::nullopt;
}

} // namespace

// These words go into the uploaded snapshot and the report object, so changing one changes what
// the receiver reads. The last kind leaves the switch and is answered by the final return, which
// gives the function a value on every path.
QString rawValue(BugReportSubject::Kind kind)
{
    switch (kind) {
    case BugReportSubject::Kind::Message:
        return QStringLiteral("message");
    case BugReportSubject::Kind::Task:
        return QStringLiteral("task");
    case BugReportSubject::Kind::Agent:
        return QStringLiteral("agent");
    case BugReportSubject::Kind::Permission:
        return QStringLiteral("permission");
    case BugReportSubject::Kind::Room:
        return QStringLiteral("room");
    case BugReportSubject::Kind::File:
        break;
    }
    return QStringLiteral("file");
}

QString rawValue(BugReportSubject::Voice voice)
{
    switch (voice) {
    case BugReportSubject::Voice::Human:
        return QStringLiteral("human");
    case BugReportSubject::Voice::Agent:
        return QStringLiteral("agent");
    case BugReportSubject::Voice::System:
        return QStringLiteral("system");
    case BugReportSubject::Voice::None:
        break;
    }
    return QStringLiteral("none");
}

std::optional<QString> BugReportSubject::makeExcerpt(const std::optional<QString> &source)
{
    if (!source)
        return std::nullopt;
    // With the Unicode option \s also matches white space outside ASCII, such as the no-break
    // space. The pattern is static, so it is compiled once.
    static const QRegularExpression whitespace(QStringLiteral("\\s+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    // Works on a copy, as replace changes the string in place. Trimming comes last and takes off
    // the single space that a run at either end has become: "  a \n b " turns into " a b " and
    // then "a b".
    QString flat = QString(*source).replace(whitespace, QStringLiteral(" ")).trimmed();
    if (flat.isEmpty())
        return std::nullopt;
    const QString head = TallowinKit::TextRules::graphemePrefix(flat, excerptLimit);
    // Equal sizes mean the prefix cut nothing off. Otherwise the ellipsis is added on top of the
    // 80 characters, not counted among them.
    if (head.size() == flat.size())
        return flat;
    return head + QStringLiteral("…");
}

std::optional<QString> BugReportSubject::makeText(const std::optional<QString> &source)
{
    if (!source)
        return std::nullopt;
    // Trimmed before the cut, so white space at the start uses up none of the limit.
    const QString trimmed = source->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return BugTextCuts::cutText(trimmed);
}

BugReportSubject BugReportSubject::task(const QString &id, const std::optional<QString> &agentId,
                                        const std::optional<QString> &text)
{
    return textSubject(Kind::Task, id, agentId, text);
}

BugReportSubject BugReportSubject::file(const QString &id, const std::optional<QString> &agentId,
                                        const std::optional<QString> &text)
{
    return textSubject(Kind::File, id, agentId, text);
}

// Action "Run" and detail "ls" give the excerpt "Run" and the text "Run — ls". With one part empty
// the dash goes too; with both empty the join is an empty string, which makeText turns into none.
BugReportSubject BugReportSubject::permission(const QString &id,
                                              const std::optional<QString> &agentId,
                                              const std::optional<QString> &action,
                                              const std::optional<QString> &detail)
{
    QStringList parts;
    for (const std::optional<QString> &part : {action, detail}) {
        if (part && !part->isEmpty())
            parts.append(*part);
    }
    return {Kind::Permission,
            id,
            agentId,
            makeExcerpt(action),
            makeText(parts.join(QStringLiteral(" — "))),
            Voice::None};
}

BugReportSubject BugReportSubject::room(const QString &id, const std::optional<QString> &name)
{
    return textSubject(Kind::Room, id, std::nullopt, name);
}

// The id is stored twice because the two readers differ: matchingClaim compares id, while
// displayLine looks up the name by agentId.
BugReportSubject BugReportSubject::agent(const QString &agentId)
{
    return {Kind::Agent, agentId, agentId, std::nullopt, std::nullopt, Voice::None};
}

QString BugReportSubject::displayLine(const QList<DiscussionAgent> &agents,
                                      const QHash<QString, QString> &retiredNames) const
{
    // A subject without an agent is looked up under an empty id, and "An agent" stands in when no
    // name is found.
    const auto agentName = [&] {
        return BugClaims::agentDisplayName(agentId.value_or(QString()), agents, retiredNames)
            .value_or(QStringLiteral("An agent"));
    };
    QString line;
    switch (kind) {
    case Kind::Task:
        line = QStringLiteral("Card");
        break;
    case Kind::Agent:
        line = agentName();
        break;
    case Kind::Permission:
        line = QStringLiteral("Permission request");
        break;
    case Kind::Room:
        line = QStringLiteral("Room");
        break;
    case Kind::File:
        line = QStringLiteral("File");
        break;
    case Kind::Message:
        // The voice matters for messages alone. System and None share the last wording.
        if (voice == Voice::Human)
            line = QStringLiteral("Your message");
        else if (voice == Voice::Agent)
            line = agentName() + QStringLiteral("’s message");
        else
            line = QStringLiteral("A system message");
        break;
    }
    if (excerpt && !excerpt->isEmpty())
        line += QStringLiteral(" — “") + *excerpt + QStringLiteral("”");
    return line;
}

std::optional<BugClaim> BugReportSubject::matchingClaim(std::optional<BugClaimKind> kind,
                                                        const QList<BugClaim> &claims) const
{
    const auto passes = [kind](const BugClaim &claim) { return !kind || claim.kind == *kind; };
    // An agent is matched by the claim's agentId, the other kinds by the claim's scope. The
    // parameter hides the member of the same name, hence this->kind.
    if (this->kind == Kind::Agent) {
        return newest(claims, [&](const BugClaim &claim) {
            return passes(claim) && claim.agentId && *claim.agentId == id;
        });
    }
    const std::optional<BugClaim> scoped = newest(claims, [&](const BugClaim &claim) {
        return passes(claim) && claim.scope && *claim.scope == id;
    });
    // Only an agent's message with a known sender goes on to the second search; for the rest, no
    // scoped claim means no claim.
    if (scoped || this->kind != Kind::Message || voice != Voice::Agent || !agentId)
        return scoped;
    // This search doesn't apply the requested kind: a caller who asks for another kind can still
    // get an AttributionFallback claim here.
    return newest(claims, [&](const BugClaim &claim) {
        return claim.kind == BugClaimKind::AttributionFallback && claim.agentId
            && *claim.agentId == *agentId;
    });
}

// The agent and the two texts are left out when absent; kind, id and voice are always written.
QJsonObject BugReportSubject::toJson() const
{
    QJsonObject json {{QStringLiteral("kind"), rawValue(kind)},
                      {QStringLiteral("id"), id},
                      {QStringLiteral("voice"), rawValue(voice)}};
    if (agentId)
        json.insert(QStringLiteral("agentId"), *agentId);
    if (excerpt)
        json.insert(QStringLiteral("excerpt"), *excerpt);
    if (text)
        json.insert(QStringLiteral("text"), *text);
    return json;
}
