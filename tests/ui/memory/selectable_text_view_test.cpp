// The selectable text: its measured height reported a turn later, its content applied once, a
// long rich document, and a long plain text a line at a time, put in over several turns reading
// the same as one put in whole and taken apart over turns once it is no longer shown (or the view
// has gone), a fixed height answered at every width, and "Discuss selection…" offered only for a
// selection that is not blank, through the real context menu event.
#include "task_runner.h"
#include "text_document_structure.h"
#include "ui/artifacts/markdown_text_renderer.h"
#include "ui/kit/selectable_text_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace selectable_text_view_test {

using TestSupport::waitUntil;

namespace {

// The view is a plain member and is not shown until a test shows it, because several tests depend
// on what happens before it has a width.
class SelectableTextTest : public testing::Test
{
protected:
    // Positions count the document's characters, and a line break counts as one. `from` becomes
    // the anchor and `to` the caret, so equal values leave a caret with no selection.
    void select(int from, int to)
    {
        QTextCursor cursor(view.document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        // A QTextCursor made from the document is separate from the view's own, so the selection
        // shows after it is set here.
        view.setTextCursor(cursor);
    }

    // The menu a right click at the text's start opens, with its items' titles.
    QStringList menuTitles()
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4),
                                view.viewport()->mapToGlobal(QPoint(4, 4)));
        // Sent to the viewport, where a scroll area's mouse and menu events arrive, so the view's
        // own handler builds the menu.
        QApplication::sendEvent(view.viewport(), &event);
        // Cleared first, so a menu from an earlier call cannot pass for the new one.
        menu = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                // Closed menus may still be among the top-level widgets, so a menu counts only
                // while it is visible. Close the last one before asking again, or two could match.
                if (auto *shown = qobject_cast<QMenu *>(top); shown && shown->isVisible())
                    menu = shown;
            }
            return menu != nullptr;
        }));
        QStringList titles;
        if (menu) {
            // A separator has no title of its own; "---" keeps its place in the list so that whole
            // menus can be compared by position.
            for (const QAction *action : menu->actions())
                titles << (action->isSeparator() ? QStringLiteral("---") : action->text());
        }
        return titles;
    }

    void closeMenu()
    {
        if (menu)
            menu->close();
        // Dropped at once, so no test reads a menu that may be gone after closing. Calling this
        // with no menu open does nothing.
        menu = nullptr;
    }

    SelectableTextView view;
    // Points at a menu the view opened; the fixture does not own it.
    QMenu *menu = nullptr;
};

TEST_F(SelectableTextTest, OneLineReportsTwentyFourATurnLaterAndOnlyOnceItHasAWidth)
{
    QSignalSpy reported(&view, &SelectableTextView::heightReported);
    view.setContent(SelectableTextView::Content::plain("one line"));
    // Lets a queued report arrive if there is one, so the count of 0 means that none was sent and
    // not that it was still waiting.
    TestSupport::processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(reported.count(), 0) << "not on screen: no width of its own yet";
    EXPECT_EQ(view.measuredHeight(0), std::nullopt);
    view.resize(300, 40);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return reported.count() == 1; }));
    EXPECT_EQ(reported.first().first().toReal(), 24.0);
    EXPECT_EQ(view.measuredHeight(300), 24.0);
    EXPECT_EQ(view.heightForWidth(300), 24);
    // The line fits at 300 and at 320, so the height stays 24. A report follows a changed height,
    // not a changed width.
    view.resize(320, 40);
    TestSupport::processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(reported.count(), 1) << "the same height is not reported again";

    view.setContent(SelectableTextView::Content::plain("a\nb\nc\nd\ne\nf"));
    // Read before any event is processed: the signal must not come from inside setContent, where a
    // receiver would change the layout in the middle of the call.
    EXPECT_EQ(reported.count(), 1) << "not in the pass that measured it";
    ASSERT_TRUE(waitUntil([&] { return reported.count() == 2; }));
    // Six lines are compared as "more than 24", since the exact height depends on the font that is
    // installed.
    EXPECT_GT(reported.last().first().toReal(), 24.0);
}

