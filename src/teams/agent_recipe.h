#pragma once

#include <QString>

#include <optional>

// The model a persona asks for: its preferred model id and the one it falls back to.
struct ModelSpec
{
    QString prefers;
    std::optional<QString> degradesTo;

    bool operator==(const ModelSpec &) const = default;
};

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
    std::optional<QString> kind; // the agent CLI kind it is cast on
    ModelSpec model;

    bool operator==(const AgentRecipe &) const = default;
};
