// The reconcile's edge cases run through every member that publishes workspace objects (teams,
// Steps lists, the decision profile), against the stand-in; then the profile's own cases: its
// lenient reading, its content, the keeper of three copies, the unchanged test and its lines.
#include "app/workspace_objects/profile_publisher.h"
#include "app/workspace_objects/steps_objects_member.h"
#include "app/workspace_objects/team_objects_member.h"
#include "teams/recipe_store.h"
#include "teams/steps/workflow_recipe_folder_store.h"

#include "fault_script.h"
#include "log_lines.h"
#include "stand_in_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace workspace_object_members_test {

namespace {

using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::LogLines;
using TestSupport::runTask;
using namespace std::chrono_literals;
using Counts = WorkspaceObjectReconcile::Counts;

// The owner the reconcile runs as. Seeded copies carry this id in published_by, which makes them
// eligible to be updated or retired.
const QString me = LocalCloudServer::developmentUser.id;

// One member with the local state it reads, as the table drives it.
class Harness
{
public:
    virtual ~Harness() = default;
    // The reference points into the harness, so the harness must outlive the run.
    virtual WorkspaceObjectMember &member() = 0;
    // Keys the local state can hold.
    virtual QStringList keys() const = 0;
    // An out-of-date copy of this user for a key.
    virtual QJsonObject staleCopy(const QString &key) const = 0;
    // Content of the member's type whose key cannot be read.
    virtual QJsonObject unreadableKey() const = 0;
    // Replaces the whole held set: a key left out is no longer held, and an empty list drops them
    // all.
    virtual void holdLocally(const QStringList &keys) = 0;
};

// The list is returned afresh on each call, so a change to teams shows at the member's next read.
struct TeamsOnly : PersonaReading
{
    QList<DeployedTeam> teams;
    QList<DeployedTeam> deployedTeams() const override { return teams; }
};

// The store is declared before the member that is built with it, and the two callbacks do nothing.
class TeamHarness final : public Harness
{
public:
    WorkspaceObjectMember &member() override { return m_member; }
    QStringList keys() const override { return {"t1", "t2", "t3"}; }
    // The name "Old" differs from the "Night" that holdLocally sets, so a held team with this copy
    // needs an update.
    QJsonObject staleCopy(const QString &key) const override
    {
        return {{"team_id", key}, {"name", "Old"}, {"published_by", me}};
    }
    // The key is a number where text is expected; the rest is like a stale copy, so only the key
    // can exclude it.
    QJsonObject unreadableKey() const override
    {
        return {{"team_id", 7}, {"name", "Old"}, {"published_by", me}};
    }
    void holdLocally(const QStringList &keys) override
    {
        m_store.teams.clear();
        for (const QString &key : keys) {
            DeployedTeam team;
            team.id = key;
            team.name = QStringLiteral("Night");
            team.leadAgentId = QStringLiteral("ada");
            team.agentIds = {QStringLiteral("ada")};
            m_store.teams.append(team);
        }
    }

private:
    TeamsOnly m_store;
    TeamObjectsMember m_member {m_store, [](const QList<TeamPublisher::TeamContent> &) {},
                                [](const QHash<QString, QString> &) {}};
};

// Uses a real folder store in a temporary directory. The members must stay in this order: the
// store needs the folder's path when built, and the member needs the store.
class StepsHarness final : public Harness
{
public:
    explicit StepsHarness(TallowinKit::Clock &clock)
        : m_store(m_folder.path(), clock)
    { }
    WorkspaceObjectMember &member() override { return m_member; }
    QStringList keys() const override { return {"k1", "k2", "k3"}; }
    QJsonObject staleCopy(const QString &key) const override
    {
        return {{"steps_id", key}, {"name", "Old"}, {"published_by", me}};
    }
    QJsonObject unreadableKey() const override
    {
        return {{"steps_id", 7}, {"name", "Old"}, {"published_by", me}};
    }
    // The built-in lists are always held as well.
    void holdLocally(const QStringList &keys) override
    {
        // Every possible key is deleted first, so lists from an earlier call do not linger. The
        // parameter hides the method of the same name, hence this->.
        for (const QString &key : this->keys())
            m_store.deleteCustom(key);
        // The name becomes "List k1" for k1, unlike the stale "Old". The step gets a new id at
        // each call, so holding the same key twice gives different content.
        for (const QString &key : keys)
            m_store.saveCustom({key,
                                QStringLiteral("List %1").arg(key),
                                QStringLiteral("Summary."),
                                {{QUuid::createUuid(), QStringLiteral("Do"), QString()}}});
    }

private:
    QTemporaryDir m_folder;
    WorkflowRecipeFolderStore m_store;
    StepsObjectsMember m_member {m_store};
};

// There is one key, so the tests that loop over keys() seed a single copy here. The member reads
// the profile through a lambda that captures this, which ties it to the harness's address.
class ProfileHarness final : public Harness
{
public:
    WorkspaceObjectMember &member() override { return m_member; }
    QStringList keys() const override { return {ProfilePublisher::profileKey}; }
    QJsonObject staleCopy(const QString &) const override
    {
        return {
            {"profile_key", "self.v1"}, {"directives", QJsonArray {"Old."}}, {"published_by", me}};
    }
    QJsonObject unreadableKey() const override
    {
        return {{"profile_key", 7}, {"directives", QJsonArray {"Old."}}, {"published_by", me}};
    }
    void holdLocally(const QStringList &keys) override
    {
        // A profile without readings counts as not held. Any non-empty list adds one stated
        // reading of 0.95; the key's text is not looked at.
        profile = {};
        if (!keys.isEmpty())
            profile.readings.insert(DecisionAxis::Reversibility, {0.95, {}, {}});
    }

