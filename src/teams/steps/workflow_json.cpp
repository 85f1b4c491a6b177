/*
 * Converts Steps lists and step progress to JSON and back. Encoding takes its input as it is,
 * while decoding checks the shape first: a malformed list gives nothing, malformed progress
 * nothing plus a message naming the first problem met. Times pass through one reference instant in
 * both directions, so what encodeProgress writes, decodeProgress reads back to the millisecond.
 */
#include "teams/steps/workflow_json.h"

#include "foundation/json_decoding.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace WorkflowJson {

namespace {

const QDateTime &reference()
{
    static const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return epoch;
}

std::optional<QUuid> uuidOf(const QJsonValue &value)
{
    // QUuid::fromString also takes other spellings, such as one in braces; the pattern admits only
    // the plain 8-4-4-4-12 hex form, in either letter case.
    static const QRegularExpression canonical(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!value.isString() || !canonical.match(value.toString()).hasMatch())
        return std::nullopt;
    return QUuid::fromString(value.toString());
}

// Absent or null: none; a number: the time; anything else fails.
bool readTime(const QJsonObject &object, const QString &key, std::optional<QDateTime> &out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    // llround in fromReferenceSeconds has no defined result for infinity or NaN, so those fail
    // here.
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return false;
    out = fromReferenceSeconds(value.toDouble());
    return true;
}

ProgressDecoding failed(const QString &why)
{
    return {std::nullopt, why};
}

} // namespace

double referenceSeconds(const QDateTime &time)
{
    // Whole milliseconds are subtracted before the division: 2001-01-01T00:00:01.500Z gives 1.5,
    // and a time before the reference a negative number.
    return double(time.toMSecsSinceEpoch() - reference().toMSecsSinceEpoch()) / 1000.0;
}

QDateTime fromReferenceSeconds(double seconds)
{
    // Rounds, as truncation could lose a millisecond: 1.005 * 1000 lands just under 1005 in a
    // double and would become 1004.
    return QDateTime::fromMSecsSinceEpoch(
        reference().toMSecsSinceEpoch() + qint64(std::llround(seconds * 1000.0)), QTimeZone::utc());
}

QJsonObject encodeRecipe(const WorkflowRecipe &recipe)
{
    QJsonArray phases;
    for (const WorkflowRecipe::Phase &phase : recipe.phases)
        phases.append(QJsonObject {
            {QStringLiteral("detail"), phase.detail},
            {QStringLiteral("id"), phase.id.toString(QUuid::WithoutBraces).toUpper()},
            {QStringLiteral("title"), phase.title},
        });
    return {
        {QStringLiteral("id"), recipe.id},
        {QStringLiteral("name"), recipe.name},
        {QStringLiteral("phases"), phases},
        {QStringLiteral("summary"), recipe.summary},
    };
}

std::optional<WorkflowRecipe> decodeRecipe(const QJsonValue &value)
{
    // toObject() of anything but an object is an empty one, so these lookups may run before the
    // type checks below.
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue summary = object.value(QStringLiteral("summary"));
    const QJsonValue phases = object.value(QStringLiteral("phases"));
    if (!value.isObject() || !id.isString() || !name.isString() || !summary.isString()
        || !phases.isArray())
        return std::nullopt;
    WorkflowRecipe recipe {id.toString(), name.toString(), summary.toString(), {}};
    for (const QJsonValue &item : phases.toArray()) {
        if (!item.isObject())
            return std::nullopt;
        const QJsonObject step = item.toObject();
        // A step without a usable id gets a different one at each decoding, until the list is
        // encoded and written again. A title or detail that is not text becomes empty, as a
        // missing one does.
        recipe.phases.append(
            {uuidOf(step.value(QStringLiteral("id"))).value_or(QUuid::createUuid()),
             step.value(QStringLiteral("title")).toString(),
             step.value(QStringLiteral("detail")).toString()});
    }
    return recipe;
}

