/*
 * Converts debug events to and from JSON and supplies their sequence numbers, text cut and date
 * form. toJson() and fromJson() use the same keys and the same kind table, so a change to one
 * needs the other. The writer leaves absent optionals out, and the reader takes a missing or null
 * optional text as absent.
 */
#include "debug_event.h"

#include "tallowin_kit/iso8601_date_parser.h"
#include "tallowin_kit/json_reading.h"
#include "tallowin_kit/text_rules.h"

#include <QJsonArray>

#include <array>
#include <atomic>

namespace {

// The position of a name is the numeric value of its DebugEventKind, in both directions. A new
// kind must go at the same place in both lists, and the array size must grow with it.
constexpr std::array<const char *, 10> kindNames {"input",     "response", "pty",    "event",
                                                  "lifecycle", "terminal", "ladder", "routing",
                                                  "stall",     "marker"};

void insertPresent(QJsonObject &json, const char *key, const std::optional<QString> &value)
{
    if (value)
        json.insert(QLatin1String(key), *value);
}

// `ok` is only ever lowered here, never raised, so one flag can collect the outcome of many reads
// and be tested once at the end.
std::optional<QString> optionalText(const QJsonObject &json, const char *key, bool &ok)
{
    const QJsonValue member = json.value(QLatin1String(key));
    if (member.isUndefined() || member.isNull())
        return std::nullopt;
    if (!member.isString()) {
        ok = false;
        return std::nullopt;
    }
    return member.toString();
}

} // namespace

QString rawValue(DebugEventKind kind)
{
    return QString::fromLatin1(kindNames.at(std::size_t(kind)));
}

std::optional<DebugEventKind> debugEventKindFromRawValue(const QString &raw)
{
    for (std::size_t i = 0; i < kindNames.size(); ++i) {
        if (raw == QLatin1String(kindNames.at(i)))
            return DebugEventKind(i);
    }
    return std::nullopt;
}

quint64 DebugEvent::nextSeq()
{
    // Lock-free: the increment is the whole critical section.
    static std::atomic<quint64> sequence {0};
    // fetch_add returns the value before the increment, hence the + 1 that makes the first number
    // 1. Relaxed order is enough because only the uniqueness of the number matters; no other data
    // is published through it.
    return sequence.fetch_add(1, std::memory_order_relaxed) + 1;
}

QString DebugEvent::cut(const QString &text)
{
    // Fewer code units than the limit are fewer characters too.
    if (text.size() <= cutLimit)
        return text;
    // More code units than the limit need not mean more characters. 5000 emoji of two units each
    // are 10000 units but 5000 characters, so the prefix is the whole text and it goes back
    // without the mark.
    const QString head = TallowinKit::TextRules::graphemePrefix(text, cutLimit);
    if (head.size() == text.size())
        return text;
    return head + QStringLiteral("…[truncated]");
}

QString debugJSONDate(const QDateTime &at)
{
    // The Z is literal text in the format, so the conversion to UTC has to come first:
    // 14:30:05.900 at +02:00 becomes 12:30:05Z.
    return at.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QJsonObject DebugEvent::toJson() const
{
    // QJsonValue takes signed integers, hence the cast. fromJson() refuses negative numbers in
    // turn.
    QJsonObject json {{QStringLiteral("seq"), qint64(seq)},
                      {QStringLiteral("at"), debugJSONDate(at)},
                      {QStringLiteral("kind"), rawValue(kind)},
                      {QStringLiteral("text"), text}};
    insertPresent(json, "agentId", agentId);
    insertPresent(json, "transport", transport);
    insertPresent(json, "direction", direction);
    insertPresent(json, "detail", detail);
    insertPresent(json, "dispatchId", dispatchId);
    insertPresent(json, "tldr", tldr);
    insertPresent(json, "scope", scope);
    if (attachments) {
        QJsonArray list;
        for (const Attachment &attachment : *attachments)
            list.append(QJsonObject {{QStringLiteral("objectId"), attachment.objectId},
                                     {QStringLiteral("filename"), attachment.filename},
                                     {QStringLiteral("mime"), attachment.mime},
                                     {QStringLiteral("kind"), attachment.kind}});
        json.insert(QStringLiteral("attachments"), list);
    }
    if (board) {
        QJsonObject ref {{QStringLiteral("id"), board->id}};
        insertPresent(ref, "card", board->card);
        json.insert(QStringLiteral("board"), ref);
    }
    return json;
}

// The written date has whole seconds, so an event read back from toJson() can differ from the
// original in `at`.
std::optional<DebugEvent> DebugEvent::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject json = value.toObject();
    const QJsonValue seq = json.value(QLatin1String("seq"));
    const QJsonValue text = json.value(QLatin1String("text"));
    const std::optional<QDateTime> at = TallowinKit::ISO8601DateParser::parse(
        std::optional<QString>(json.value(QLatin1String("at")).toString()));
    const std::optional<DebugEventKind> kind
        = debugEventKindFromRawValue(json.value(QLatin1String("kind")).toString());
    const std::optional<qint64> number = TallowinKit::StrictObject::integerOf(seq);
    // The required members are settled before anything is built, which also makes the dereferences
    // below valid.
    if (!number || *number < 0 || !text.isString() || !at || !kind)
        return std::nullopt;
    bool ok = true;
    DebugEvent event;
    event.seq = quint64(*number);
    event.at = *at;
    event.kind = *kind;
    event.text = text.toString();
    event.agentId = optionalText(json, "agentId", ok);
    event.transport = optionalText(json, "transport", ok);
    event.direction = optionalText(json, "direction", ok);
    event.detail = optionalText(json, "detail", ok);
    event.dispatchId = optionalText(json, "dispatchId", ok);
    event.tldr = optionalText(json, "tldr", ok);
    event.scope = optionalText(json, "scope", ok);
    if (json.contains(QLatin1String("attachments"))) {
        QList<Attachment> list;
        for (const QJsonValue &item : json.value(QLatin1String("attachments")).toArray()) {
            const QJsonObject a = item.toObject();
            // Missing or mistyped fields of an attachment read as empty strings and do not reject
            // the event, unlike the optional texts.
            list.append({a.value(QLatin1String("objectId")).toString(),
                         a.value(QLatin1String("filename")).toString(),
                         a.value(QLatin1String("mime")).toString(),
                         a.value(QLatin1String("kind")).toString()});
        }
        event.attachments = list;
    }
    // A board that is not an object is taken as absent, but a card of the wrong type inside one
    // lowers the flag.
    if (json.value(QLatin1String("board")).isObject()) {
        const QJsonObject ref = json.value(QLatin1String("board")).toObject();
        event.board
            = BoardRef {ref.value(QLatin1String("id")).toString(), optionalText(ref, "card", ok)};
    }
    // Tested after the last read, so one mistyped optional text rejects the whole event instead of
    // dropping that field unnoticed.
    if (!ok)
        return std::nullopt;
    return event;
}
