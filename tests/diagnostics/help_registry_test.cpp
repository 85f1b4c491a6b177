/*
 * Checks the registry that lists help topics: how it is decoded from JSON and how it maps a
 * surface in the application to a topic's slug. Decoding is strict, so one bad entry or waiver
 * leaves no registry at all. Lookups work on the decoded entries in file order. That order
 * matters, because the first entry listing a surface decides the answer. The decoding table works
 * on raw bytes, while the lookup tests build their entries directly and so do not depend on the
 * decoder.
 */
#include "diagnostics/help/help_registry.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace help_registry_test {
namespace {

// A valid entry that withEntry() puts in front of the one under test, so a failure shows that one
// bad entry spoils the good one too.
const QByteArray entryA = R"({"slug": "a", "status": "live", "category": "normal",
                              "surfaces": ["chat.lostSight"], "quotes": []})";

struct DecodeCase
{
    const char *name;
    QByteArray file;
    bool decodes;
};

void PrintTo(const DecodeCase &c, std::ostream *os)
{
    *os << c.name;
}

class HelpRegistryDecoding : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(HelpRegistryDecoding, OneBadEntryOrMissingKeyLeavesNoRegistry)
{
    EXPECT_EQ(HelpRegistry::decode(GetParam().file).has_value(), GetParam().decodes);
}

// Wraps the entry in an otherwise complete file, with the waivers key present, so the result
// depends on that entry alone.
QByteArray withEntry(const QByteArray &entry)
{
    return R"({"entries": [)" + entryA + ", " + entry + R"(], "waivers": []})";
}

// "Valid" holds the same entry twice, so a repeated slug is no decoding error. Keys the decoder
// does not know are ignored, but a missing "entries", "waivers", "surfaces" or "reason" is fatal.
// A redirectTo of null is accepted like an absent one, while a number is rejected. Status names
// are compared with their exact capitals. Empty input, which stands for no file, also gives no
// registry.
INSTANTIATE_TEST_SUITE_P(
    Table, HelpRegistryDecoding,
    testing::Values(
        DecodeCase {"Valid", withEntry(entryA), true},
        DecodeCase {"Empty", R"({"entries": [], "waivers": []})", true},
        DecodeCase {"UnknownKeysIgnored",
                    R"({"entries": [], "waivers": [{"key": "k", "reason": "r", "x": 1}], "v": 2})",
                    true},
        DecodeCase {"RedirectToNull",
                    withEntry(R"({"slug": "b", "status": "redirect", "redirectTo": null,
                                  "category": "stuck", "surfaces": [], "quotes": []})"),
                    true},
        DecodeCase {"NoWaivers", R"({"entries": [)" + entryA + "]}", false},
        DecodeCase {"NoEntries", R"({"waivers": []})", false},
        DecodeCase {"StatusWithACapital",
                    withEntry(R"({"slug": "b", "status": "Live", "category": "normal",
                                  "surfaces": [], "quotes": []})"),
                    false},
        DecodeCase {"UnknownCategory",
                    withEntry(R"({"slug": "b", "status": "live", "category": "other",
                                  "surfaces": [], "quotes": []})"),
                    false},
        DecodeCase {"NoSurfaces", withEntry(R"({"slug": "b", "status": "live", "category": "normal",
                                  "quotes": []})"),
                    false},
        DecodeCase {"QuotesOfTheWrongType",
                    withEntry(R"({"slug": "b", "status": "live", "category": "normal",
                                  "surfaces": [], "quotes": "x"})"),
                    false},
        DecodeCase {"RedirectToANumber",
                    withEntry(R"({"slug": "b", "status": "redirect", "redirectTo": 3,
                                  "category": "normal", "surfaces": [], "quotes": []})"),
                    false},
        DecodeCase {"WaiverWithoutReason", R"({"entries": [], "waivers": [{"key": "k"}]})", false},
        DecodeCase {"NotAnObject", "[]", false}, DecodeCase {"NotJSON", "{entries", false},
        DecodeCase {"NoFile", "", false}),
    [](const testing::TestParamInfo<DecodeCase> &info) { return info.param.name; });

// Fixes category and quotes, which the lookups under test do not vary. The target is left out for
// entries that are not redirects, and also to build a redirect that lacks one.
HelpRegistry::Entry entry(QString slug, HelpRegistry::Entry::Status status, QStringList surfaces,
                          std::optional<QString> redirectTo = std::nullopt)
{
    // Designated initializers must follow the order in which the members are declared, so a
    // reordering of Entry has to be repeated here.
    return HelpRegistry::Entry {.slug = std::move(slug),
                                .status = status,
                                .redirectTo = std::move(redirectTo),
                                .category = HelpCategory::Normal,
                                .surfaces = std::move(surfaces),
                                .quotes = {}};
}

using Status = HelpRegistry::Entry::Status;

// The entries in file order and the slug that the lost sight surface should lead to, or none.
struct SurfaceCase
{
    const char *name;
    QList<HelpRegistry::Entry> entries;
    std::optional<QString> expected;
};

void PrintTo(const SurfaceCase &c, std::ostream *os)
{
    *os << c.name;
}

