#pragma once

#include "wire_records.h"

#include <optional>

namespace TallowinKit {

// One persona of the workspace's persona library.
struct PersonaRecipe
{
    QString id;
    QString name;
    std::optional<QString> role;
    std::optional<QString> tagline;
    qint64 avatar = 0;
    std::optional<QString> colorHex; // the wire key is "colorHex"
    std::optional<QString> kind;

    static std::optional<PersonaRecipe> fromJson(const QJsonValue &value);
    friend bool operator==(const PersonaRecipe &, const PersonaRecipe &) = default;
};

struct PersonaLibrary
{
    std::optional<QString> version;
    QList<PersonaRecipe> personas;

    static std::optional<PersonaLibrary> fromJson(const QJsonValue &value);
    friend bool operator==(const PersonaLibrary &, const PersonaLibrary &) = default;
};

// Which persona a roster agent is: a unique colour decides; kind, then name break ties between
// personas of that colour; without a colour match only an exact name counts.
namespace PersonaMatch {

// Six lower-case hexadecimal digits without "#", or none.
std::optional<QString> normalizedHex(const std::optional<QString> &text);
std::optional<PersonaRecipe> persona(const AgentDTO &agent, const QList<PersonaRecipe> &personas);
std::optional<qint64> avatarIndex(const AgentDTO &agent, const QList<PersonaRecipe> &personas);

} // namespace PersonaMatch

} // namespace TallowinKit
