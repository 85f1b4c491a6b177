#pragma once

#include "coordination/ports/agent_recipe.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Who answered a consult: a persona from outside the room's team, asked once. It travels with
// the posted answer as nine payload strings.
struct ConsultProfile
{
    QString recipeId;
    QString name;
    QString role;
    QString colorHex;
    int avatar = 0; // 1 to 8; 0 for none
    QString by; // the agent that asked; may be empty
    QString model; // may be empty
    bool degraded = false; // the on-device model answered in place of the persona's own CLI

    bool operator==(const ConsultProfile &) const = default;

    // The personas that are not on the team (by id or by name), one per name and role.
    static QList<AgentRecipe> consultable(const QList<AgentRecipe> &recipes,
                                          const QSet<QString> &memberIds);
    // The sentence that lists the consultable experts for a coordinator's prompt.
    static std::optional<QString> briefing(const QList<AgentRecipe> &recipes,
                                           const QSet<QString> &memberIds);
    // The consultable persona named (or, failing that, with the id) given, letter case ignored.
    static std::optional<AgentRecipe> find(const QString &name, const QList<AgentRecipe> &recipes,
                                           const QSet<QString> &memberIds);
    static QString expertPrompt(const AgentRecipe &recipe);
    static QString consultingNotice(const QString &name, const QString &role);
    static QHash<QString, QString> payload(const ConsultProfile &profile, const QString &question);
    // None when the payload names no expert: the event is no consult answer.
    static std::optional<ConsultProfile> fromPayload(const QHash<QString, QString> &payload);
    static QString attribution(const ConsultProfile &profile);
};
