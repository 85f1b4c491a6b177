/*
 * Pins down which files may be published and how the cloud's records are decoded. The path, name
 * and manifest rules each give the first problem they find, so several rows break two rules at
 * once to fix the order of the checks. The record tests feed JSON text through one helper and show
 * which fields may be missing, which unknown values are tolerated and which make a record fail.
 * Two questions are then asked of decoded projects: whether one is live, and whether an older
 * version may be restored.
 */
#include "hosting/hosted_path_rules.h"
#include "hosting/hosted_wire_records.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace hosted_rules_test {

namespace {

// Gives the empty result the same type as the functions under test, so that it can stand in the
// tables and be compared directly.
std::optional<QString> none()
{
    return std::nullopt;
}

// Takes an array or an object at the top level. Text that doesn't parse comes back as an empty
// object, not as an error, so a slip in a test's JSON shows up as a record that won't decode.
QJsonValue json(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// The count is of pieces, not bytes: a piece may be a letter that takes two bytes in UTF-8.
QString repeated(const QString &piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The code is the short name of the problem, and an empty one means that the path may be
// published.
struct PathCase
{
    const char *name;
    QString path;
    std::optional<QString> code;
};

class HostedPathRule : public ::testing::TestWithParam<PathCase>
{
};

struct NameCase
{
    const char *name;
    QString item;
    std::optional<QString> reason;
};

class HostedNameRule : public ::testing::TestWithParam<NameCase>
{
};

// The two limits are optional, as the rule also has to give an answer when a limit isn't known.
struct ManifestCase
{
    const char *name;
    QList<std::pair<QString, qint64>> files;
    std::optional<qint64> maxFiles;
    std::optional<qint64> maxBytes;
    std::optional<QString> code;
};

class PageManifestRule : public ::testing::TestWithParam<ManifestCase>
{
};

const QString system = QStringLiteral("System file, not published");
const QString hidden = QStringLiteral("Hidden, not published");

// An active project with an address but no deployment, and so not live. The later tests add or
// take away one thing at a time from here.
const char *project = R"({"id": "hp_1", "name": "Site", "label": "site",
    "url": "https://site.example.test", "visibility": "private", "state": "active",
    "created_at": "2026-01-01T00:00:00.000Z"})";

// Decodes the project afresh on each call, so a change never carries over into the next check. The
// decoded value is used without a test, which relies on the JSON above staying valid.
HostedProjectDTO projectWith(std::function<void(HostedProjectDTO &)> change)
{
    HostedProjectDTO record = *HostedProjectDTO::fromJson(json(project));
    change(record);
    return record;
}

} // namespace

