#pragma once

#include "agents/ports/terminal_recorders.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

struct DiscussionAgent;

// What a bug report is about: one message, card ("task"), agent, permission request, room or
// file the person saw. Its texts are cut on the way in: a one-line excerpt of at most 80
// characters and "…", a text of at most 2048 and "…[truncated]".
struct BugReportSubject
{
    enum class Kind { Message, Task, Agent, Permission, Room, File };
    // Who spoke a message; other subjects carry none.
    enum class Voice { Human, Agent, System, None };

    Kind kind = Kind::Message;
    QString id;
    std::optional<QString> agentId;
    std::optional<QString> excerpt;
    std::optional<QString> text;
    Voice voice = Voice::None;

    bool operator==(const BugReportSubject &) const = default;

    // White-space runs as one space, trimmed; none when empty; past 80 characters the first 80
    // and "…".
    static std::optional<QString> makeExcerpt(const std::optional<QString> &source);
    // Trimmed, inner line breaks kept; none when empty; past 2048 characters the first 2048 and
    // "…[truncated]".
    static std::optional<QString> makeText(const std::optional<QString> &source);

    static BugReportSubject task(const QString &id, const std::optional<QString> &agentId,
                                 const std::optional<QString> &text);
    static BugReportSubject file(const QString &id, const std::optional<QString> &agentId,
                                 const std::optional<QString> &text);
    // The text is the action and the detail joined by " — " (each left out when empty); the
    // excerpt the action alone.
    static BugReportSubject permission(const QString &id, const std::optional<QString> &agentId,
                                       const std::optional<QString> &action,
                                       const std::optional<QString> &detail);
    static BugReportSubject room(const QString &id, const std::optional<QString> &name);
    // An agent of the roster: its id as both id and agent, no texts.
    static BugReportSubject agent(const QString &agentId);

    // "Card — “…”", "Ana’s message — “…”", "A system message"...
    QString displayLine(const QList<DiscussionAgent> &agents,
                        const QHash<QString, QString> &retiredNames) const;

    // The newest claim (of `kind`, when given) about this subject; for an agent's message
    // without one, the newest attribution claim about its sender.
    std::optional<BugClaim> matchingClaim(std::optional<BugClaimKind> kind,
                                          const QList<BugClaim> &claims) const;

    QJsonObject toJson() const;
};
Q_DECLARE_METATYPE(BugReportSubject)

QString rawValue(BugReportSubject::Kind kind);
QString rawValue(BugReportSubject::Voice voice);
