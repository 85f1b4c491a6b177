// Filing a bug report against the stand-in: the uploaded snapshot and its preview, the
// "bug_report" object, the one-at-a-time rule and a failed object creation; and the snapshot's
// pure parts (titles, file names, readiness lines).
#include "diagnostics/bug_reports/bug_report_buffer.h"
#include "diagnostics/bug_reports/bug_report_publisher.h"
#include "fault_script.h"
#include "memory_objects.h"
#include "stand_in_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace bug_report_publisher_test {

using namespace std::chrono_literals;
using LocalCloud::Fault;

// Given both to the filing and to the preview that a test builds itself, so the two snapshots can
// be compared as a whole.
const BugSnapshot::Facts facts {
    "1.4.2", "212", "Debian GNU/Linux 12 (bookworm)", {"claude: ready"}};

class Publisher : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, which matters because the
        // helpers and tests use the cloud without checking it again.
        ASSERT_TRUE(stand.cloud);
        buffer.recordClaim(claim);
        buffer.recordInput("claude", "fix the lane", QString("dsp_1"));
        buffer.recordPTY("claude", "done\n");
    }
    QList<QJsonObject> objects(const QString &type)
    {
        QList<QJsonObject> found;
        for (const QJsonObject &object :
             stand.cloud->state().area<LocalCloud::MemoryObjects>().objects(stand.ws)) {
            if (object.value("type").toString() == type)
                found.append(object);
        }
        return found;
    }
    // Fetches the content through the client, as an application would. If the task gives no result
    // or an error, the bytes are empty, which then parse to an empty JSON object and fail the
    // checks of the caller.
    QByteArray uploadedBytes(const QString &objectId)
    {
        const std::optional<APIResult<QByteArray>> bytes
            = TestSupport::runTask(stand.client->getData(TallowinKit::workspacePath(stand.ws)
                                                         + "/artifacts/" + objectId + "/content"));
        return bytes && *bytes ? bytes->value() : QByteArray();
    }
    BugReportPublisher::Filing filing(QString note = "the lane froze")
    {
        // The filing names the same claim that SetUp records in the buffer. Its time ends in 600
        // ms on purpose: the file name and the snapshot's "at" must both drop the fraction and not
        // round up to midnight. The flag before it is includePTY.
        return {stand.ws,
                claim,
                BugReportSubject::task("card_1", QString("claude"), QString("Ship it")),
                note,
                true,
                QDateTime(QDate(2026, 3, 5), QTime(23, 59, 59, 600), Qt::UTC)};
    }

    // Declared before the buffer, which is constructed with this object's clock.
    TestSupport::StandInClient stand;
    BugReportBuffer buffer {stand.clock, [] {}};
    BugClaim claim {QUuid::createUuid(),
                    QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC),
                    BugClaimKind::BoardMove,
                    QString("claude"),
                    "a card could not be moved between those lanes",
                    QString("todo→done illegal transition"),
                    QString("card_1")};
    BugReportPublisher publisher;
};

