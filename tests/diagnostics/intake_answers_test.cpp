/*
 * Checks the answers the local intake gives its senders: errors, JSON results and the HTML page
 * shown after a save. The functions build their answers from their arguments alone, so the tests
 * compare the text directly without a running server.
 */
#include "diagnostics/loopback/intake_answers.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace intake_answers_test {

TEST(IntakeAnswers, ErrorsFollowTheSendersStyle)
{
    const IntakeError error {"400 Bad Request", "The content field is empty."};
    // The flag picks the form: true gives a JSON object, false gives plain text with a newline at
    // the end. The status line is the same in both.
    EXPECT_EQ(intakeErrorResponse(error, true),
              (LocalIntakeResponse {"400 Bad Request",
                                    "application/json",
                                    R"({"error":"The content field is empty.","ok":false})",
                                    {}}));
    EXPECT_EQ(
        intakeErrorResponse(error, false),
        (LocalIntakeResponse {
            "400 Bad Request", "text/plain; charset=utf-8", "The content field is empty.\n", {}}));
}

TEST(IntakeAnswers, JSONIsCompactWithSortedKeys)
{
    // Keys are given unsorted at both levels; the nested room object must come out sorted as well.
    const QJsonObject outcome {{"room", QJsonObject {{"name", "R"}, {"id", "obj_r"}}},
                               {"ok", true},
                               {"object_id", "obj_a"},
                               {"event_id", "evt_1"}};
    EXPECT_EQ(
        intakeJSONResponse("200 OK", outcome).body,
        R"({"event_id":"evt_1","object_id":"obj_a","ok":true,"room":{"id":"obj_r","name":"R"}})");
}

TEST(IntakeAnswers, HTMLEscapeCoversTheFiveCharactersOnly)
{
    // An ampersand made by an earlier replacement must not be escaped again, or "<" would end up
    // as "&amp;lt;". Letters outside ASCII pass through unchanged.
    EXPECT_EQ(htmlEscape("a&b<c>d\"e'f é"), "a&amp;b&lt;c&gt;d&quot;e&#39;f é");
}

TEST(IntakeAnswers, TheSavedPageNamesTheRoomAndFileEscaped)
{
    const QString page = savedPageHTML("<Design> & co", "a\"b.md");
    EXPECT_TRUE(page.startsWith("<!doctype html>"));
    EXPECT_TRUE(page.contains("<title>Saved to &lt;Design&gt; &amp; co</title>"));
    EXPECT_TRUE(page.contains("<h1>Saved to &lt;Design&gt; &amp; co</h1>"));
    EXPECT_TRUE(page.contains("<span class=\"file\">a&quot;b.md</span> is now in the room."));
    EXPECT_TRUE(page.contains(QString(u'\u2713')));
    EXPECT_TRUE(page.contains("You can close this tab."));
    EXPECT_TRUE(page.contains("history.back()\">Back to your page</button>"));
    EXPECT_FALSE(page.contains("<Design>"));
    // With chained QString::arg calls, a room named "%2" would be filled by the next argument, and
    // the heading would read "Saved to x".
    EXPECT_EQ(savedPageHTML("%2", "x").count("<h1>Saved to %2</h1>"), 1)
        << "a room name is inserted once, never read as a placeholder";
}

} // namespace intake_answers_test
