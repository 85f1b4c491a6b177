// Replies written straight from their values: the same bytes the JSON document writes, for every
// kind of value, text that must be escaped, numbers whole and not, and members added to a row.
#include "json_text.h"
#include "replies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <limits>

// The file's own namespace: test programs compile several files as one unit.
namespace json_text_test {

using LocalCloud::appendJson;
using LocalCloud::appendJsonMerged;

namespace {

// The string's own size is passed along, so the bytes are taken whole and no terminating zero is
// looked for. appendJson adds to the end of what it is given, so each call starts from an empty
// string.
QByteArray written(const QJsonValue &value)
{
    std::string out;
    appendJson(out, value);
    return QByteArray(out.data(), qsizetype(out.size()));
}

QByteArray documentOf(const QJsonValue &value)
{
    // The document writes an object or an array; a value is written as an array's one item.
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // For true the document writes "[true]", six bytes; mid(1, 4) drops the two brackets and
    // leaves "true". Objects and arrays have returned above, so what gets here is a single value.
    const QByteArray within = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    return within.mid(1, within.size() - 2);
}

} // namespace

TEST(JsonTextTest, valuesAreWrittenInTheDocumentsOwnBytes)
{
    // The two halves of U+1F600, each built from its code unit because half a pair is not a
    // character a literal can spell. The table puts them at the start and at the end of a text,
    // where a writer that looks for the other half meets either a plain letter or the end.
    const QString lonePair[] = {QString(QChar(0xd83d)), QString(QChar(0xde00))};
    // No expected bytes stand in this table: each value is compared with what QJsonDocument writes
    // for it. A new case needs a value and a name, and the name is what a failure prints.
    const struct
    {
        const char *what;
        QJsonValue value;
    } cases[] = {
        {"null", QJsonValue(QJsonValue::Null)},
        {"true", true},
        {"false", false},
        {"zero", 0},
        {"a negative whole number", -42},
        {"the least whole number", std::numeric_limits<qint64>::min()},
        {"the greatest whole number", std::numeric_limits<qint64>::max()},
        {"a whole double", 3.0},
        {"a large whole double", 1e15},
        {"a fraction", 0.1},
        {"a small double", -1.25e-300},
        {"negative zero", -0.0},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"not a number", std::numeric_limits<double>::quiet_NaN()},
        {"empty text", QString()},
        {"quotes and backslashes", QStringLiteral("say \"hi\" \\ there /")},
        {"control characters",
         QStringLiteral("a\bb\fc\nd\re\tf") + QChar(0x01) + QChar(0x1f) + QChar(0x7f)},
        {"accents and other scripts", QStringLiteral("café ñ ü 日本語 €")},
        {"a pair of surrogates", QStringLiteral("smile 😀 done")},
        {"a high surrogate alone", lonePair[0] + QStringLiteral("x")},
        {"a low surrogate alone", QStringLiteral("x") + lonePair[1]},
        {"a high surrogate at the end", QStringLiteral("x") + lonePair[0]},
        {"an empty array", QJsonArray()},
        {"an empty object", QJsonObject()},
        {"an array of everything",
         QJsonArray {1, 2.5, QStringLiteral("x"), true, QJsonValue(QJsonValue::Null),
                     QJsonArray {QJsonObject {{QStringLiteral("k"), 1}}}}},
        {"keys of every length and order",
         QJsonObject {{QStringLiteral("zeta"), 1},
                      {QStringLiteral("a"), 2},
                      {QStringLiteral("ab"), 3},
                      {QStringLiteral("B"), 4},
                      {QStringLiteral("é"), 5},
                      {QStringLiteral("a\"b"), 6},
                      {QStringLiteral(""), 7},
                      {QStringLiteral("nested"),
                       QJsonObject {{QStringLiteral("list"), QJsonArray {1, QJsonObject {}}},
                                    {QStringLiteral("text"), QStringLiteral("line\nnext")}}}}},
    };
    for (const auto &each : cases)
        EXPECT_EQ(written(each.value), documentOf(each.value)) << each.what;
}

