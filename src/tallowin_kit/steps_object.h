#pragma once

#include "wire_records.h"

#include <QVariantMap>

#include <optional>

namespace TallowinKit {

struct StepDTO
{
    QString title;
    QString detail;

    friend bool operator==(const StepDTO &, const StepDTO &) = default;
};

// A named list of workflow steps, kept as a "steps" object of the workspace memory.
struct StepsSetDTO
{
    QString id;
    QString slug;
    QString name;
    QString summary;
    QList<StepDTO> steps;
    QStringList activeScopes;
    std::optional<QString> updatedAt;

    bool isFollowed(const QString &scope) const { return activeScopes.contains(scope); }
    friend bool operator==(const StepsSetDTO &, const StepsSetDTO &) = default;
};

namespace StepsObject {

inline const QString type = QStringLiteral("steps");
namespace Key {
inline const QString stepsId = QStringLiteral("steps_id");
inline const QString name = QStringLiteral("name");
inline const QString summary = QStringLiteral("summary");
inline const QString steps = QStringLiteral("steps");
inline const QString title = QStringLiteral("title");
inline const QString detail = QStringLiteral("detail");
inline const QString activeScopes = QStringLiteral("active_scopes");
} // namespace Key

// The content of a step set object (the caller sets the object type).
QVariantMap content(const QString &slug, const QString &name, const QString &summary,
                    const QList<StepDTO> &steps, const QStringList &activeScopes);
std::optional<StepsSetDTO> decode(const MemoryObjectDTO &object);
// The set armed in the scope, the most recently updated one first.
std::optional<StepsSetDTO> followed(const QString &scope, const QList<StepsSetDTO> &sets);

} // namespace StepsObject

// "/slug" tokens in a message that invoke a step set.
namespace StepsInvocation {

bool isValidSlug(const QString &text);
QString token(const StepsSetDTO &set);
std::optional<StepsSetDTO> resolve(const QString &text, const QList<StepsSetDTO> &sets);
QString removeToken(const QString &token, const QString &text);
QString insert(const StepsSetDTO &set, const QString &text, const QList<StepsSetDTO> &sets);
QString remove(const StepsSetDTO &set, const QString &text);

} // namespace StepsInvocation

} // namespace TallowinKit
