#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class BoardHoldRegistry;
class RoomBoardIndex;

// The durable record of a scope's open dispatches, kept as the workspace fact
// "dispatch-state:<scope>" so a restart, or a coordinator restarted with a fresh context, learns
// what is still awaited.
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

    int v = 2;
    QString scope;
    QString coordinator;
    std::optional<QString> actingFor;
    QString updatedAt;
    QString updatedByHost;
    QList<Outstanding> outstanding;
    std::optional<QString> planPointer;
    QString resumeBrief;
    std::optional<Steps> steps;
    std::optional<QString> carriedFrom;

    bool operator==(const DispatchStateFact &) const = default;

    // Compact JSON with every object's keys sorted and absent optionals left out, so one record
    // always gives the same text; none when it does not encode.
    std::optional<QString> jsonText() const;
    // Strict: every required key with its JSON type; unknown keys are ignored. None for
    // anything else.
    static std::optional<DispatchStateFact> decode(const QString &jsonText);

    // The fact key of a scope ("__general__" for the workspace's own).
    static QString factKey(const QString &scope);
    // The scope's board or one of its child boards is held (none: no scope).
    static bool isScopeHeld(const std::optional<QString> &scope, const QSet<QString> &held,
                            const RoomBoardIndex &boardIndex);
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

// Supervision's own reading: the record's strict decoding and the board-hold test over the
// registry and the rooms' board index.
class SupervisionDispatchStateReading final : public DispatchStateReading
{
public:
    SupervisionDispatchStateReading(const BoardHoldRegistry &holds,
                                    const RoomBoardIndex &boardIndex);
    std::optional<DispatchStateFact> decode(const QString &value) const override;
    bool isBoardHeld(const std::optional<QString> &scope) const override;

private:
    const BoardHoldRegistry &m_holds;
    const RoomBoardIndex &m_boardIndex;
};

// The text on one line: line and paragraph separators and control characters become spaces,
// format characters go, and runs of spaces collapse (other space characters stay).
QString singleLine(const QString &text);