TEST_F(SelectableTextTest, TheSameContentIsNotAppliedAgainAndAnotherReplacesIt)
{
    view.setContent(SelectableTextView::Content::plain("alpha beta gamma"));
    // The selection serves as the witness: putting the same text in again would reset the cursor
    // and lose it.
    select(0, 5);
    view.setContent(SelectableTextView::Content::plain("alpha beta gamma"));
    EXPECT_EQ(view.textCursor().selectedText(), "alpha") << "the selection stays";
    EXPECT_EQ(view.document()->defaultFont().pixelSize(), 13);
    // The installed font may not report a fixed pitch, so asking for a monospaced style is
    // accepted too.
    EXPECT_TRUE(view.document()->defaultFont().fixedPitch()
                || view.document()->defaultFont().styleHint() == QFont::Monospace);
    view.setContent(SelectableTextView::Content::plain("delta"));
    EXPECT_FALSE(view.textCursor().hasSelection());
    EXPECT_EQ(view.toPlainText(), "delta");

    // Rich with the same characters is another content.
    auto document = std::make_shared<QTextDocument>();
    // Holds the same five characters as the plain "delta" before it, so comparing the text alone
    // would wrongly skip it.
    document->setHtml("<b>delta</b>");
    view.setContent(SelectableTextView::Content::rich(document));
    ASSERT_TRUE(view.content()->isRich());
    EXPECT_TRUE(QTextCursor(view.document()).charFormat().font().bold()
                || view.document()->toHtml().contains("font-weight"));
}

