// A page of events with one nested past what Qt's JSON reader takes: the page is read without
// that event and with every other one, and a body with nothing to leave out reads as Qt reads it.
// The fuzz target builds random pages with such events at random places, strings full of
// brackets, quotes and escapes, and random spacing, and takes Qt's reading of the page written
// without them as the answer; it also feeds cut and mutated pages, which must never crash and
// read as Qt reads them whenever Qt can.
#include "tallowin_kit/json_body_reading.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <random>

// The file's own namespace: test programs compile several files as one unit.
namespace json_body_reading_test {

namespace {

// An event whose payload nests `levels` lists deep, with brackets and quotes in its strings.
QByteArray deepEvent(int levels)
{
    return R"({"id":"evt_deep","seq":2,"topic":"agent.message","payload":{"text":"[{\"]}"},"x":)"
        + QByteArray("[").repeated(levels) + QByteArray("]").repeated(levels) + "}";
}

QByteArray event(int seq)
{
    return QStringLiteral(R"({"id":"evt_%1","seq":%1,"topic":"agent.message","payload":)"
                          R"({"text":"plain ] } \" , [ { words %1"}})")
        .arg(seq)
        .toUtf8();
}

QByteArray page(const QList<QByteArray> &events)
{
    return R"({"meta":{"events":[1]},"data":{"events":[ )" + events.join(" ,\n ")
        + R"( ],"next_cursor":9}})";
}

QList<qint64> seqsOf(const QJsonDocument &document)
{
    QList<qint64> seqs;
    for (const QJsonValue event :
         document.object().value("data").toObject().value("events").toArray())
        seqs.append(event.toObject().value("seq").toInteger());
    return seqs;
}

struct PageCase
{
    const char *name;
    QByteArray body;
    // The events read, by seq; nullopt when the body stays unreadable.
    std::optional<QList<qint64>> seqs;
};

class DeepEventPage : public ::testing::TestWithParam<PageCase>
{
};

