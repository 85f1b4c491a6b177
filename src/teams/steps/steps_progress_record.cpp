/*
 * Converts a room's run between the local store, a shared record and its JSON text, and decides
 * which side wins when two records differ. fromLocal and jsonText lead outwards; parse and
 * progress lead back. Each record built by fromLocal gets a fresh updatedAt, so comparisons for
 * real change go through equalIgnoringUpdatedAt. The merge compares those stamps to tell whether
 * the workspace's record is newer.
 */
#include "teams/steps/steps_progress_record.h"

#include "coordination/board/coordination_records.h"
#include "foundation/steps_timestamp.h"

#include "foundation/json_decoding.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// Absent or null reads as none; any other non-text fails.
bool optionalText(const QJsonObject &object, const QString &key, std::optional<QString> &out)
{
    // `out` is left untouched when the key is absent or null, so callers pass in a field that is
    // already none.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

std::optional<QString> stamp(const std::optional<QDateTime> &time)
{
    return time ? std::optional(stepsTimestamp(*time)) : std::nullopt;
}

// A stamp that can't be read becomes none here, although parse accepted it as text.
std::optional<QDateTime> timeOf(const std::optional<QString> &text)
{
    return text ? parseTimestamp(*text) : std::nullopt;
}

} // namespace

std::optional<StepsProgressRecord> StepsProgressRecord::fromLocal(const QString &scope,
                                                                  const WorkflowRecipeStore &store,
                                                                  const QDateTime &now)
{
    const std::optional<WorkflowRecipe> list = store.activeRecipe(scope);
    if (!list)
        return std::nullopt;
    const WorkflowStepProgress progress = store.progress(scope);
    const int n = int(list->phases.size());
    StepsProgressRecord record;
    record.set = list->id;
    record.total = n;
    record.run = std::max(progress.run, 1);
    // The upper bound is n + 1, the finished state. With 4 steps, a current of 0 becomes 1 and 9
    // becomes 5.
    record.current = std::min(std::max(progress.current, 1), n + 1);
    switch (progress.source.kind) {
    case WorkflowStepProgress::Source::Kind::Human:
        record.toldBy = QStringLiteral("human");
        break;
    case WorkflowStepProgress::Source::Kind::Reported:
        record.toldBy = QStringLiteral("coordinator");
        record.toldByAgent = progress.source.agentID;
        break;
    case WorkflowStepProgress::Source::Kind::Cards:
        record.toldBy = QStringLiteral("cards");
        break;
    }
    record.at = stamp(progress.at);
    record.runStartedAt = stamp(progress.runStartedAt);
    // The time this record was built, not the time the progress changed; that one is `at`.
    record.updatedAt = stepsTimestamp(now);
    return record;
}

std::optional<StepsProgressRecord> StepsProgressRecord::parse(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    StepsProgressRecord record;
    const std::optional<int> v = Json::Decoder<int>::decode(object.value(QStringLiteral("v")));
    const std::optional<int> total
        = Json::Decoder<int>::decode(object.value(QStringLiteral("total")));
    const std::optional<int> run = Json::Decoder<int>::decode(object.value(QStringLiteral("run")));
    const std::optional<int> current
        = Json::Decoder<int>::decode(object.value(QStringLiteral("current")));
    const QJsonValue set = object.value(QStringLiteral("set"));
    const QJsonValue toldBy = object.value(QStringLiteral("told_by"));
    const QJsonValue updatedAt = object.value(QStringLiteral("updated_at"));
    // The optional texts are written straight into `record` while being checked. A failure partway
    // leaves it half filled, which does no harm because it is then dropped.
    if (!v || !total || !run || !current || !set.isString() || !toldBy.isString()
        || !updatedAt.isString() || !optionalText(object, QStringLiteral("at"), record.at)
        || !optionalText(object, QStringLiteral("run_started_at"), record.runStartedAt)
        || !optionalText(object, QStringLiteral("told_by_agent"), record.toldByAgent))
        return std::nullopt;
    record.v = *v;
    record.set = set.toString();
    record.total = *total;
    record.run = *run;
    record.current = *current;
    record.toldBy = toldBy.toString();
    record.updatedAt = updatedAt.toString();
    // With total 5, current may be 1 to 6, where 6 is a finished run. Subtracting from current,
    // already known to be at least 1, avoids the overflow that total + 1 would have at the largest
    // int.
    if (record.v != 1 || !WorkflowRecipe::isValidSlashName(record.set) || record.total < 1
        || record.run < 1 || record.current < 1 || record.current - 1 > record.total)
        return std::nullopt;
    return record;
}