    UserDecisionProfile profile;

private:
    // The time is fixed, so the content built from an unchanged profile is the same in every run.
    ProfileObjectsMember m_member {
        [this] { return profile; },
        [] { return QDateTime(QDate(2026, 3, 4), QTime(10, 0), Qt::UTC); }};
};

// The name becomes the end of the test's name, so it must be unique among the values and hold only
// characters GoogleTest accepts. The type is what seeded objects are stored under, and must match
// the one the harness's member reads.
struct MemberKind
{
    const char *name;
    QString type;
    std::function<std::unique_ptr<Harness>(TallowinKit::Clock &)> make;
};

// A test seeds copies, sets the local state through the harness, calls sync(), then looks at the
// stored objects, the counts, the requests or the log. The harness is declared after the server
// parts, so it is destroyed before the clock that its store may refer to.
class EveryMember : public testing::TestWithParam<MemberKind>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stand.cloud);
        harness = GetParam().make(stand.clock);
    }

    // Puts the object into the server's state without a request, so writes() does not show it. The
    // order of the calls is the order of listing, on which the tie tests depend.
    QString seed(const QJsonValue &content)
    {
        return stand.seedObject(GetParam().type, QStringLiteral("seeded"), content);
    }
    // Gives null once the copy has been retired. The tests look the object up again after each run
    // instead of keeping the pointer.
    QJsonObject *stored(const QString &id)
    {
        return stand.cloud->state().area<LocalCloud::MemoryObjects>().find(stand.ws, id);
    }
    // A missing object and content that is not an object both give an empty object. An inequality
    // alone therefore does not prove that the copy still exists.
    QJsonObject storedContent(const QString &id)
    {
        QJsonObject *object = stored(id);
        return object ? object->value("content").toObject() : QJsonObject();
    }
    QString objectPath(const QString &id) const
    {
        return "/api/workspaces/" + stand.ws + "/objects/" + id;
    }
    // Folds two optionals into one, runTask's own and the run's, so a single ASSERT_TRUE covers
    // both ways of getting no counts. With retireOrphans false, copies of items not held locally
    // stay.
    std::optional<Counts> sync(bool retireOrphans = true)
    {
        const std::optional<std::optional<Counts>> counts
            = runTask(WorkspaceObjectReconcile::run({*stand.client, stand.ws, me, retireOrphans},
                                                    harness->member()),
                      30s);
        return counts ? *counts : std::nullopt;
    }
    // Keeps the order of arrival, so a test can check which request came first. Retires appear
    // here too, since they are sent as PATCH.
    QList<LocalCloud::HttpRequest> writes() const
    {
        QList<LocalCloud::HttpRequest> sent;
        for (const LocalCloud::HttpRequest &request : stand.cloud->received())
            if (request.method != "GET")
                sent.append(request);
        return sent;
    }

    TestSupport::StandInClient stand;
    std::unique_ptr<Harness> harness;
    LogLines logs {QString()};
};

