#pragma once

#include "api/list_records.h"
#include "foundation/json_decoding.h"
#include "memory/canonical_text.h"
#include "tallowin_kit/url_encoding.h"

#include <QJsonValue>
#include <QString>

#include <optional>

// The write activity of one source (an AI tool or other provider) connected to the workspace,
// decoded strictly. Identified by `provider`. Header-only: the sources view reads it too.
struct WorkspaceSourceActivityDTO
{
    QString provider;
    QString status; // as the server reports it
    std::optional<QString> lastWriteAt; // none when the source never wrote
    qint64 itemsCount24h = 0;
    qint64 itemsCountTotal = 0;
    QString updatedAt;

    static std::optional<WorkspaceSourceActivityDTO> fromJson(const QJsonValue &value)
    {
        Json::ObjectReader json(value);
        WorkspaceSourceActivityDTO activity;
        activity.provider = json.required<QString>(QLatin1String("provider"));
        activity.status = json.required<QString>(QLatin1String("status"));
        activity.lastWriteAt = json.optional<QString>(QLatin1String("last_write_at"));
        activity.itemsCount24h = json.required<qint64>(QLatin1String("items_count_24h"));
        activity.itemsCountTotal = json.required<qint64>(QLatin1String("items_count_total"));
        activity.updatedAt = json.required<QString>(QLatin1String("updated_at"));
        return json.finish(std::move(activity));
    }

    friend bool operator==(const WorkspaceSourceActivityDTO &a, const WorkspaceSourceActivityDTO &b)
    {
        return canonicallyEqual(a.provider, b.provider) && canonicallyEqual(a.status, b.status)
            && canonicallyEqual(a.lastWriteAt, b.lastWriteAt) && a.itemsCount24h == b.itemsCount24h
            && a.itemsCountTotal == b.itemsCountTotal && canonicallyEqual(a.updatedAt, b.updatedAt);
    }
};

// Every source's write activity (a row per source) as Activity and the sources view read it:
// whole, in pages of `pageSize`, by position.
namespace SourceActivityList {

inline constexpr int pageSize = 100;

inline RecordsReading reading(const QString &workspaceId)
{
    return {
        positionPaged(TallowinKit::workspacePath(workspaceId) + QStringLiteral("/source-activity")),
        RecordsReading::everyRecord, pageSize};
}

} // namespace SourceActivityList