// A "coordinator" record without an agent id, and any unknown `toldBy`, come back as set by cards,
// so a round trip can change the source.
WorkflowStepProgress StepsProgressRecord::progress() const
{
    WorkflowStepProgress progress;
    progress.current = current;
    progress.run = run;
    if (toldBy == u"human")
        progress.source = WorkflowStepProgress::Source::human();
    else if (toldBy == u"coordinator" && toldByAgent)
        progress.source = WorkflowStepProgress::Source::reported(*toldByAgent);
    else
        progress.source = WorkflowStepProgress::Source::cards();
    progress.at = timeOf(at);
    progress.runStartedAt = timeOf(runStartedAt);
    return progress;
}

QString StepsProgressRecord::jsonText() const
{
    // QJsonObject keeps its keys sorted, so the optional fields inserted below end up in order
    // too, and equal records give equal text.
    QJsonObject object {
        {QStringLiteral("current"), current},
        {QStringLiteral("run"), run},
        {QStringLiteral("set"), set},
        {QStringLiteral("told_by"), toldBy},
        {QStringLiteral("total"), total},
        {QStringLiteral("updated_at"), updatedAt},
        {QStringLiteral("v"), v},
    };
    if (at)
        object.insert(QStringLiteral("at"), *at);
    if (runStartedAt)
        object.insert(QStringLiteral("run_started_at"), *runStartedAt);
    if (toldByAgent)
        object.insert(QStringLiteral("told_by_agent"), *toldByAgent);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

bool StepsProgressRecord::equalIgnoringUpdatedAt(const StepsProgressRecord &other) const
{
    // Copies this record's stamp into the other so that the default comparison covers the
    // remaining fields; a field added later is included without a change here.
    StepsProgressRecord same = other;
    same.updatedAt = updatedAt;
    return same == *this;
}

bool isNewerStamp(const QString &a, const QString &b)
{
    const std::optional<QDateTime> first = parseTimestamp(a);
    const std::optional<QDateTime> second = parseTimestamp(b);
    // Comparing as times matters when two stamps write the same moment differently. The text order
    // serves only when at least one of them can't be read.
    if (first && second)
        return *first > *second;
    return a != b && a > b;
}

namespace StepsProgressMerge {

Action decide(const StepsProgressRecord &local, const std::optional<StepsProgressRecord> &remote,
              const std::optional<StepsProgressRecord> &lastSynced)
{
    const Action push {Action::Kind::Push, std::nullopt};
    // Steps of different lists, or of a list with another step count, can't be compared, so the
    // local record replaces the remote one.
    if (!remote || remote->set != local.set || remote->total != local.total)
        return push;
    if (remote->equalIgnoringUpdatedAt(local))
        return {Action::Kind::None, std::nullopt};
    const Action adopt {Action::Kind::Adopt, remote};
    // The records are known to differ here. If the last agreed record was built at 10:00, a remote
    // one from 10:05 is adopted; one still stamped 10:00 means the change is local, so it is
    // pushed.
    if (lastSynced)
        return isNewerStamp(remote->updatedAt, lastSynced->updatedAt) ? adopt : push;
    // With no agreement yet, the later of the last change and the run's start stands for this
    // host's own last change. The two are compared as texts.
    std::optional<QString> own = local.at;
    if (local.runStartedAt && (!own || *local.runStartedAt > *own))
        own = local.runStartedAt;
    // Nothing was ever changed here, so adopting loses no local progress.
    if (!own)
        return adopt;
    // Equal stamps are not newer, so a tie goes to the local record.
    return isNewerStamp(remote->updatedAt, *own) ? adopt : push;
}

} // namespace StepsProgressMerge
