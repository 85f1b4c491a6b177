#pragma once

#include "diagnostics/debug_mirror/debug_event.h"
#include "diagnostics/debug_mirror/debug_injector_records.h"
#include "diagnostics/loopback/debug_cast_member.h"
#include "discussion/discussion_object_links.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// One event of a take: the debug event, and "skip" when a person marked it to be left out of a
// replay. Written flat: the event's own keys, then "skip".
struct DebugTakeEvent
{
    DebugEvent event;
    std::optional<bool> skip;

    bool operator==(const DebugTakeEvent &) const = default;

    QJsonObject toJson() const;
    // None when the event itself does not read.
    static std::optional<DebugTakeEvent> fromJson(const QJsonValue &value);
};

// What composing a take looks up on the main thread: an object's naming, and an avatar's PNG
// bytes. Both may come back empty; the take then goes without.
struct DebugTakeLookups
{
    std::function<QCoro::Task<std::optional<DiscussionObjectLinks::Naming>>(QString objectId)>
        resolveName;
    std::function<std::optional<QByteArray>(int avatar)> avatarPNG;
};

// A self-contained recording of one room: its record, its cast, the chosen events in order, the
// names of the objects they mention, the cast's avatars inline and the replay settings. A
// player replays it without asking the program or the server for anything.
struct DebugTake
{
    struct Settings
    {
        // The longest pause a replay keeps between two events.
        qint64 maxGapMs = 4000;
        bool operator==(const Settings &) const = default;
    };

    static constexpr qint64 defaultMaxGapMs = 4000;
    // Object ids asked of the naming store for one take, at most.
    static constexpr int maxNameLookups = 200;

    int version = 1;
    QDateTime exportedAt;
    DebugCurrentRoom room;
    QList<DebugCastMember> cast;
    // Object id (as given) → display name.
    QMap<QString, QString> names;
    // Avatar number in decimal → the PNG in standard Base64.
    QMap<QString, QString> avatars;
    QList<DebugTakeEvent> events;
    Settings settings;
    // "mirror" or "history"; a take read back may have none.
    std::optional<QString> source;

    bool operator==(const DebugTake &) const = default;

    // The kinds a take can hold: event, lifecycle, terminal, ladder, marker.
    static const QSet<DebugEventKind> &takenKinds();
    // Object ids in free text, any case.
    static const QRegularExpression &objectIDPattern();

    // Picks and orders the events for the room and fills the record. Pure; any thread.
    static DebugTake build(const DebugCurrentRoom &room, const QList<DebugCastMember> &cast,
                           const QList<DebugEvent> &events, const QMap<QString, QString> &names,
                           const QMap<QString, QString> &avatars, const QDateTime &exportedAt,
                           qint64 maxGapMs, const QSet<QString> &linkedScopes, bool history);

    // Names the objects the chosen events mention (the given names first, then at most 200
    // lookups, one at a time), packs the cast's avatars, then builds. Main thread; never fails.
    static QCoro::Task<DebugTake> compose(DebugTakeLookups lookups, DebugCurrentRoom room,
                                          QList<DebugCastMember> cast, QList<DebugEvent> events,
                                          QMap<QString, QString> names, QDateTime exportedAt,
                                          QSet<QString> linkedScopes, bool history);

    // The working cast's canonical agent ids: the selected team, else the bound team, else
    // every cast row.
    static QSet<QString> castIDs(const DebugCurrentRoom &room, const QList<DebugCastMember> &cast);
    // The lowercase object ids the events mention in their text, detail, board and attachments.
    static QSet<QString> objectIDs(const QList<DebugEvent> &events);
    static QSet<QString> objectIDs(const QList<DebugTakeEvent> &events);
    // "Kind · Title", the title alone, "Untitled <kind>" or "Untitled item".
    static QString displayName(const QString &id, const std::optional<QString> &title,
                               const std::optional<QString> &kind);

    // The take file: compact JSON, keys in the file's order ("version", "exportedAt", "room",
    // "cast", "names", "avatars", "events", "settings", "source"). Any thread.
    QByteArray encode() const;
    // None unless every key but "source" is there and reads.
    static std::optional<DebugTake> decode(const QByteArray &bytes);
};
