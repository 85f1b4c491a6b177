/*
 * Pins down how publish requests and receipts are read from event payloads, how a receipt is
 * written back as an event, and how the ledger of the person's messages behaves. Small builders
 * make one valid stamp, and each table row changes a single thing in it, so a failing row points
 * at one rule. The readers return nothing for a stamp they refuse, and the tables tell this apart
 * from a stamp that is read with a bad field left out. The ledger test stands by itself and
 * depends on the order of its records.
 */
#include "hosting/hosted_request_payloads.h"
#include "hosting/hosted_send_ledger.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace hosted_request_payloads_test {

using TallowinKit::JSONValue;

namespace {

// Both ids are a prefix followed by 32 lower-case hex digits, the form that the readers accept.
const QString project = QStringLiteral("hp_0123456789abcdef0123456789abcdef");
const QString deployment = QStringLiteral("dep_0123456789abcdef0123456789abcdef");

// Puts the stamp under its key beside an ordinary text, as in a real message, so the readers also
// have to cope with a neighbouring key.
std::optional<JSONValue> payload(const QString &key, const QJsonObject &stamp)
{
    return JSONValue::fromJson(QJsonObject {{key, stamp}, {"text", "Here you go"}});
}

// The smallest request that reads: a folder and a name. Visibility is left out and reads as
// private.
QJsonObject request(std::function<void(QJsonObject &)> change = {})
{
    QJsonObject stamp {{"dir", "dist"}, {"name", "Launch page"}};
    // An empty std::function throws when called, so the default argument must be tested first.
    if (change)
        change(stamp);
    return stamp;
}

// Holds all five fields, and none of them is optional for the rows that expect a receipt to be
// read. The same object serves as the expected output when a receipt is written.
QJsonObject receipt(std::function<void(QJsonObject &)> change = {})
{
    QJsonObject stamp {{"project_id", project},
                       {"deployment_id", deployment},
                       {"name", "Launch page"},
                       {"url", "https://launch.sites.test"},
                       {"visibility", "private"}};
    if (change)
        change(stamp);
    return stamp;
}

// An empty read means that the whole request is refused. A row whose bad field is merely dropped
// expects the plain stamp.
struct RequestCase
{
    const char *name;
    QJsonObject stamp;
    std::optional<HostedProjectRequestStamp> read;
};

class RequestReader : public ::testing::TestWithParam<RequestCase>
{
};

struct ReceiptCase
{
    const char *name;
    QJsonObject stamp;
    bool reads;
};

class ReceiptReader : public ::testing::TestWithParam<ReceiptCase>
{
};

// Here dir is optional as well, since a request may lack the field; checked is the cleaned folder,
// or empty when it is refused.
struct FolderCase
{
    const char *name;
    std::optional<QString> dir;
    std::optional<QString> checked;
};

class FolderRule : public ::testing::TestWithParam<FolderCase>
{
};

struct LinkCase
{
    const char *name;
    QString url;
    bool link;
};

class LinkCheck : public ::testing::TestWithParam<LinkCase>
{
};

// The arguments follow the field order of the stamp, and the defaults are what the reader gives
// for absent fields.
HostedProjectRequestStamp stamp(QString dir, QString name,
                                HostedVisibility visibility = HostedVisibility::Private,
                                std::optional<QString> parent = std::nullopt,
                                std::optional<QString> projectId = std::nullopt)
{
    return {dir, name, visibility, parent, projectId};
}

} // namespace

TEST_P(RequestReader, ReadsARequestByItsRules)
{
    EXPECT_EQ(hostedRequestStamp(payload("hosted_project_request", GetParam().stamp)),
              GetParam().read);
}

