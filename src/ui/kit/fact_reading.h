#pragma once

#include "foundation/hook.h"
#include "memory/memory_home.h"

#include <QString>
#include <QStringList>

#include <optional>

// The names a reading of what memory stores by key puts in: a room's title and an agent's
// display name; none while unknown.
struct ObjectNames
{
    // Optional: a reader; a fact whose room has no name known is read without it, as when the
    // name is not loaded yet.
    Hook<std::optional<QString>(const QString &roomId)> roomName;
    // Optional: a reader, as the room's name is.
    Hook<std::optional<QString>(const QString &agentId)> agentName;
};

// A workspace fact as a person reads it wherever it is listed: a sentence naming its subject for
// the facts the program itself keeps (a room's coordinator, its open asks, its Steps run, the
// coordinator's hand-off note), and for any other fact its key over its description or its value
// written out as plain words, never as JSON. An agent the roster does not name is never shown by
// its id. Pure.
struct FactReading
{
    QString title; // the row's first line
    QString detail; // its second line
    QString spoken;

    bool operator==(const FactReading &) const = default;

    static FactReading of(const MemoryFactDTO &fact, const ObjectNames &names);
    // The fact's value as a person reads it, on its own page: the sentence of a fact the program
    // keeps ("Milo coordinates Landing page"), any other fact's value in plain words.
    static QString valueOf(const MemoryFactDTO &fact, const ObjectNames &names);
    // The rooms whose names the reading of the fact puts in.
    static QStringList roomIds(const MemoryFactDTO &fact);
    // Whether the program itself keeps facts under this key (the four shapes above).
    static bool isProgramKey(const QString &key);
    // A fact known only by its key (a collection's member, an object a message names): what
    // the program's own keys are about ("Ship the beta’s coordinator"), any other key as it is.
    static QString titleOfKey(const QString &key, const ObjectNames &names);
    // A JSON value as words: texts as they are, "name: value" pairs joined with "; ", lists
    // with ", ", nested objects in parentheses, "—" for null. A text holding a JSON object or
    // list is written out the same way.
    static QString plainValue(const std::optional<JSONValue> &value);
};
