#pragma once

#include "kept_rows.h"

#include <QHash>
#include <QString>

namespace LocalCloud {

// Each user's scheduled account deletion. Reach it as state.area<AccountDeletions>().
struct AccountDeletions
{
    static inline const QString keptAs = QStringLiteral("account-deletions");
    void keep(KeptRows &rows) const;
    void restore(const KeptRows &rows);

    struct Scheduled
    {
        QString requestedAt;
        QString purgeAt;
    };

    // user id -> the pending deletion
    QHash<QString, Scheduled> byUser;
    // Hook: a reply with nothing scheduled says "scheduled": null (true) or leaves the key out.
    bool writesNullWhenUnscheduled = true;
    // The names a transfer's new owner is shown by ("toName"); a member without one gets null.
    QHash<QString, QString> displayNames;
};

} // namespace LocalCloud