QJsonObject encodeProgress(const WorkflowStepProgress &progress)
{
    // The kind is the key and its details the value: {"human":{}} or
    // {"reported":{"agentID":"a1"}}. decodeProgress looks for these same key names, so both must
    // change together.
    QJsonObject source;
    switch (progress.source.kind) {
    case WorkflowStepProgress::Source::Kind::Human:
        source.insert(QStringLiteral("human"), QJsonObject());
        break;
    case WorkflowStepProgress::Source::Kind::Reported:
        source.insert(QStringLiteral("reported"),
                      QJsonObject {{QStringLiteral("agentID"), progress.source.agentID}});
        break;
    case WorkflowStepProgress::Source::Kind::Cards:
        source.insert(QStringLiteral("cards"), QJsonObject());
        break;
    }
    QJsonObject object {
        {QStringLiteral("current"), progress.current},
        {QStringLiteral("run"), progress.run},
        {QStringLiteral("source"), source},
    };
    // An absent time is left out, not written as null; readTime takes either as none.
    if (progress.at)
        object.insert(QStringLiteral("at"), referenceSeconds(*progress.at));
    if (progress.runStartedAt)
        object.insert(QStringLiteral("runStartedAt"), referenceSeconds(*progress.runStartedAt));
    return object;
}

ProgressDecoding decodeProgress(const QJsonValue &value)
{
    if (!value.isObject())
        return failed(QStringLiteral("Expected a progress object."));
    const QJsonObject object = value.toObject();
    WorkflowStepProgress progress;
    // Only the type is checked: the list is not known here, so "current" cannot be compared with
    // its number of steps.
    const std::optional<int> current
        = Json::Decoder<int>::decode(object.value(QStringLiteral("current")));
    if (!current)
        return failed(QStringLiteral("\"current\" is missing or not an integer."));
    progress.current = *current;
    const QJsonValue run = object.value(QStringLiteral("run"));
    // An absent or null "run" keeps the default of a new WorkflowStepProgress; a present one of
    // another type fails the whole decoding.
    if (!run.isUndefined() && !run.isNull()) {
        const std::optional<int> number = Json::Decoder<int>::decode(run);
        if (!number)
            return failed(QStringLiteral("\"run\" is not an integer."));
        progress.run = *number;
    }
    if (!readTime(object, QStringLiteral("at"), progress.at)
        || !readTime(object, QStringLiteral("runStartedAt"), progress.runStartedAt))
        return failed(QStringLiteral("A time is not a number."));

    const QJsonValue sourceValue = object.value(QStringLiteral("source"));
    if (!sourceValue.isObject())
        return failed(QStringLiteral("\"source\" is missing or not an object."));
    const QJsonObject source = sourceValue.toObject();
    // Collects the known kinds present, so none or two fail, as {} and {"human":{},"cards":{}} do.
    // Unknown keys are not counted: {"human":{},"x":1} passes as human.
    QStringList kinds;
    for (const QString &kind :
         {QStringLiteral("human"), QStringLiteral("reported"), QStringLiteral("cards")})
        if (source.contains(kind))
            kinds.append(kind);
    if (kinds.size() != 1)
        return failed(QStringLiteral("Invalid number of keys found, expected one."));
    const QJsonValue payload = source.value(kinds.front());
    // Required of each kind, though only "reported" reads anything from its payload.
    if (!payload.isObject())
        return failed(QStringLiteral("The source's payload is not an object."));
    if (kinds.front() == u"human") {
        progress.source = WorkflowStepProgress::Source::human();
    } else if (kinds.front() == u"cards") {
        progress.source = WorkflowStepProgress::Source::cards();
    } else {
        // Only "reported" is left here, since kinds holds exactly one of the three names.
        const QJsonValue agent = payload.toObject().value(QStringLiteral("agentID"));
        if (!agent.isString())
            return failed(QStringLiteral("\"agentID\" is missing or not text."));
        progress.source = WorkflowStepProgress::Source::reported(agent.toString());
    }
    return {progress, {}};
}

} // namespace WorkflowJson
