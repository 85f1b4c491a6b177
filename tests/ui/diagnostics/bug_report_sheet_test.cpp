// The report sheet over the real evidence buffer, publisher and stand-in, driven by the events a
// person sends: the listed claims and the preselection, the subject card, "Send"'s enabling, the
// preview and filing.
#include "agents/adapters/cli_readiness_store.h"
#include "cli_table_probes.h"
#include "diagnostics/bug_reports/bug_report_buffer.h"
#include "diagnostics/bug_reports/bug_report_publisher.h"
#include "diagnostics/bug_reports/moment_marker.h"
#include "diagnostics/debug_mirror/debug_event_sink.h"
#include "discussion/discussion_agent.h"
#include "fault_script.h"
#include "memory_objects.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "stand_in_client.h"
#include "task_runner.h"
#include "teams/recipe_store.h"
#include "ui/diagnostics/bug_report_sheet.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace bug_report_sheet_test {

using TestSupport::waitUntil;

// Keeps the events that the moment marker writes, in order, so a test can read what a sent report
// left in the debug stream. It reports itself as attached.
struct RecordingMirror final : DebugEventAppending
{
    QList<DebugEvent> events;
    bool isAttached() const override { return true; }
    void append(const DebugEvent &event) override { events.append(event); }
};

// Supplies a name for an agent that is no longer in the roster. The key is "codex" while the claim
// in the test names "codex-mcp", so the sheet has to reduce the agent's id to its key before it
// looks here.
struct RetiringRecipes final : PersonaReading
{
    QHash<QString, QString> retiredNamesByAgentKey() const override
    {
        return {{"codex", "Old Cy"}};
    }
};

class Sheet : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test's body from running without a server.
        ASSERT_TRUE(stand.cloud);
        roster.setAgents({DiscussionAgent {.agentId = "claude", .displayName = "Ana"}});
    }
    // Puts one claim in the buffer and returns it, so a test can preselect it by id. The default
    // age of 180 seconds is what the row shows as "3m ago".
    BugClaim record(BugClaimKind kind, QString summary, std::optional<QString> agentId = {},
                    qint64 secondsAgo = 180)
    {
        const BugClaim claim {QUuid::createUuid(),
                              stand.clock.now().addSecs(-secondsAgo),
                              kind,
                              std::move(agentId),
                              summary,
                              summary,
                              std::nullopt};
        buffer.recordClaim(claim);
        return claim;
    }
    // The inputs are, in order, the workspace, the subject, the preselected claim and a headline.
    // The services refer to the fixture's members, so the returned sheet must not outlive the
    // test.
    std::unique_ptr<BugReportSheet> open(BugReportSheet::Inputs inputs)
    {
        auto sheet = std::make_unique<BugReportSheet>(
            BugReportSheet::Services {*stand.client, buffer, publisher, marker, roster, recipes,
                                      readiness, stand.clock, "1.4.2", "212", "Test OS"},
            std::move(inputs), nullptr);
        // The sheet only reports that it is finished; the test still owns it and can go on reading
        // its parts.
        sheet->onDone = [this] { ++done; };
        sheet->show();
        return sheet;
    }
    // Finds a part by type and object name together and answers null when either does not match.
    template<typename T> static T *part(QWidget &sheet, const char *name)
    {
        return sheet.findChild<T *>(QString::fromLatin1(name));
    }
    // The rows from top to bottom.
    static QList<QAbstractButton *> rows(QWidget &sheet)
    {
        QList<QAbstractButton *> buttons;
        // Walks the layout and not the child list, because the layout's order is the order on
        // screen. A spacer has no widget, so the cast gives null and it is skipped.
        QLayout *column = part<QScrollArea>(sheet, "reportSheet.claims")->widget()->layout();
        for (int i = 0; i < column->count(); ++i) {
            if (auto *row = qobject_cast<QAbstractButton *>(column->itemAt(i)->widget()))
                buttons.append(row);
        }
        return buttons;
    }
    static QList<QString> rowTitles(QWidget &sheet)
    {
        QList<QString> titles;
        // The first label of a row is its title; the second holds the kind and the age.
        for (QAbstractButton *row : rows(sheet))
            titles.append(row->findChildren<QLabel *>().first()->text());
        return titles;
    }
    QAbstractButton *rowFor(QWidget &sheet, const QString &title)
    {
        // Needs the exact title, agent name included, and answers null without a match, which the
        // caller has to check.
        for (QAbstractButton *row : rows(sheet)) {
            if (row->findChildren<QLabel *>().first()->text() == title)
                return row;
        }
        return nullptr;
    }

    // Comes first because the buffer, marker, roster and readiness store are all built on its
    // clock. The members after it are ordered the same way, each below the ones it refers to.
    TestSupport::StandInClient stand;
    BugReportBuffer buffer {stand.clock, [] {}};
    BugReportPublisher publisher;
    RecordingMirror mirror;
    DebugCurrentRoomReading room;
    MomentMarker marker {mirror, room, stand.clock};
    TestSupport::QuietRosterParts rosterParts {stand.clock};
    WorkspaceRosterStore roster {stand.clock, stand.clock, rosterParts.collaborators()};
    RetiringRecipes recipes;
    TestSupport::TableCLIProbes probes;
    CLICatalogSource catalog;
    CLIReadinessStore readiness {probes, catalog, stand.clock};
    int done = 0;
};

