#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Agents the persona and team library retires: a member removed on re-deploy, a deleted team,
// a removed persona, a seat the persona migration superseded.
namespace TeamRetirement {

struct Retiree
{
    QString agentId;
    QString recipeId;
    bool operator==(const Retiree &) const = default;
};

// What the one-shot clean-up after the persona migration found in the roster: the seats it
// superseded, and the agents the library has no explanation for.
struct SupersededSeats
{
    QList<Retiree> retirees;
    QStringList unexplained;
};

} // namespace TeamRetirement
