#pragma once

#include "kept_records.h"
#include "kept_rows.h"
#include "state_keeping.h"

#include <QHash>
#include <QString>

namespace LocalCloud {

// Each user's scheduled account deletion. Reach it as state.area<AccountDeletions>().
struct AccountDeletions
{
    static inline const QString keptAs = QStringLiteral("account-deletions");
    void keep(KeptRows &rows) const;
    void keepUnder(const QStringList &prefix, KeptRows &rows) const;
    void restore(const KeptRows &rows);
    ChangedRows &changedRows() { return changes; }
    void forgetKept()
    {
        byUser.forget();
        displayNames.forget();
    }

    struct Scheduled
    {
        QString requestedAt;
        QString purgeAt;
    };

    ChangedRows changes;
    // user id -> the pending deletion
    KeptMap<Scheduled> byUser {changes, QStringLiteral("scheduled")};
    // Hook: a reply with nothing scheduled says "scheduled": null (true) or leaves the key out.
    bool writesNullWhenUnscheduled = true;
    // The names a transfer's new owner is shown by ("toName"); a member without one gets null.
    KeptMap<QString> displayNames {changes, QStringLiteral("display-name")};
};

} // namespace LocalCloud
