#pragma once

#include <QString>

// A persona of the library. Only the fields read so far, in their order; the persona library
// completes the record in place.
struct AgentRecipe
{
    QString id;
    QString name;
    QString role;
    QString tagline;
    int avatar = 0;
    QString colorHex;
    QString persona;
    QString strength;

    bool operator==(const AgentRecipe &) const = default;
};