// A picture for every diagram.
struct EveryDiagram final : MarkdownDiagrams
{
    // The picture's width follows the length of its source, so diagrams with sources of different
    // lengths can be told apart after they go in. The first argument is ignored.
    std::optional<MermaidPicture> diagram(const QString &, const QString &source) override
    {
        // The image has twice the pixels of the size it is shown at. A source of 20 characters
        // gives 60 by 20 pixels, shown at 30 by 10.
        QImage image(40 + int(source.size()), 20, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels until it is filled.
        image.fill(Qt::red);
        return MermaidPicture {image, QSize(20 + int(source.size()) / 2, 10)};
    }
};

// A long Markdown file of every kind of block, each kind somewhere at a stretch's edge.
QString longMarkdown()
{
    // Each part ends with a blank line, so the next one starts a block of its own. Every %1 takes
    // the loop's number, which makes repeats of the same part differ.
    const QStringList parts {
        "# Heading %1\n\nA paragraph with **strong**, *emphasis*, `code`, ~~struck~~ and "
        "[a link](https://example.com \"title\").\n\n",
        "- one\n- [x] done %1\n  - nested\n\n3. three\n4. four\n\n",
        "> A quoted remark %1\n> over two lines.\n\n",
        "| Name | Score %1 |\n| :-- | --: |\n| Ada | 12 |\n| Grace | 7 |\n\n",
        "```mermaid\ngraph TD; A%1-->B\n```\n\n",
        "```python\nprint(%1)\nprint('again')\n```\n\n<div>raw html %1</div>\n\n",
        "| only | table %1 |\n| - | - |\n| a | b |\n\n| right | after %1 |\n| - | - |\n| c | d "
        "|\n\n",
        "---\n\nText after a rule %1, a line\\\nbreak.\n\n"};
    QString text;
    // The run of 0 to 4 letters shifts where the following blocks begin, so the edges of stretches
    // fall at different places in them. For i = 12 the mermaid part (12 % 8 = 4) is followed by
    // two letters. The loop ends once the text is at least six slices long.
    for (int i = 0; text.size() < 6 * SelectableTextView::sliceLength; ++i)
        text += parts.at(i % parts.size()).arg(i) + QString(i % 5, QLatin1Char('x')) + "\n\n";
    return text;
}

TEST_F(SelectableTextTest, ALongRichDocumentGoesInOverTurnsAndReadsAsOnePutInWhole)
{
    const MarkdownStyles styles = MarkdownStyles::filePage(ColorScheme::Light);
    EveryDiagram diagrams;
    std::shared_ptr<const QTextDocument> document
        = MarkdownTextRenderer::render(longMarkdown(), styles, &diagrams);
    // Put in whole, in one fragment.
    SelectableTextView whole;
    // The reference: the same document inserted in one go, against which the one built in
    // stretches is compared.
    TestSupport::insertWhole(*whole.document(), *document);

    view.resize(600, 40);
    view.show();
    QSignalSpy applied(&view, &SelectableTextView::applied);
    view.setContent(SelectableTextView::Content::rich(document));
    EXPECT_TRUE(view.isApplying());
    EXPECT_EQ(applied.count(), 0);
    // Checked before the event loop runs, so this is what setContent put in by itself.
    EXPECT_LT(view.document()->characterCount(), document->characterCount() / 2)
        << "a first stretch only";
    ASSERT_TRUE(waitUntil([&] { return applied.count() == 1; }));
    EXPECT_FALSE(view.isApplying());
    // Compared inside EXPECT_TRUE, so a failure does not print both long texts.
    EXPECT_TRUE(view.toPlainText() == whole.toPlainText());
    // Equal characters do not prove equal structure, so that is compared as well; an empty result
    // means no difference was found.
    EXPECT_EQ(TestSupport::structureDifference(*view.document(), *whole.document()), "");

    // Another content while one goes in replaces it, and what was left of the first never comes.
    view.setContent(SelectableTextView::Content::rich(document));
    // No event is processed between the two calls, so the first content is still going in when the
    // second replaces it.
    view.setContent(SelectableTextView::Content::plain("short"));
    TestSupport::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(view.toPlainText(), "short");
    EXPECT_FALSE(view.isApplying());
    // One signal for the first document and one for "short"; the content that was replaced halfway
    // never reports itself as applied.
    EXPECT_EQ(applied.count(), 2);
}

// Runs the event loop a turn at a time until `document` has gone, noting its length after each.
QList<int> lengthsUntilGone(const QPointer<QTextDocument> &document)
{
    QList<int> lengths;
    // The limit on turns makes a document that never goes end in a failed check instead of a test
    // that hangs.
    for (int turn = 0; document && turn < 10000; ++turn) {
        QCoreApplication::processEvents();
        // Deferred deletions are sent by hand, because processEvents called outside a running
        // event loop need not deliver them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The document may have been deleted during this very turn. The QPointer is then null and
        // no length is noted.
        if (document)
            lengths.append(document->characterCount());
    }
    return lengths;
}

TEST_F(SelectableTextTest, ALongDocumentItNoLongerShowsGoesAStretchATurnAndWhatStaysIsWhole)
{
    const MarkdownStyles styles = MarkdownStyles::filePage(ColorScheme::Light);
    EveryDiagram diagrams;
    std::shared_ptr<const QTextDocument> document
        = MarkdownTextRenderer::render(longMarkdown(), styles, &diagrams);
    view.resize(600, 40);
    view.show();
    QSignalSpy applied(&view, &SelectableTextView::applied);
    view.setContent(SelectableTextView::Content::rich(document));
    ASSERT_TRUE(waitUntil([&] { return applied.count() == 1; }));
    // A QPointer becomes null when its object is deleted, so the test can watch the document
    // without keeping it alive.
    const QPointer<QTextDocument> shown = view.document();
    const QString whole = shown->toPlainText();
    const int length = shown->characterCount();

    view.setContent(SelectableTextView::Content::plain("short"));
    EXPECT_EQ(view.toPlainText(), "short") << "the new content shows at once";
    ASSERT_TRUE(shown) << "the old document goes over turns";
    // The view moves to another document instead of emptying the long one, which would take the
    // whole cost in one turn.
    EXPECT_NE(view.document(), shown.data());
    // A new QTextDocument has a margin and has undo switched on, so the view must set up both
    // again on the document it changes to.
    EXPECT_EQ(view.document()->documentMargin(), 0);
    EXPECT_FALSE(view.document()->isUndoRedoEnabled());
    QList<int> lengths;
    QStringList kept;
    // The same loop as lengthsUntilGone, written out because the text that is left is needed after
    // each turn as well as its length.
    for (int turn = 0; shown && turn < 10000; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!shown)
            break;
        lengths.append(shown->characterCount());
        kept.append(shown->toPlainText());
    }
    EXPECT_FALSE(shown) << "it went in the end";
    // A document six slices long must take at least three turns to go, so deleting it in one turn
    // fails here.
    ASSERT_GE(lengths.size(), length / SelectableTextView::sliceLength / 2);
    int before = length;
    for (qsizetype i = 0; i < lengths.size(); ++i) {
        // Each turn must take something away, or the document would linger.
        EXPECT_LT(lengths.at(i), before) << "turn " << i;
        // The upper bound is what keeps a turn short; it leaves room for a stretch that runs past
        // the nominal slice.
        EXPECT_LT(before - lengths.at(i), 3 * SelectableTextView::sliceLength) << "turn " << i;
        // Stretches come off the end, so what is left is always a beginning of the full text.
        EXPECT_TRUE(whole.startsWith(kept.at(i))) << "turn " << i << " kept a whole beginning";
        before = lengths.at(i);
    }

