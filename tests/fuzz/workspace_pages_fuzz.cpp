// The readers of the workspace's list pages (events, tasks, objects, agents and the others read
// through the shared library's envelope), with Qt's JSON reader as the oracle. A page is built
// from items the input gives, or is the input itself. Whenever Qt can read the rest of a page,
// the page is kept, holding every item in order: an item Qt cannot read (nested deeper than its
// limit) costs that item, never the page.
#include "coordination/board/coordination_records.h"
#include "tallowin_kit/api_client.h"
#include "tallowin_kit/json_body_reading.h"
#include "tallowin_kit/wire_records.h"

#include "fuzz_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <vector>

namespace {

using TallowinKit::APIClient;

// Whether `text` is one JSON value and nothing else, at any depth: a reader of its own, with no
// nesting limit, so an item only Qt's limit refuses is told from a broken one.
bool wellFormed(const QByteArray &text)
{
    qsizetype i = 0;
    const qsizetype size = text.size();
    auto space = [&] {
        while (i < size
               && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
            ++i;
    };
    auto literal = [&](const char *word) {
        const qsizetype length = qsizetype(qstrlen(word));
        if (text.mid(i, length) != word)
            return false;
        i += length;
        return true;
    };
    auto string = [&] {
        if (i >= size || text[i] != '"')
            return false;
        for (++i; i < size; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c == '"') {
                ++i;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\') {
                if (++i >= size)
                    return false;
                const char e = text[i];
                if (e == 'u') {
                    for (int k = 0; k < 4; ++k) {
                        if (++i >= size || !isxdigit(static_cast<unsigned char>(text[i])))
                            return false;
                    }
                } else if (!strchr("\"\\/bfnrt", e)) {
                    return false;
                }
            }
        }
        return false;
    };
    auto number = [&] {
        const qsizetype from = i;
        if (i < size && text[i] == '-')
            ++i;
        if (i >= size || !isdigit(static_cast<unsigned char>(text[i])))
            return false;
        if (text[i] == '0')
            ++i;
        else
            while (i < size && isdigit(static_cast<unsigned char>(text[i])))
                ++i;
        if (i < size && text[i] == '.') {
            ++i;
            if (i >= size || !isdigit(static_cast<unsigned char>(text[i])))
                return false;
            while (i < size && isdigit(static_cast<unsigned char>(text[i])))
                ++i;
        }
        if (i < size && (text[i] == 'e' || text[i] == 'E')) {
            ++i;
            if (i < size && (text[i] == '+' || text[i] == '-'))
                ++i;
            if (i >= size || !isdigit(static_cast<unsigned char>(text[i])))
                return false;
            while (i < size && isdigit(static_cast<unsigned char>(text[i])))
                ++i;
        }
        return i > from;
    };
    // Containers open, innermost last: whether each is an object.
    std::vector<bool> open;
    enum class Want { Value, ValueOrEnd, Key, KeyOrEnd, Colon, CommaOrEnd };
    Want want = Want::Value;
    space();
    while (true) {
        space();
        if (want == Want::CommaOrEnd) {
            if (open.empty())
                break;
            if (i < size && text[i] == ',') {
                ++i;
                want = open.back() ? Want::Key : Want::Value;
                continue;
            }
            if (i < size && text[i] == (open.back() ? '}' : ']')) {
                ++i;
                open.pop_back();
                continue;
            }
            return false;
        }
        if (want == Want::Colon) {
            if (i >= size || text[i] != ':')
                return false;
            ++i;
            want = Want::Value;
            continue;
        }
        if (want == Want::Key || want == Want::KeyOrEnd) {
            if (want == Want::KeyOrEnd && i < size && text[i] == '}') {
                ++i;
                open.pop_back();
                want = Want::CommaOrEnd;
                continue;
            }
            if (!string())
                return false;
            want = Want::Colon;
            continue;
        }
        if (want == Want::ValueOrEnd && i < size && text[i] == ']') {
            ++i;
            open.pop_back();
            want = Want::CommaOrEnd;
            continue;
        }
        if (i >= size)
            return false;
        const char c = text[i];
        if (c == '{' || c == '[') {
            ++i;
            open.push_back(c == '{');
            want = c == '{' ? Want::KeyOrEnd : Want::ValueOrEnd;
            continue;
        }
        const bool read = c == '"' ? string()
            : c == 't'             ? literal("true")
            : c == 'f'             ? literal("false")
            : c == 'n'             ? literal("null")
                                   : number();
        if (!read)
            return false;
        want = Want::CommaOrEnd;
    }
    space();
    return i == size;
}

// One item as Qt reads it alone: its value, or none with why not.
struct ItemReading
{
    std::optional<QJsonValue> value;
    bool onlyTooDeep = false;
};

ItemReading readItem(const QByteArray &item)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + item + "]", &error);
    if (error.error == QJsonParseError::NoError && document.array().size() == 1)
        return {document.array().first(), false};
    return {std::nullopt, error.error == QJsonParseError::DeepNesting && wellFormed(item)};
}

