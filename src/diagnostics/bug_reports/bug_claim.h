#pragma once

#include "agents/ports/terminal_recorders.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

struct DiscussionAgent;

// The claim kinds as stored and sent ("workEnded", ...) and as the report sheet names them
// ("Working state", ...).
QString rawValue(BugClaimKind kind);
std::optional<BugClaimKind> bugClaimKindFromRawValue(const QString &raw);
QString label(BugClaimKind kind);
inline constexpr int bugClaimKindCount = int(BugClaimKind::AppCrash) + 1;

namespace BugClaims {

// The claim's own encoding: "id" in upper case, "at" as ISO 8601, absent optionals left out.
QJsonObject toJson(const BugClaim &claim);
std::optional<BugClaim> fromJson(const QJsonValue &value);

// Kind, agent and detail: two claims that share it repeat each other.
QString fingerprint(const BugClaim &claim);

// The watchdog's report that the main thread stood still for `nanoseconds` and came back.
BugClaim mainThreadStall(quint64 nanoseconds, const std::optional<QString> &note,
                         const QDateTime &at);

// The agent's name for the texts: the roster's name, else a retired agent's kept name (under
// its folded client id); none for a blank id or one that resolves nowhere.
std::optional<QString> agentDisplayName(const QString &agentId,
                                        const QList<DiscussionAgent> &agents,
                                        const QHash<QString, QString> &retiredNames);

// "Ana stopped working — …" for a claim about an agent ("An agent …" when it resolves nowhere);
// the summary with its first character upper-cased otherwise.
QString displayTitle(const BugClaim &claim, const QList<DiscussionAgent> &agents,
                     const QHash<QString, QString> &retiredNames);

// "just now", "42s ago", "3m ago", "2h ago".
QString ageText(const QDateTime &at, const QDateTime &now);

} // namespace BugClaims

// Text cutting, counted in user-perceived characters.
namespace BugTextCuts {
inline constexpr qsizetype fullTextLimit = 2048;
// More than 2048: the first 2048 and "…[truncated]".
QString cutText(const QString &text);
// The last 2048, unmarked (terminal output, whose end matters most).
QString lastCharacters(const QString &text, qsizetype count = fullTextLimit);
} // namespace BugTextCuts