    // Rich content after plain goes in over a fresh document too, and reads as one put in whole.
    SelectableTextView atOnce;
    TestSupport::insertWhole(*atOnce.document(), *document);
    view.setContent(SelectableTextView::Content::rich(document));
    // The third signal: the first rich content, "short", and this one.
    ASSERT_TRUE(waitUntil([&] { return applied.count() == 3; }));
    const QPointer<QTextDocument> again = view.document();
    // Rendered anew, this is another document object with the same text, and the view applies it
    // as other content.
    view.setContent(SelectableTextView::Content::rich(
        MarkdownTextRenderer::render(longMarkdown(), styles, &diagrams)));
    ASSERT_TRUE(waitUntil([&] { return applied.count() == 4; }));
    EXPECT_EQ(TestSupport::structureDifference(*view.document(), *atOnce.document()), "");
    // Called for its effect of running the loop; the lengths are not needed here.
    lengthsUntilGone(again);
    EXPECT_FALSE(again) << "the document the rich one replaced went too";
}

TEST_F(SelectableTextTest, AViewClosedOnALongDocumentLeavesItToGoOverTurns)
{
    // Kept on the heap so that the test can destroy the view while its document is still whole.
    auto closing = std::make_unique<SelectableTextView>();
    closing->resize(600, 40);
    closing->show();
    QSignalSpy applied(closing.get(), &SelectableTextView::applied);
    closing->setContent(SelectableTextView::Content::rich(MarkdownTextRenderer::render(
        longMarkdown(), MarkdownStyles::filePage(ColorScheme::Light))));
    ASSERT_TRUE(waitUntil([&] { return applied.count() == 1; }));
    const QPointer<QTextDocument> shown = closing->document();
    closing.reset();
    ASSERT_TRUE(shown);
    // Lengths are noted only while the document lives, so more than two of them means it outlasted
    // the view by several turns.
    EXPECT_GT(lengthsUntilGone(shown).size(), 2);
    EXPECT_FALSE(shown);
}

// Long plain texts: lines of every length, one longer than a stretch, CRLF line ends, a tab, a
// character outside the basic plane where a stretch of a long line may end, and no line break
// at all.
struct PlainCase
{
    // Becomes the end of the test's name, so it may hold only letters and digits: googletest does
    // not accept spaces or punctuation there.
    const char *name;
    QString text;
    // Set where no line is longer than a stretch. It turns on the check that stretches end at line
    // ends, which a longer line could not meet.
    bool shortLines = false;
};

