/*
 * Turns the source words recorded on an object into authors, and the authors into one line of
 * names. Words are first cleaned and folded, then each is tried against the human words, the
 * roster and the retired names, and the first match wins. Nothing is kept between calls, so a
 * source that still has no match files a new claim each time it is resolved.
 */
#include "ui/artifacts/artifact_authors.h"

#include "agents/ports/terminal_recorders.h"
#include "discussion/sender_attribution.h"
#include "foundation/agent_id.h"
#include "realtime/workspace_roster_store.h"

#include <QUuid>

namespace ArtifactAuthors {

namespace {

QString trimmedSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

// The words are lower case, so a caller has to lower-case its own word before looking it up.
const QSet<QString> &humanSources()
{
    static const QSet<QString> sources {QStringLiteral("manual"), QStringLiteral("native"),
                                        QStringLiteral("app"), QStringLiteral("user"),
                                        QStringLiteral("you")};
    return sources;
}

QStringList normalizedSources(const MemoryObjectDetailDTO &object)
{
    // The current source leads the list, so it also comes first among the authors.
    QList<std::optional<QString>> candidates {object.provenance.source};
    for (const ProvenanceEntryDTO &entry :
         object.provenanceHistory.value_or(QList<ProvenanceEntryDTO>()))
        candidates.append(entry.source);
    QStringList taken;
    for (const std::optional<QString> &candidate : candidates) {
        if (!candidate)
            continue;
        const QString word = candidate->trimmed().toLower();
        if (word.isEmpty() || word == QLatin1String("unknown"))
            continue;
        // Folding comes before the duplicate check, so two aliases of one client end up as a
        // single author.
        const QString source = canonicalAgentID(word);
        if (!taken.contains(source))
            taken.append(source);
    }
    return taken;
}

QList<Author> resolve(const QStringList &sources, const Resolving &reading)
{
    QList<Author> authors;
    authors.reserve(sources.size());
    for (const QString &source : sources) {
        // The key serves only the lookup of retired names; the author keeps the source itself as
        // its id.
        const QString key = canonicalClientID(source);
        if (humanSources().contains(source.toLower())) {
            authors.append({std::nullopt, QStringLiteral("You"), true, true});
            continue;
        }
        // A roster agent whose display name is blank does not count as a match and falls through
        // to the retired names.
        if (const auto agent = WorkspaceRosterStore::resolveAgent(source, reading.rosterAgents)) {
            const QString name = trimmedSpacesAndTabs(agent->displayName);
            if (!name.isEmpty()) {
                authors.append({agent->agentId, name, false, true});
                continue;
            }
        }
        const QString retired = reading.retiredNamesByAgentKey.value(key);
        if (!retired.isEmpty()) {
            authors.append({source, retired, false, true});
            continue;
        }
        BugClaim claim;
        claim.id = QUuid::createUuid();
        claim.at = reading.clock.now();
        claim.kind = BugClaimKind::AttributionFallback;
        claim.agentId = source;
        claim.summary = QStringLiteral(
            "we could not match this to anyone on the roster, so we guessed a name");
        claim.detail = QStringLiteral("artifact");
        reading.claims.recordClaim(claim);
        // The author is marked unresolved, which lets a caller tell a guessed name from a known
        // one.
        authors.append({source, sourceDisplayName(source), false, false});
    }
    return authors;
}

QString joinedNames(const QList<Author> &authors)
{
    switch (authors.size()) {
    case 0:
        return {};
    case 1:
        return authors[0].displayName;
    case 2:
        return authors[0].displayName + QStringLiteral(" and ") + authors[1].displayName;
    default: {
        // Two names are written out, so five authors leave 3 others and three leave "1 other".
        const qsizetype others = authors.size() - 2;
        return authors[0].displayName + QStringLiteral(", ") + authors[1].displayName
            + QStringLiteral(" and ") + QString::number(others)
            + (others == 1 ? QStringLiteral(" other") : QStringLiteral(" others"));
    }
    }
}

} // namespace ArtifactAuthors