TEST_F(Publisher, UploadsTheSnapshotAndCreatesTheObjectThatNamesIt)
{
    // Filing has two steps: the snapshot is uploaded as an artifact, then a "bug_report" object is
    // created that refers to it by id. The checks below follow that link from the object back to
    // the bytes.
    const std::optional<BugReportPublisher::Result> result
        = TestSupport::runTask(publisher.file(*stand.client, filing(), buffer, facts));
    ASSERT_TRUE(result);
    // If the result is an error or a refusal, its text is printed, since the variant alone would
    // not tell why the filing failed.
    ASSERT_TRUE(std::holds_alternative<BugReportPublisher::Filed>(*result))
        << BugReportPublisher::failureText(*result).value_or("").toStdString();
    // The busy mark has to be gone once the task has ended, or the next filing would be refused.
    EXPECT_FALSE(publisher.isFiling());

    const QList<QJsonObject> artifacts = objects("artifact");
    ASSERT_EQ(artifacts.size(), 1);
    EXPECT_EQ(artifacts.first().value("title").toString(), "bug-20260305-235959.json");
    const QList<QJsonObject> reports = objects("bug_report");
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.first().value("id").toString(),
              std::get<BugReportPublisher::Filed>(*result).id);
    EXPECT_EQ(reports.first().value("title").toString(), "Bug: the lane froze");
    const QJsonObject content = reports.first().value("content").toObject();
    EXPECT_EQ(content.value("claim_kind").toString(), "boardMove");
    EXPECT_EQ(content.value("claim_summary").toString(), claim.summary);
    EXPECT_EQ(content.value("claim_agent_id").toString(), "claude");
    EXPECT_EQ(content.value("claim_at").toString(), "2026-03-05T12:00:00Z");
    EXPECT_EQ(content.value("user_note").toString(), "the lane froze");
    EXPECT_TRUE(content.value("included_pty").toBool());
    EXPECT_EQ(content.value("app_version").toString(), "1.4.2");
    EXPECT_EQ(content.value("os_version").toString(), facts.osVersion);
    EXPECT_EQ(content.value("models").toArray(), QJsonArray {"claude: ready"});
    EXPECT_EQ(content.value("subject_kind").toString(), "task");
    EXPECT_EQ(content.value("subject_id").toString(), "card_1");
    EXPECT_EQ(content.value("subject_voice").toString(), "none");
    EXPECT_EQ(content.value("subject_excerpt").toString(), "Ship it");
    // Comparing the value with its own upper-case form checks the letter case without the test
    // having to know the id.
    EXPECT_EQ(content.value("local_id").toString(), content.value("local_id").toString().toUpper());
    const QJsonObject artifact = content.value("artifact").toObject();
    EXPECT_EQ(artifact.value("object_id").toString(), artifacts.first().value("id").toString());
    EXPECT_EQ(artifact.value("filename").toString(), "bug-20260305-235959.json");

    // The preview is the upload but for "at".
    const QByteArray uploaded = uploadedBytes(artifact.value("object_id").toString());
    // The recorded output ends in a newline, but JSON escapes newlines inside strings, so a raw
    // one could only come from indentation.
    EXPECT_FALSE(uploaded.contains("\n")) << "compact";
    // The size counts encoded bytes, not characters. The two differ as soon as a text holds
    // something like the arrow in the claim's detail, which takes three bytes in UTF-8.
    EXPECT_EQ(artifact.value("size_bytes").toInteger(), uploaded.size());
    QJsonObject sent = QJsonDocument::fromJson(uploaded).object();
    // About an hour after the filing's time, so that "at" differs between upload and preview and
    // the test can show that nothing else does.
    const QDateTime later = QDateTime(QDate(2026, 3, 6), QTime(1, 0), Qt::UTC);
    // Built from the same buffer after the filing, so the comparison also relies on filing leaving
    // the buffer's contents as they were.
    QJsonObject previewed
        = QJsonDocument::fromJson(
              BugSnapshot::prettyJSON(
                  BugSnapshot::of(buffer, facts, later, stand.ws, filing().subject, true))
                  .toUtf8())
              .object();
    EXPECT_EQ(sent.value("at").toString(), "2026-03-05T23:59:59Z");
    EXPECT_EQ(previewed.value("at").toString(), "2026-03-06T01:00:00Z");
    sent.remove("at");
    previewed.remove("at");
    // Comparing parsed objects ignores indentation and key order, the ways in which a compact
    // upload and a pretty preview may differ.
    EXPECT_EQ(sent, previewed);
    // SetUp records one input and no other event, so the input comes first in the list.
    EXPECT_EQ(sent.value("events").toArray().first().toObject().value("kind").toString(), "input");
    EXPECT_EQ(sent.value("pty").toArray().size(), 1);
}

TEST_F(Publisher, WithoutOutputTheSnapshotHasNoPtyKey)
{
    BugReportPublisher::Filing withoutOutput = filing();
    // The buffer still holds the output from SetUp, so its absence from the snapshot comes from
    // this flag and not from an empty buffer.
    withoutOutput.includePTY = false;
    withoutOutput.claim.reset();
    withoutOutput.subject.reset();
    const auto result
        = TestSupport::runTask(publisher.file(*stand.client, withoutOutput, buffer, facts));
    ASSERT_TRUE(result && std::holds_alternative<BugReportPublisher::Filed>(*result));
    const QJsonObject content = objects("bug_report").first().value("content").toObject();
    EXPECT_FALSE(content.value("included_pty").toBool());
    // Without a claim, the kind and the summary are still written, as "unlisted" and as an empty
    // string, while the claim's time and agent are left out.
    EXPECT_EQ(content.value("claim_kind").toString(), "unlisted");
    EXPECT_EQ(content.value("claim_summary").toString(), "");
    // Asks for the key itself, because reading a missing key as a string gives the same empty
    // result as an empty value.
    for (const char *key : {"claim_at", "claim_agent_id", "subject_kind", "subject_id"})
        EXPECT_FALSE(content.contains(key)) << key;
    const QJsonObject sent
        = QJsonDocument::fromJson(
              uploadedBytes(content.value("artifact").toObject().value("object_id").toString()))
              .object();
    // The key is missing, not an empty list, so a reader can tell output that was left out from
    // output that was never there.
    EXPECT_FALSE(sent.contains("pty"));
    EXPECT_FALSE(sent.contains("subject"));
}

