#pragma once

#include "agents/adapters/cli_readiness_store.h"
#include "coordination/ports/agent_recipe.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class CLICatalogStore;

// The pure side of asking a model for a new persona's whole setup: the records, the tools it
// may choose from, their prompt lines, the check of its reply and which fields of a persona a
// person changed.
namespace PersonaSuggest {

// One proposed setup; an absent field means the reply held nothing usable for it.
struct Suggestion
{
    std::optional<QString> name;
    std::optional<QString> role;
    std::optional<QString> description;
    std::optional<QString> instructions;
    std::optional<QString> kind;
    std::optional<QString> model; // only with `kind`
    std::optional<QString> reasoning; // only with `kind`
    std::optional<int> avatar; // 1..8

    bool operator==(const Suggestion &) const = default;
};

// The parts of a persona a person edits while setting it up, in this order.
enum class Field { Name, Role, Description, Instructions, Model, Reasoning, Avatar };
const QList<Field> &allFields();
using Fields = QSet<Field>;

// One agent CLI the model may assign.
struct Connection
{
    QString kind;
    QString label;
    QList<std::pair<QString, QString>> models; // (id, label), catalog order
    QStringList efforts;

    // Labels play no part.
    bool operator==(const Connection &other) const;
    // `- kind "claude" (Claude Code): models "a", "b"; reasoning one of low, high`
    QString promptLine() const;
};

// The coding tools that are usable here and have models, in the coordination contract's order.
QList<Connection> availableConnections(const CLIReadinessMap &readiness,
                                       const CLICatalogStore &catalog);

inline constexpr int nameLimit = 40;
inline constexpr int roleLimit = 40;
inline constexpr int descriptionLimit = 240;
inline constexpr int instructionsLimit = 1200;
inline constexpr int promptModelCount = 12;

// The reply checked against the offered connections; a teammate's name becomes its next free
// numbered form. None when nothing in it is usable.
std::optional<Suggestion> parse(const QString &reply, const QList<Connection> &connections,
                                const QStringList &teammateNames);

// The fields in which `to` differs from `from`.
Fields changedFields(const AgentRecipe &from, const AgentRecipe &to);

} // namespace PersonaSuggest

inline size_t qHash(PersonaSuggest::Field field, size_t seed = 0)
{
    return ::qHash(static_cast<int>(field), seed);
}
