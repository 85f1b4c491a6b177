/*
 * Feeds sample terminal output to the reply parser, the usage parser and the chunk cleaner, and
 * compares what they return, along with the wording of the stop texts, against literal
 * expectations. The reply parser keeps state between consume calls: a half-read marker, files
 * waiting for a reply, file requests and whether a thinking section is open. Tests that make
 * several calls on one parser therefore depend on their order, while the tables that need a parser
 * build a new one for each row.
 */
#include "agents/terminal/cursor_usage_parser.h"
#include "agents/terminal/ollama_egress_parser.h"
#include "agents/terminal/stop_texts.h"
#include "agents/terminal/terminal_text.h"

#include <gtest/gtest.h>

namespace reply_blocks_test {

// Takes the parser by reference, so a half-read block survives from chunk to chunk. The results
// are joined in order, which lets a test count envelopes over the whole input and not just the
// last call.
QList<OllamaEnvelope> feedAll(OllamaEgressParser &parser, const QStringList &chunks)
{
    QList<OllamaEnvelope> out;
    for (const QString &chunk : chunks)
        out += parser.consume(chunk);
    return out;
}

// The name goes in exactly as given, so a test that wants a quoted attribute puts the quotes in
// the argument. The two-argument arg() fills both places in one pass, so a %2 inside the name is
// not replaced by the body.
QString fileBlock(const QString &name, const QString &body)
{
    return QStringLiteral("<<<FILE name=%1>>>%2<<<ENDFILE>>>").arg(name, body);
}

} // namespace reply_blocks_test

using namespace reply_blocks_test;

TEST(CleanTerminalChunk, DropsControlSequencesAndKeepsALoneTrailingEscape)
{
    const QString esc(QChar(0x1B));
    // Carriage return and bell vanish while newline and tab stay. A title sequence may end with a
    // bell or with ESC and a backslash. ESC before a parenthesis loses just those two characters,
    // which leaves "Bx". A sequence cut off by the end of the chunk is dropped, yet an ESC that is
    // the very last character is kept, so a caller can still join it to the next chunk.
    const struct
    {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("a\r\nb\x07"), QStringLiteral("a\nb")},
        {esc + QStringLiteral("[1;32mgreen") + esc + QStringLiteral("[0m\t!"),
         QStringLiteral("green\t!")},
        {esc + QStringLiteral("]0;title\x07text"), QStringLiteral("text")},
        {esc + QStringLiteral("]0;title") + esc + QStringLiteral("\\text"), QStringLiteral("text")},
        {esc + QStringLiteral("(Bx"), QStringLiteral("Bx")},
        {QStringLiteral("keep") + esc + QStringLiteral("[12"), QStringLiteral("keep")},
        {QStringLiteral("keep") + esc + QStringLiteral("]0;unfinished"), QStringLiteral("keep")},
        {QStringLiteral("end") + esc, QStringLiteral("end") + esc},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TerminalText::cleanTerminalChunk(c.in), c.out) << c.in.toStdString();
}

// Both markers are split: the opening one over the first three chunks, the closing one over the
// last two. No chunk before the fifth can complete the block, so exactly one envelope may come
// out, without the noise before it or the text after it.
TEST(OllamaEgressParser, AReplySplitAcrossChunksIsEmittedOnceWithTheDefaultTopic)
{
    OllamaEgressParser parser;
    const auto envelopes
        = feedAll(parser,
                  {QStringLiteral("noise <<"), QStringLiteral("<T"), QStringLiteral("W>>>hel"),
                   QStringLiteral("lo<<<EN"), QStringLiteral("D>>> trailing")});
    ASSERT_EQ(envelopes.size(), 1);
    EXPECT_EQ(envelopes[0].text, QStringLiteral("hello"));
    EXPECT_EQ(envelopes[0].topic, QStringLiteral("agent.message"));
    EXPECT_FALSE(envelopes[0].parentId);
    EXPECT_TRUE(envelopes[0].mentions.isEmpty());
    EXPECT_TRUE(parser.consume(QStringLiteral("more")).isEmpty());
}