// With equal times the place in the list decides. Both copies hold "Old" content, so the survivor
// is also updated, and it must be shown to exist before its content is compared.
TEST_P(EveryMember, OfTwoCopiesWithTheSameTimeTheLaterListedStays)
{
    const QString key = harness->keys().first();
    const QString earlier = seed(harness->staleCopy(key));
    const QString later = seed(harness->staleCopy(key));
    // Both times are set by hand so that nothing but the list order can differ.
    stored(earlier)->insert("updated_at", "2026-06-01T00:00:00.000Z");
    stored(later)->insert("updated_at", "2026-06-01T00:00:00.000Z");
    harness->holdLocally({key});

    const std::optional<Counts> counts = sync();
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->deduped, 1);
    EXPECT_FALSE(stored(earlier));
    ASSERT_TRUE(stored(later));
    EXPECT_NE(storedContent(later), harness->staleCopy(key)) << "the survivor is updated";
}

// The copy without a time is seeded second, so the tie rule would have kept it; its missing time
// is what makes it lose.
TEST_P(EveryMember, ACopyWithoutATimeLosesToOneWithATime)
{
    const QString key = harness->keys().first();
    const QString timed = seed(harness->staleCopy(key));
    const QString untimed = seed(harness->staleCopy(key));
    stored(timed)->insert("updated_at", "2026-06-01T00:00:00.000Z");
    stored(untimed)->remove("updated_at");
    harness->holdLocally({key});

    ASSERT_TRUE(sync());
    EXPECT_TRUE(stored(timed));
    EXPECT_FALSE(stored(untimed));
}

// Nothing is held and retiring is on, so a copy with a readable key would be retired. These three
// must be neither counted nor changed.
TEST_P(EveryMember, CopiesWithEmptyContentOrAnUnreadableKeyTakeNoPart)
{
    const QString empty = seed(QJsonObject {});
    const QString onlyStamp = seed(QJsonObject {{"published_by", me}});
    const QString unreadable = seed(harness->unreadableKey());
    harness->holdLocally({});

    const std::optional<Counts> counts = sync();
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->published, 0);
    EXPECT_EQ(counts->retired, 0);
    EXPECT_EQ(counts->deduped, 0);
    EXPECT_EQ(storedContent(empty), QJsonObject {});
    EXPECT_EQ(storedContent(onlyStamp), (QJsonObject {{"published_by", me}}));
    EXPECT_EQ(storedContent(unreadable), harness->unreadableKey());
}

// Each copy is stamped with this user and has a readable key, but no local item matches it. Teams
// and Steps lose three copies, the profile one.
TEST_P(EveryMember, EveryCopyOfAnItemNoLongerHeldIsRetired)
{
    QStringList ids;
    for (const QString &key : harness->keys())
        ids.append(seed(harness->staleCopy(key)));
    harness->holdLocally({});

    const std::optional<Counts> counts = sync();
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->retired, harness->keys().size());
    // This counts the copies found in the listing, not the objects written: the built-in lists of
    // Steps add nothing to it.
    EXPECT_EQ(counts->published, harness->keys().size());
    for (const QString &id : ids)
        EXPECT_FALSE(stored(id));
}

// The setup is that of the test above with the flag turned off, so the flag alone keeps the
// copies.
TEST_P(EveryMember, WhileTheLocalStateMayBeIncompleteNothingIsRetired)
{
    QStringList ids;
    for (const QString &key : harness->keys())
        ids.append(seed(harness->staleCopy(key)));
    harness->holdLocally({});

    const std::optional<Counts> counts = sync(false);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->retired, 0);
    for (const QString &id : ids)
        EXPECT_TRUE(stored(id));
}

// The fault answers one PATCH and is then used up, so the second run succeeds without anything
// being reset.
TEST_P(EveryMember, AFailedUpdateCountsAndTheNextRunTriesAgain)
{
    const QString key = harness->keys().first();
    const QString copy = seed(harness->staleCopy(key));
    harness->holdLocally({key});
    stand.cloud->faults().add(Fault::status(500, "boom", "Down.").on("PATCH", objectPath(copy)));

    const std::optional<Counts> first = sync();
    ASSERT_TRUE(first);
    // A failed update is still counted as wrote. For a team that is 1 item less 0 unchanged, so 1.
    // Steps also has its built-in lists to write, hence the formula in place of a fixed number.
    EXPECT_EQ(first->wrote, first->items - first->unchanged);
    EXPECT_GE(first->wrote, 1);
    EXPECT_EQ(storedContent(copy), harness->staleCopy(key));
    // One line for the one failed copy; the other writes of the run add none.
    EXPECT_EQ(logs.lines().filter("failed: ").size(), 1);

    ASSERT_TRUE(sync());
    EXPECT_NE(storedContent(copy), harness->staleCopy(key));
}

