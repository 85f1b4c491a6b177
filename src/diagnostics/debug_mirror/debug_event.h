#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// What sort of happening a debug event records; each raw value is the case name.
enum class DebugEventKind {
    Input,
    Response,
    Pty,
    Event,
    Lifecycle,
    Terminal,
    Ladder,
    Routing,
    Stall,
    Marker
};

QString rawValue(DebugEventKind kind);
// Only the ten raw values, compared exactly ("PTY" is no kind).
std::optional<DebugEventKind> debugEventKindFromRawValue(const QString &raw);

// One observed record of the debug mirror and the evidence buffer. `text` is always present;
// the other texts are optional and left out of the JSON form when absent.
struct DebugEvent
{
    struct Attachment
    {
        QString objectId;
        QString filename;
        QString mime;
        QString kind;
        bool operator==(const Attachment &) const = default;
    };
    struct BoardRef
    {
        QString id;
        std::optional<QString> card;
        bool operator==(const BoardRef &) const = default;
    };

    quint64 seq = 0;
    QDateTime at;
    DebugEventKind kind = DebugEventKind::Event;
    std::optional<QString> agentId;
    std::optional<QString> transport;
    std::optional<QString> direction;
    QString text;
    std::optional<QString> detail;
    std::optional<QString> dispatchId;
    // Absent, never empty, when there are none.
    std::optional<QList<Attachment>> attachments;
    std::optional<BoardRef> board;
    std::optional<QString> tldr;
    std::optional<QString> scope;

    bool operator==(const DebugEvent &) const = default;

    // The process-wide sequence: the first number is 1, every number is issued once, from any
    // thread.
    static quint64 nextSeq();

    // Debug texts keep at most this many user-perceived characters.
    static constexpr qsizetype cutLimit = 8192;
    // A longer text: its first 8192 characters and "…[truncated]".
    static QString cut(const QString &text);

    // The debug encoder's form: the field names as keys, absent optionals left out, `at` as
    // ISO 8601 in UTC to whole seconds.
    QJsonObject toJson() const;
    // None when a required key is missing or "kind" is not a raw value.
    static std::optional<DebugEvent> fromJson(const QJsonValue &value);
};

// The debug documents' one date form: ISO 8601 in UTC, whole seconds (the fraction dropped), "Z".
QString debugJSONDate(const QDateTime &at);