TEST(OllamaEgressParser, TagStyleMarkersAndHeaderAttributes)
{
    // Header values may be bare or in single or double quotes, and the quotes are removed. In the
    // mentions row the list splits at commas; the empty entry, <agent> and AGENT_ID fall out,
    // leaving alice and bob. In the to= row a bare value ends at the blank, so "alice, bob" yields
    // alice alone. Placeholder parents count as no parent.
    const struct
    {
        QString output;
        QString text;
        std::optional<QString> parent;
        QStringList mentions;
        QString topic;
    } cases[] = {
        {QStringLiteral("<TW_sentinel parent=evt_1>hi</TW_sentinel>"),
         QStringLiteral("hi"),
         QStringLiteral("evt_1"),
         {},
         QStringLiteral("agent.message")},
        {QStringLiteral("<<<TW parent=\"evt_2\" topic='task.update'>>>x<<<END>>>"),
         QStringLiteral("x"),
         QStringLiteral("evt_2"),
         {},
         QStringLiteral("task.update")},
        {QStringLiteral("<<<TW mentions=alice,bob,,<agent>,AGENT_ID>>>x<<<END>>>"),
         QStringLiteral("x"),
         std::nullopt,
         {QStringLiteral("alice"), QStringLiteral("bob")},
         QStringLiteral("agent.message")},
        {QStringLiteral("<<<TW to=alice, bob>>>x<<<END>>>"),
         QStringLiteral("x"),
         std::nullopt,
         {QStringLiteral("alice")},
         QStringLiteral("agent.message")},
        {QStringLiteral("<<<TW parent=<id> parent=PARENT_ID>>>x<<<END>>>"),
         QStringLiteral("x"),
         std::nullopt,
         {},
         QStringLiteral("agent.message")},
    };
    for (const auto &c : cases) {
        OllamaEgressParser parser;
        const auto envelopes = parser.consume(c.output);
        ASSERT_EQ(envelopes.size(), 1) << c.output.toStdString();
        EXPECT_EQ(envelopes[0].text, c.text);
        EXPECT_EQ(envelopes[0].parentId, c.parent) << c.output.toStdString();
        EXPECT_EQ(envelopes[0].mentions, c.mentions) << c.output.toStdString();
        EXPECT_EQ(envelopes[0].topic, c.topic);
    }
}

TEST(OllamaEgressParser, FileBlocksAttachOnceToTheNextReplyAndAreBounded)
{
    OllamaEgressParser parser;
    // The two blocks differ in the quotes around the name and the blanks around the body. Both
    // come down to notes.md with "# Notes", so the reply carries one file, not two.
    auto envelopes
        = parser.consume(fileBlock(QStringLiteral("\"notes.md\""), QStringLiteral(" # Notes "))
                         + fileBlock(QStringLiteral("notes.md"), QStringLiteral("# Notes"))
                         + QStringLiteral("<<<TW>>>see file<<<END>>>"));
    ASSERT_EQ(envelopes.size(), 1);
    ASSERT_EQ(envelopes[0].files.size(), 1);
    EXPECT_EQ(envelopes[0].files[0],
              (OllamaSharedFile {QStringLiteral("notes.md"), QStringLiteral("text/markdown"),
                                 QStringLiteral("# Notes")}));

    // Seven blocks with no reply yet: the parser holds at most five and lets the oldest go, so f1
    // and f2 are lost and f3 is the first one attached.
    QString seven;
    for (int i = 1; i <= 7; ++i)
        seven += fileBlock(QStringLiteral("f%1.json").arg(i), QStringLiteral("{}"));
    EXPECT_TRUE(parser.consume(seven).isEmpty());
    envelopes = parser.consume(QStringLiteral("<<<TW>>>done<<<END>>>"));
    ASSERT_EQ(envelopes.size(), 1);
    ASSERT_EQ(envelopes[0].files.size(), 5);
    EXPECT_EQ(envelopes[0].files.first().name, QStringLiteral("f3.json"));
    EXPECT_EQ(envelopes[0].files.first().mime, QStringLiteral("application/json"));

    // Dropped file blocks: a placeholder body, an empty one, no name, placeholder names.
    const QString dropped = fileBlock(QStringLiteral("a.txt"), QStringLiteral("FILE CONTENT HERE"))
        + fileBlock(QStringLiteral("b.txt"), QStringLiteral("  "))
        + QStringLiteral("<<<FILE>>>body<<<ENDFILE>>>")
        + fileBlock(QStringLiteral("<name>"), QStringLiteral("body"))
        + fileBlock(QStringLiteral("FILE_NAME"), QStringLiteral("body"))
        + QStringLiteral("<<<TW>>>reply<<<END>>>");
    envelopes = parser.consume(dropped);
    ASSERT_EQ(envelopes.size(), 1);
    // This also shows that f3 to f7 left with the previous reply; files still pending would turn
    // up here.
    EXPECT_TRUE(envelopes[0].files.isEmpty());

    // Long contents are cut to 64000 characters.
    envelopes = parser.consume(fileBlock(QStringLiteral("big"), QString(64001, u'x'))
                               + QStringLiteral("<<<TW>>>big<<<END>>>"));
    ASSERT_EQ(envelopes.size(), 1);
    EXPECT_EQ(envelopes[0].files[0].content.size(), 64000);
    EXPECT_EQ(envelopes[0].files[0].mime, QStringLiteral("text/plain"));
}

