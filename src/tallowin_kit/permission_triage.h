#pragma once

#include "duration.h"
#include "wire_records.h"

#include <QDateTime>
#include <QSet>

#include <optional>
#include <utility>

namespace TallowinKit {

// Sorts what agents wait on into requests answerable anywhere and agents that need the person
// at the computer.
namespace PermissionTriage {

inline constexpr Milliseconds noteWindow = std::chrono::seconds(1200);
// "terminal_wall", "tool_usage_limit".
const QSet<QString> &macOnlyFindingCodes();

struct Item
{
    enum class Kind { Answerable, AtYourMac };
    Kind kind = Kind::Answerable;
    std::optional<PermissionRequest> request; // Answerable
    QString agentID; // AtYourMac
    QString text; // AtYourMac

    static Item answerable(const PermissionRequest &request)
    {
        return {Kind::Answerable, request, {}, {}};
    }
    static Item atYourMac(const QString &agentID, const QString &text)
    {
        return {Kind::AtYourMac, std::nullopt, agentID, text};
    }
    // "req:" + request id, or "mac:" + agent id.
    QString id() const;
    friend bool operator==(const Item &, const Item &) = default;
};

struct Note
{
    QString kind;
    QString text;
    QString targetAgentId;
    bool fault = false;
    QStringList findingCodes;
    QDateTime at;
    friend bool operator==(const Note &, const Note &) = default;
};

QList<Item> items(const QList<PermissionRequest> &requests, const QList<CoordinationEvent> &events,
                  const QDateTime &now, Milliseconds window = noteWindow);
// (agent id, text) for a note that needs the person at the computer; empty otherwise.
QList<std::pair<QString, QString>> notePrompt(const Note &note);

} // namespace PermissionTriage

} // namespace TallowinKit