const QByteArray meta = R"("meta":{"request_id":"fuzz"})";

// Whether an envelope Qt read is one the library takes: "data" is there, and "meta" is absent,
// null or a meta record.
std::optional<QJsonValue> envelopeData(const QJsonDocument &document)
{
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject envelope = document.object();
    if (!envelope.contains(QStringLiteral("data")))
        return std::nullopt;
    const QJsonValue meta = envelope.value(QStringLiteral("meta"));
    if (!meta.isUndefined() && !meta.isNull() && !TallowinKit::APIMeta::fromJson(meta))
        return std::nullopt;
    return envelope.value(QStringLiteral("data"));
}

// One list reader: how its page is written around its items, how the library reads a page,
// where the items sit in a page Qt read (none when the page's own members do not read), and how
// the page's reader reads one item (a reader may hold its items to more than their record does).
template<typename T> struct PageReader
{
    const char *name;
    std::function<QByteArray(const QByteArray &items)> page;
    std::function<std::optional<QList<T>>(const QByteArray &body)> read;
    std::function<std::optional<QJsonArray>(const QJsonValue &data)> items;
    std::function<std::optional<T>(const QJsonValue &data, const QJsonValue &item)> item;
};

template<typename T> PageReader<T> listPage(const char *name)
{
    return {name, [](const QByteArray &items) { return "{\"data\":[" + items + "]," + meta + "}"; },
            [](const QByteArray &body) -> std::optional<QList<T>> {
                auto page = APIClient::decodeEnvelope<QList<T>>(body);
                return page.ok() ? std::optional(page.value()) : std::nullopt;
            },
            [](const QJsonValue &data) -> std::optional<QJsonArray> {
                return data.isArray() ? std::optional(data.toArray()) : std::nullopt;
            },
            [](const QJsonValue &, const QJsonValue &item) { return T::fromJson(item); }};
}

// An event page, {"data": {"events": [...], "next_cursor": n, ...}}, as the library or the board
// (`Page`) reads it.
template<typename Page>
PageReader<TallowinKit::CoordinationEvent>
eventPage(const char *name, std::function<TallowinKit::EventListResult(const Page &)> events)
{
    return {
        name,
        [](const QByteArray &items) {
            return "{\"data\":{\"events\":[" + items + "],\"next_cursor\":7}," + meta + "}";
        },
        [events](const QByteArray &body) -> std::optional<QList<TallowinKit::CoordinationEvent>> {
            auto page = APIClient::decodeEnvelope<Page>(body);
            return page.ok() ? std::optional(events(page.value()).events) : std::nullopt;
        },
        [](const QJsonValue &data) -> std::optional<QJsonArray> {
            // The page's own members as the page's reader reads them, with no event.
            QJsonObject own = data.toObject();
            if (!data.isObject() || !own.value(QStringLiteral("events")).isArray())
                return std::nullopt;
            own.insert(QStringLiteral("events"), QJsonArray());
            if (!Page::fromJson(own))
                return std::nullopt;
            return data.toObject().value(QStringLiteral("events")).toArray();
        },
        [events](const QJsonValue &data,
                 const QJsonValue &item) -> std::optional<TallowinKit::CoordinationEvent> {
            // The item alone on its page.
            QJsonObject own = data.toObject();
            own.insert(QStringLiteral("events"), QJsonArray {item});
            const std::optional<Page> page = Page::fromJson(own);
            if (!page || events(*page).events.size() != 1)
                return std::nullopt;
            return events(*page).events.first();
        }};
}

// What the page must hold when Qt reads `body` (or, for a page built of items, the page
// without the items Qt cannot read alone): every item, in order, each as its reader reads it.
template<typename T>
std::optional<QList<T>> expectedPage(const PageReader<T> &reader, const QByteArray &body,
                                     const std::optional<QList<QByteArray>> &items)
{
    auto readable = [&](const QJsonDocument &document) -> std::optional<QList<T>> {
        const std::optional<QJsonValue> data = envelopeData(document);
        if (!data)
            return std::nullopt;
        const std::optional<QJsonArray> array = reader.items(*data);
        if (!array)
            return std::nullopt;
        // Wire records are strict: a page with an item its reader refuses is the reader's to
        // refuse whole, and asks nothing here.
        QList<T> out;
        for (const QJsonValue &item : *array) {
            std::optional<T> record = reader.item(*data, item);
            if (!record)
                return std::nullopt;
            out.append(std::move(*record));
        }
        return out;
    };
    QJsonParseError error;
    const QJsonDocument whole = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError)
        return readable(whole);
    if (!items)
        return std::nullopt;
    QList<QByteArray> rest;
    for (const QByteArray &item : *items) {
        const ItemReading reading = readItem(item);
        if (reading.value)
            rest.append(item);
        else if (!reading.onlyTooDeep)
            return std::nullopt;
    }
    return readable(QJsonDocument::fromJson(reader.page(rest.join(','))));
}