TEST(OllamaEgressParser, EchoesYieldNothingAndKeepThePendingFiles)
{
    const QStringList echoes {QStringLiteral("YOUR REPLY HERE"),
                              QStringLiteral("your reply here, ok!"),
                              QStringLiteral("Use no separate send tool."),
                              QStringLiteral("(No readable file named \"x.md\"...)"),
                              QStringLiteral("(Contents of\n\"x.md\")")};
    for (const QString &echo : echoes) {
        OllamaEgressParser parser;
        EXPECT_TRUE(parser
                        .consume(fileBlock(QStringLiteral("a.md"), QStringLiteral("A"))
                                 + QStringLiteral("<<<TW>>>") + echo + QStringLiteral("<<<END>>>"))
                        .isEmpty())
            << echo.toStdString();
        // The suppressed reply must not use up the file block before it, so that a later real
        // reply can still carry the file.
        EXPECT_EQ(parser.pendingFiles().size(), 1);
    }
    OllamaEgressParser parser;
    // The phrase at the start does not rule out a reply by itself: with enough further text it
    // counts as a real one.
    EXPECT_EQ(
        parser.consume(QStringLiteral("<<<TW>>>YOUR REPLY HERE but much longer than that<<<END>>>"))
            .size(),
        1);
}

TEST(OllamaEgressParser, FileRequestsInsideAndOutsideReplies)
{
    OllamaEgressParser parser;
    // The request inside the reply is cut out of its text but the blanks on both sides stay, hence
    // the two spaces expected below. The request after the closing marker is found too. Either
    // name= or file= gives the file name, and requests queue in the order they appear.
    auto envelopes = parser.consume(
        QStringLiteral("<<<TW>>>Please <<<GETFILE name=notes.md>>>> send<<<END>>><<<GETFILE "
                       "file='plan.txt'>>>"));
    ASSERT_EQ(envelopes.size(), 1);
    EXPECT_EQ(envelopes[0].text, QStringLiteral("Please  send"));
    EXPECT_EQ(parser.takePendingFileRequests(),
              (QStringList {QStringLiteral("notes.md"), QStringLiteral("plan.txt")}));
    EXPECT_TRUE(parser.takePendingFileRequests().isEmpty());
}

TEST(OllamaEgressParser, ThinkingSectionsAndUnfinishedBlocks)
{
    OllamaEgressParser parser;
    // The start of a thinking section discards the open block that holds "lost" and hides the
    // complete block after it.
    EXPECT_TRUE(
        parser.consume(QStringLiteral("<<<TW>>>lost Thinking...<<<TW>>>no<<<END>>>")).isEmpty());
    EXPECT_TRUE(parser.inThinking());
    EXPECT_TRUE(parser.consume(QStringLiteral("<<<TW>>>still no<<<END>>>")).isEmpty());
    const auto envelopes
        = parser.consume(QStringLiteral("...done thinking.\n<<<TW>>>after<<<END>>>"));
    ASSERT_EQ(envelopes.size(), 1);
    EXPECT_EQ(envelopes[0].text, QStringLiteral("after"));
    EXPECT_FALSE(parser.inThinking());

    // Text outside blocks keeps only its last 18 characters; a lone ESC stays.
    parser.consume(QStringLiteral("a long line of chatter outside any block") + QChar(0x1B));
    // The ESC counts towards the 18, so 17 characters of the chatter remain before it.
    EXPECT_EQ(parser.buffer().size(), 18);
    EXPECT_TRUE(parser.buffer().endsWith(QChar(0x1B)));
}