TEST_F(Publisher, ASecondFilingWhileOneRunsIsRefused)
{
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    // Holding the reply to the upload stops the first filing in the middle, which gives the second
    // call a filing to collide with.
    stand.cloud->faults().add(
        Fault::held(gate).on("POST", "/api/workspaces/" + stand.ws + "/artifacts"));
    std::optional<BugReportPublisher::Result> first;
    // A QCoro task starts running when it is called and returns at its first suspension, so
    // isFiling can be checked on the next line without an event loop.
    QCoro::Task<BugReportPublisher::Result> running
        = publisher.file(*stand.client, filing(), buffer, facts);
    EXPECT_TRUE(publisher.isFiling());
    // Runs to its end while the gate is still closed, which shows that a second filing is refused
    // at once and not queued behind the first.
    const auto second
        = TestSupport::runTask(publisher.file(*stand.client, filing(), buffer, facts));
    ASSERT_TRUE(second);
    EXPECT_EQ(BugReportPublisher::failureText(*second),
              QString("A report is already being filed."));
    // Has to come before the wait below, since the first filing cannot finish while its reply is
    // held.
    gate->open();
    first = TestSupport::runTask(std::move(running));
    ASSERT_TRUE(first);
    EXPECT_TRUE(std::holds_alternative<BugReportPublisher::Filed>(*first));
    // One object for two calls: the refused filing created none.
    EXPECT_EQ(objects("bug_report").size(), 1);
}

TEST_F(Publisher, AFailedObjectCreationKeepsTheArtifactAndTheNextFilingWorks)
{
    // Only the objects path fails. The upload uses the artifacts path and goes through, so the
    // filing breaks between its two steps.
    stand.cloud->faults().add(Fault::status(500, "boom", "The objects store is down.")
                                  .on("POST", "/api/workspaces/" + stand.ws + "/objects"));
    const auto failed
        = TestSupport::runTask(publisher.file(*stand.client, filing(), buffer, facts));
    ASSERT_TRUE(failed);
    ASSERT_TRUE(std::holds_alternative<APIError>(*failed));
    // The busy mark must be cleared on the error path as well, or the filing below would be
    // refused.
    EXPECT_FALSE(publisher.isFiling());
    // The uploaded artifact is not removed when the second step fails.
    EXPECT_EQ(objects("artifact").size(), 1);
    EXPECT_TRUE(objects("bug_report").isEmpty());
    const auto next = TestSupport::runTask(publisher.file(*stand.client, filing(), buffer, facts));
    ASSERT_TRUE(next && std::holds_alternative<BugReportPublisher::Filed>(*next));
    // The retry uploads a snapshot of its own and does not reuse the one left behind, so there are
    // two artifacts for one report.
    EXPECT_EQ(objects("artifact").size(), 2);
    EXPECT_EQ(objects("bug_report").size(), 1);
}

// A server error's own words are shown as they are; one with none says the report was not sent.
TEST_F(Publisher, AFailureShowsTheServersWordsOrSaysTheReportWasNotSent)
{
    const QString objectsPath = "/api/workspaces/" + stand.ws + "/objects";
    // Scripts one failing object creation, files a report and returns the text shown for it. A
    // task that gives no result returns nullopt, which matches none of the expected texts.
    const auto failure = [&](const QString &message) {
        stand.cloud->faults().add(Fault::status(500, "boom", message).on("POST", objectsPath));
        const auto failed
            = TestSupport::runTask(publisher.file(*stand.client, filing(), buffer, facts));
        return failed ? BugReportPublisher::failureText(*failed) : std::nullopt;
    };
    EXPECT_EQ(failure("The objects store is down."), QString("The objects store is down."));
    EXPECT_EQ(failure(""), QString("Could not send the report: Request failed."));
    // U+202E is an invisible mark that changes the text direction. With only spaces around it
    // there is nothing to read, so the message is treated like an empty one.
    EXPECT_EQ(failure(" \u202E "), QString("Could not send the report: Request failed."));
}

TEST_F(Publisher, AFailedUploadPassesItsErrorThroughAndFilesNothing)
{
    // Fails the first step, so the filing must stop there: an object created now would have no
    // artifact to name.
    stand.cloud->faults().add(Fault::status(503, "down", "Down.")
                                  .on("POST", "/api/workspaces/" + stand.ws + "/artifacts"));
    const auto failed
        = TestSupport::runTask(publisher.file(*stand.client, filing(), buffer, facts));
    ASSERT_TRUE(failed && std::holds_alternative<APIError>(*failed));
    EXPECT_TRUE(objects("artifact").isEmpty());
    EXPECT_TRUE(objects("bug_report").isEmpty());
}

struct TitleCase
{
    const char *name;
    QString note;
    bool withClaim;
    // With nullopt the test passes no subject at all, while an empty string gives a subject whose
    // excerpt is empty.
    std::optional<QString> excerpt;
    QString title;
};

