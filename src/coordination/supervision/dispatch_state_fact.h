#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The durable record of a scope's open dispatches. So far only its open-ask entry; the
// dispatch-state writer builds the record around it.
struct DispatchStateFact
{
    // One open ask; names are roster display names, times server timestamps.
    struct Outstanding
    {
        QStringList targets;
        QStringList waitingOn;
        int ageMin = 0;
        std::optional<QString> taskId;
        std::optional<QString> ask;
        std::optional<QString> since;
        std::optional<QString> deadline;
        std::optional<QString> declaredBy;
        bool humanOrigin = false;

        bool operator==(const Outstanding &) const = default;

        // The ask as one line of a coordinator's briefing: who, what, which card, how long it
        // waited and when it is due.
        QString line(const QDateTime &now) const;
    };
};

// The text on one line: line and paragraph separators and control characters become spaces,
// format characters go, and runs of spaces collapse (other space characters stay).
QString singleLine(const QString &text);
