#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The durable record of a scope's open dispatches. So far its open asks and workflow steps;
// the dispatch-state writer completes the record.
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
    // Where a workflow recipe's run stands.
    struct Steps
    {
        QString recipeId;
        QString name;
        int run = 0;
        int step = 0;
        int count = 0;

        bool operator==(const Steps &) const = default;
    };

    QList<Outstanding> outstanding;
    std::optional<Steps> steps;
};

// What a fresh coordinator session's recap reads of supervision's durable state. Supervision
// implements it; the default decodes no dispatch-state fact and knows no held board.
class DispatchStateReading
{
public:
    virtual ~DispatchStateReading() = default;
    // The fact's value decoded (UTF-8 JSON, snake_case keys); none when it does not decode.
    virtual std::optional<DispatchStateFact> decode(const QString &value) const
    {
        Q_UNUSED(value)
        return std::nullopt;
    }
    // The scope's board is on hold (none: no scope).
    virtual bool isBoardHeld(const std::optional<QString> &scope) const
    {
        Q_UNUSED(scope)
        return false;
    }
};

// The text on one line: line and paragraph separators and control characters become spaces,
// format characters go, and runs of spaces collapse (other space characters stay).
QString singleLine(const QString &text);