class HelpRegistrySurfaces : public testing::TestWithParam<SurfaceCase>
{
};

TEST_P(HelpRegistrySurfaces, TheFirstListingEntryDecidesAndRedirectsGoOneStep)
{
    const HelpRegistry registry {.entries = GetParam().entries, .waivers = {}};
    // The same surface is asked for in each case; only the entries differ.
    EXPECT_EQ(registry.slugForSurface(HelpSurface::ChatLostSight), GetParam().expected);
}

// The registry's text for HelpSurface::ChatLostSight. It must match in exact capitals:
// "chat.lostsight" is not found.
const QStringList lost {"chat.lostSight"};

// A retired entry that lists the surface first ends the search, even with a live one behind it. A
// redirect is followed once and needs a live entry of the target slug. With old to mid to new the
// lookup stops at mid, which is a redirect itself, and gives nothing. For the same reason an entry
// redirecting to itself gives no slug instead of looping. When the target slug has a retired entry
// before a live one, the live one is still found.
INSTANTIATE_TEST_SUITE_P(
    Table, HelpRegistrySurfaces,
    testing::Values(
        SurfaceCase {"Live", {entry("a", Status::Live, lost)}, QString("a")},
        SurfaceCase {"Unlisted", {entry("a", Status::Live, {"chat.workOverrun"})}, std::nullopt},
        SurfaceCase {"OtherCapitalsNeverMatch",
                     {entry("a", Status::Live, {"chat.lostsight"})},
                     std::nullopt},
        SurfaceCase {"FirstLiveWins",
                     {entry("a", Status::Live, lost), entry("b", Status::Live, lost)},
                     QString("a")},
        SurfaceCase {"RetiredFirstHidesALaterLive",
                     {entry("a", Status::Retired, lost), entry("b", Status::Live, lost)},
                     std::nullopt},
        SurfaceCase {"RedirectToLive",
                     {entry("old", Status::Redirect, lost, "new"), entry("new", Status::Live, {})},
                     QString("new")},
        SurfaceCase {"RedirectToAnyLiveEntryOfThatSlug",
                     {entry("old", Status::Redirect, lost, "new"),
                      entry("new", Status::Retired, {}), entry("new", Status::Live, {})},
                     QString("new")},
        SurfaceCase {
            "RedirectToRetired",
            {entry("old", Status::Redirect, lost, "new"), entry("new", Status::Retired, {})},
            std::nullopt},
        SurfaceCase {"RedirectToARedirect",
                     {entry("old", Status::Redirect, lost, "mid"),
                      entry("mid", Status::Redirect, {}, "new"), entry("new", Status::Live, {})},
                     std::nullopt},
        SurfaceCase {"RedirectLoop", {entry("a", Status::Redirect, lost, "a")}, std::nullopt},
        SurfaceCase {"RedirectWithoutTarget", {entry("old", Status::Redirect, lost)}, std::nullopt},
        SurfaceCase {
            "RedirectToNothing", {entry("old", Status::Redirect, lost, "gone")}, std::nullopt}),
    [](const testing::TestParamInfo<SurfaceCase> &info) { return info.param.name; });

TEST(HelpRegistry, ListsLiveEntriesInOrderAndFindsTheFirstOfASlug)
{
    // The slug "a" appears twice, first live and then as a redirect. The live list must hold it
    // once, and the lookup by slug must return the earlier entry.
    const HelpRegistry registry {
        .entries = {entry("a", Status::Live, {}), entry("b", Status::Retired, {}),
                    entry("c", Status::Live, {}), entry("a", Status::Redirect, {}, "c")},
        .waivers = {}};
    QStringList live;
    for (const HelpRegistry::Entry &e : registry.liveEntries())
        live << e.slug;
    EXPECT_EQ(live, (QStringList {"a", "c"}));
    EXPECT_EQ(registry.entryForSlug("a")->status, Status::Live);
    // Unlike the live list, the lookup by slug also returns retired entries, so callers have to
    // look at the status themselves.
    EXPECT_EQ(registry.entryForSlug("b")->status, Status::Retired);
    EXPECT_FALSE(registry.entryForSlug("A"));
}

TEST(HelpRegistry, DecodesEveryMemberOfAnEntryAndAWaiver)
{
    const std::optional<HelpRegistry> registry = HelpRegistry::decode(
        R"({"entries": [{"slug": "s", "status": "redirect", "redirectTo": "t",
            "category": "further", "surfaces": ["x"], "quotes": ["q1", "q2"]}],
            "waivers": [{"key": "k", "reason": "r"}]})");
    ASSERT_TRUE(registry);
    EXPECT_EQ(registry->entries,
              (QList<HelpRegistry::Entry> {{.slug = "s",
                                            .status = Status::Redirect,
                                            .redirectTo = QString("t"),
                                            .category = HelpCategory::Further,
                                            .surfaces = {"x"},
                                            .quotes = {"q1", "q2"}}}));
    EXPECT_EQ(registry->waivers, (QList<HelpRegistry::Waiver> {{"k", "r"}}));
}

} // namespace
} // namespace help_registry_test
