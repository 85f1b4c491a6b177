// The orchestration sheets over the orchestration service and the local stand-in.
#include "discussion/orchestration_service.h"
#include "orchestration_records.h"
#include "stand_in_client.h"
#include "ui/discussion/orchestration_sheets.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"

#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace orchestration_sheets_stand_in_test {

using TestSupport::waitUntil;

namespace {

// The fixed discussion_id matches the "disc_1" filter the first test passes, so a row made here
// belongs to the discussion its sheet asks for.
QJsonObject decision(const QString &id, const QString &title, const QString &status)
{
    return {{"id", id},
            {"title", title},
            {"status", status},
            {"discussion_id", "disc_1"},
            {"created_at", "2026-12-01T10:00:00.000Z"},
            {"updated_at", "2026-12-01T10:00:00.000Z"}};
}

QJsonObject preset(const QString &id, const QString &name)
{
    return {{"id", id},
            {"name", name},
            {"coordinator_agent_id", "claude-code-7"},
            {"purpose", "Two reviewers, one lead"},
            {"role_assignments",
             QJsonArray {QJsonObject {{"agent_id", "codex"}, {"roles", QJsonArray {"reviewer"}}}}},
            {"default_mentions", QJsonArray {}}};
}

class SheetsAtTheStandIn
    : public testing::Test
    , public TestSupport::StandInClient
{
protected:
    void SetUp() override { ASSERT_TRUE(cloud); }

    LocalCloud::OrchestrationRecords &records()
    {
        return cloud->state().area<LocalCloud::OrchestrationRecords>();
    }

    // The content is read anew on each call, because the sheet swaps that widget as its state
    // changes. A null content casts to null and so counts as not shown.
    template<typename T> static bool shows(const OrchestrationSheet &sheet)
    {
        return qobject_cast<T *>(sheet.content()) != nullptr;
    }

    ShimmerClock shimmer {clock};
};

} // namespace

TEST_F(SheetsAtTheStandIn, DecisionsLoadIntoTheListAndAFailureOffersRefresh)
{
    // The superseded decision is seeded first, and the badge check below relies on the list
    // keeping that order.
    records().decisions[ws]
        = {decision("d1", "Use SQLite", "superseded"), decision("d2", "Use Postgres", "active")};
    OrchestrationService service(*client);
    DecisionsView sheet(
        service, ws, QStringLiteral("disc_1"), "Import", [] {}, shimmer);
    sheet.show();
    // Checked before waitUntil gives the event loop a turn, while the load is still unanswered.
    EXPECT_TRUE(shows<TWCardSkeleton>(sheet));
    ASSERT_TRUE(waitUntil([&] { return shows<QScrollArea>(sheet); }));
    QStringList badges;
    for (const QWidget *widget : sheet.content()->findChildren<QWidget *>())
        if (widget->accessibleName() == "Superseded" || widget->accessibleName() == "Binding")
            badges << widget->accessibleName();
    EXPECT_EQ(badges, (QStringList {"Superseded", "Binding"}));
    // One comparison covers both titles: for "Use SQLite" strikeOut must be true, for "Use
    // Postgres" false.
    for (const TWText *title : sheet.content()->findChildren<TWText *>())
        if (title->text() == "Use SQLite" || title->text() == "Use Postgres")
            EXPECT_EQ(title->font().strikeOut(), title->text() == "Use SQLite");
    // Has to come before the second sheet is shown, since that one sends a request of its own and
    // would become the last received.
    EXPECT_EQ(cloud->received().last().target,
              ("/api/workspaces/" + ws + "/decisions?discussion_id=disc_1&limit=100").toUtf8());

    DecisionsView missing(
        service, "ws_missing", std::nullopt, "Nowhere", [] {}, shimmer);
    missing.show();
    ASSERT_TRUE(waitUntil([&] { return shows<TWErrorState>(missing); }));
    auto *error = qobject_cast<TWErrorState *>(missing.content());
    ASSERT_TRUE(error->primaryButton());
    EXPECT_EQ(error->primaryButton()->text(), "Refresh");
    error->primaryButton()->click();
    // The click must bring the skeleton back at once. Without this check the wait below could be
    // met by the first error still standing there, and a dead button would pass.
    EXPECT_TRUE(shows<TWCardSkeleton>(missing));
    EXPECT_TRUE(waitUntil([&] { return shows<TWErrorState>(missing); }));
}

TEST_F(SheetsAtTheStandIn, AnAppliedTemplateReportsThenClosesAndAFailedOneStaysOpen)
{
    records().templates[ws] = {preset("tpl_1", "Review pair"), preset("tpl_2", "Solo fix")};
    OrchestrationService service(*client);
    QStringList calls;
    DispatchTemplatesView sheet(
        service, ws, "disc_1", "Import", [&] { calls << "applied"; }, [&] { calls << "close"; },
        shimmer);
    sheet.show();
    ASSERT_TRUE(waitUntil([&] { return sheet.applyButtons().size() == 2; }));
    sheet.applyButtons().at(0)->click();
    ASSERT_TRUE(waitUntil([&] { return !calls.isEmpty(); }));
    // The order matters as well as the calls: the sheet reports the apply before it asks to be
    // closed.
    EXPECT_EQ(calls, (QStringList {"applied", "close"}));
    ASSERT_EQ(records().applied.size(), 1);
    EXPECT_EQ(records().applied.first().templateId, "tpl_1");
    // The template id is recorded apart from the body, which holds nothing but the discussion.
    EXPECT_EQ(records().applied.first().body, (QJsonObject {{"discussion_id", "disc_1"}}));

    // Gone at the server since the list was read: the apply fails and the sheet stays.
    calls.clear();
    records().templates[ws].removeLast();
    sheet.applyButtons().at(1)->click();
    ASSERT_TRUE(waitUntil([&] { return shows<TWErrorState>(sheet); }));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(sheet.isVisible());
    // Still the one apply from the first half; the failed one left no record.
    EXPECT_EQ(records().applied.size(), 1);
}

} // namespace orchestration_sheets_stand_in_test
