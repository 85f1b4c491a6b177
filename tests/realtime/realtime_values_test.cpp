/*
 * Checks three small pieces the realtime code builds on: the text form of a stored fact, the
 * subscriber name with its path segment, and the growing reconnect delay. The first two are tables
 * of inputs and expected outputs, while the delay is stepped through by hand because each value
 * depends on the one before.
 */
#include "realtime/fact_text.h"
#include "realtime/subscriber_name.h"
#include "realtime/wake_backoff.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace realtime_values_test {

namespace {

using namespace std::chrono_literals;

struct FactCase
{
    const char *name;
    const char *json; // the stored value, as a JSON array's single element
    // No value means the fact has no text form, which is a different answer from an empty text.
    std::optional<QString> expected;
};

class FactTextTest : public testing::TestWithParam<FactCase>
{
};

TEST_P(FactTextTest, ReadsStoredValueAsText)
{
    // A QJsonDocument holds an array or an object, so a bare value such as 3 or null is wrapped in
    // brackets and read back as element 0.
    const QJsonArray wrapper
        = QJsonDocument::fromJson(QByteArray("[") + GetParam().json + "]").array();
    // A typing error in a case's JSON would parse to an empty array; this stops it from passing as
    // a missing value.
    ASSERT_EQ(wrapper.size(), 1);
    EXPECT_EQ(factText(wrapper.at(0)), GetParam().expected);
}

// A string comes back without its quotes. Objects and arrays become compact JSON with keys sorted
// at every depth, so equal values give equal text whatever order they were stored in, and a slash
// inside a string is written as \/.
INSTANTIATE_TEST_SUITE_P(
    Cases, FactTextTest,
    testing::Values(FactCase {"String", R"("plain")", QStringLiteral("plain")},
                    FactCase {"EmptyString", R"("")", QString()},
                    FactCase {"ObjectWithSortedKeys", R"({"b": "x", "a": "y"})",
                              QStringLiteral(R"({"a":"y","b":"x"})")},
                    FactCase {"NestedObjectsSortedAtEveryLevel",
                              R"([{"z": 1, "c": {"y": 2, "b": 3}}])",
                              QStringLiteral(R"([{"c":{"b":3,"y":2},"z":1}])")},
                    FactCase {"SlashInsideStringEscaped", R"({"path": "a/b"})",
                              QStringLiteral(R"({"path":"a\/b"})")},
                    FactCase {"Number", "3", std::nullopt},
                    FactCase {"Boolean", "true", std::nullopt},
                    FactCase {"Null", "null", std::nullopt}),
    [](const testing::TestParamInfo<FactCase> &info) { return info.param.name; });

TEST(FactTextTest, MissingValueIsAbsent)
{
    // Undefined is what Qt returns for a key that is not there, so a lookup can be passed straight
    // in.
    EXPECT_EQ(factText(QJsonValue(QJsonValue::Undefined)), std::nullopt);
}

struct SegmentCase
{
    const char *name;
    QString subscriber;
    QString segment;
};

class SubscriberSegmentTest : public testing::TestWithParam<SegmentCase>
{
};

TEST_P(SubscriberSegmentTest, EscapesAllButUnreserved)
{
    EXPECT_EQ(subscriberPathSegment(GetParam().subscriber), GetParam().segment);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SubscriberSegmentTest,
    testing::Values(SegmentCase {"ColonAndSlash", QStringLiteral("console-native:ab/c"),
                                 QStringLiteral("console-native%3Aab%2Fc")},
                    SegmentCase {"UnreservedOnly", QStringLiteral("Az09-._~"),
                                 QStringLiteral("Az09-._~")},
                    SegmentCase {"PlusSpaceAndNonAscii", QStringLiteral("a+b c\u00e9"),
                                 QStringLiteral("a%2Bb%20c%C3%A9")},
                    SegmentCase {"Empty", QString(), QString()}),
    [](const testing::TestParamInfo<SegmentCase> &info) { return info.param.name; });

TEST(SubscriberNameTest, IsConsoleNativeAndDeviceId)
{
    EXPECT_EQ(consoleNativeSubscriber(QStringLiteral("dev-1")),
              QStringLiteral("console-native:dev-1"));
}

TEST(WakeBackoffTest, DoublesToSixtySecondsAndResets)
{
    WakeBackoff backoff;
    QList<std::chrono::milliseconds> waits;
    for (int i = 0; i < 8; ++i) {
        // Read before growing, so the first entry is the starting delay.
        waits << backoff.current;
        backoff.grow();
    }
    // Doubling 32 would give 64, so the sixth wait is cut to 60 and stays there.
    EXPECT_EQ(waits, (QList<std::chrono::milliseconds> {2s, 4s, 8s, 16s, 32s, 60s, 60s, 60s}));
    backoff.reset();
    EXPECT_EQ(backoff.current, 2s);
}

} // namespace

} // namespace realtime_values_test
