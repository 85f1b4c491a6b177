/*
 * Turns a stored memory fact into something people can read: a title, a detail line and a spoken
 * label. The key's prefix picks one of four readers, which decodes the value as that key's record
 * and names rooms and agents through ObjectNames. A reader gives nothing when the value does not
 * decode; of() and valueOf() then fall back to the value in plain words, and of() takes the title
 * from the key. Both go through programReading, so they agree on which facts are known.
 */
#include "ui/kit/fact_reading.h"

#include "coordination/supervision/dispatch_state_fact.h"
#include "memory/object_detail_records.h"
#include "rooms/supervision/room_coordinator_record.h"
#include "teams/steps/steps_progress_record.h"
#include "teams/steps/steps_progress_sync.h"

#include <QLocale>

#include <cmath>

namespace {

// What follows a prefix is the room's id: "steps-progress:r1" is about r1. isProgramKey,
// titleOfKey, roomIds and programReading each test the prefixes on their own, so a new kind of key
// has to be added to all four.
const QString dispatchPrefix = QStringLiteral("dispatch-state:");
const QString stepsPrefix = QStringLiteral("steps-progress:");
const QString handoffPrefix = QStringLiteral("coordinator-handoff:");
const QString generalScope = QStringLiteral("__general__");

// The value as the program's own writers send it: a text, or an object or list as compact JSON.
std::optional<QString> valueJsonText(const std::optional<JSONValue> &value)
{
    if (!value)
        return std::nullopt;
    if (const std::optional<QString> text = value->stringValue())
        return text;
    if (value->kind() == JSONValue::Kind::Object || value->kind() == JSONValue::Kind::Array)
        return QString::fromUtf8(value->encode());
    // A number, a bool or null is no record, so the readers that call this give no reading for it.
    return std::nullopt;
}

QString capitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

QString oneLine(const QString &text)
{
    // simplified() also folds line breaks and runs of spaces inside the text, not just those at
    // its ends.
    return text.simplified();
}

QString numberText(double number)
{
    // A whole number prints in full, 1000000000 and not 1e+09. The range has to be checked before
    // the cast, which is undefined for a double that qint64 cannot hold; the upper bound is strict
    // because 2^63 is one past the largest qint64.
    if (std::isfinite(number) && std::trunc(number) == number && number >= -0x1p63
        && number < 0x1p63)
        return QString::number(qint64(number));
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

// Spells a JSON value out without its syntax. An object inside another value gets brackets so that
// its pairs stay apart from the outer ones: {"a_b": 1, "c": {"d": []}} reads "a b: 1; c: (d:
// none)". Underscores become spaces in member names only, not in string values.
QString plainWords(const JSONValue &value, bool nested)
{
    switch (value.kind()) {
    case JSONValue::Kind::String:
        return oneLine(*value.stringValue());
    case JSONValue::Kind::Number:
        return numberText(*value.numberValue());
    case JSONValue::Kind::Bool:
        return *value.boolValue() ? QStringLiteral("true") : QStringLiteral("false");
    case JSONValue::Kind::Null:
        return QStringLiteral("—");
    case JSONValue::Kind::Array: {
        QStringList items;
        const JSONValue::Array elements = *value.arrayValue();
        for (const JSONValue &item : elements)
            items << plainWords(item, true);
        return items.isEmpty() ? QStringLiteral("none") : items.join(QStringLiteral(", "));
    }
    case JSONValue::Kind::Object: {
        QStringList pairs;
        const JSONValue::Members members = *value.members();
        for (const auto &[name, member] : members)
            pairs << QString(name).replace(QLatin1Char('_'), QLatin1Char(' '))
                    + QStringLiteral(": ") + plainWords(member, true);
        const QString joined = pairs.join(QStringLiteral("; "));
        if (pairs.isEmpty())
            return QStringLiteral("nothing");
        return nested ? QStringLiteral("(") + joined + QLatin1Char(')') : joined;
    }
    }
    return {};
}

// Whose fact it is: the room's title, "the Lobby" for the workspace's own scope, "a room" while
// the title is unknown.
QString placeName(const QString &scope, const ObjectNames &names)
{
    if (scope == generalScope)
        return QStringLiteral("the Lobby");
    const std::optional<QString> title = names.roomName(scope);
    return title && !title->trimmed().isEmpty() ? oneLine(*title) : QStringLiteral("a room");
}

QString possessive(const QString &name)
{
    // "Ops" gives "Ops’" and "a room" gives "a room’s". The test is for a small s, so "OPS" gives
    // "OPS’s".
    return name + (name.endsWith(QLatin1Char('s')) ? QStringLiteral("’") : QStringLiteral("’s"));
}

// The roster's name for the agent; none when the roster does not list it.
std::optional<QString> agentName(const QString &agentId, const ObjectNames &names)
{
    const std::optional<QString> name = names.agentName(agentId);
    if (name && !name->trimmed().isEmpty())
        return oneLine(*name);
    return std::nullopt;
}

std::optional<FactReading> coordinatorReading(const MemoryFactDTO &fact, const ObjectNames &names)
{
    const std::optional<QString> text = valueJsonText(fact.value);
    const std::optional<RoomCoordinatorRecord> record
        = text ? RoomCoordinatorRecord::fromFactValue(*text) : std::nullopt;
    if (!record)
        return std::nullopt;
    // The room comes from the decoded record here, not from the fact's key.
    const QString room = placeName(record->room, names);
    QString sentence;
    if (!record->coordinator) {
        sentence = capitalized(room) + QStringLiteral(" has no coordinator of its own");
    } else if (const std::optional<QString> name = agentName(*record->coordinator, names)) {
        sentence = *name + QStringLiteral(" coordinates ") + room;
    } else {
        // Chosen, but not in the workspace (the managed coordinator of a workspace that runs
        // none, an agent since removed): its stored id is no name.
        const QString seat = sourceDisplayName(*record->coordinator);
        // Getting the id back unchanged means there is no display name for it. The sentence then
        // leaves the name out, as in "Design’s coordinator isn’t in this workspace", instead of
        // showing the id.
        const bool named = seat != *record->coordinator;
        sentence = capitalized(possessive(room)) + QStringLiteral(" coordinator")
            + (named ? QStringLiteral(", ") + seat + QStringLiteral(",") : QString())
            + QStringLiteral(" isn’t in this workspace");
    }
    // The readers leave the spoken label empty; of() builds it once the detail is settled.
    return FactReading {sentence, QStringLiteral("Room coordinator"), {}};
}

std::optional<FactReading> dispatchReading(const MemoryFactDTO &fact, const ObjectNames &names)
{
    const std::optional<QString> text = valueJsonText(fact.value);
    const std::optional<DispatchStateFact> record
        = text ? DispatchStateFact::decode(*text) : std::nullopt;
    if (!record)
        return std::nullopt;
    const QString whose = capitalized(possessive(placeName(record->scope, names)));
    const qsizetype asks = record->outstanding.size();
    const QString waits = asks == 0 ? QStringLiteral(" coordinator waits on nothing")
        : asks == 1                 ? QStringLiteral(" coordinator waits on 1 ask")
                                    : QStringLiteral(" coordinator waits on %1 asks").arg(asks);
    QString detail = QStringLiteral("Open asks");
    // With a list named Launch the detail reads "Open asks · Launch step 2 of 5". The numbers are
    // filled into the last literal alone, so a percent sign in the name is left as it is.
    if (record->steps && !record->steps->name.trimmed().isEmpty())
        detail += QStringLiteral(" · ") + oneLine(record->steps->name)
            + QStringLiteral(" step %1 of %2").arg(record->steps->step).arg(record->steps->count);
    return FactReading {whose + waits, detail, {}};
}

std::optional<FactReading> stepsReading(const MemoryFactDTO &fact, const ObjectNames &names)
{
    const std::optional<QString> text = valueJsonText(fact.value);
    if (!text)
        return std::nullopt;
    const QString room = placeName(fact.key.mid(stepsPrefix.size()), names);
    const QString detail = QStringLiteral("Steps progress");
    // Has to come before parsing: the clear value is a reading of its own, whereas a text that
    // does not parse gives none.
    if (text->trimmed() == StepsProgressSync::clearValue)
        return FactReading {
            capitalized(room) + QStringLiteral(" follows no Steps list"), detail, {}};
    const std::optional<StepsProgressRecord> record = StepsProgressRecord::parse(*text);
    if (!record)
        return std::nullopt;
    // A finished list is stored as a current step past the total: 6 of 5 reads "finished the 5
    // steps", while 5 of 5 is still "on step 5 of 5".
    if (record->current > record->total)
        return FactReading {capitalized(room)
                                + QStringLiteral(" finished the %1 steps of /").arg(record->total)
                                + record->set,
                            detail,
                            {}};
    return FactReading {
        capitalized(room)
            + QStringLiteral(" is on step %1 of %2 of /").arg(record->current).arg(record->total)
            + record->set,
        detail,
        {}};
}

std::optional<FactReading> handoffReading(const MemoryFactDTO &fact, const ObjectNames &names)
{
    // The note under "note" of an object (sent as one or as its text), else the text itself.
    std::optional<QString> note;
    if (fact.value && fact.value->kind() == JSONValue::Kind::Object)
        note = stringMember(fact.value, QStringLiteral("note"));
    else if (const std::optional<QString> text
             = fact.value ? fact.value->stringValue() : std::nullopt) {
        const std::optional<JSONValue> parsed = JSONValue::decode(text->toUtf8());
        // Text that decodes to an object is read for its "note" and not shown as raw JSON. Text
        // that does not decode, or decodes to something else such as 12, is itself the note.
        note = parsed && parsed->kind() == JSONValue::Kind::Object
            ? stringMember(parsed, QStringLiteral("note"))
            : text;
    }
    if (!note || note->trimmed().isEmpty())
        return std::nullopt;
    const QString scope = fact.key.mid(handoffPrefix.size()).trimmed();
    // A key with nothing after its prefix counts as the Lobby's, giving "The Lobby’s coordinator
    // left a note".
    const QString whose
        = capitalized(possessive(placeName(scope.isEmpty() ? generalScope : scope, names)));
    return FactReading {whose + QStringLiteral(" coordinator left a note"), oneLine(*note), {}};
}

} // namespace

QString FactReading::plainValue(const std::optional<JSONValue> &value)
{
    if (!value)
        return QStringLiteral("—");
    if (const std::optional<QString> text = value->stringValue()) {
        const QString trimmed = text->trimmed();
        // Only text that opens like an object or a list is tried as JSON, so a stored "12" or
        // "true" stays text. If decoding fails, the text is returned exactly as stored, with its
        // outer spaces and line breaks.
        if (trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('['))) {
            if (const std::optional<JSONValue> parsed = JSONValue::decode(trimmed.toUtf8()))
                return plainWords(*parsed, false);
        }
        return *text;
    }
    return plainWords(*value, false);
}