TEST(JsonTextTest, membersAddedToARowAreWrittenAsIfInsertedIntoIt)
{
    // QJsonObject keeps its keys sorted, so this row is written b, id, status. The cases below are
    // placed by that order: "a" comes before b, "effective_status" falls between b and id, and
    // "zz" follows status.
    const QJsonObject kept {{QStringLiteral("id"), QStringLiteral("r1")},
                            {QStringLiteral("status"), QStringLiteral("pending")},
                            {QStringLiteral("b"), 1}};
    const struct
    {
        const char *what;
        QJsonObject added;
    } cases[] = {
        {"nothing added", {}},
        {"a key before every kept one", {{QStringLiteral("a"), true}}},
        {"a key among them", {{QStringLiteral("effective_status"), QStringLiteral("expired")}}},
        {"a key after every kept one", {{QStringLiteral("zz"), 2}}},
        {"a kept key given again", {{QStringLiteral("status"), QStringLiteral("decided")}}},
        {"several at once",
         {{QStringLiteral("a"), 1}, {QStringLiteral("id"), 2}, {QStringLiteral("zz"), 3}}},
    };
    // The expected row is made with insert, which replaces the value of a key already there. So
    // "status" given again must be written once, as "decided", and not twice.
    for (const auto &each : cases) {
        QJsonObject inserted = kept;
        for (auto member = each.added.begin(); member != each.added.end(); ++member)
            inserted.insert(member.key(), member.value());
        std::string out;
        appendJsonMerged(out, kept, each.added);
        EXPECT_EQ(QByteArray(out.data(), qsizetype(out.size())),
                  QJsonDocument(inserted).toJson(QJsonDocument::Compact))
            << each.what;
    }
    // With no kept member there is nothing before the added one, so no comma may be written ahead
    // of it.
    QJsonObject none;
    std::string out;
    appendJsonMerged(out, none, {{QStringLiteral("only"), 1}});
    EXPECT_EQ(out, R"({"only":1})") << "added to an empty row";
}

TEST(JsonTextTest, aPageIsTheEnvelopeTheDocumentWouldWrite)
{
    QJsonArray rows;
    for (int i = 0; i < 5; ++i)
        rows.append(
            QJsonObject {{QStringLiteral("n"), i}, {QStringLiteral("t"), QStringLiteral("é\n")}});
    // Five rows, a cursor of 1 and a limit of 2: rows 1 and 2 are shown and the next cursor is 1 +
    // 2 = 3, written as text. The "total" given by the caller is merged into "meta" beside the
    // cursor and the request id.
    LocalCloud::HttpRequest request;
    request.requestId = QStringLiteral("req_1");
    request.query = QUrlQuery(QStringLiteral("limit=2&cursor=1"));
    const LocalCloud::HttpResponse page
        = LocalCloud::pageOfRows(request, rows, {{QStringLiteral("total"), 5}});
    const QJsonObject expected {
        {QStringLiteral("data"), QJsonArray {rows.at(1), rows.at(2)}},
        {QStringLiteral("meta"),
         QJsonObject {{QStringLiteral("next_cursor"), QStringLiteral("3")},
                      {QStringLiteral("request_id"), QStringLiteral("req_1")},
                      {QStringLiteral("total"), 5}}}};
    EXPECT_EQ(page.body, QJsonDocument(expected).toJson(QJsonDocument::Compact));
    // The callback leaves row 2 out, so the rows shown are 0, 1, 3 and 4. The cursor counts shown
    // rows: 1 passes over row 0, the limit takes rows 1 and 3, and the next cursor is again 1 + 2
    // = 3, the place of row 4 among those shown.
    const LocalCloud::HttpResponse under = LocalCloud::pageOfUnder(
        QStringLiteral("items"), request, rows.size(),
        [&](qsizetype at) -> std::optional<LocalCloud::ShownRow> {
            if (at == 2)
                return std::nullopt;
            return LocalCloud::ShownRow(rows.at(at).toObject(),
                                        {{QStringLiteral("added"), int(at)}});
        });
    // The expected rows carry "added" with their own index, 1 and 3, which shows that the callback
    // is asked by the row's place in the array and not by its place on the page.
    QJsonObject second = rows.at(1).toObject();
    second.insert(QStringLiteral("added"), 1);
    QJsonObject fourth = rows.at(3).toObject();
    fourth.insert(QStringLiteral("added"), 3);
    const QJsonObject expectedUnder {
        {QStringLiteral("data"),
         QJsonObject {{QStringLiteral("items"), QJsonArray {second, fourth}}}},
        {QStringLiteral("meta"),
         QJsonObject {{QStringLiteral("next_cursor"), QStringLiteral("3")},
                      {QStringLiteral("request_id"), QStringLiteral("req_1")}}}};
    EXPECT_EQ(under.body, QJsonDocument(expectedUnder).toJson(QJsonDocument::Compact));
    // An undefined value leaves the "data" member out altogether, where a null would be written as
    // "data":null.
    const LocalCloud::HttpResponse bare = LocalCloud::ok(request, QJsonValue::Undefined);
    EXPECT_EQ(bare.body, R"({"meta":{"request_id":"req_1"}})");
}

} // namespace json_text_test