TEST_P(DeepEventPage, LeavesOutOnlyTheEventsTooDeepToRead)
{
    const PageCase &page = GetParam();
    QJsonParseError error {};
    const QJsonDocument document = TallowinKit::readJsonBody(page.body, &error);
    EXPECT_EQ(error.error == QJsonParseError::NoError, page.seqs.has_value());
    if (page.seqs) {
        EXPECT_EQ(seqsOf(document), *page.seqs);
        EXPECT_EQ(document.object().value("data").toObject().value("next_cursor").toInt(), 9);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeepEventPage,
    ::testing::Values(
        PageCase {"Readable", page({event(1), event(3)}), QList<qint64> {1, 3}},
        PageCase {"OneDeepBetween", page({event(1), deepEvent(1100), event(3)}),
                  QList<qint64> {1, 3}},
        PageCase {"DeepFirst", page({deepEvent(1100), event(3)}), QList<qint64> {3}},
        PageCase {"DeepLast", page({event(1), deepEvent(1100)}), QList<qint64> {1}},
        PageCase {"DeepAlone", page({deepEvent(1100)}), QList<qint64> {}},
        PageCase {"TwoDeepInARow", page({event(1), deepEvent(1100), deepEvent(2000), event(3)}),
                  QList<qint64> {1, 3}},
        // Deep enough to sink the page, not the event alone: the page's own levels count.
        PageCase {"DeepOnlyWithinThePage", page({event(1), deepEvent(1021)}), QList<qint64> {1}},
        PageCase {"DeepOutsideTheEvents",
                  R"({"meta":)" + QByteArray("[").repeated(1100) + QByteArray("]").repeated(1100)
                      + R"(,"data":{"events":[]}})",
                  std::nullopt},
        PageCase {"DeepAndCutShort", page({event(1), deepEvent(1100)}).chopped(3), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// A page whose lists are of another shape than the events': the deep items of each of its lists
// are left out, and a deep value that is no list's item still sinks the reply.
struct ListCase
{
    const char *name;
    QByteArray body;
    // The reply as read, written compactly; empty when it stays unreadable.
    QByteArray read;
};

class DeepPageItem : public ::testing::TestWithParam<ListCase>
{
};

TEST_P(DeepPageItem, LeavesOutOnlyTheItemsTooDeepToRead)
{
    QJsonParseError error {};
    const QJsonDocument document = TallowinKit::readJsonBody(GetParam().body, &error);
    if (GetParam().read.isEmpty()) {
        EXPECT_NE(error.error, QJsonParseError::NoError);
        return;
    }
    EXPECT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_EQ(document.toJson(QJsonDocument::Compact), GetParam().read);
}

const QByteArray deepItem = deepEvent(1100);

INSTANTIATE_TEST_SUITE_P(
    Cases, DeepPageItem,
    ::testing::Values(
        ListCase {"ADataList", R"({"data":[{"id":"a"},)" + deepItem + R"(,{"id":"c"}],"meta":{}})",
                  R"({"data":[{"id":"a"},{"id":"c"}],"meta":{}})"},
        ListCase {"ANamedList", R"({"data":{"personas":[{"id":"a"},)" + deepItem + "]}}",
                  R"({"data":{"personas":[{"id":"a"}]}})"},
        ListCase {"TwoListsOfOnePage",
                  R"({"data":{"items":[)" + deepItem + R"(],"n":1,"events":[)" + deepItem
                      + R"(,{"seq":2}]}})",
                  R"({"data":{"events":[{"seq":2}],"items":[],"n":1}})"},
        ListCase {"AnItemThatIsAList", R"({"data":[[)" + deepItem + R"(],[1]]})",
                  R"({"data":[[1]]})"},
        ListCase {"ADeepDetail", R"({"data":{"task":)" + deepItem + "}}", ""},
        ListCase {"ADeepListOutsideData", R"({"meta":[)" + deepItem + R"(],"data":[]})", ""}),
    [](const auto &info) { return std::string(info.param.name); });

using Random = std::mt19937;

constexpr unsigned seed = 20261230;
constexpr int pageCount = 600;
constexpr int mutationCount = 3000;

int below(Random &random, int bound)
{
    return std::uniform_int_distribution<int>(0, bound - 1)(random);
}

QString randomText(Random &random)
{
    static const QStringList pieces
        = {QStringLiteral("a"),     QStringLiteral("\""),   QStringLiteral("\\"),
           QStringLiteral("["),     QStringLiteral("]"),    QStringLiteral("{"),
           QStringLiteral("}"),     QStringLiteral(","),    QStringLiteral(":"),
           QStringLiteral("\n"),    QString(QChar(1)),      QStringLiteral("é"),
           QStringLiteral("🚀"),     QStringLiteral("\\\""), QStringLiteral("data"),
           QStringLiteral("events")};
    QString text;
    for (int i = below(random, 6); i > 0; --i)
        text += pieces[below(random, int(pieces.size()))];
    return text;
}

QJsonValue randomValue(Random &random, int depth)
{
    switch (below(random, depth > 4 ? 4 : 6)) {
    case 0:
        return QJsonValue::Null;
    case 1:
        return below(random, 2) == 1;
    case 2:
        return below(random, 100000) - 50000;
    case 3:
        return randomText(random);
    case 4: {
        QJsonArray array;
        for (int i = below(random, 4); i > 0; --i)
            array.append(randomValue(random, depth + 1));
        return array;
    }
    default: {
        QJsonObject object;
        for (int i = below(random, 4); i > 0; --i)
            object.insert(randomText(random), randomValue(random, depth + 1));
        return object;
    }
    }
}

QByteArray randomSpace(Random &random)
{
    static const QList<QByteArray> spaces = {"", " ", "\n", "\t ", "\r\n  "};
    return spaces[below(random, int(spaces.size()))];
}

// A value nested past Qt's limit, of objects and lists in turn, with strings in its members.
QByteArray randomDeepValue(Random &random)
{
    const int levels = 1030 + below(random, 200);
    QByteArray open;
    QByteArray close;
    for (int level = 0; level < levels; ++level) {
        if (below(random, 2) == 0) {
            open += "[" + randomSpace(random);
            close.prepend("]");
        } else {
            open += R"({"k]\"":)";
            close.prepend("}");
        }
    }
    return open + QJsonDocument(QJsonArray {randomText(random)}).toJson(QJsonDocument::Compact)
        + close;
}

QByteArray written(const QJsonValue &value, Random &random)
{
    const QJsonDocument document
        = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    QByteArray text
        = document.toJson(below(random, 2) ? QJsonDocument::Compact : QJsonDocument::Indented);
    return text.trimmed();
}

// A page of random events, some of them deep: the body, and the body written without them.
std::pair<QByteArray, QByteArray> randomPage(Random &random)
{
    QList<QByteArray> all;
    QList<QByteArray> shallow;
    for (int i = below(random, 6); i > 0; --i) {
        if (below(random, 3) == 0) {
            all.append(R"({"seq":)" + QByteArray::number(i) + R"(,"payload":)"
                       + randomDeepValue(random) + "}");
            continue;
        }
        QJsonObject event = randomValue(random, 1).toObject();
        event.insert("seq", i);
        const QByteArray text = written(event, random);
        all.append(text);
        shallow.append(text);
    }
    const QByteArray meta = written(randomValue(random, 2), random);
    const auto write = [&](const QList<QByteArray> &events) {
        const QByteArray separator = randomSpace(random) + "," + randomSpace(random);
        const QByteArray list
            = "[" + randomSpace(random) + events.join(separator) + randomSpace(random) + "]";
        return R"({"meta":)" + meta + R"(,"data":{"next_cursor":3,"events":)" + list + "}}";
    };
    return {write(all), write(shallow)};
}

TEST(DeepEventPageFuzz, ReadsEachRandomPageAsQtReadsItWrittenWithoutItsDeepEvents)
{
    Random random(seed);
    int withDeep = 0;
    for (int n = 0; n < pageCount; ++n) {
        const auto [body, withoutDeep] = randomPage(random);
        withDeep += body.size() != withoutDeep.size();
        QJsonParseError expectedError {};
        const QJsonDocument expected = QJsonDocument::fromJson(withoutDeep, &expectedError);
        ASSERT_EQ(expectedError.error, QJsonParseError::NoError) << withoutDeep.toStdString();
        QJsonParseError error {};
        const QJsonDocument read = TallowinKit::readJsonBody(body, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << n;
        ASSERT_EQ(read, expected) << n;
    }
    EXPECT_GT(withDeep, pageCount / 2);
}

TEST(DeepEventPageFuzz, CutAndMutatedPagesNeverCrashAndReadAsQtReadsThemWhereItCan)
{
    Random random(seed + 1);
    static const QByteArray bytes = "[]{}\",:\\ \nx1";
    int recovered = 0;
    for (int n = 0; n < mutationCount; ++n) {
        QByteArray body = randomPage(random).first;
        for (int edits = 1 + below(random, 3); edits > 0 && !body.isEmpty(); --edits) {
            const int at = below(random, int(body.size()));
            switch (below(random, 3)) {
            case 0:
                body[at] = bytes[below(random, int(bytes.size()))];
                break;
            case 1:
                body.remove(at, 1 + below(random, 8));
                break;
            default:
                body.truncate(at);
                break;
            }
        }
        QJsonParseError qtError {};
        const QJsonDocument qt = QJsonDocument::fromJson(body, &qtError);
        QJsonParseError error {};
        const QJsonDocument read = TallowinKit::readJsonBody(body, &error);
        if (qtError.error != QJsonParseError::DeepNesting) {
            ASSERT_EQ(error.error, qtError.error) << n;
            ASSERT_EQ(read, qt) << n;
        } else if (error.error == QJsonParseError::NoError) {
            // What it read is Qt's reading of the body without some of its deep events.
            const QByteArray kept = TallowinKit::withoutDeepPageItems(body);
            ASSERT_FALSE(kept.isEmpty()) << n;
            ASSERT_LT(kept.size(), body.size()) << n;
            ASSERT_EQ(read, QJsonDocument::fromJson(kept)) << n;
            ++recovered;
        }
    }
    EXPECT_GT(recovered, mutationCount / 100);
}

} // namespace

} // namespace json_body_reading_test