// Looks at the key alone: a fact whose value does not decode still counts as the program's own.
bool FactReading::isProgramKey(const QString &key)
{
    for (const QString &prefix :
         {RoomCoordinatorRecord::factPrefix, dispatchPrefix, stepsPrefix, handoffPrefix}) {
        if (key.startsWith(prefix))
            return true;
    }
    return false;
}

QString FactReading::titleOfKey(const QString &key, const ObjectNames &names)
{
    // Needs no value, so it also titles facts that did not read. With r1 titled Design,
    // "dispatch-state:r1" gives "Design’s open asks"; an empty scope is the Lobby.
    const auto about = [&](const QString &prefix, const QString &what) {
        const QString scope = key.mid(prefix.size()).trimmed();
        return capitalized(possessive(placeName(scope.isEmpty() ? generalScope : scope, names)))
            + what;
    };
    if (key.startsWith(RoomCoordinatorRecord::factPrefix))
        return about(RoomCoordinatorRecord::factPrefix, QStringLiteral(" coordinator"));
    if (key.startsWith(dispatchPrefix))
        return about(dispatchPrefix, QStringLiteral(" open asks"));
    if (key.startsWith(stepsPrefix))
        return about(stepsPrefix, QStringLiteral(" Steps progress"));
    if (key.startsWith(handoffPrefix))
        return about(handoffPrefix, QStringLiteral(" coordinator’s note"));
    return key;
}

