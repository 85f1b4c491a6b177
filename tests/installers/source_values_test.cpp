/*
 * Checks the plain values that describe a tool's connection: its state with label, tone and
 * button, its recent activity, and the result of its last check. A configuration status, an
 * install path, a check result and a credential flag go into deriveSourceConnectionState, and the
 * state that comes out decides the button; deriveSourceActivity does the same for a server record
 * and a given time. The check result also travels to JSON and back. Moments are fixed UTC texts,
 * so no result depends on the machine's clock. The table-driven tests name the current case with
 * SCOPED_TRACE.
 */
#include "installers/client_installer.h"
#include "installers/sources/source_values.h"
#include "memory/workspace_source_activity.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Ends in UTC whatever offset the text carries. A text without a zone would first be read as local
// time, so the texts passed here end in Z; ISODateWithMs accepts them with or without a fraction.
QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toUTC();
}

using State = SourceConnectionState;
using Action = SourcePrimaryAction;

} // namespace

TEST(SourceConnectionStateTest, LabelsTonesAndActionsFollowTheStateTable)
{
    struct Case
    {
        State state;
        QString label;
        SourceTone tone;
        Action action;
        QString button;
    };
    const QDateTime at = utc("2025-03-01T10:00:00Z");
    // Several states share a tone or a button, so the whole line is compared: a drifted entry and
    // an unreadable file both offer Repair, yet one is a Warning and the other an Error.
    // NotInstalled is the only case with no action, and its button title is the empty string.
    const Case cases[] = {
        {State::configuredUnverified(std::nullopt), "Configured — not yet verified",
         SourceTone::Neutral, Action::Verify, "Verify connection"},
        {State::connected(at), "Connected", SourceTone::Success, Action::Verify,
         "Verify connection"},
        {State::drifted("entry missing"), "Needs repair", SourceTone::Warning, Action::Repair,
         "Repair"},
        {State::invalidConfig("/h/.cursor/mcp.json"), "Configuration unreadable", SourceTone::Error,
         Action::Repair, "Repair"},
        {State::permissionDenied("/h/.codex/config.toml"), "Permission needed", SourceTone::Warning,
         Action::GrantAccess, "Grant access"},
        {State::unsupportedVersion("0.1", "0.2"), "Unsupported version", SourceTone::Warning,
         Action::UpdateClient, "Update client"},
        {State::notInstalled(), "Not installed", SourceTone::Neutral, Action::None, ""},
        {State::detectedNotConfigured(), "Detected — not connected", SourceTone::Neutral,
         Action::Connect, "Connect"},
        {State::helperUnavailable(), "Helper missing", SourceTone::Warning, Action::Reconnect,
         "Reconnect"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        EXPECT_EQ(c.state.label(), c.label);
        EXPECT_EQ(c.state.tone(), c.tone);
        EXPECT_EQ(c.state.primaryAction(), c.action);
        EXPECT_EQ(sourcePrimaryActionTitle(c.state.primaryAction()), c.button);
        // The row is given nothing but its state, which shows that its action comes from the state
        // alone and that the two must agree about the button.
        SourceRow row;
        row.state = c.state;
        EXPECT_EQ(row.primaryAction(), c.action);
    }
}

TEST(SourceConnectionStateTest, EqualityComparesTheCaseAndItsValues)
{
    EXPECT_EQ(State::drifted("a"), State::drifted("a"));
    EXPECT_NE(State::drifted("a"), State::drifted("b"));
    // Both carry the text "p", so only the case tells them apart. Comparing the values alone would
    // call an unreadable file and a refused one equal.
    EXPECT_NE(State::invalidConfig("p"), State::permissionDenied("p"));
    // The date counts too, although both sides show the same label: a tool that was never checked
    // differs from one whose check is on record.
    EXPECT_NE(State::configuredUnverified(std::nullopt),
              State::configuredUnverified(utc("2025-03-01T10:00:00Z")));
}

TEST(SourceRowTest, ToolsHaveTheirNamesAndRawIdsInOrder)
{
    const QString names[] = {"Claude Code", "Claude Desktop", "Cursor (IDE & Agent)", "Codex"};
    const QString ids[] = {"claude", "claude-desktop", "cursor", "codex"};
    // The index ties three lists together, so this also fixes the order of allClientIDs: claude,
    // claude-desktop, cursor, codex.
    for (int i = 0; i < 4; ++i) {
        SourceRow row;
        row.client = allClientIDs[i];
        EXPECT_EQ(row.id(), ids[i]);
        EXPECT_EQ(sourceDisplayName(row.client), names[i]);
    }
}

TEST(SourceStateDerivationTest, FollowsTheConfigurationStatusThenTheVerification)
{
    const QDateTime at = utc("2025-03-01T10:00:00Z");
    const auto verified = SourceVerification::verified(at);
    const auto failed = SourceVerification::failed(at, "read=offline");
    const auto never = SourceVerification::never();
    const std::optional<QString> path = QStringLiteral("/usr/bin/cursor");
    struct Case
    {
        const char *name;
        ClientInstallStatus status;
        std::optional<QString> installPath;
        SourceVerification verification;
        // Needed beside a passed check for Connected. In the lost credential case the state falls
        // back to ConfiguredUnverified but keeps the date of the check. A failed check keeps its
        // date in the same way, while its reason is not carried into the state.
        bool hasCredential;
        State expected;
    };
    // The status decides first. Drifted, invalid, denied and helper pass straight through, even
    // beside a passed check and a credential. NotInstalled splits on the install path: with one
    // the tool is detected, without one it is absent, whatever the check and the credential say.
    // Only Configured goes on to those two, and there a missing path does not matter, as the
    // connected case shows.
    const Case cases[] = {
        {"drifted", ClientInstallStatus::drifted("no entry"), path, verified, true,
         State::drifted("no entry")},
        {"invalid", ClientInstallStatus::invalidConfig("/a.json"), path, verified, true,
         State::invalidConfig("/a.json")},
        {"denied", ClientInstallStatus::permissionDenied("/b.json"), std::nullopt, never, false,
         State::permissionDenied("/b.json")},
        {"helper", ClientInstallStatus::helperUnavailable(), path, verified, true,
         State::helperUnavailable()},
        {"detected", ClientInstallStatus::notInstalled(), path, never, false,
         State::detectedNotConfigured()},
        {"absent", ClientInstallStatus::notInstalled(), std::nullopt, verified, true,
         State::notInstalled()},
        {"connected", ClientInstallStatus::configured(), std::nullopt, verified, true,
         State::connected(at)},
        {"lost credential", ClientInstallStatus::configured(), path, verified, false,
         State::configuredUnverified(at)},
        {"failed", ClientInstallStatus::configured(), path, failed, true,
         State::configuredUnverified(at)},
        {"never", ClientInstallStatus::configured(), path, never, true,
         State::configuredUnverified(std::nullopt)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            deriveSourceConnectionState(c.status, c.installPath, c.verification, c.hasCredential),
            c.expected);
    }
    // A tool that verified once but lost its keyring credential reads as not yet verified.
    const State lost
        = deriveSourceConnectionState(ClientInstallStatus::configured(), path, verified, false);
    EXPECT_EQ(lost.label(), "Configured — not yet verified");
    EXPECT_EQ(lost.primaryAction(), Action::Verify);
}

TEST(SourceActivityDerivationTest, ReadsWritesWithAndWithoutFractionsWithinADay)
{
    // The window reaches back to 2025-03-01T10:00:00Z, and that edge belongs to it: a write
    // exactly 86,400 s old still counts as recent, one 86,401 s old does not but keeps its date. A
    // write in the future counts as recent.
    const QDateTime now = utc("2025-03-02T10:00:00Z");
    auto record = [](std::optional<QString> lastWriteAt) {
        WorkspaceSourceActivityDTO dto;
        dto.provider = "cursor-mcp";
        dto.status = "active";
        dto.lastWriteAt = std::move(lastWriteAt);
        // Within the day in every record, so the "no write" case shows that this time does not
        // stand in for a missing lastWriteAt.
        dto.updatedAt = "2025-03-02T09:00:00.000Z";
        return std::optional<WorkspaceSourceActivityDTO>(dto);
    };
    using Activity = SourceActivityState;
    struct Case
    {
        const char *name;
        std::optional<WorkspaceSourceActivityDTO> record;
        Activity expected;
    };
    // The offset case is 11:00 at +02:00, which is 09:00 UTC and one hour before now. A time
    // without a zone names no definite moment, so it is treated like text that is no date at all
    // instead of being read as local time.
    const Case cases[] = {
        {"no record", std::nullopt, Activity::neverObserved()},
        {"no write", record(std::nullopt), Activity::neverObserved()},
        {"whole seconds", record("2025-03-01T10:00:00Z"),
         Activity::active(utc("2025-03-01T10:00:00Z"), true)},
        // The server writes milliseconds; they must read, not fall back to no activity.
        {"milliseconds", record("2025-03-01T10:00:00.250Z"),
         Activity::active(utc("2025-03-01T10:00:00.250Z"), true)},
        {"exactly a day", record("2025-03-01T10:00:00.000Z"),
         Activity::active(utc("2025-03-01T10:00:00Z"), true)},
        {"a second more", record("2025-03-01T09:59:59Z"),
         Activity::active(utc("2025-03-01T09:59:59Z"), false)},
        {"offset", record("2025-03-02T11:00:00+02:00"),
         Activity::active(utc("2025-03-02T09:00:00Z"), true)},
        {"future", record("2025-03-03T10:00:00Z"),
         Activity::active(utc("2025-03-03T10:00:00Z"), true)},
        {"not a date", record("yesterday"), Activity::neverObserved()},
        {"no zone", record("2025-03-01T10:00:00"), Activity::neverObserved()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(deriveSourceActivity(c.record, now), c.expected);
    }
}

TEST(SourceVerificationTest, LastVerifiedIsTheDateOfAPassOrFailure)
{
    const QDateTime at = utc("2025-03-01T10:00:00Z");
    EXPECT_EQ(SourceVerification::verified(at).lastVerified(), at);
    // A failed check has a date as well, so the date says when the tool was last checked, not that
    // it passed.
    EXPECT_EQ(SourceVerification::failed(at, "x").lastVerified(), at);
    EXPECT_EQ(SourceVerification::never().lastVerified(), std::nullopt);
}

TEST(SourceVerificationTest, LastVerifiedTextReadsTheAgeInWholeSeconds)
{
    const QDateTime now = utc("2025-03-01T10:00:00Z");
    struct Case
    {
        const char *name;
        std::optional<QDateTime> date;
        QString expected;
    };
    // A date that is present but invalid reads like no date. 300 s give 5 minutes and 10,800 s
    // give 3 hours, while 30 s stay below the first minute. In the fraction case 09:59:00.500 is
    // cut to 09:59:00, a full 60 s before now.
    const Case cases[] = {
        {"none", std::nullopt, "Never"},
        {"invalid", QDateTime(), "Never"},
        {"seconds", now.addSecs(-30), "just now"},
        {"minutes", now.addSecs(-5 * 60), "5 minutes ago"},
        // 59.5 s before reads as 60 s once the date's fraction is dropped.
        {"fraction dropped", now.addMSecs(-59'500), "1 minute ago"},
        {"hours", now.addSecs(-3 * 3600), "3 hours ago"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lastVerifiedText(c.date, now), c.expected);
    }
}

TEST(SourceVerificationTest, CodesEachCaseUnderItsOneKey)
{
    // Half a second is exact in binary, so the doubles and the JSON text below can be compared
    // without a tolerance.
    const QDateTime at = utc("2025-03-01T10:00:00.500Z");
    // From 2001-01-01 to 2025-03-01 are 24 years of 365 days, 6 leap days and 59 more days: 8,825
    // days or 762,480,000 s. Ten hours add 36,000 s, and the fraction adds 0.5.
    const double seconds = 762516000.5; // since 2001-01-01T00:00:00Z
    struct Case
    {
        SourceVerification value;
        QByteArray json;
    };
    const Case cases[] = {
        {SourceVerification::verified(at), R"({"verified":{"at":762516000.5}})"},
        {SourceVerification::failed(at, "read=offline"),
         R"({"failed":{"at":762516000.5,"reason":"read=offline"}})"},
        {SourceVerification::never(), R"({"never":{}})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        // Compared byte for byte. This works because QJsonObject keeps its keys sorted, which puts
        // "at" before "reason" whatever order they were inserted in.
        EXPECT_EQ(QJsonDocument(c.value.toJson()).toJson(QJsonDocument::Compact), c.json);
        EXPECT_EQ(SourceVerification::fromJson(QJsonDocument::fromJson(c.json).object()), c.value);
    }
    EXPECT_EQ(referenceDateSeconds(at), seconds);
    EXPECT_EQ(dateFromReferenceSeconds(0), utc("2001-01-01T00:00:00Z"));
}

TEST(SourceVerificationTest, DecodingFailsWithTheCodersErrors)
{
    const QString keys = "Invalid number of keys found, expected one.";
    struct Case
    {
        QByteArray json;
        // Set when decoding should succeed, and then error is not looked at; empty when decoding
        // should fail with exactly that error.
        std::optional<SourceVerification> value;
        QString error;
    };
    // Exactly one of the keys verified, failed and never must be present. Unknown keys are not
    // counted, neither beside a known one nor inside its object: never with "other" passes,
    // "other" alone has no known key, and never with verified has two. After that, a missing field
    // and a field of the wrong type get different errors, each naming the key.
    const Case cases[] = {
        {R"({"never":{}})", SourceVerification::never(), {}},
        {R"({"never":{"ignored":1},"other":2})", SourceVerification::never(), {}},
        {R"({})", std::nullopt, keys},
        {R"({"other":{}})", std::nullopt, keys},
        {R"({"never":{},"verified":{"at":0}})", std::nullopt, keys},
        {R"({"verified":{}})", std::nullopt, R"(No value associated with key "at".)"},
        {R"({"verified":{"at":"2025-03-01T10:00:00Z"}})", std::nullopt,
         R"(Expected to decode Double for key "at".)"},
        {R"({"failed":{"at":0}})", std::nullopt, R"(No value associated with key "reason".)"},
        {R"({"failed":{"at":0,"reason":7}})", std::nullopt,
         R"(Expected to decode String for key "reason".)"},
        {R"({"never":[]})", std::nullopt, R"(Expected to decode Dictionary for key "never".)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        const auto decoded = SourceVerification::decode(QJsonDocument::fromJson(c.json).object());
        if (c.value) {
            // Ends the test on the wrong alternative, where std::get would throw
            // std::bad_variant_access.
            ASSERT_TRUE(std::holds_alternative<SourceVerification>(decoded));
            EXPECT_EQ(std::get<SourceVerification>(decoded), *c.value);
        } else {
            ASSERT_TRUE(std::holds_alternative<QString>(decoded));
            EXPECT_EQ(std::get<QString>(decoded), c.error);
        }
    }
    // A value that is no object gives an error text too; its wording is left open here.
    EXPECT_TRUE(std::holds_alternative<QString>(SourceVerification::decode(QJsonValue(3))));
}