// googletest finds this by its argument's type and prints the name, where it would otherwise dump
// the object.
void PrintTo(const PlainCase &c, std::ostream *out)
{
    *out << c.name;
}

class LongPlainText
    : public SelectableTextTest
    , public testing::WithParamInterface<PlainCase>
{
};

TEST_P(LongPlainText, GoesInOverTurnsAWholeLineAtATimeAndReadsAsOnePutInWhole)
{
    const QString &text = GetParam().text;
    // With a shorter text the checks on several turns below would prove nothing.
    ASSERT_GT(text.size(), 3 * SelectableTextView::sliceLength);
    SelectableTextView whole;
    whole.setPlainText(text);

    view.resize(600, 40);
    view.show();
    QSignalSpy applied(&view, &SelectableTextView::applied);
    view.setContent(SelectableTextView::Content::plain(text));
    EXPECT_TRUE(view.isApplying());
    EXPECT_EQ(applied.count(), 0);
    // The font must be set before the first stretch goes in; changing it later would lay the whole
    // text out again.
    EXPECT_EQ(view.document()->defaultFont().pixelSize(), 13) << "monospaced from the start";
    QList<int> lengths {view.document()->characterCount()};
    for (int turn = 0; view.isApplying() && turn < 10000; ++turn) {
        QCoreApplication::processEvents();
        lengths.append(view.document()->characterCount());
        const QString shown = view.toPlainText();
        // A character outside the basic plane takes two UTF-16 units. A high surrogate at the end
        // means the stretch stopped between them.
        EXPECT_FALSE(!shown.isEmpty() && shown.back().isHighSurrogate())
            << "turn " << turn << ": no character cut in two";
        // Of lines shorter than a stretch, each stretch that went in ends with a whole line.
        if (GetParam().shortLines && view.isApplying())
            EXPECT_TRUE(view.document()->lastBlock().text().isEmpty()) << "turn " << turn;
    }
    EXPECT_EQ(applied.count(), 1);
    EXPECT_GT(lengths.size(), 3) << "over several turns";
    // Bounds the work of a turn: no turn may add three slices or more.
    for (qsizetype i = 1; i < lengths.size(); ++i)
        EXPECT_LT(lengths.at(i) - lengths.at(i - 1), 3 * SelectableTextView::sliceLength);
    EXPECT_EQ(view.toPlainText(), whole.toPlainText());
    // A CRLF cut between its two characters would count as two line ends and show up here as an
    // extra block.
    EXPECT_EQ(view.document()->blockCount(), whole.document()->blockCount());
    EXPECT_EQ(view.document()->defaultFont().pixelSize(), 13);

    // Another content while one goes in replaces it, and what was left of the first never comes.
    view.setContent(SelectableTextView::Content::plain(text + QStringLiteral("more")));
    // The longer text counts as another content, so it starts from the beginning even though it
    // begins with what is already shown.
    EXPECT_TRUE(view.isApplying());
    view.setContent(SelectableTextView::Content::plain("short"));
    TestSupport::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(view.toPlainText(), "short");
    EXPECT_EQ(applied.count(), 2);
}

// Two of the texts have a line longer than a stretch and must be cut inside it. In the last, the
// repeated unit is 7 UTF-16 units long with the wide character in the final two, so cuts fall at
// varying places around it.
INSTANTIATE_TEST_SUITE_P(
    Texts, LongPlainText,
    testing::Values(
        PlainCase {"LinesOfEveryLength",
                   [] {
                       QString text;
                       // Line lengths step by 37 modulo 300: 0, 37, 74 and so on up to 296 for i =
                       // 8, then 33. Empty lines come up too, and every ninth line ends in a tab.
                       for (int i = 0; text.size() < 8 * SelectableTextView::sliceLength; ++i)
                           text += QString(i * 37 % 300, QLatin1Char(char('a' + i % 26)))
                               + (i % 9 == 0 ? QStringLiteral("\t") : QString()) + u'\n';
                       return text;
                   }(),
                   true},
        PlainCase {"ALineLongerThanAStretch",
                   QStringLiteral("short\n")
                       + QString(5 * SelectableTextView::sliceLength, QLatin1Char('x'))
                       + QStringLiteral("\nend\n").repeated(400)},
        PlainCase {"CrLfLineEnds", QStringLiteral("a line ended the other way\r\n").repeated(600),
                   true},
        PlainCase {"NoLineBreakAndWideCharacters",
                   (QStringLiteral("wide ") + QString::fromUcs4(U"\U0001F600")).repeated(2000)}),
    [](const testing::TestParamInfo<PlainCase> &info) { return info.param.name; });