// A duplicate is counted when it is found, not when its retire succeeds. The first run reports 1
// although the older copy stays, and the second finds the same pair, reports 1 again and removes
// it.
TEST_P(EveryMember, ADuplicateWhoseRetireFailsIsFoundAgain)
{
    const QString key = harness->keys().first();
    const QString older = seed(harness->staleCopy(key));
    const QString newer = seed(harness->staleCopy(key));
    // Before the stand-in's clock, so the update of the newer copy keeps it the newer.
    stored(older)->insert("updated_at", "2025-06-01T00:00:00.000Z");
    stored(newer)->insert("updated_at", "2025-06-02T00:00:00.000Z");
    harness->holdLocally({key});
    stand.cloud->faults().add(Fault::status(500, "boom", "Down.").on("PATCH", objectPath(older)));

    const std::optional<Counts> first = sync();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->deduped, 1);
    EXPECT_TRUE(stored(older));

    const std::optional<Counts> second = sync();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->deduped, 1);
    EXPECT_FALSE(stored(older));
    EXPECT_TRUE(stored(newer));
}

// Four copies are seeded for an item that is not held, and the one stamped with this user is
// retired. Another user's stamp, a missing stamp and content that is an array each keep a copy out
// of the run.
TEST_P(EveryMember, OtherUsersUnstampedAndMalformedCopiesAreLeftAlone)
{
    const QString key = harness->keys().first();
    QJsonObject theirsContent = harness->staleCopy(key);
    theirsContent.insert("published_by", "someone-else");
    QJsonObject unstampedContent = harness->staleCopy(key);
    unstampedContent.remove("published_by");
    const QString theirs = seed(theirsContent);
    const QString unstamped = seed(unstampedContent);
    const QString malformed = seed(QJsonArray {key});
    const QString mine = seed(harness->staleCopy(key));
    harness->holdLocally({});

    const std::optional<Counts> counts = sync();
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->retired, 1);
    EXPECT_FALSE(stored(mine));
    EXPECT_EQ(storedContent(theirs), theirsContent);
    EXPECT_EQ(storedContent(unstamped), unstampedContent);
    // The content is read directly because storedContent() would show an array as an empty object.
    // The assertion also guards the pointer used next.
    ASSERT_TRUE(stored(malformed));
    EXPECT_EQ(stored(malformed)->value("content").toArray(), QJsonArray {key});
}

// All three records carry the same key, so if the first two were read the run would report
// duplicates. It sees one copy and updates that one.
TEST_P(EveryMember, ARecordWithoutAnIdIsSkippedAndTheRunGoesOn)
{
    const QString key = harness->keys().first();
    // The first record has no id, the second has a number where the time should be text, and the
    // third has no time at all, which is allowed.
    const QJsonArray page {
        QJsonObject {{"type", GetParam().type}, {"content", harness->staleCopy(key)}},
        QJsonObject {{"id", "obj_listed"},
                     {"type", GetParam().type},
                     {"updated_at", 5},
                     {"content", harness->staleCopy(key)}},
        QJsonObject {
            {"id", "obj_kept"}, {"type", GetParam().type}, {"content", harness->staleCopy(key)}}};
    const QByteArray body
        = QJsonDocument(QJsonObject {{"data", page}, {"meta", QJsonObject {{"request_id", "r"}}}})
              .toJson(QJsonDocument::Compact);
    // The listing is answered with this page in place of the server's own state. No such objects
    // are stored there, so the test checks the paths sent and not the stored content.
    stand.cloud->faults().add(
        Fault::reply(200, body).on("GET", "/api/workspaces/" + stand.ws + "/objects"));
    harness->holdLocally({key});

    const std::optional<Counts> counts = sync();
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->published, 1);
    EXPECT_EQ(counts->deduped, 0);
    // Other methods are left out because Steps also sends its built-in lists, which have no copy
    // in this page.
    QStringList patched;
    for (const LocalCloud::HttpRequest &request : writes())
        if (request.method == "PATCH")
            patched.append(request.path);
    EXPECT_EQ(patched, QStringList {objectPath("obj_kept")});
}