template<typename T>
void checkPage(const PageReader<T> &reader, const QByteArray &body,
               const std::optional<QList<QByteArray>> &items)
{
    const std::optional<QList<T>> read = reader.read(body);
    const std::optional<QList<T>> expected = expectedPage(reader, body, items);
    if (!expected)
        return;
    Fuzz::ensure(read.has_value(),
                 std::string(reader.name)
                     + ": a page Qt reads (but for items it cannot) is refused: "
                     + Fuzz::printable(body));
    Fuzz::ensure(read->size() == expected->size(),
                 std::string(reader.name) + ": the page holds " + std::to_string(read->size())
                     + " items of the " + std::to_string(expected->size())
                     + " Qt reads: " + Fuzz::printable(body));
    Fuzz::ensure(*read == *expected,
                 std::string(reader.name)
                     + ": the page's items differ from those its reader takes "
                       "one by one: "
                     + Fuzz::printable(body));
}

// Every reader of a list page, each as a check of one body.
using PageCheck = std::function<void(const QByteArray &body,
                                     const std::optional<QList<QByteArray>> &items, bool built)>;

template<typename T> PageCheck checkOf(PageReader<T> reader)
{
    return [reader](const QByteArray &items, const std::optional<QList<QByteArray>> &parts,
                    bool built) { checkPage(reader, built ? reader.page(items) : items, parts); };
}

const std::vector<PageCheck> &pageChecks()
{
    static const std::vector<PageCheck> checks = {
        checkOf(eventPage<TallowinKit::EventListResult>(
            "events", [](const TallowinKit::EventListResult &page) { return page; })),
        checkOf(eventPage<BoardEventPage>("board events",
                                          [](const BoardEventPage &page) { return page.page; })),
        checkOf(listPage<CoordinationTask>("tasks")),
        checkOf(listPage<TallowinKit::MemoryObjectDTO>("objects")),
        checkOf(listPage<TallowinKit::AgentDTO>("agents")),
        checkOf(listPage<TallowinKit::Discussion>("discussions")),
        checkOf(listPage<TallowinKit::PermissionRequest>("permission requests")),
        checkOf(listPage<TallowinKit::RoomDTO>("rooms")),
    };
    return checks;
}

} // namespace

// Where a list goes on as the kit's whole-list reader takes it from a page: the meta's
// "next_cursor" wherever Qt reads the body and its meta, and nothing from a body with no meta.
void checkNextCursor(const QByteArray &body)
{
    const std::optional<QString> cursor = APIClient::nextCursorOf(body);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return;
    const QJsonValue meta = document.object().value(QStringLiteral("meta"));
    const std::optional<TallowinKit::APIMeta> read = TallowinKit::APIMeta::fromJson(meta);
    Fuzz::ensure(document.isObject() || !cursor, "a cursor read from a body that is no object");
    Fuzz::ensure(read || !cursor, "a cursor read from a meta that does not read");
    if (read && meta[QStringLiteral("next_cursor")].isString())
        Fuzz::ensure(cursor == meta[QStringLiteral("next_cursor")].toString(),
                     "the meta's next cursor read otherwise");
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::startApplication(Fuzz::App::Core);
    return 0;
}

// The input: its last bytes pick the reader and whether the rest is a whole body or the page's
// items, one after another with a NUL between two.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto &checks = pageChecks();
    const PageCheck &check = checks[input.ConsumeIntegralInRange<size_t>(0, checks.size() - 1)];
    const bool built = input.ConsumeBool();
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray bytes(rest.data(), qsizetype(rest.size()));
    if (!built) {
        check(bytes, std::nullopt, false);
        checkNextCursor(bytes);
        // The library's way past a deep event keeps every byte but those of the events it drops.
        const QByteArray without = TallowinKit::withoutDeepPageItems(bytes, 4);
        Fuzz::ensure(without.size() <= bytes.size(), "a body grows without its deep events");
        return 0;
    }
    const QList<QByteArray> items = bytes.split('\0');
    check(items.join(','), items, true);
    return 0;
}
