#pragma once

#include "agents/ports/terminal_recorders.h"

#include <QString>
#include <QStringList>

#include <optional>

class QAction;
class QObject;

// What a bug report is about. A permission subject names the request and its agent, and reads
// as the request's action and detail; a task names the card, its title and its claimant; a room
// names the room and its title.
struct ReportedSubject
{
    enum class Kind { permission, message, agent, task, room };
    enum class Voice { human, agent, system, none };

    Kind kind = Kind::permission;
    QString id;
    std::optional<QString> agentId;
    QString text;
    // A message's: its first words and who wrote it.
    std::optional<QString> excerpt = std::nullopt;
    Voice voice = Voice::none;

    // White-space runs as one space, trimmed; none when empty; past 80 characters the first 80
    // and "…".
    static std::optional<QString> excerptOf(const QString &source)
    {
        QString flat = source.simplified();
        if (flat.isEmpty())
            return std::nullopt;
        if (flat.size() > 80)
            flat = flat.left(80) + QStringLiteral("…");
        return flat;
    }

    static ReportedSubject permission(const QString &requestId, const QString &agentId,
                                      const QString &action, const QString &detail)
    {
        QStringList parts;
        for (const QString &part : {action, detail})
            if (!part.isEmpty())
                parts.append(part);
        return {Kind::permission, requestId, agentId, parts.join(QStringLiteral(" — "))};
    }
    // An agent of the roster: its id twice, no text.
    static ReportedSubject agent(const QString &agentId)
    {
        return {Kind::agent, agentId, agentId, QString()};
    }
    // A board card: its id, claimant and title.
    static ReportedSubject task(const QString &taskId, const QString &title,
                                const std::optional<QString> &agentId)
    {
        return {Kind::task, taskId, agentId, title};
    }
    // A room: its id and display title.
    static ReportedSubject room(const QString &roomId, const QString &title)
    {
        return {Kind::room, roomId, std::nullopt, title};
    }
};

// The "Report this as a bug" item of context menus. The bug-report screens provide it; this
// default makes no item, so views show no report entry until they exist.
class ReportBugMenu
{
public:
    ReportBugMenu() = default;
    ReportBugMenu(const ReportBugMenu &) = delete;
    ReportBugMenu &operator=(const ReportBugMenu &) = delete;
    virtual ~ReportBugMenu() = default;

    // The menu that makes no item, for screens built before the bug-report screens.
    static ReportBugMenu &none()
    {
        static ReportBugMenu nothing;
        return nothing;
    }
    // The item for the subject, with the recorded claim of `claimKind` attached when there is
    // one; nullptr for none.
    virtual QAction *makeItem(const ReportedSubject &subject, std::optional<BugClaimKind> claimKind,
                              QObject *parent)
    {
        Q_UNUSED(subject)
        Q_UNUSED(claimKind)
        Q_UNUSED(parent)
        return nullptr;
    }
};
