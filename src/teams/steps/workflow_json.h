#pragma once

#include "coordination/ports/workflow_steps.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The JSON forms of Steps lists and of step progress as the recipes folder keeps them. Times are
// seconds, with fraction, since 2001-01-01T00:00:00Z (the files' own epoch, kept for files
// already written). Pure.
namespace WorkflowJson {

// {"detail","id","name","phases","summary"}, step ids upper-case.
QJsonObject encodeRecipe(const WorkflowRecipe &recipe);
// None when "id", "name", "summary" or "phases" is missing or of another type, or a step is not
// an object. A step's missing or malformed "id" is a new random one; a missing "title" or
// "detail" is empty.
std::optional<WorkflowRecipe> decodeRecipe(const QJsonValue &value);

// "at" and "runStartedAt" only when present; "source" a one-key object naming its kind.
QJsonObject encodeProgress(const WorkflowStepProgress &progress);

struct ProgressDecoding
{
    std::optional<WorkflowStepProgress> progress;
    // Why it failed, when it did.
    QString error;
};
ProgressDecoding decodeProgress(const QJsonValue &value);

} // namespace WorkflowJson
