/*
 * Decodes the account-deletion reply from JSON into its records, each nested type with its own
 * fromJson. A reader takes the value, the fields are read by exact key, and finish() gives the
 * optional result. Values are listed by position, so their order must match the members' order in
 * the header.
 */
#include "account_deletion_records.h"

using Json::ObjectReader;
using L = QLatin1String;

std::optional<AccountDeletionPlanDTO::Transfer>
AccountDeletionPlanDTO::Transfer::fromJson(const QJsonValue &value)
{
    ObjectReader r(value);
    Transfer transfer {r.required<QString>(L("workspaceId")), r.required<QString>(L("name")),
                       r.required<QString>(L("toUserId")), r.optional<QString>(L("toName"))};
    return r.finish(std::move(transfer));
}

std::optional<AccountDeletionPlanDTO::Workspace>
AccountDeletionPlanDTO::Workspace::fromJson(const QJsonValue &value)
{
    ObjectReader r(value);
    Workspace workspace {r.required<QString>(L("workspaceId")), r.required<QString>(L("name"))};
    return r.finish(std::move(workspace));
}

std::optional<AccountDeletionPlanDTO> AccountDeletionPlanDTO::fromJson(const QJsonValue &value)
{
    ObjectReader r(value);
    // The key "delete" fills the member remove, as delete is a C++ keyword. That list and leave
    // share one type, so swapping the two would still compile and mix up deleted and left
    // workspaces.
    AccountDeletionPlanDTO plan {r.required<QList<Transfer>>(L("transfer")),
                                 r.required<QList<Workspace>>(L("delete")),
                                 r.required<QList<Workspace>>(L("leave"))};
    return r.finish(std::move(plan));
}

std::optional<AccountDeletionStateDTO::Scheduled>
AccountDeletionStateDTO::Scheduled::fromJson(const QJsonValue &value)
{
    ObjectReader r(value);
    Scheduled scheduled {r.required<QString>(L("requested_at")),
                         r.required<QString>(L("purge_at"))};
    return r.finish(std::move(scheduled));
}

std::optional<AccountDeletionStateDTO> AccountDeletionStateDTO::fromJson(const QJsonValue &value)
{
    ObjectReader r(value);
    AccountDeletionStateDTO state {r.optional<Scheduled>(L("scheduled")),
                                   r.required<AccountDeletionPlanDTO>(L("plan"))};
    return r.finish(std::move(state));
}
