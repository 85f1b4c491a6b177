#pragma once

#include "coordination/ports/workflow_steps.h"

#include <QHash>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMap>
#include <QString>
#include <QStringList>

// What a Steps list looks like as a "steps" workspace object: the list's steps (without their
// ids) and the scopes (room ids, "__general__") that follow it. Pure.
namespace StepsPublisher {

inline const QString objectType = QStringLiteral("steps");
inline const QString stepsIdKey = QStringLiteral("steps_id");

// The list's name, its id when the name is empty.
QString title(const WorkflowRecipe &recipe);
// {"active_scopes", "name", "steps", "steps_id", "summary"}, the scopes sorted.
QJsonObject stepsContent(const WorkflowRecipe &recipe, QStringList activeScopes);
// List id -> the scopes arming it, each sorted ascending.
QMap<QString, QStringList> scopesByRecipe(const QHash<QString, QString> &activeByScope);

} // namespace StepsPublisher
