#pragma once

#include "api/api_envelope.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

// A workspace whose deletion was requested: when it is purged, and whether the person may
// restore it (the owner only).
struct WorkspacePendingDeletion
{
    QDateTime purgeAt;
    bool canRestore = false;

    bool operator==(const WorkspacePendingDeletion &) const = default;

    // What the banner shows for the selected workspace: the roster's row decides when it is that
    // workspace's, else the selected record; an unreadable time reads as now. None without a
    // selection, without a deletion pending, or while the person hid it for that workspace.
    static std::optional<WorkspacePendingDeletion> of(const std::optional<WorkspaceDTO> &selected,
                                                      const std::optional<WorkspaceDTO> &rosterRow,
                                                      const std::optional<QString> &hiddenFor,
                                                      const QDateTime &now);

    // "“Harbour” is scheduled for deletion".
    static QString title(const QString &workspaceName);
    // "any moment now", "today at 9:30 AM", "tomorrow at …", "in 3 days, on 7 March at …", by
    // calendar days in the zone and the locale's own time form.
    static QString phrase(const QDateTime &now, const QDateTime &purgeAt, const QTimeZone &zone,
                          const QLocale &locale);
    // The sentence under the title.
    QString message(const QDateTime &now, const QTimeZone &zone, const QLocale &locale) const;
};
