#pragma once

#include "tallowin_kit/text_rules.h"

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

struct WorkPackageLinkDTO;

// A room's lifecycle status. Every text decodes: an unknown word is Unknown.
enum class WPStatus { Active, Blocked, Shipped, Abandoned, Unknown };

inline constexpr std::array<WPStatus, 5> allWPStatuses {
    WPStatus::Active, WPStatus::Blocked, WPStatus::Shipped, WPStatus::Abandoned, WPStatus::Unknown};

inline QString wpStatusRawValue(WPStatus status)
{
    switch (status) {
    case WPStatus::Active:
        return QStringLiteral("active");
    case WPStatus::Blocked:
        return QStringLiteral("blocked");
    case WPStatus::Shipped:
        return QStringLiteral("shipped");
    case WPStatus::Abandoned:
        return QStringLiteral("abandoned");
    case WPStatus::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// The status whose raw text is `raw` exactly (case-sensitive), else none.
inline std::optional<WPStatus> wpStatusMatching(const QString &raw)
{
    for (WPStatus status : allWPStatuses) {
        if (wpStatusRawValue(status) == raw)
            return status;
    }
    return std::nullopt;
}

// Shipped or abandoned.
inline bool isClosed(WPStatus status)
{
    return status == WPStatus::Shipped || status == WPStatus::Abandoned;
}

// The room's lifecycle template; its members are lenient.
struct WPLifecycle
{
    QString templateName = QStringLiteral("custom");
    QStringList phases;
    bool operator==(const WPLifecycle &) const = default;
};

struct WPRepo
{
    QString url;
    std::optional<QString> defaultBranch;
    bool operator==(const WPRepo &) const = default;
};

// The card counts of a room, as the server rolls them up or as the client counts them.
struct WPTaskRollup
{
    qint64 total = 0;
    qint64 done = 0;
    qint64 active = 0;
    qint64 blocked = 0;
    qint64 failed = 0;
    qint64 unassigned = 0;
    QStringList agentIDs; // the agents holding cards
    QHash<QString, qint64> byStatus; // status word -> count

    bool operator==(const WPTaskRollup &) const = default;

    // Never fails: a value that is no object is the all-zero roll-up, a mistyped member its
    // default.
    static WPTaskRollup fromJson(const QJsonValue &value);
    // Counts the cards of a room's links: a link whose target carries a task state with a
    // status; agents sorted, each once.
    static WPTaskRollup fromTasks(const QList<WorkPackageLinkDTO> &links);
};

// The title part of an objective: the text before its first " — ", " – ", " -- ", ": " or
// " - " (tried in that order), trimmed, when that is not empty and at most 44 user-perceived
// characters long.
inline std::optional<QString> objectiveTitle(const QString &objective)
{
    const QString trimmed = objective.trimmed();
    static const std::array<QString, 5> separators {
        QStringLiteral(" \u2014 "), QStringLiteral(" \u2013 "), QStringLiteral(" -- "),
        QStringLiteral(": "), QStringLiteral(" - ")};
    for (const QString &separator : separators) {
        const qsizetype at = trimmed.indexOf(separator);
        if (at < 0)
            continue;
        const QString head = trimmed.left(at).trimmed();
        if (!head.isEmpty() && TallowinKit::TextRules::graphemeCount(head) <= 44)
            return head;
    }
    return std::nullopt;
}

// A room as the server's room list gives it (identity: `id`).
struct WorkPackageSummaryDTO
{
    QString id;
    QString objective;
    std::optional<QString> name;
    std::optional<QString> subtitle;
    std::optional<QString> band;
    std::optional<QString> phase;
    std::optional<WPLifecycle> lifecycle;
    WPStatus status = WPStatus::Active;
    std::optional<WPRepo> repo;
    QString createdAt;
    QString updatedAt;
    std::optional<QString> archivedAt; // present for an archived room
    std::optional<QString> parentId; // the room this one is a child board of
    std::optional<WPTaskRollup> tasks;
    std::optional<QHash<QString, qint64>> evidence;

    bool operator==(const WorkPackageSummaryDTO &) const = default;

    // The name trimmed, else the objective's title, else the objective trimmed, else
    // "Untitled". Never empty.
    QString displayTitle() const
    {
        if (name && !name->trimmed().isEmpty())
            return name->trimmed();
        const QString trimmed = objective.trimmed();
        if (trimmed.isEmpty())
            return QStringLiteral("Untitled");
        return objectiveTitle(trimmed).value_or(trimmed);
    }

    // Strict: "id", "objective", "status", "created_at" and "updated_at" are required.
    static std::optional<WorkPackageSummaryDTO> fromJson(const QJsonValue &value);

    bool isClosed() const { return ::isClosed(status); }
};
