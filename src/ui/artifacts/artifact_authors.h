#pragma once

#include "discussion/discussion_agent.h"
#include "memory/object_detail_records.h"
#include "tallowin_kit/clock.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class BugReportRecording;

// Who wrote a file: its provenance sources (client words such as "claude-mcp" or "manual")
// turned into the human user, a roster agent, a retired agent's kept name or, last, a guessed
// name; every guess also files an attribution-fallback claim. Main thread; no state.
namespace ArtifactAuthors {

struct Author
{
    std::optional<QString> agentID; // none for the human
    QString displayName;
    bool isHuman = false;
    bool isResolved = true;

    // The agent id (or "human") followed directly by the name: "humanYou".
    QString id() const { return agentID.value_or(QStringLiteral("human")) + displayName; }
    friend bool operator==(const Author &, const Author &) = default;
};

// "manual", "native", "app", "user", "you".
const QSet<QString> &humanSources();

// The current source, then the history's, trimmed, lower-cased, "unknown" and empties skipped,
// Claude, Cursor and Codex aliases folded, each word once in the order first seen.
QStringList normalizedSources(const MemoryObjectDetailDTO &object);

// What resolving reads and where its guesses are filed.
struct Resolving
{
    const QList<DiscussionAgent> &rosterAgents;
    const QHash<QString, QString> &retiredNamesByAgentKey;
    BugReportRecording &claims;
    const TallowinKit::Clock &clock;
};

// One author per source, in order.
QList<Author> resolve(const QStringList &sources, const Resolving &reading);

// "Ada", "Ada and Codex", "Ada, Codex and 1 other", "Ada, Codex and 3 others"; empty for none.
QString joinedNames(const QList<Author> &authors);

} // namespace ArtifactAuthors