// Every TEST_P above runs once for each of the three kinds. Only the Steps harness uses the clock;
// the others ignore it so that all three fit one signature.
INSTANTIATE_TEST_SUITE_P(
    Members, EveryMember,
    testing::Values(
        MemberKind {"Teams", QStringLiteral("team"),
                    [](TallowinKit::Clock &) { return std::make_unique<TeamHarness>(); }},
        MemberKind {
            "Steps", QStringLiteral("steps"),
            [](TallowinKit::Clock &clock) { return std::make_unique<StepsHarness>(clock); }},
        MemberKind {"Profile", QStringLiteral("user_decision_profile"),
                    [](TallowinKit::Clock &) { return std::make_unique<ProfileHarness>(); }}),
    [](const testing::TestParamInfo<MemberKind> &info) { return std::string(info.param.name); });

// The profile's lenient reading of one content value.
TEST(ProfileReading, AnyValueTakesATextATextListANumberOrABooleanAndNothingElse)
{
    using ProfilePublisher::AnyJSONValue;
    // The last three values are of no accepted kind and read as QString() instead of failing. A
    // list with one wrong element is not kept in part: from "a" and 1, the "a" is lost too.
    const QList<std::pair<QJsonValue, AnyJSONValue>> cases {
        {QJsonValue("self.v1"), {QStringLiteral("self.v1")}},
        {QJsonArray {"a", "b"}, {QStringList {"a", "b"}}},
        {QJsonArray {}, {QStringList {}}},
        {QJsonValue(0.5), {0.5}},
        {QJsonValue(true), {true}},
        {QJsonObject {{"stated", 0.9}}, {QString()}},
        {QJsonValue(QJsonValue::Null), {QString()}},
        {QJsonArray {"a", 1}, {QString()}},
    };
    // The value is wrapped in an array for the failure message, since a QJsonDocument holds only
    // an object or an array.
    for (const auto &[json, read] : cases)
        EXPECT_EQ(AnyJSONValue::fromJson(json), read)
            << QJsonDocument(QJsonArray {json}).toJson(QJsonDocument::Compact).toStdString();
}

// The record itself is read strictly and its content leniently. The id must be a text; type,
// updated_at and content may be absent, but one of the wrong kind makes the whole record
// unreadable.
TEST(ProfileReading, ARecordNeedsATextIdAndFieldsOfTheirKind)
{
    using ProfilePublisher::PublishedProfile;
    const QJsonObject content {
        {"profile_key", "self.v1"},
        {"directives", QJsonArray {"One.", "Two."}},
        {"readings", QJsonObject {{"detail", QJsonObject {{"stated", 0.1}}}}}};
    const std::optional<PublishedProfile> read = PublishedProfile::fromJson(
        QJsonObject {{"id", "obj_1"}, {"type", "user_decision_profile"}, {"content", content}});
    ASSERT_TRUE(read);
    EXPECT_EQ(ProfilePublisher::directives(*read), (QStringList {"One.", "Two."}));
    EXPECT_TRUE(ProfilePublisher::isProfileContent(*read->content));
    // The readings are an object, which is no accepted kind, so their values are lost while the
    // record and its directives stay readable.
    EXPECT_EQ(read->content->value("readings"), ProfilePublisher::AnyJSONValue {QString()});
    // In order: no id, a number as id, a number as type, a boolean as time, and an array as
    // content.
    for (const QJsonObject &unreadable :
         {QJsonObject {{"type", "user_decision_profile"}}, QJsonObject {{"id", 4}},
          QJsonObject {{"id", "obj_1"}, {"type", 4}},
          QJsonObject {{"id", "obj_1"}, {"updated_at", true}},
          QJsonObject {{"id", "obj_1"}, {"content", QJsonArray {"self.v1"}}}})
        EXPECT_FALSE(PublishedProfile::fromJson(unreadable));
    // This record has no type and is still read. Its mixed directives give an empty list, and
    // without a profile_key its content is not taken for a profile.
    const std::optional<PublishedProfile> mixed = PublishedProfile::fromJson(QJsonObject {
        {"id", "obj_2"}, {"content", QJsonObject {{"directives", QJsonArray {"a", 2}}}}});
    ASSERT_TRUE(mixed);
    EXPECT_TRUE(ProfilePublisher::directives(*mixed).isEmpty());
    EXPECT_FALSE(ProfilePublisher::isProfileContent(*mixed->content));
}