TEST_F(SelectableTextTest, AShortRichDocumentGoesInAtOnce)
{
    auto document = std::make_shared<QTextDocument>();
    document->setHtml("<p><b>one</b></p><p>two</p>");
    // Attached before the content is set, because for a short document the signal comes from
    // inside setContent.
    QSignalSpy applied(&view, &SelectableTextView::applied);
    view.setContent(SelectableTextView::Content::rich(document));
    EXPECT_EQ(applied.count(), 1);
    EXPECT_FALSE(view.isApplying());
    EXPECT_EQ(view.toPlainText(), "one\ntwo");
}

TEST_F(SelectableTextTest, AtAFixedHeightItAnswersThatHeightAtEveryWidth)
{
    // One word of 400 letters has no space to wrap at, so the greater height at width 60 shows
    // that it breaks inside the word.
    view.setContent(SelectableTextView::Content::plain(QString(400, QLatin1Char('w'))));
    view.resize(300, 40);
    view.show();
    const int narrow = view.heightForWidth(60);
    EXPECT_GT(narrow, view.heightForWidth(600));
    view.setFixedHeight(120);
    EXPECT_EQ(view.heightForWidth(60), 120);
    EXPECT_EQ(view.heightForWidth(600), 120);
    EXPECT_EQ(view.sizeHint().height(), 120);
    // The fixed height governs the layout answers alone; measuredHeight goes on giving the height
    // the text itself needs.
    EXPECT_EQ(view.measuredHeight(60), qreal(narrow)) << "measuring still lays the text out";
}

TEST_F(SelectableTextTest, DiscussSelectionIsOfferedOnlyForASelectionThatIsNotBlank)
{
    view.resize(300, 80);
    view.show();
    view.setContent(SelectableTextView::Content::plain("  alpha beta \nrest"));
    // Covers the two leading spaces, "alpha beta", the space after it and the line break: 2 + 10 +
    // 1 + 1 = 14.
    select(0, 14);
    // The baseline, taken with a selection but no callback; the later menus are compared with it.
    const QStringList standard = menuTitles();
    closeMenu();
    EXPECT_FALSE(standard.contains(SelectableTextView::discussTitle)) << "no callback";

    QStringList discussed;
    view.setOnDiscuss([&](const QString &excerpt) { discussed << excerpt; });
    // Just the two leading spaces: a selection exists, but it holds nothing to discuss.
    select(0, 2);
    EXPECT_EQ(menuTitles(), standard) << "a blank selection: the standard menu";
    closeMenu();
    // Equal ends leave a caret and no selection.
    select(3, 3);
    EXPECT_FALSE(menuTitles().contains(SelectableTextView::discussTitle));
    closeMenu();

    select(0, 14);
    const QStringList offered = menuTitles();
    ASSERT_GE(offered.size(), 2);
    EXPECT_EQ(offered.at(0), "Discuss selection…");
    EXPECT_EQ(offered.at(1), "---");
    // The new entry and its separator go ahead of the standard entries, which keep their order.
    EXPECT_EQ(offered.mid(2), standard);
    // The menu is still open from menuTitles, so its first action can be clicked where it is
    // drawn.
    QAction *discuss = menu->actions().first();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(discuss).center());
    // The excerpt arrives without the blanks and the line break at its ends.
    EXPECT_EQ(discussed, QStringList({"alpha beta"}));
}

} // namespace

} // namespace selectable_text_view_test
