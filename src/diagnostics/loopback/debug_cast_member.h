#pragma once

#include "coordination/ports/agent_recipe.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class PersonaReading;
class RosterReading;

// One agent of the cast as the local pages show it: the roster's live facts joined with the
// presentation of the persona bound to the agent. Absent members are left out when written.
struct DebugCastMember
{
    struct Stats
    {
        int cre = 0;
        int rig = 0;
        int spd = 0;
        int dep = 0;
        int team = 0;
        bool operator==(const Stats &) const = default;
    };

    QString agentId;
    QString name;
    std::optional<QString> role;
    std::optional<QString> tagline;
    std::optional<QString> colorHex;
    std::optional<int> avatar;
    std::optional<QString> model;
    std::optional<QString> effort;
    std::optional<Stats> stats;
    std::optional<QString> strength;
    std::optional<QString> weakness;
    bool online = false;
    bool coordinator = false;
    std::optional<QString> room;
    std::optional<QString> recipeId;

    bool operator==(const DebugCastMember &) const = default;

    QJsonObject toJSON() const;
    // Needs `agentId`, `name`, `online` and `coordinator`, and all five ratings of a `stats`
    // present; every other member may be missing.
    static std::optional<DebugCastMember> fromJSON(const QJsonValue &value);
};

// What the cast is read from, on the main thread: the selected workspace's roster, the persona
// store, and the concrete model the CLI catalog picks for a model wish on a CLI kind.
struct DebugCastSources
{
    const RosterReading &roster;
    const PersonaReading &personas;
    std::function<QString(const ModelSpec &wish, const QString &kind)> resolveModel;
};

// One row per roster agent with a kind, in roster order. Main thread; keeps nothing.
QList<DebugCastMember> currentCast(const DebugCastSources &sources);

// The rows as the "/cast" answer carries them.
QJsonValue castJSON(const QList<DebugCastMember> &rows);

// The avatar number of a "/cast/avatar/<n>.png" path, 1 to 8 (leading zeros allowed).
std::optional<int> castAvatarIndex(const QString &path);