// Novelty is inserted first, yet its text comes second, so the order of insertion does not decide.
// Detail has no values and yields neither a text nor an entry in the readings.
TEST(ProfileContent, HoldsTheTextsTheReadingsWithValuesAndTheChangeTime)
{
    UserDecisionProfile profile;
    profile.readings.insert(DecisionAxis::Novelty, {std::nullopt, 0.9, 0.4});
    profile.readings.insert(DecisionAxis::Detail, {});
    profile.readings.insert(DecisionAxis::Reversibility, {0.1, std::nullopt, std::nullopt});
    const QStringList texts = ProfilePublisher::directiveTexts(profile);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_FALSE(texts[0].startsWith(ProfileCompiler::tentativePrefix));
    EXPECT_TRUE(texts[1].startsWith(ProfileCompiler::tentativePrefix)) << "an unsure inference";

    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);
    const QJsonObject content = ProfilePublisher::content(texts, profile, now);
    // The profile has no change time of its own yet, so now is used and its 890 ms are dropped.
    // Values that are not set are left out of a reading instead of being written as null.
    EXPECT_EQ(content,
              (QJsonObject {
                  {"profile_key", "self.v1"},
                  {"directives", QJsonArray::fromStringList(texts)},
                  {"readings",
                   QJsonObject {{"reversibility", QJsonObject {{"stated", 0.1}}},
                                {"novelty", QJsonObject {{"inferred", 0.9}, {"confidence", 0.4}}}}},
                  {"updated_at", "2026-03-04T05:06:07Z"}}));
    // The profile's own time now takes precedence over now. It is converted to UTC: 23:00 at an
    // offset of 3600 s becomes 22:00.
    profile.updatedAt = QDateTime(QDate(2025, 12, 31), QTime(23, 0), QTimeZone(3600));
    EXPECT_EQ(ProfilePublisher::content(texts, profile, now).value("updated_at"),
              "2025-12-31T22:00:00Z");
}

// Inherits the fixture but not the tests of EveryMember, which belong to their own suite.
class ProfileMember : public EveryMember
{
protected:
    // The cast holds because the single instantiation of this suite makes a ProfileHarness;
    // another kind of harness added there would break it.
    ProfileHarness &profile() { return static_cast<ProfileHarness &>(*harness); }
    // Takes any JSON value, so a test can also build directives of the wrong kind.
    QJsonObject copyWith(const QJsonValue &directives) const
    {
        return {{"profile_key", "self.v1"}, {"directives", directives}, {"published_by", me}};
    }
    // The texts that a publish of the current local profile would carry, so call it after
    // holdLocally().
    QStringList texts() { return ProfilePublisher::directiveTexts(profile().profile); }
};

// The early copy loses by its time, and firstLate loses the tie with secondLate by its place in
// the list. The survivor already holds the local texts, so nothing is written; had firstLate been
// the one compared, its "Old." would have caused an update.
TEST_P(ProfileMember, OfThreeCopiesTheLaterListedOfTheNewestStaysAndDecidesTheChange)
{
    profile().holdLocally({ProfilePublisher::profileKey});
    const QString early = seed(copyWith(QJsonArray {"Old."}));
    const QString firstLate = seed(copyWith(QJsonArray {"Old."}));
    const QString secondLate = seed(copyWith(QJsonArray::fromStringList(texts())));
    stored(early)->insert("updated_at", "2025-03-01T00:00:00Z");
    stored(firstLate)->insert("updated_at", "2025-03-02T00:00:00Z");
    stored(secondLate)->insert("updated_at", "2025-03-02T00:00:00Z");

    ASSERT_TRUE(sync());
    const QList<LocalCloud::HttpRequest> sent = writes();
    ASSERT_EQ(sent.size(), 2) << "the two retires, and no write";
    EXPECT_EQ(sent[0].path, objectPath(early));
    EXPECT_EQ(sent[1].path, objectPath(firstLate));
    EXPECT_TRUE(stored(secondLate));
    EXPECT_TRUE(logs.lines().contains("profile sync: unchanged, skipped"));
}