// Bad values are treated in two ways. A bad name, folder or visibility word refuses the request,
// while a bad parent or project id is dropped and the rest is read. Visibility shows both: the
// word Public with a capital is refused, but the number 1 counts as absent and gives private. The
// name is cleaned before it is judged, so a name of invisible characters ends up empty and is
// refused; 80 characters pass and 81 don't.
INSTANTIATE_TEST_SUITE_P(
    Requests, RequestReader,
    ::testing::Values(
        RequestCase {"Plain", request(), stamp("dist", "Launch page")},
        RequestCase {"NameCleanedAndTrimmed",
                     request([](auto &s) { s["name"] = QStringLiteral(" \u200BLaunch\u0007 "); }),
                     stamp("dist", "Launch")},
        RequestCase {"NameOnlyInvisible",
                     request([](auto &s) { s["name"] = QStringLiteral("\u200B \u0001\n"); }),
                     std::nullopt},
        RequestCase {"Name80", request([](auto &s) { s["name"] = QString(80, u'n'); }),
                     stamp("dist", QString(80, u'n'))},
        RequestCase {"Name81", request([](auto &s) { s["name"] = QString(81, u'n'); }),
                     std::nullopt},
        RequestCase {"Public", request([](auto &s) { s["visibility"] = "public"; }),
                     stamp("dist", "Launch page", HostedVisibility::Public)},
        RequestCase {"VisibilityCapitals", request([](auto &s) { s["visibility"] = "Public"; }),
                     std::nullopt},
        RequestCase {"VisibilityNumber", request([](auto &s) { s["visibility"] = 1; }),
                     stamp("dist", "Launch page")},
        RequestCase {"ParentKept", request([](auto &s) { s["parent_event_id"] = "evt_42-a"; }),
                     stamp("dist", "Launch page", HostedVisibility::Private, "evt_42-a")},
        RequestCase {"ParentWithDotDropped",
                     request([](auto &s) { s["parent_event_id"] = "evt.42"; }),
                     stamp("dist", "Launch page")},
        RequestCase {"Parent129Dropped",
                     request([](auto &s) { s["parent_event_id"] = QString(129, u'e'); }),
                     stamp("dist", "Launch page")},
        RequestCase {
            "ProjectKept", request([](auto &s) { s["project_id"] = project; }),
            stamp("dist", "Launch page", HostedVisibility::Private, std::nullopt, project)},
        RequestCase {"ProjectUpperHexDropped",
                     request([](auto &s) { s["project_id"] = project.toUpper(); }),
                     stamp("dist", "Launch page")},
        RequestCase {"TrailingSlashesRead", request([](auto &s) { s["dir"] = "site/dist//"; }),
                     stamp("site/dist", "Launch page")},
        RequestCase {"ClimbingFolder", request([](auto &s) { s["dir"] = "../dist"; }),
                     std::nullopt},
        RequestCase {"NoName", request([](auto &s) { s.remove("name"); }), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RequestReaders, ReadNothingFromOtherPayloads)
{
    EXPECT_FALSE(hostedRequestStamp(std::nullopt));
    EXPECT_FALSE(hostedRequestStamp(JSONValue::string("hosted_project_request")));
    EXPECT_FALSE(hostedRequestStamp(JSONValue::fromJson(QJsonObject {})));
    // The key is there but holds a string where an object is expected, which must not be read as a
    // folder name.
    EXPECT_FALSE(
        hostedRequestStamp(JSONValue::fromJson(QJsonObject {{"hosted_project_request", "dist"}})));
    // The conversation model's reader is the same rule.
    EXPECT_EQ(HostedStampReader().requestStamp(payload("hosted_project_request", request())),
              stamp("dist", "Launch page"));
}

TEST_P(ReceiptReader, ReadsAReceiptOnlyWhenEveryRuleHolds)
{
    const auto read = hostedReceiptStamp(payload("hosted_project", GetParam().stamp));
    // Only whether the receipt reads is compared here; the fields themselves are checked in the
    // test of the receipt event.
    EXPECT_EQ(read.has_value(), GetParam().reads);
}

// A receipt is stricter than a request: nothing is dropped, and one bad field refuses it all. The
// address must be https with a bare host, so a port, a user name or a password is enough to refuse
// it.
INSTANTIATE_TEST_SUITE_P(
    Receipts, ReceiptReader,
    ::testing::Values(
        ReceiptCase {"Plain", receipt(), true},
        ReceiptCase {"Port", receipt([](auto &s) { s["url"] = "https://launch.sites.test:8443"; }),
                     false},
        ReceiptCase {"User", receipt([](auto &s) { s["url"] = "https://me@launch.sites.test"; }),
                     false},
        ReceiptCase {"Password",
                     receipt([](auto &s) { s["url"] = "https://me:pw@launch.sites.test"; }), false},
        ReceiptCase {"PlainHttp", receipt([](auto &s) { s["url"] = "http://launch.sites.test"; }),
                     false},
        ReceiptCase {"NoDeployment", receipt([](auto &s) { s.remove("deployment_id"); }), false},
        ReceiptCase {"OtherVisibility", receipt([](auto &s) { s["visibility"] = "team"; }), false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReceiptPayloads, TheReceiptEventCarriesTheReceiptForTheRequestsThread)
{
    const auto read = hostedReceiptStamp(payload("hosted_project", receipt()));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->url, QUrl("https://launch.sites.test"));
    // Reading and writing must be exact opposites. The comparison covers the address as text, so
    // even an added final slash would fail.
    EXPECT_EQ(receiptPayload(*read), receipt());
    // The braces give the request's event id, the agent and the room, in that order. The first
    // becomes the parent, so the receipt appears under the request.
    const QJsonObject body = receiptEventBody(*read, {"evt_req", "critic", std::nullopt});
    EXPECT_EQ(body.value("topic"), "agent.message");
    EXPECT_EQ(body.value("type"), "human.message");
    EXPECT_EQ(body.value("parent_id"), "evt_req");
    // Without a room the key is left out altogether, not sent as null.
    EXPECT_FALSE(body.contains("subject_object_id"));
    const QJsonObject sent = body.value("payload").toObject();
    EXPECT_EQ(sent.value("text"), "Published Launch page (private): https://launch.sites.test");
    // The receipt mentions the agent, so the text isn't the only sign of whom it is for.
    EXPECT_EQ(sent.value("mentions"), QJsonArray {"critic"});
    EXPECT_EQ(sent.value("hosted_project"), receipt());
    // The same receipt with a room: the room's id is now the subject of the event.
    EXPECT_EQ(receiptEventBody(*read, {"evt_req", "critic", "room_1"}).value("subject_object_id"),
              "room_1");
}

TEST_P(FolderRule, ChecksAFolderRelativeToTheWorkingFolder)
{
    EXPECT_EQ(validatedRequestDirectory(GetParam().dir), GetParam().checked);
}

// Only slashes at the end are forgiven: dist/// becomes dist, but a//b is refused. Dot segments
// are refused even where they would stay inside the folder, as in a/../b. The limit is 512
// characters. The Nul row is joined from pieces because a QString made from a plain C string ends
// at the first zero character.
INSTANTIATE_TEST_SUITE_P(
    Folders, FolderRule,
    ::testing::Values(
        FolderCase {"Absent", std::nullopt, std::nullopt}, FolderCase {"Empty", "", std::nullopt},
        FolderCase {"Plain", "dist", "dist"}, FolderCase {"Nested", "web/dist", "web/dist"},
        FolderCase {"TrailingSlashes", "dist///", "dist"},
        FolderCase {"OnlySlashes", "///", std::nullopt},
        FolderCase {"Leading", "/etc", std::nullopt}, FolderCase {"Tilde", "~/site", std::nullopt},
        FolderCase {"Backslash", "a\\b", std::nullopt},
        FolderCase {"Nul", QString("a") + QChar(0) + "b", std::nullopt},
        FolderCase {"Doubled", "a//b", std::nullopt}, FolderCase {"Dot", "a/./b", std::nullopt},
        FolderCase {"DotDot", "a/../b", std::nullopt},
        FolderCase {"TooLong", QString(513, u'a'), std::nullopt},
        FolderCase {"Longest", QString(512, u'a'), QString(512, u'a')}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_P(LinkCheck, KnowsAProjectLinkOnTheHostingDomain)
{
    // The domain is given with capitals, so the comparison has to ignore case on both sides, not
    // just in the link.
    EXPECT_EQ(isHostedProjectLink(QUrl(GetParam().url), "Sites.Test"), GetParam().link);
}

// Exactly one label may stand before the domain: launch.sites.test passes, while
// a.launch.sites.test and the bare sites.test don't. A path after the host makes no difference,
// but a port does. The label may not begin or end with a hyphen or contain an underscore.
INSTANTIATE_TEST_SUITE_P(
    Links, LinkCheck,
    ::testing::Values(LinkCase {"OneLabel", "https://launch.sites.test", true},
                      LinkCase {"AnyCase", "https://LAUNCH.Sites.TEST/page", true},
                      LinkCase {"TwoLabels", "https://a.launch.sites.test", false},
                      LinkCase {"LeadingHyphen", "https://-launch.sites.test", false},
                      LinkCase {"TrailingHyphen", "https://launch-.sites.test", false},
                      LinkCase {"BareDomain", "https://sites.test", false},
                      LinkCase {"PlainHttp", "http://launch.sites.test", false},
                      LinkCase {"Port", "https://launch.sites.test:444", false},
                      LinkCase {"Underscore", "https://la_unch.sites.test", false},
                      LinkCase {"OtherDomain", "https://launch.example.com", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HumanSends, TheLedgerKeepsFiveHundredAndGivesAnEntryOnce)
{
    HostedSendLedger ledger;
    const QDateTime start(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    ledger.record("evt_a", "room", {"Critic", "critic", "Ana"}, start);
    // Recording an id again replaces the whole entry. The time moves to five seconds, the room is
    // gone, and Ana is no longer mentioned; nothing is merged.
    ledger.record("evt_a", std::nullopt, {"Critic"}, start.addSecs(5));
    EXPECT_EQ(ledger.lookup("evt_a"), (HumanSend {start.addSecs(5), std::nullopt, {"critic"}}));
    // Recorded after evt_a but with an earlier time, one second against five. This is what lets
    // the test tell the earliest time from the first recorded. The three names become two, as they
    // are kept in lower case as a set.
    ledger.record("evt_b", "room", {"Critic", "CRITIC", "Ana"}, start.addSecs(1));
    EXPECT_EQ(ledger.lookup("evt_b")->mentions, (QSet<QString> {"critic", "ana"}));

    // The 501st send removes the one with the earliest time, not the first recorded.
    for (int i = 0; i < 498; ++i)
        ledger.record(QString("evt_%1").arg(i), std::nullopt, {}, start.addSecs(100 + i));
    EXPECT_TRUE(ledger.lookup("evt_a"));
    EXPECT_TRUE(ledger.lookup("evt_b"));
    ledger.record("evt_last", std::nullopt, {}, start.addSecs(10000));
    EXPECT_TRUE(ledger.lookup("evt_a"));
    // Of the 501 entries, evt_b has the earliest time and goes, although evt_a was recorded before
    // it.
    EXPECT_FALSE(ledger.lookup("evt_b"));
    EXPECT_TRUE(ledger.lookup("evt_last"));

    // Taking an entry also removes it, which is how one message comes to answer a single request.
    // An id that isn't there gives false and no error.
    EXPECT_TRUE(ledger.take("evt_a"));
    EXPECT_FALSE(ledger.take("evt_a"));
    EXPECT_FALSE(ledger.take("never"));
    ledger.clear();
    EXPECT_FALSE(ledger.lookup("evt_last"));
    // Clearing a ledger that is already empty must do no harm.
    ledger.clear();
}

} // namespace hosted_request_payloads_test
