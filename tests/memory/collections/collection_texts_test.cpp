// How the collections screens word their rows.
#include "memory/collections/collection_texts.h"

#include <gtest/gtest.h>

namespace collection_texts_test {

using namespace CollectionTexts;

// The fixed present for the age texts: 11:55Z is five minutes before it and 09:00Z three hours.
const QDateTime now(QDate(2026, 6, 19), QTime(12, 0), Qt::UTC);

// Zero takes the plural like any larger count; only exactly one drops the "s".
TEST(CollectionTexts, CountsTakeTheSingularForOneOnly)
{
    EXPECT_EQ(objectCountText(1), "1 object");
    EXPECT_EQ(objectCountText(0), "0 objects");
    EXPECT_EQ(objectCountText(25), "25 objects");
    EXPECT_EQ(sharesText(1), "Shares 1 object");
    EXPECT_EQ(sharesText(4), "Shares 4 objects");
}

struct Phrase
{
    const char *name;
    CollectionActivityDTO::Kind kind;
    // None and an empty string are different cases. None is worded as “an object”, while an empty
    // title is quoted as it stands and leaves “”.
    std::optional<QString> title;
    const char *text;
};

class ActivityPhrases : public testing::TestWithParam<Phrase>
{
};

// Only the kind and the title shape the phrase here; the id and time are fillers.
TEST_P(ActivityPhrases, Read)
{
    const CollectionActivityDTO activity {"a", GetParam().kind, GetParam().title, "t"};
    EXPECT_EQ(activityPhrase(activity), QString::fromUtf8(GetParam().text));
}

using Kind = CollectionActivityDTO::Kind;

// The title appears for Added and Removed only. The Unknown row passes the title "x" and still
// reads "Updated this collection", so a kind the client does not know gets a neutral sentence.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActivityPhrases,
    testing::Values(Phrase {"AddedWithTitle", Kind::Added, QString("Roadmap"), "Added “Roadmap”"},
                    Phrase {"AddedWithoutTitle", Kind::Added, std::nullopt, "Added “an object”"},
                    Phrase {"AddedWithEmptyTitle", Kind::Added, QString(""), "Added “”"},
                    Phrase {"Removed", Kind::Removed, QString("Roadmap"), "Removed “Roadmap”"},
                    Phrase {"Renamed", Kind::Renamed, std::nullopt, "Renamed this collection"},
                    Phrase {"Created", Kind::Created, std::nullopt, "Created this collection"},
                    Phrase {"Unknown", Kind::Unknown, QString("x"), "Updated this collection"}),
    [](const testing::TestParamInfo<Phrase> &info) { return std::string(info.param.name); });

// There are three outcomes: an empty time is "Never", a text that cannot be read as a time is a
// dash, and anything else is its age. Times with and without milliseconds are both read.
TEST(CollectionTexts, TimesReadNeverADashOrTheirAge)
{
    EXPECT_EQ(timeText("", now), "Never");
    EXPECT_EQ(timeText("yesterday-ish", now), "—");
    EXPECT_EQ(timeText("2026-06-19T11:55:00Z", now), "5 minutes ago");
    EXPECT_EQ(timeText("2026-06-19T09:00:00.000Z", now), "3 hours ago");
}

TEST(CollectionTexts, MemberSubtitlesAndTypes)
{
    // Manual source and empty time give "manually" and "Never", which the subtitle joins after
    // "Added from".
    CollectionMemberDTO member {"o", "", "research_note", "", CollectionMemberSource::Manual};
    EXPECT_EQ(memberSubtitle(member, now), "Added from manually · Never");
    // An unknown source gets wording of its own, so the raw value never reaches the reader.
    member.addedVia = CollectionMemberSource::Unknown;
    member.addedAt = "2026-06-19T11:00:00Z";
    EXPECT_EQ(memberSubtitle(member, now), "Added from another surface · 1 hour ago");
    EXPECT_EQ(sourceLabel(CollectionMemberSource::Import), "an import");
    EXPECT_EQ(sourceLabel(CollectionMemberSource::Api), "the API");
    EXPECT_EQ(typeLabel("research_note"), "Research");
    EXPECT_EQ(typeLabel("user_decision_profile"), "Working style");
    EXPECT_EQ(typeLabel("code_ref"), "Code ref") << "an unknown type in words, never as stored";
    EXPECT_EQ(typeLabel(""), "");
    // The query is quoted as typed, spaces included, and is not trimmed for display.
    EXPECT_EQ(noMatchMessage("   "), "Nothing here matches “   ”.");
}

} // namespace collection_texts_test