// The directives alone decide whether the profile has changed. The published readings differ from
// the local ones, and the item still counts as unchanged.
TEST_P(ProfileMember, ChangedReadingsWithTheSameTextsWriteNothing)
{
    profile().holdLocally({ProfilePublisher::profileKey});
    QJsonObject published = ProfilePublisher::content(texts(), profile().profile, QDateTime());
    published.insert("published_by", me);
    published.insert("readings", QJsonObject {{"detail", QJsonObject {{"stated", 0.0}}}});
    seed(published);

    const std::optional<Counts> counts = sync();
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->unchanged, 1);
    EXPECT_TRUE(writes().isEmpty());
}

// The mixed list reads as no directives, which differs from the local texts. The copy still has a
// readable key and this user's stamp, so it gets one PATCH and no second object is created.
TEST_P(ProfileMember, DirectivesOfAnotherKindAreUpdatedInPlace)
{
    profile().holdLocally({ProfilePublisher::profileKey});
    const QString copy = seed(copyWith(QJsonArray {"One.", 2}));

    ASSERT_TRUE(sync());
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(writes()[0].method, "PATCH");
    EXPECT_EQ(writes()[0].path, objectPath(copy));
    EXPECT_EQ(storedContent(copy).value("directives").toArray(),
              QJsonArray::fromStringList(texts()));
    EXPECT_EQ(storedContent(copy).value("published_by"), me);
}

// The fault hits the update of the newer copy, while the retire of the older one goes through. The
// summary still says wrote and deduped=1, because a failed write is counted and only its own line
// tells of the failure.
TEST_P(ProfileMember, AFailedPublishLogsItsLineThenTheSummary)
{
    profile().holdLocally({ProfilePublisher::profileKey});
    const QString older = seed(copyWith(QJsonArray {"Old."}));
    const QString newer = seed(copyWith(QJsonArray {"Old."}));
    stored(older)->insert("updated_at", "2025-03-01T00:00:00Z");
    stored(newer)->insert("updated_at", "2025-03-02T00:00:00Z");
    stand.cloud->faults().add(Fault::status(500, "boom", "Down.").on("PATCH", objectPath(newer)));

    ASSERT_TRUE(sync());
    const QStringList lines = logs.lines().filter("profile");
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("publish profile failed: "));
    EXPECT_EQ(lines[1],
              QStringLiteral("profile sync wrote directives=%1 deduped=1").arg(texts().size()));
}

// Calls the two functions without the reconcile around them. Publishing with nullopt for the
// existing copy creates a new object, and publish adds the published_by stamp, which content()
// does not include.
TEST_P(ProfileMember, PublishAndRetireStandAlone)
{
    profile().holdLocally({ProfilePublisher::profileKey});
    const QDateTime now(QDate(2026, 3, 4), QTime(10, 0), Qt::UTC);
    ASSERT_TRUE(runTask(ProfilePublisher::publish(*stand.client, stand.ws, me, texts(),
                                                  profile().profile, std::nullopt, now)));
    // The new object's id is taken from the server's state, where it must be the only object.
    const QList<QJsonObject> all
        = stand.cloud->state().area<LocalCloud::MemoryObjects>().objects(stand.ws);
    ASSERT_EQ(all.size(), 1);
    const QString id = all[0].value("id").toString();
    EXPECT_EQ(all[0].value("type"), "user_decision_profile");
    EXPECT_EQ(all[0].value("content").toObject().value("published_by"), me);

    ASSERT_TRUE(runTask(ProfilePublisher::retire(*stand.client, stand.ws, id)));
    EXPECT_FALSE(stored(id));
    // The object is already gone, so this retire fails. It logs one line and the call still
    // completes; the first retire logged none.
    ASSERT_TRUE(runTask(ProfilePublisher::retire(*stand.client, stand.ws, id)));
    EXPECT_EQ(logs.lines().filter("retire profile failed: ").size(), 1);
}

// A derived suite needs its own instantiation, as the values given to EveryMember do not carry
// over.
INSTANTIATE_TEST_SUITE_P(
    Profile, ProfileMember,
    testing::Values(MemberKind {
        "Profile", QStringLiteral("user_decision_profile"),
        [](TallowinKit::Clock &) { return std::make_unique<ProfileHarness>(); }}),
    [](const testing::TestParamInfo<MemberKind> &info) { return std::string(info.param.name); });

} // namespace

} // namespace workspace_object_members_test
