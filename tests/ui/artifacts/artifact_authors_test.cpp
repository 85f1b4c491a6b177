// A file's provenance sources as authors: the human, roster agents, retired names, and guesses
// that each file one attribution-fallback claim; and the one-line list of names.
#include "ui/artifacts/artifact_authors.h"

#include "manual_clock.h"
#include "recording_claims.h"
#include "roster_agents.h"

#include <gtest/gtest.h>

namespace artifact_authors_test {

using namespace ArtifactAuthors;

// Fills in nothing but the provenance. A history of nullopt leaves provenanceHistory unset, which
// is a different input from an empty list.
MemoryObjectDetailDTO object(std::optional<QString> current,
                             std::optional<QList<std::optional<QString>>> history)
{
    MemoryObjectDetailDTO object;
    object.provenance.source = current;
    if (history) {
        QList<ProvenanceEntryDTO> entries;
        for (const auto &source : *history) {
            ProvenanceEntryDTO entry;
            entry.source = source;
            entries.append(entry);
        }
        object.provenanceHistory = entries;
    }
    return object;
}

struct SourcesCase
{
    const char *name;
    std::optional<QString> current;
    // The outer optional says whether there is a history at all; the inner one is an entry that
    // carries no source.
    std::optional<QList<std::optional<QString>>> history;
    QStringList sources;
};

class NormalizedSources : public testing::TestWithParam<SourcesCase>
{
};

TEST_P(NormalizedSources, AreFoldedTrimmedAndTakenOnce)
{
    EXPECT_EQ(normalizedSources(object(GetParam().current, GetParam().history)),
              GetParam().sources);
}

// In the first row " Claude-Code " is trimmed and lowercased, then taken as an alias of "claude";
// the two history entries reduce to the same word, so one source is left. The last row shows the
// current source coming before the history, with "GEMINI" dropped as a repeat.
INSTANTIATE_TEST_SUITE_P(
    Provenance, NormalizedSources,
    testing::Values(SourcesCase {"ClaudeAliasesAreOne",
                                 " Claude-Code ",
                                 QList<std::optional<QString>> {"claude-mcp", "claude"},
                                 {"claude"}},
                    SourcesCase {
                        "UnknownEmptyAndAbsentAreSkipped",
                        std::nullopt,
                        QList<std::optional<QString>> {"unknown", " \n", std::nullopt, "Codex-MCP"},
                        {"codex"}},
                    SourcesCase {"NoHistory", "cursor-mcp", std::nullopt, {"cursor"}},
                    SourcesCase {"OrderOfFirstAppearance",
                                 "gemini",
                                 QList<std::optional<QString>> {"manual", "GEMINI", "cursor"},
                                 {"gemini", "manual", "cursor"}}),
    [](const auto &info) { return std::string(info.param.name); });

class ArtifactAuthorsTest : public testing::Test
{
protected:
    // Resolves against the fields as they stand at the call, so a test sets roster and retired
    // first. Claims pile up in the fixture over several calls.
    QList<Author> authors(const QStringList &sources)
    {
        return resolve(sources, {roster, retired, claims, clock});
    }
    QList<DiscussionAgent> roster;
    QHash<QString, QString> retired;
    TestSupport::RecordingClaims claims;
    TestSupport::ManualClock clock;
};

// Five human sources give five equal authors: resolve does not merge repeats, which is the work of
// normalizedSources.
TEST_F(ArtifactAuthorsTest, HumanSourcesInAnyCaseAreEachYou)
{
    const QList<Author> found = authors({"manual", "NATIVE", "App", "user", "you"});
    ASSERT_EQ(found.size(), 5);
    for (const Author &author : found)
        EXPECT_EQ(author, (Author {std::nullopt, "You", true, true}));
    EXPECT_EQ(found[0].id(), "humanYou");
    EXPECT_TRUE(claims.claims.isEmpty());
}

TEST_F(ArtifactAuthorsTest, ARosterAgentGivesItsTrimmedName)
{
    roster = {rosterAgent("claude", "\tAda  ", {.rowId = "claude"})};
    EXPECT_EQ(authors({"claude"}), (QList<Author> {{"claude", "Ada", false, true}}));
    EXPECT_TRUE(claims.claims.isEmpty());
}

// Walks one source down the chain by taking away a better answer each time. The retired name keeps
// its trailing space, unlike a roster name, which is trimmed. The last flag turns false for the
// guess, and only that second call files a claim, hence a count of one.
TEST_F(ArtifactAuthorsTest, ABlankRosterNameFallsToTheRetiredNameThenTheGuess)
{
    roster = {rosterAgent("codex", "   ", {.rowId = "codex"})};
    retired = {{"codex", "Old Codex "}};
    EXPECT_EQ(authors({"codex"}), (QList<Author> {{"codex", "Old Codex ", false, true}}));
    retired.clear();
    EXPECT_EQ(authors({"codex"}), (QList<Author> {{"codex", "Codex", false, false}}));
    EXPECT_EQ(claims.claims.size(), 1);
}

// A guess may be a nicer name, as "openai" gives "Codex", or the source itself, as "gemini" does.
// Two guesses file two claims, in the order of the sources.
TEST_F(ArtifactAuthorsTest, AnUnmatchedSourceIsGuessedAndFilesOneClaim)
{
    const QList<Author> found = authors({"gemini", "openai"});
    EXPECT_EQ(
        found,
        (QList<Author> {{"gemini", "gemini", false, false}, {"openai", "Codex", false, false}}));
    ASSERT_EQ(claims.claims.size(), 2);
    const BugClaim &claim = claims.claims[0];
    EXPECT_EQ(claim.kind, BugClaimKind::AttributionFallback);
    EXPECT_EQ(claim.agentId, "gemini");
    EXPECT_EQ(claim.summary,
              "we could not match this to anyone on the roster, so we guessed a name");
    EXPECT_EQ(claim.detail, "artifact");
    EXPECT_EQ(claim.scope, std::nullopt);
    // The clock is a manual one, so the time of the claim can be compared exactly.
    EXPECT_EQ(claim.at, clock.now());
    EXPECT_FALSE(claim.id.isNull());
}

// At most two names are spelled out and the rest are counted: five names give 5 - 2 = 3 others,
// while three names give the singular "1 other".
TEST(ArtifactAuthorNames, JoinTwoThenCountTheOthers)
{
    const auto named = [](QStringList names) {
        QList<Author> list;
        for (const QString &name : names)
            list.append({name, name, false, true});
        return joinedNames(list);
    };
    EXPECT_EQ(named({}), "");
    EXPECT_EQ(named({"Ada"}), "Ada");
    EXPECT_EQ(named({"Ada", "Codex"}), "Ada and Codex");
    EXPECT_EQ(named({"Ada", "Codex", "Bo"}), "Ada, Codex and 1 other");
    EXPECT_EQ(named({"Ada", "Codex", "Bo", "Cy"}), "Ada, Codex and 2 others");
    EXPECT_EQ(named({"Ada", "Codex", "Bo", "Cy", "Di"}), "Ada, Codex and 3 others");
}

} // namespace artifact_authors_test