TEST_F(Sheet, AnEmptyBufferAsksForWordsBeforeSending)
{
    auto sheet = open({stand.ws, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_GE(sheet->minimumWidth(), 520);
    // With no claims the whole frame is hidden, not just the scroll area in it, so no empty
    // outline is left.
    EXPECT_TRUE(part<QWidget>(*sheet, "reportSheet.claims")->parentWidget()->isHidden());
    EXPECT_TRUE(
        sheet->summaryLine().startsWith("0 recent claims, 0 app events, version 1.4.2 (212)"));
    QPushButton *send = part<QPushButton>(*sheet, "reportSheet.send");
    EXPECT_FALSE(send->isEnabled());
    QLineEdit *note = part<QLineEdit>(*sheet, "reportSheet.note");
    QTest::keyClicks(note, "   ");
    EXPECT_FALSE(send->isEnabled()) << "spaces alone";
    // The note is now three spaces and an x: one character that is not a blank is enough to send
    // without a claim.
    QTest::keyClicks(note, "x");
    EXPECT_TRUE(send->isEnabled());
    QTest::mouseClick(part<QPushButton>(*sheet, "reportSheet.cancel"), Qt::LeftButton);
    EXPECT_EQ(done, 1);
}

TEST_F(Sheet, ListsTheThirtyNewestAndSelectsAListedPreselection)
{
    QList<BugClaim> claims;
    // Claims 0 to 44 are recorded, so the thirty newest are 15 to 44: number 2 falls outside the
    // list and number 40 inside it.
    for (int i = 0; i < 45; ++i)
        claims.append(record(BugClaimKind::BoardRule, QString("rule %1").arg(i)));
    auto stale = open({stand.ws, std::nullopt, claims.at(2).id, std::nullopt});
    EXPECT_EQ(stale->listedClaimsNow().size(), 30);
    EXPECT_EQ(stale->listedClaimsNow().first().summary, "rule 44");
    EXPECT_FALSE(stale->selection()) << "older than the thirty listed";
    // The summary counts what the buffer holds, 45, and not the thirty rows listed.
    EXPECT_TRUE(stale->summaryLine().startsWith("45 recent claims, "));
    stale.reset();
    auto sheet = open({stand.ws, std::nullopt, claims.at(40).id, std::nullopt});
    EXPECT_EQ(sheet->selection(), claims.at(40).id);
    EXPECT_EQ(rowTitles(*sheet).size(), 31) << "thirty claims and Something else";
    EXPECT_EQ(rowTitles(*sheet).last(), "Something else — not listed here");
}

// The list's frame is only outlined: at whatever height the sheet is given, no band of it is
// painted black across the claims.
TEST_F(Sheet, TheClaimsListShowsNoBlackBandsAtAnyHeight)
{
    for (int i = 0; i < 6; ++i)
        record(BugClaimKind::BoardRule, QString("rule %1 did not run").arg(i));
    auto sheet = open({stand.ws, std::nullopt, std::nullopt, std::nullopt});
    // The window has to be on screen before its pixels are worth reading.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    const QWidget *frame = part<QScrollArea>(*sheet, "reportSheet.claims")->parentWidget();
    // The sheet's own height, one a little larger and a fixed large one, since a band may appear
    // only when the list is given spare room.
    for (const int height : {sheet->height(), sheet->height() + 120, 900}) {
        SCOPED_TRACE(height);
        sheet->resize(sheet->width(), height);
        TestSupport::processEventsFor(std::chrono::milliseconds(20));
        const QImage drawn = sheet->grab().toImage();
        // The frame's position is mapped into the sheet's coordinates, because the picture is of
        // the whole sheet.
        const QRect area(frame->mapTo(sheet.get(), QPoint(0, 0)), frame->size());
        // A frame squeezed to a few rows would leave hardly anything to scan and let the test pass
        // for nothing.
        ASSERT_GT(area.height(), 100);
        // The outermost rows and columns are left out, as the outline itself may be dark.
        for (int y = area.top() + 1; y < area.bottom(); ++y) {
            int black = 0;
            for (int x = area.left() + 1; x < area.right(); ++x) {
                const QRgb pixel = drawn.pixel(x, y);
                // Black means all three channels below 16. Dark text also has such pixels, so a
                // row fails only when they fill half its width: in a frame 500 pixels wide, 250 of
                // them.
                black += qRed(pixel) < 16 && qGreen(pixel) < 16 && qBlue(pixel) < 16 ? 1 : 0;
            }
            EXPECT_LT(black, area.width() / 2) << "a black band at y " << y - area.top();
        }
    }
}

TEST_F(Sheet, ClickingARowTogglesItAndTheTextsNameTheAgent)
{
    // Recorded first and three minutes old, so it must be listed below the claim that is five
    // seconds old. Its name comes from the roster, the other's from the retired names.
    record(BugClaimKind::DispatchAnomaly, "a message to it timed out before it was seen", "claude");
    record(BugClaimKind::PresenceChange, "dropped offline", "codex-mcp", 5);
    auto sheet = open({stand.ws, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(rowTitles(*sheet),
              QList<QString>({"Old Cy dropped offline",
                              "Ana a message to it timed out before it was seen",
                              "Something else — not listed here"}));
    QAbstractButton *row = rowFor(*sheet, "Ana a message to it timed out before it was seen");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->findChildren<QLabel *>().at(1)->text(), "Delivery · 3m ago");
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_TRUE(sheet->selection());
    EXPECT_TRUE(part<QPushButton>(*sheet, "reportSheet.send")->isEnabled());
    // The second click returns the choice to "Something else", and that needs words: with the note
    // still empty, "Send" is disabled again.
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_FALSE(sheet->selection()) << "clicked again: Something else";
    EXPECT_FALSE(part<QPushButton>(*sheet, "reportSheet.send")->isEnabled());
}

TEST_F(Sheet, TheSubjectCardComesOffAndTakesItsWordsWithIt)
{
    // The text holds markup on purpose. The card has to show the tags as typed, which is why its
    // label must use the plain text format.
    const BugReportSubject subject {BugReportSubject::Kind::Message,
                                    "msg_1",
                                    QString("claude"),
                                    QString("<b>done</b>"),
                                    QString("<b>done</b>"),
                                    BugReportSubject::Voice::Agent};
    auto sheet = open({stand.ws, subject, std::nullopt, QString("A headline")});
    QLabel *line = part<QLabel>(*sheet, "reportSheet.subject");
    EXPECT_EQ(line->text(), "Ana’s message — “<b>done</b>”");
    EXPECT_EQ(line->textFormat(), Qt::PlainText);
    EXPECT_TRUE(sheet->summaryLine().contains("the item above, "));
    // Without an active window, as on some test platforms, no widget has the focus at all; that is
    // accepted, but focus on another widget is not.
    EXPECT_TRUE(part<QLineEdit>(*sheet, "reportSheet.note")->hasFocus()
                || QApplication::focusWidget() == nullptr);
    QTest::mouseClick(part<QToolButton>(*sheet, "reportSheet.removeSubject"), Qt::LeftButton);
    EXPECT_FALSE(line->isVisible());
    // The summary describes what will be sent, so it has to change together with the card.
    EXPECT_FALSE(sheet->summaryLine().contains("the item above"));
}

TEST_F(Sheet, ThePreviewIsBuiltOnlyWhileOpenAndFollowsTheCheckbox)
{
    buffer.recordPTY("claude", "ok");
    auto sheet = open({stand.ws, std::nullopt, std::nullopt, std::nullopt});
    // Building the report's text is put off until someone opens the preview, so it is empty
    // although a console chunk is there.
    EXPECT_TRUE(sheet->previewText().isEmpty());
    QCheckBox *pty = part<QCheckBox>(*sheet, "reportSheet.includePTY");
    EXPECT_TRUE(pty->isChecked());
    EXPECT_EQ(pty->text(), "Include agent console output (1 chunks)");
    QTest::mouseClick(part<QToolButton>(*sheet, "reportSheet.previewToggle"), Qt::LeftButton);
    const QPlainTextEdit *preview = part<QPlainTextEdit>(*sheet, "reportSheet.preview");
    EXPECT_TRUE(preview->isVisible());
    // The preview has to parse as JSON; text that does not would give an empty object and fail
    // this check.
    EXPECT_TRUE(QJsonDocument::fromJson(preview->toPlainText().toUtf8()).object().contains("pty"));
    // The preview is already open here, so the checkbox must rebuild its text at once, without
    // closing and opening it.
    pty->click();
    EXPECT_FALSE(QJsonDocument::fromJson(preview->toPlainText().toUtf8()).object().contains("pty"));
}

TEST_F(Sheet, SendingFilesMarksTheMomentAndCloses)
{
    const BugClaim claim = record(BugClaimKind::BoardMove, "a card could not be moved");
    auto sheet = open({stand.ws, std::nullopt, claim.id, std::nullopt});
    QTest::mouseClick(part<QPushButton>(*sheet, "reportSheet.send"), Qt::LeftButton);
    // Read directly after the click, before the test waits for the reply: the disabled button
    // keeps a second click from filing the report twice.
    EXPECT_FALSE(part<QPushButton>(*sheet, "reportSheet.send")->isEnabled()) << "while sending";
    ASSERT_TRUE(waitUntil([&] { return done == 1; }));
    ASSERT_EQ(mirror.events.size(), 1);
    // No note was typed, so the event has the general text; with a note its words are used, as the
    // failed filing below shows.
    EXPECT_EQ(mirror.events.first().text, "Bug report filed");
    EXPECT_EQ(mirror.events.first().detail, QString("bugReport"));
    const QList<QJsonObject> &objects
        = stand.cloud->state().area<LocalCloud::MemoryObjects>().objects(stand.ws);
    bool filed = false;
    for (const QJsonObject &object : objects)
        filed = filed || object.value("type").toString() == "bug_report";
    EXPECT_TRUE(filed);
}

TEST_F(Sheet, AFailedFilingKeepsTheInputAndShowsWhy)
{
    // Added before the sheet is used, and limited to the POST that files a report, so other
    // requests are still answered as usual.
    stand.cloud->faults().add(LocalCloud::Fault::status(500, "boom", "The store is down.")
                                  .on("POST", "/api/workspaces/" + stand.ws + "/objects"));
    auto sheet = open({stand.ws, std::nullopt, std::nullopt, std::nullopt});
    QTest::keyClicks(part<QLineEdit>(*sheet, "reportSheet.note"), "  lost my card ");
    // Return in the note sends as the button does.
    QTest::keyClick(part<QLineEdit>(*sheet, "reportSheet.note"), Qt::Key_Return);
    QLabel *error = part<QLabel>(*sheet, "reportSheet.error");
    ASSERT_TRUE(waitUntil([&] { return error->isVisible(); }));
    EXPECT_FALSE(error->text().isEmpty());
    // The sheet must stay open after a failure, so that the person can try again.
    EXPECT_EQ(done, 0);
    // The note keeps its outer spaces: trimming applies to what is sent and marked, not to the
    // field.
    EXPECT_EQ(part<QLineEdit>(*sheet, "reportSheet.note")->text(), "  lost my card ");
    EXPECT_TRUE(part<QPushButton>(*sheet, "reportSheet.send")->isEnabled());
    // The moment is marked even though the filing failed, with the note's trimmed words in the
    // text.
    EXPECT_EQ(mirror.events.first().text, "Bug report: lost my card");
}

} // namespace bug_report_sheet_test