class ReportTitle : public testing::TestWithParam<TitleCase>
{
};

// The sources are tried in order: the note, the claim's summary, the subject's excerpt, and then a
// plain title.
TEST_P(ReportTitle, ComesFromTheNoteTheClaimOrTheSubject)
{
    // Only the summary matters for the title, so the time is left invalid and the optional members
    // are empty.
    const BugClaim claim {
        QUuid::createUuid(), {},          BugClaimKind::WorkEnded, std::nullopt, "stopped working",
        std::nullopt,        std::nullopt};
    std::optional<BugReportSubject> subject;
    if (GetParam().excerpt)
        subject = BugReportSubject {
            BugReportSubject::Kind::Room, "r",          std::nullopt,
            GetParam().excerpt,           std::nullopt, BugReportSubject::Voice::None};
    EXPECT_EQ(BugReportPublisher::title(GetParam().note,
                                        GetParam().withClaim ? std::optional(claim) : std::nullopt,
                                        subject),
              GetParam().title);
}

// LongNote also has a claim, so it shows both that the note wins and that it is cut to 80
// characters without an ellipsis. A note of spaces counts as empty and lets the claim through. An
// empty excerpt gives the plain title, not a bare "Bug: ".
INSTANTIATE_TEST_SUITE_P(
    Titles, ReportTitle,
    testing::Values(
        TitleCase {"Note", "lost my card", false, std::nullopt, "Bug: lost my card"},
        TitleCase {"LongNote", QString(200, 'n'), true, std::nullopt, "Bug: " + QString(80, 'n')},
        TitleCase {"BlankNoteWithClaim", "   ", true, std::nullopt, "Bug: stopped working"},
        TitleCase {"SubjectExcerpt", "", false, QString("Launch"), "Bug: Launch"},
        TitleCase {"SubjectWithoutExcerpt", "", false, QString(""), "Bug report"},
        TitleCase {"Nothing", "", false, std::nullopt, "Bug report"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BugSnapshotParts, FileNameDropsTheFractionInUtc)
{
    // The 600 ms are cut off, not rounded: rounding up would give midnight of the next day.
    EXPECT_EQ(BugSnapshot::fileName(QDateTime(QDate(2026, 3, 5), QTime(23, 59, 59, 600), Qt::UTC)),
              "bug-20260305-235959.json");
    // The zone is two hours ahead of UTC, so 01:02:03 on 6 March becomes 23:02:03 on 5 March and
    // the date in the name changes too.
    EXPECT_EQ(BugSnapshot::fileName(QDateTime(QDate(2026, 3, 6), QTime(1, 2, 3), QTimeZone(7200))),
              "bug-20260305-230203.json");
}

TEST(BugSnapshotParts, ReadinessLinesAreSortedByTool)
{
    EXPECT_TRUE(BugSnapshot::currentModels({}).isEmpty());
    // The tools are given out of order, and each has a different state, so the list checks both
    // the sorting and the wording for each. UnknownAuth reads as plain "installed", which claims
    // nothing about being signed in.
    EXPECT_EQ(BugSnapshot::currentModels({{"codex", CLIReadiness::CannotRun},
                                          {"claude", CLIReadiness::Ready},
                                          {"agy", CLIReadiness::Missing},
                                          {"cursor", CLIReadiness::UnknownAuth},
                                          {"ollama", CLIReadiness::SignedOut}}),
              QStringList({"agy: not installed", "claude: ready", "codex: can’t run",
                           "cursor: installed", "ollama: signed out"}));
}

TEST(BugSnapshotParts, ThePreviewSortsTheSubjectsMembers)
{
    BugSnapshot snapshot;
    // The optional members are all filled in, so that each of the six keys appears in the output
    // and can be placed.
    snapshot.subject = BugReportSubject {
        BugReportSubject::Kind::Message, "m", QString("a"), QString("e"), QString("t"),
        BugReportSubject::Voice::Agent};
    const QString pretty = BugSnapshot::prettyJSON(snapshot);
    qsizetype last = -1;
    for (const char *key :
         {"\"agentId\"", "\"excerpt\"", "\"id\"", "\"kind\"", "\"text\"", "\"voice\""}) {
        // The search starts at "subject", so a key of the same name earlier in the snapshot is not
        // found by mistake. Each offset must be greater than the one before, and a missing key
        // gives -1 and fails.
        const qsizetype at = pretty.indexOf(key, pretty.indexOf("\"subject\""));
        EXPECT_GT(at, last) << key;
        last = at;
    }
    EXPECT_TRUE(pretty.contains("\n    "));
}

} // namespace bug_report_publisher_test
