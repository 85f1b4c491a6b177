/*
 * Turns a stored fact into a title, a detail line and a spoken text. FactReading::of() chooses a
 * reader by the key's prefix; the reader decodes the value and returns nothing when it does not
 * fit, and then the key and the plain value serve instead. Names are looked up while the sentence
 * is built, so a reading has to be made again once a name becomes known. roomIds() tests the same
 * prefixes to tell which room a fact concerns, so a new kind of fact with a room needs a branch in
 * both.
 */
#include "fact_reading.h"

#include "coordination/supervision/dispatch_state_fact.h"
#include "rooms/supervision/room_coordinator_record.h"
#include "teams/steps/steps_progress_record.h"
#include "teams/steps/steps_progress_sync.h"

#include <QLocale>

#include <cmath>

namespace {

// What follows a prefix is the scope, cut off by the prefix's length: "steps-progress:abc" gives
// "abc". The colon belongs to the prefix and must stay in it.
const QString dispatchPrefix = QStringLiteral("dispatch-state:");
const QString stepsPrefix = QStringLiteral("steps-progress:");
const QString handoffPrefix = QStringLiteral("coordinator-handoff:");
// Stands where a room id would. placeName() words it without a lookup, and roomIds() leaves it out
// because it is no room.
const QString generalScope = QStringLiteral("__general__");

// The value as the program's own writers send it: a text, or an object or list as compact JSON.
std::optional<QString> valueJsonText(const std::optional<JSONValue> &value)
{
    if (!value)
        return std::nullopt;
    if (const std::optional<QString> text = value->stringValue())
        return text;
    // Numbers, booleans and null give no text, so the reader that asked gives up and the fact gets
    // its plain reading.
    if (value->kind() == JSONValue::Kind::Object || value->kind() == JSONValue::Kind::Array)
        return QString::fromUtf8(value->encode());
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
    // simplified() trims the ends and turns each inner run of whitespace, line breaks included,
    // into one space.
    return text.simplified();
}

QString numberText(double number)
{
    // Whole numbers go through qint64 so that large ones show their digits instead of an exponent.
    // The range is checked first because converting a double outside it is undefined; -2^63 fits
    // in qint64 but 2^63 does not, hence >= on one side and < on the other.
    if (std::isfinite(number) && std::trunc(number) == number && number >= -0x1p63
        && number < 0x1p63)
        return QString::number(qint64(number));
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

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
        // Elements count as nested, so an object inside a list gets brackets that show where its
        // pairs end.
        for (const JSONValue &item : elements)
            items << plainWords(item, true);
        return items.isEmpty() ? QStringLiteral("none") : items.join(QStringLiteral(", "));
    }
    case JSONValue::Kind::Object: {
        QStringList pairs;
        const JSONValue::Members members = *value.members();
        // Underscores in names become spaces, and inner objects are bracketed: {"at": {"row_no":
        // 1}} reads "at: (row no: 1)".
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
QString placeName(const QString &scope, const FactNames &names)
{
    if (scope == generalScope)
        return QStringLiteral("the Lobby");
    const std::optional<QString> title = names.roomName(scope);
    // A blank title is treated like an unknown one, so the sentence never has a gap where the
    // place belongs.
    return title && !title->trimmed().isEmpty() ? oneLine(*title) : QStringLiteral("a room");
}

QString possessive(const QString &name)
{
    // "Tools" becomes "Tools’" and "the Lobby" becomes "the Lobby’s".
    return name + (name.endsWith(QLatin1Char('s')) ? QStringLiteral("’") : QStringLiteral("’s"));
}

QString agentName(const QString &agentId, const FactNames &names)
{
    const std::optional<QString> name = names.agentName(agentId);
    // Without a usable name the id itself is shown, so the sentence keeps its subject.
    return name && !name->trimmed().isEmpty() ? oneLine(*name) : oneLine(agentId);
}

std::optional<FactReading> coordinatorReading(const MemoryFactDTO &fact, const FactNames &names)
{
    const std::optional<QString> text = valueJsonText(fact.value);
    const std::optional<RoomCoordinatorRecord> record
        = text ? RoomCoordinatorRecord::fromFactValue(*text) : std::nullopt;
    if (!record)
        return std::nullopt;
    // The room comes from the decoded record, while roomIds() takes it from the key; a name
    // fetched for that id helps here only if both agree.
    const QString room = placeName(record->room, names);
    // Without a coordinator the place opens the sentence and needs its capital: "A room has no
    // coordinator of its own".
    const QString sentence = record->coordinator
        ? agentName(*record->coordinator, names) + QStringLiteral(" coordinates ") + room
        : capitalized(room) + QStringLiteral(" has no coordinator of its own");
    return FactReading {sentence, QStringLiteral("Room coordinator"), {}};
}

std::optional<FactReading> dispatchReading(const MemoryFactDTO &fact, const FactNames &names)
{
    const std::optional<QString> text = valueJsonText(fact.value);
    const std::optional<DispatchStateFact> record
        = text ? DispatchStateFact::decode(*text) : std::nullopt;
    if (!record)
        return std::nullopt;
    // The possessive is formed before the capital is set, so the workspace's own scope gives "The
    // Lobby’s".
    const QString whose = capitalized(possessive(placeName(record->scope, names)));
    const qsizetype asks = record->outstanding.size();
    const QString waits = asks == 0 ? QStringLiteral(" coordinator waits on nothing")
        : asks == 1                 ? QStringLiteral(" coordinator waits on 1 ask")
                                    : QStringLiteral(" coordinator waits on %1 asks").arg(asks);
    QString detail = QStringLiteral("Open asks");
    // The step is added only when the steps have a name: "Open asks · Review step 2 of 5".
    if (record->steps && !record->steps->name.trimmed().isEmpty())
        detail += QStringLiteral(" · ") + oneLine(record->steps->name)
            + QStringLiteral(" step %1 of %2").arg(record->steps->step).arg(record->steps->count);
    return FactReading {whose + waits, detail, {}};
}

std::optional<FactReading> stepsReading(const MemoryFactDTO &fact, const FactNames &names)
{
    const std::optional<QString> text = valueJsonText(fact.value);
    if (!text)
        return std::nullopt;
    // The place is taken from the key, so it is known even when the value only says that no list
    // is followed.
    const QString room = placeName(fact.key.mid(stepsPrefix.size()), names);
    const QString detail = QStringLiteral("Steps progress");
    // Checked before parsing, so the clear value gets a sentence of its own and does not depend on
    // what parse() makes of it.
    if (text->trimmed() == StepsProgressSync::clearValue)
        return FactReading {
            capitalized(room) + QStringLiteral(" follows no Steps list"), detail, {}};
    const std::optional<StepsProgressRecord> record = StepsProgressRecord::parse(*text);
    if (!record)
        return std::nullopt;
    // A current step past the total means the list is finished: 6 with a total of 5 reads as
    // finished, while 5 of 5 is still on step 5.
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

std::optional<FactReading> handoffReading(const MemoryFactDTO &fact, const FactNames &names)
{
    // The note under "note" of an object (sent as one or as its text), else the text itself.
    std::optional<QString> note;
    if (fact.value && fact.value->kind() == JSONValue::Kind::Object)
        note = stringMember(fact.value, QStringLiteral("note"));
    else if (const std::optional<QString> text
             = fact.value ? fact.value->stringValue() : std::nullopt) {
        // Only a JSON object is searched for a note. Text such as 42 also parses, but as a number,
        // so it stays the note as written.
        const std::optional<JSONValue> parsed = JSONValue::decode(text->toUtf8());
        note = parsed && parsed->kind() == JSONValue::Kind::Object
            ? stringMember(parsed, QStringLiteral("note"))
            : text;
    }
    // A missing or blank note gives no reading, and of() falls back to the key and value.
    if (!note || note->trimmed().isEmpty())
        return std::nullopt;
    // A key that ends right after the prefix is read as the workspace's own scope; roomIds()
    // likewise reports no room for it.
    const QString scope = fact.key.mid(handoffPrefix.size()).trimmed();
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
        // Only text that opens like an object or a list is tried as JSON, so a plain "true" or
        // "42" stays as it is. Text that fails to parse is returned unchanged, with its own
        // spacing and line breaks.
        if (trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('['))) {
            if (const std::optional<JSONValue> parsed = JSONValue::decode(trimmed.toUtf8()))
                return plainWords(*parsed, false);
        }
        return *text;
    }
    return plainWords(*value, false);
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
    // An empty scope also covers keys that match none of the prefixes.
    if (scope.isEmpty() || scope == generalScope)
        return {};
    return {scope};
}

FactReading FactReading::of(const MemoryFactDTO &fact, const FactNames &names)
{
    std::optional<FactReading> known;
    if (fact.key.startsWith(RoomCoordinatorRecord::factPrefix))
        known = coordinatorReading(fact, names);
    else if (fact.key.startsWith(dispatchPrefix))
        known = dispatchReading(fact, names);
    else if (fact.key.startsWith(stepsPrefix))
        known = stepsReading(fact, names);
    else if (fact.key.startsWith(handoffPrefix))
        known = handoffReading(fact, names);
    if (known) {
        // A description replaces the reader's own detail. This has to happen before the spoken
        // text is joined, so that it says what the row shows.
        if (fact.description)
            known->detail = oneLine(*fact.description);
        known->spoken
            = QStringLiteral("Fact ") + known->title + QStringLiteral(": ") + known->detail;
        return *known;
    }
    // An empty description still takes the line; the label reads the value.
    const QString value = plainValue(fact.value);
    return FactReading {fact.key, fact.description.value_or(value),
                        QStringLiteral("Fact ") + fact.key + QStringLiteral(": ") + value};
}