TEST(CursorUsageParser, ReadsTheLastReadout)
{
    const QString esc(QChar(0x1B));
    // A readout is a model name, a middle dot and a percentage. At most the last four words of the
    // same line form the name, so "one two three four five" loses "one". Of two readouts the later
    // wins. 250% is out of range and gives no sample, while "Auto (fast)" still gives 12 but no
    // model. Colour sequences inside the readout do not disturb it.
    const struct
    {
        QStringList chunks;
        std::optional<double> percent;
        std::optional<QString> model;
    } cases[] = {
        {{QStringLiteral("claude-4-sonnet \u00B7 23%")}, 23, QStringLiteral("claude-4-sonnet")},
        {{QStringLiteral("GPT-5 Codex High \u00B7 41.5 %")},
         41.5,
         QStringLiteral("GPT-5 Codex High")},
        {{QStringLiteral("one two three four five \u00B7 7%")},
         7,
         QStringLiteral("two three four five")},
        {{QStringLiteral("earlier line\nsonnet \u00B7 7%")}, 7, QStringLiteral("sonnet")},
        {{QStringLiteral("gpt-5 \u00B7 1"), QStringLiteral("2%")}, 12, QStringLiteral("gpt-5")},
        {{QStringLiteral("a \u00B7 10%\nb \u00B7 20%")}, 20, QStringLiteral("b")},
        {{QStringLiteral("model \u00B7 250%")}, std::nullopt, std::nullopt},
        {{QStringLiteral("Auto (fast) \u00B7 12%")}, 12, std::nullopt},
        {{esc + QStringLiteral("[2mopus ") + esc + QStringLiteral("[0m\u00B7 ") + esc
          + QStringLiteral("[33m64%") + esc + QStringLiteral("[0m")},
         64,
         QStringLiteral("opus")},
        {{QStringLiteral("no readout")}, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        CursorUsageParser parser;
        // Overwritten by each call, so the last chunk's answer is what gets checked. For "1"
        // followed by "2%" the parser must join the chunks and report 12, not 2.
        std::optional<CursorUsageSample> sample;
        for (const QString &chunk : c.chunks)
            sample = parser.consume(chunk);
        ASSERT_EQ(sample.has_value(), c.percent.has_value()) << c.chunks.join('|').toStdString();
        if (sample) {
            EXPECT_DOUBLE_EQ(sample->usedPercent, *c.percent);
            EXPECT_EQ(sample->model, c.model) << c.chunks.join('|').toStdString();
        }
    }
}

TEST(CursorUsageParser, KeepsABoundedBuffer)
{
    // Equality can hold just as long as the limit is no larger than the 9000 characters fed in; a
    // higher limit needs a longer input. It also shows that an overfull buffer is trimmed to the
    // limit, not emptied.
    CursorUsageParser parser;
    parser.consume(QString(9000, u'x'));
    EXPECT_EQ(parser.buffer().size(), CursorUsageParser::bufferLimit);
}

// A count of 0 gives an empty optional, not a text about 0 agents. The wording for 1 has no
// number, while 2 and 3 read "all 2" and "all 3".
TEST(StopTexts, LabelsAndHelp)
{
    EXPECT_FALSE(StopTexts::stopButtonAccessibilityLabel(0));
    EXPECT_FALSE(StopTexts::stopButtonHelp(0));
    EXPECT_EQ(StopTexts::stopButtonAccessibilityLabel(1),
              QStringLiteral("Stop the working agent. Ends the current turn; they stay online."));
    EXPECT_EQ(
        StopTexts::stopButtonAccessibilityLabel(3),
        QStringLiteral("Stop all 3 working agents. Ends the current turn; they stay online."));
    EXPECT_EQ(StopTexts::stopButtonHelp(2),
              QStringLiteral("Stop all 2 working agents. Ends the current turn \u2014 they stay "
                             "online and keep their session. Not Shutdown."));
    EXPECT_EQ(StopTexts::proseJoin({}), QString());
    EXPECT_EQ(StopTexts::proseJoin({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}),
              QStringLiteral("A, B and C"));
}

TEST(StopTexts, SummaryNotes)
{
    const QString nova = QStringLiteral("Nova");
    const QString rex = QStringLiteral("Rex");
    const QString ida = QStringLiteral("Ida");
    // The sentences keep a set order: stopped, cancelled, then who is paused. The verb follows the
    // number of names, "was" for one and "were" for two. The pause sentence gathers the names from
    // the groups, so an agent that could not be reached is listed as paused too.
    const struct
    {
        QStringList stopped, cancelled, unreachable;
        // The hold sentence needs no agent: it appears with three empty lists, and without the
        // hold the same lists give no text at all.
        bool hold;
        std::optional<QString> text;
    } cases[] = {
        {{nova},
         {},
         {},
         false,
         QStringLiteral("\u23F9 Nova was stopped by you \u2014 the turn ended, nothing was shut "
                        "down. Nova is now paused \u2014 resume from the participants list when "
                        "ready.")},
        {{nova, rex},
         {ida},
         {},
         false,
         QStringLiteral("\u23F9 Nova and Rex were stopped by you \u2014 the turn ended, nothing "
                        "was shut down. \u23F9 Ida: the in-flight reply was cancelled before it "
                        "could post. Nova, Rex and Ida are now paused \u2014 resume from the "
                        "participants list when ready.")},
        {{},
         {},
         {ida},
         false,
         QStringLiteral("\u26A0\uFE0F Ida: could not be reached, and may still be mid-turn. Ida "
                        "is now paused \u2014 resume from the participants list when ready.")},
        {{},
         {},
         {},
         true,
         QStringLiteral("\u23F8 This board is on hold \u2014 no new work is picked up here, and "
                        "it stays that way when agents are restarted, until you Resume it or "
                        "message the board.")},
        {{}, {}, {}, false, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StopTexts::stopSummaryText(c.stopped, c.cancelled, c.unreachable, c.hold),
                  c.text);
}