QStringList FactReading::roomIds(const MemoryFactDTO &fact)
{
    QString scope;
    if (fact.key.startsWith(RoomCoordinatorRecord::factPrefix))
        scope = fact.key.mid(RoomCoordinatorRecord::factPrefix.size());
    else if (fact.key.startsWith(dispatchPrefix))
        scope = fact.key.mid(dispatchPrefix.size());
    else if (fact.key.startsWith(stepsPrefix))
        scope = fact.key.mid(stepsPrefix.size());
    else if (fact.key.startsWith(handoffPrefix))
        scope = fact.key.mid(handoffPrefix.size()).trimmed();
    // The Lobby's scope is no room id, so its facts give an empty list, as do keys outside the
    // four prefixes. Otherwise there is exactly one id.
    if (scope.isEmpty() || scope == generalScope)
        return {};
    return {scope};
}

namespace {

// The reading of a fact under one of the program's own keys; none for any other key, or a value
// that does not read as its key's.
std::optional<FactReading> programReading(const MemoryFactDTO &fact, const ObjectNames &names)
{
    // The prefix settles the choice: if its reader gives nothing, no other reader is tried.
    if (fact.key.startsWith(RoomCoordinatorRecord::factPrefix))
        return coordinatorReading(fact, names);
    if (fact.key.startsWith(dispatchPrefix))
        return dispatchReading(fact, names);
    if (fact.key.startsWith(stepsPrefix))
        return stepsReading(fact, names);
    if (fact.key.startsWith(handoffPrefix))
        return handoffReading(fact, names);
    return std::nullopt;
}

} // namespace

QString FactReading::valueOf(const MemoryFactDTO &fact, const ObjectNames &names)
{
    // A known fact's title is already a whole sentence made from the value, so it stands in for
    // the value here.
    if (const std::optional<FactReading> known = programReading(fact, names))
        return known->title;
    return plainValue(fact.value);
}

FactReading FactReading::of(const MemoryFactDTO &fact, const ObjectNames &names)
{
    std::optional<FactReading> known = programReading(fact, names);
    if (known) {
        // The fact's own description replaces the reader's detail, and must do so before the label
        // is put together, which repeats the detail.
        if (fact.description)
            known->detail = oneLine(*fact.description);
        known->spoken
            = QStringLiteral("Fact ") + known->title + QStringLiteral(": ") + known->detail;
        return *known;
    }
    // An empty description still takes the line; the label reads the value. A key of the
    // program's own that did not read still says what it is about, never the stored key.
    const QString value = plainValue(fact.value);
    const QString title = titleOfKey(fact.key, names);
    // Key "colour" with value "blue" and no description gives title "colour", detail "blue" and
    // label "Fact colour: blue". A description would change only the detail.
    return FactReading {title, fact.description.value_or(value),
                        QStringLiteral("Fact ") + title + QStringLiteral(": ") + value};
}