TEST_P(HostedPathRule, GivesTheFirstProblemInOrder)
{
    EXPECT_EQ(hostedPathProblem(GetParam().path), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, HostedPathRule,
    ::testing::Values(
        PathCase {"Empty", "", "empty"},
        PathCase {"Bytes512Pass", repeated("a", 507) + ".html", none()},
        PathCase {"Bytes513Fail", repeated("a", 508) + ".html", "too_long"},
        PathCase {"MultiByteCountsByBytes", repeated("é", 257), "too_long"},
        PathCase {"AbsoluteBeforeDoubledSlash", "/a//b.html", "absolute"},
        PathCase {"Backslash", "a\\b.html", "backslash"},
        PathCase {"ZeroWidthSpace", QStringLiteral("a\u200Bb.html"), "control_character"},
        PathCase {"RightToLeftOverride", QStringLiteral("a\u202Eb.html"), "control_character"},
        PathCase {"AccentedLetterPasses", QStringLiteral("caf\u00E9.html"), none()},
        PathCase {"EncodedSlashUpper", "a%2Fb.html", "encoded_separator"},
        PathCase {"EncodedSlashLower", "a%2fb.html", "encoded_separator"},
        PathCase {"EncodedSpacePasses", "a%20b.html", none()},
        PathCase {"DoubledSlash", "a//b.html", "empty_segment"},
        PathCase {"TrailingSlash", "a/", "empty_segment"},
        PathCase {"DotDotBeforeDotName", "a/../.env", "traversal"},
        PathCase {"DotFile", "a/.env", "dotfile"},
        PathCase {"WellKnownIsRefused", ".well-known/security.txt", "dotfile"},
        PathCase {"TwAlone", "_tw", "reserved"}, PathCase {"TwFolder", "_tw/x.js", "reserved"},
        PathCase {"TwDeeperPasses", "a/_tw/x.js", none()},
        PathCase {"RedirectsTop", "_redirects", "reserved"},
        PathCase {"RedirectsDeeperPasses", "a/_redirects", none()},
        PathCase {"SourceMap", "app.js.map", "source_map"},
        PathCase {"SourceMapCapitalsPass", "app.js.MAP", none()},
        PathCase {"PlainPage", "index.html", none()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_P(HostedNameRule, LeavesOutSystemAndHiddenNames)
{
    EXPECT_EQ(hostedNameRefusal(GetParam().item), GetParam().reason);
}

// System names are looked at before hidden ones, so ._index.html is called a system file although
// it also begins with a dot. Case matters, so thumbs.db passes. Passing here isn't the last word:
// .well-known gets through by name, but the path rule refuses what lies in it as a dotfile.
INSTANTIATE_TEST_SUITE_P(Names, HostedNameRule,
                         ::testing::Values(NameCase {"WellKnownPasses", ".well-known", none()},
                                           NameCase {"Git", ".git", hidden},
                                           NameCase {"DsStore", ".DS_Store", system},
                                           NameCase {"AppleDouble", "._index.html", system},
                                           NameCase {"LowerThumbsPasses", "thumbs.db", none()},
                                           NameCase {"DotPasses", ".", none()},
                                           NameCase {"DotDotPasses", "..", none()},
                                           NameCase {"Plain", "index.html", none()}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HostedPathRules, MessagesMimeTypesAndPageKinds)
{
    EXPECT_EQ(hostedPathProblemMessage("dotfile"), "Hidden files aren't published");
    EXPECT_EQ(hostedPathProblemMessage("source_map"), "Source maps aren't published");
    EXPECT_EQ(hostedPathProblemMessage("reserved"), "This name is reserved");
    EXPECT_EQ(hostedPathProblemMessage("traversal"), "Unusual path");
    EXPECT_EQ(hostedPathProblemMessage("control_character"), "Name has invisible characters");
    EXPECT_EQ(hostedPathProblemMessage("too_long"), "Path is too long");
    // Codes without a sentence of their own share one general message, as these two do.
    EXPECT_EQ(hostedPathProblemMessage("missing_index"), "Can't be published");
    EXPECT_EQ(hostedPathProblemMessage("empty"), "Can't be published");

    // The ending is matched without regard to case, unlike the source map ending in the path rule.
    EXPECT_EQ(hostedMimeType("img/B.PNG"), "image/png");
    EXPECT_EQ(hostedMimeType("notes.txt"), "text/plain");
    EXPECT_EQ(hostedMimeType("a.avif"), "image/avif");
    EXPECT_EQ(hostedMimeType(".htaccess"), none());
    EXPECT_EQ(hostedMimeType("page.htm"), none());
    // The dot belongs to the folder's name. The ending must be looked for after the last slash, or
    // README would be given the ending v2/README.
    EXPECT_EQ(hostedMimeType("dir.v2/README"), none());

    // Having a MIME type isn't enough to be a page file: notes.txt and a.avif both got a type
    // above and are still turned down here.
    EXPECT_FALSE(isHostedPageFileType("notes.txt"));
    EXPECT_FALSE(isHostedPageFileType("a.avif"));
    EXPECT_FALSE(isHostedPageFileType("site.webmanifest"));
    EXPECT_TRUE(isHostedPageFileType("font.woff2"));
    EXPECT_FALSE(isHostedPageFileType("README"));
}

TEST_P(PageManifestRule, GivesTheFirstProblem)
{
    const ManifestCase &c = GetParam();
    EXPECT_EQ(hostedPageManifestProblem(c.files, c.maxFiles, c.maxBytes), c.code);
}

// An index.html at the top, in lower case, comes first. With no file limit given, one file passes
// and two are too many. The count is checked before the types: two files against a limit of 1 give
// too_many_files although a.txt is also refused. A total equal to the byte limit passes, so 100 of
// 100 is fine and 101 is too large. A negative size doesn't make the manifest fail.
INSTANTIATE_TEST_SUITE_P(
    Manifests, PageManifestRule,
    ::testing::Values(
        ManifestCase {"Empty", {}, 5, 100, "missing_index"},
        ManifestCase {"CapitalIndex", {{"Index.html", 1}}, 5, 100, "missing_index"},
        ManifestCase {"IndexInFolder", {{"a/index.html", 1}}, 5, 100, "missing_index"},
        ManifestCase {"TwoWithoutLimit",
                      {{"index.html", 1}, {"a.css", 1}},
                      std::nullopt,
                      100,
                      "too_many_files"},
        ManifestCase {"OneWithoutLimit", {{"index.html", 1}}, std::nullopt, std::nullopt, none()},
        ManifestCase {"TextFile", {{"index.html", 1}, {"a.txt", 1}}, 2, 100, "type_not_allowed"},
        ManifestCase {
            "TooLongAndRefused", {{"index.html", 1}, {"a.txt", 1}}, 1, 100, "too_many_files"},
        ManifestCase {"NegativeAddsNothing", {{"index.html", 100}, {"a.css", -5}}, 2, 100, none()},
        ManifestCase {"OneByteOver", {{"index.html", 100}, {"a.css", 1}}, 2, 100, "too_large"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HostedWireRecords, DecodeStrictlyWithTheirOwnKeyCasing)
{
    // A list keeps the projects that decode, in order.
    const auto list = HostedProjectList::fromJson(json(R"([
        {"id": "a", "name": "A", "label": "a", "visibility": "private", "state": "archived",
         "created_at": "t"},
        {"id": "b", "name": "B", "label": "b", "visibility": "hidden", "state": "active",
         "created_at": "t"},
        {"id": "c", "name": "C", "label": "c", "visibility": "public", "state": "active"},
        {"id": "d", "name": "D", "label": "d", "visibility": "public", "state": "deleted",
         "created_at": "t", "live_known": null, "deployments": []}])"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->projects.size(), 2);
    // A state word that isn't known still decodes, as Unknown, so a new state in the cloud doesn't
    // hide the project. Visibility has no such fallback.
    EXPECT_EQ(list->projects[0].state, HostedProjectState::Unknown);
    EXPECT_EQ(list->projects[1].id, "d");
    // A null reads the same as an absent field. For deployments the difference between empty and
    // absent is kept: d has a list with nothing in it, while a has no list at all.
    EXPECT_EQ(list->projects[1].liveKnown, std::nullopt);
    EXPECT_EQ(list->projects[1].deployments, QList<HostedDeploymentDTO> {});
    EXPECT_EQ(list->projects[0].deployments, std::nullopt);
    // The list must be a bare array; one wrapped in an object isn't unpacked.
    EXPECT_FALSE(HostedProjectList::fromJson(json(R"({"projects": []})")));

    EXPECT_FALSE(HostedProjectDTO::fromJson(json(R"({"id": "c", "name": "C", "label": "c",
        "visibility": "hidden", "state": "active", "created_at": "t"})")));
    // An unknown word is tolerated as a state, but a number isn't.
    EXPECT_FALSE(HostedProjectDTO::fromJson(json(R"({"id": "c", "name": "C", "label": "c",
        "visibility": "public", "state": 3, "created_at": "t"})")));
    // The deployment record has camelCase keys only.
    EXPECT_FALSE(HostedDeploymentDTO::fromJson(
        json(R"({"id": "d", "state": "active", "totalBytes": 1, "fileCount": 1,
                 "created_at": 5})")));

    // Two spellings meet in one record: the inner policy has camelCase keys and the outer fields
    // have snake_case ones.
    const char *limits = R"({"policy": {"maxProjectsPerOwner": 3, "maxSiteBytes": 9,
        "maxFiles": 2, "maxFileBytes": 1, "maxDataBytesPerProject": 4, "recoveryDays": 30},
        "hosting_domain": "sites.test", "public_enabled": true, "projects_used": 1,
        "projects_free": 2})";
    const auto policy = HostingPolicyDTO::fromJson(json(limits));
    ASSERT_TRUE(policy);
    EXPECT_EQ(policy->policy.maxFiles, 2);
    // The page file limit may be missing and is then left empty, not filled in from maxFiles.
    EXPECT_EQ(policy->policy.maxPageFiles, std::nullopt);
    QByteArray withoutRecovery(limits);
    // The text must match the JSON above to the letter, comma included, since replace changes
    // nothing when it finds no match. After it, recoveryDays is the only field missing, and that
    // alone makes the policy fail.
    withoutRecovery.replace(", \"recoveryDays\": 30", "");
    EXPECT_FALSE(HostingPolicyDTO::fromJson(json(withoutRecovery.constData())));

    // Compares bytes, so key order, spacing and escaping all count. QJsonObject keeps its keys
    // sorted and would put bytes before path, so this order can't come from a plain QJsonObject.
    EXPECT_EQ(
        HostedManifestEntry({"a \"b\".html", 12, "text/html", QString(64, u'0')}).toJsonBytes(),
        QByteArray(R"({"path":"a \"b\".html","bytes":12,"mime":"text/html","sha256":")")
            + QByteArray(64, '0') + "\"}");
}

TEST(HostedWireRecords, SayWhetherAProjectIsLiveAndWhichVersionMayBeRestored)
{
    // With no active deployment, the answer rests on liveKnown: absent or true means not live,
    // while false counts as live.
    EXPECT_FALSE(projectWith([](auto &) {}).isLive());
    EXPECT_TRUE(projectWith([](auto &p) { p.activeDeploymentId = "dep_1"; }).isLive());
    EXPECT_TRUE(projectWith([](auto &p) { p.liveKnown = false; }).isLive());
    EXPECT_FALSE(projectWith([](auto &p) { p.liveKnown = true; }).isLive());
    // An active deployment isn't enough by itself. The project also needs an address that can be
    // used, which the text "a b" isn't, and a state that allows it to be live.
    EXPECT_FALSE(projectWith([](auto &p) {
                     p.url.reset();
                     p.activeDeploymentId = "dep_1";
                 }).isLive());
    EXPECT_FALSE(projectWith([](auto &p) {
                     p.url = "a b";
                     p.activeDeploymentId = "dep_1";
                 }).isLive());
    EXPECT_FALSE(projectWith([](auto &p) {
                     p.state = HostedProjectState::Unpublished;
                     p.activeDeploymentId = "dep_1";
                 }).isLive());

    const HostedDeploymentDTO previous {"dep_0", "previous", 1, 1, 0, std::nullopt};
    // The same id as the one above but in the active state, to show that a matching id alone
    // doesn't allow going back.
    const HostedDeploymentDTO live {"dep_0", "active", 1, 1, 0, std::nullopt};
    const HostedProjectDTO rolled
        = projectWith([](auto &p) { p.previousDeploymentId = QStringLiteral("dep_0"); });
    // Restoring needs three things together: the project names this deployment as its previous
    // one, the deployment's own state is previous, and the project isn't suspended. Each check
    // below takes one of them away.
    EXPECT_TRUE(rolled.canRollBack(previous));
    EXPECT_FALSE(rolled.canRollBack(live));
    EXPECT_FALSE(projectWith([](auto &) {}).canRollBack(previous));
    EXPECT_FALSE(projectWith([](auto &p) {
                     p.previousDeploymentId = QStringLiteral("dep_0");
                     p.state = HostedProjectState::Suspended;
                 }).canRollBack(previous));
    // The state is right but the id isn't: the project names dep_0, so dep_9 can't be restored.
    EXPECT_FALSE(rolled.canRollBack({"dep_9", "previous", 1, 1, 0, std::nullopt}));
}

} // namespace hosted_rules_test
