#include "discussion/markdown/markdown_content_cache.h"
#include "ui/discussion/markdown_height_bounds.h"
#include "ui/discussion/markdown_stretches.h"
#include "ui/discussion/markdown_writer.h"
#include "ui/discussion/message_body_view.h"
#include "ui/discussion/message_fold_view.h"
#include "ui/discussion/models/message_fold_model.h"

#include "message_body_shapes.h"
#include "test_environment.h"
#include "text_frames.h"
#include "ui/kit/tokens.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

// The file's own namespace: test programs compile several files as one unit.
namespace message_body_test {

namespace {

struct FoldCase
{
    const char *name;
    double height;
    bool overflows;
    int hiddenLines;
};

class MessageFoldMeasureTest : public ::testing::TestWithParam<FoldCase>
{
};

TEST_P(MessageFoldMeasureTest, FoldsPast248WithTheHiddenLineEstimate)
{
    MessageFoldModel model("m1");
    model.measure(GetParam().height);
    EXPECT_EQ(model.bodyOverflows(), GetParam().overflows);
    EXPECT_EQ(model.showsFoldedLook(), GetParam().overflows);
    EXPECT_EQ(model.hiddenLines(), GetParam().hiddenLines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageFoldMeasureTest,
    ::testing::Values(FoldCase {"Exactly248", 248, false, 1}, FoldCase {"JustOver", 248.5, true, 3},
                      FoldCase {"Tall", 416, true, 12},
                      FoldCase {"Infinite", std::numeric_limits<double>::infinity(), false, 1},
                      FoldCase {"NotANumber", std::numeric_limits<double>::quiet_NaN(), false, 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MessageFold, ABodyThatGrowsFoldsAtOnceAndAShrinkKeepsTheCount)
{
    MessageFoldModel model("m1");
    model.measure(240);
    EXPECT_FALSE(model.showsControl());
    model.measure(300);
    EXPECT_TRUE(model.showsFoldedLook());
    EXPECT_EQ(model.hiddenLines(), 6);
    EXPECT_EQ(model.hiddenLinesText(), QStringLiteral("\u00B7 about 6 more lines"));
    model.measure(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(model.hiddenLines(), 6);
}

TEST(MessageFold, AnExemptBodyNeverFolds)
{
    MessageFoldModel model("m1", true);
    model.measure(5000);
    EXPECT_FALSE(model.showsFoldedLook());
    EXPECT_FALSE(model.showsControl());
}

TEST(MessageFold, TheControlNamesItselfAfterTheMessage)
{
    MessageFoldModel model("evt. 1  2..x");
    EXPECT_EQ(model.controlObjectName(), QStringLiteral("chat.messageFold.evt-1-2-x"));
    EXPECT_EQ(model.controlTitle(), QStringLiteral("Show more"));
    EXPECT_EQ(model.controlAccessibleName(), QStringLiteral("Show the whole message"));
    model.toggle();
    EXPECT_EQ(model.controlTitle(), QStringLiteral("Show less"));
    EXPECT_EQ(model.controlAccessibleName(), QStringLiteral("Fold the message"));
    EXPECT_TRUE(model.hiddenLinesText().isEmpty());
}

// A body of a fixed height, whatever its width.
class FixedBody : public QWidget
{
public:
    explicit FixedBody(int height)
        : m_height(height)
    { }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return m_height; }

private:
    int m_height;
};

TEST(MessageFoldView, CallsOnFoldBeforeTheFoldFlips)
{
    std::optional<bool> foldedWhenCalled;
    MessageFoldView *view = nullptr;
    MessageFoldView fold("m1", false, false, new FixedBody(416),
                         [&] { foldedWhenCalled = view->model().folded(); });
    view = &fold;
    fold.resize(400, 300);
    fold.show();
    ASSERT_TRUE(fold.control()->isVisibleTo(&fold));
    EXPECT_EQ(fold.control()->objectName(), QStringLiteral("chat.messageFold.m1"));
    EXPECT_EQ(fold.heightForWidth(400) > 200, true);
    fold.control()->click();
    EXPECT_EQ(foldedWhenCalled, true);
    EXPECT_FALSE(fold.model().folded());
    EXPECT_EQ(fold.control()->accessibleName(), QStringLiteral("Fold the message"));
    fold.control()->click();
    EXPECT_TRUE(fold.model().folded());
}

TEST(MessageBodyView, ShowsAgentWrittenHtmlAsItsCharacters)
{
    const QString body = QStringLiteral("<b>x</b><img src=\"y.png\">\n\n<div>raw</div>");
    MessageBodyView view(MarkdownContentCache::render(body), MarkdownTheme::Kind::Standard);
    const QString shown = view.toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("<b>x</b><img src=\"y.png\">")));
    EXPECT_TRUE(shown.contains(QStringLiteral("<div>raw</div>")));
    EXPECT_FALSE(view.document()->toHtml().contains(QStringLiteral("<img")));
    EXPECT_EQ(view.loadResource(QTextDocument::ImageResource, QUrl("https://example.com/y.png")),
              QVariant());
}

TEST(MessageBodyView, ReportsLinkClicksWithoutFollowingThem)
{
    MessageBodyView view(MarkdownContentCache::render("[open](tallowin://object/obj_1)"),
                         MarkdownTheme::Kind::OnAccent);
    EXPECT_FALSE(view.openLinks());
    EXPECT_FALSE(view.openExternalLinks());
    EXPECT_EQ(view.toPlainText(), QStringLiteral("open"));
}

TEST(MessageBodyView, DrawsItsTextInTheAppearanceOfTheWindowItSitsIn)
{
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        QWidget window;
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Tokens::card.resolve(scheme));
        window.setPalette(palette);
        auto *view = new MessageBodyView(MarkdownContentCache::render("plain words"),
                                         MarkdownTheme::Kind::Standard);
        view->setParent(&window);
        QTextCursor cursor(view->document());
        cursor.movePosition(QTextCursor::NextCharacter);
        EXPECT_EQ(cursor.charFormat().foreground().color(), Tokens::ink.resolve(scheme))
            << (scheme == ColorScheme::Light ? "light" : "dark");
    }
}

// The colour of the first characters reading `text`.
QTextCharFormat formatOf(const QTextDocument &document, const QString &text)
{
    QTextCursor found = document.find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor inside(found);
    inside.setPosition(found.selectionStart() + 1);
    return inside.charFormat();
}

// A new scheme recolours the written body in place: the selection a person made stays, and
// every part takes the new scheme's colour.
TEST(MessageBodyView, ASchemeChangeRecoloursTheBodyAndKeepsItsSelection)
{
    QWidget window;
    const auto schemed = [&](ColorScheme scheme) {
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Tokens::card.resolve(scheme));
        window.setPalette(palette);
    };
    schemed(ColorScheme::Light);
    auto *view = new MessageBodyView(
        MarkdownContentCache::render(
            "Plain and `code` and [a link](https://example.com)\n\n> quoted words\n\n"
            "```\nfenced one\nfenced two\n```"),
        MarkdownTheme::Kind::Standard, &window);
    view->resize(400, 200);
    window.resize(420, 220);
    window.show();
    QApplication::setActiveWindow(&window);
    view->setFocus();
    QTextDocument *document = view->document();
    const QTextCursor word = document->find("and");
    const QPoint from = view->cursorRect(QTextCursor(document)).center();
    QTextCursor last(word);
    last.setPosition(word.selectionEnd());
    const QPoint to = view->cursorRect(last).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view->viewport(), to);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    // Positions, not a cursor: a cursor would follow the document through a rewrite.
    const int start = view->textCursor().selectionStart();
    const int end = view->textCursor().selectionEnd();
    ASSERT_LT(start, end);

    schemed(ColorScheme::Dark);
    EXPECT_EQ(view->document(), document);
    EXPECT_EQ(view->textCursor().selectionStart(), start);
    EXPECT_EQ(view->textCursor().selectionEnd(), end);
    EXPECT_EQ(formatOf(*document, "Plain").foreground().color(),
              Tokens::ink.resolve(ColorScheme::Dark));
    const MarkdownTheme dark = MarkdownTheme::of(MarkdownTheme::Kind::Standard, ColorScheme::Dark);
    EXPECT_EQ(formatOf(*document, "code").background().color(), dark.inlineCodeBackground);
    EXPECT_EQ(formatOf(*document, "a link").foreground().color(), dark.link);
    EXPECT_EQ(formatOf(*document, "quoted").foreground().color(),
              Tokens::inkSecondary.resolve(ColorScheme::Dark));
    // A code block's lines are blocks on its background, one after the other.
    const QTextBlock one = document->find("fenced one").block();
    const QTextBlock two = document->find("fenced two").block();
    EXPECT_EQ(one.next(), two);
    for (const QTextBlock &line : {one, two})
        EXPECT_EQ(line.blockFormat().background().color(), dark.codeBlockBackground);
    EXPECT_TRUE(formatOf(*document, "fenced").fontFixedPitch());
}

} // namespace

// The longest run of characters (code points) the layout finds no break opportunity in.
qsizetype longestUnbrokenRun(const QString &text)
{
    qsizetype longest = 0;
    qsizetype run = 0;
    for (const QChar c : text) {
        if (c.isLowSurrogate())
            continue;
        run = c.isSpace() || c == QChar(0x200B) ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

struct LongBodyCase
{
    const char *name;
    QString text;
    qsizetype hidden;
    // Found `count` times in the whole body once shown.
    QString piece;
    qsizetype count;
};

class LongMessageBody : public ::testing::TestWithParam<LongBodyCase>
{
};

// A runaway body lays out only its beginning, in short runs, and offers the rest: a click on the
// note shows all of it, and a copy of it carries none of the breaks.
TEST_P(LongMessageBody, LaysOutItsBeginningAndShowsTheWholeOnAClick)
{
    const LongBodyCase &body = GetParam();
    QWidget window;
    auto *view = new MessageBodyView(MarkdownContentCache::renderHead(body.text),
                                     MarkdownTheme::Kind::Standard, &window);
    bool grew = false;
    QObject::connect(view, &MessageBodyView::wholeShown, view, [&grew] { grew = true; });
    view->resize(500, 300);
    window.resize(520, 320);
    window.show();
    QTextDocument *document = view->document();
    const QString before = document->toPlainText();
    EXPECT_LE(before.size(), MessageBodyView::layoutCut * 9 / 8 + 100);
    EXPECT_LE(longestUnbrokenRun(before), 32);
    EXPECT_TRUE(before.endsWith(
        QStringLiteral("… Show the whole message (%1 more characters)").arg(body.hidden)))
        << before.right(60).toStdString();

    const QTextCursor note = document->find(QStringLiteral("Show the whole message"));
    ASSERT_FALSE(note.isNull());
    QTextCursor inside(note);
    inside.setPosition(note.selectionStart() + 3);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(inside).center());
    EXPECT_TRUE(grew);
    // Shown whole, a long body keeps its first stretch in its own document and the rest below:
    // all of it selected reads each piece.
    view->bodySelection().selectAll();
    const QString shown = view->bodySelection().text();
    EXPECT_EQ(shown.count(body.piece), body.count);
    EXPECT_FALSE(shown.contains(QStringLiteral("Show the whole message")));

    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().count(body.piece), body.count);
}

INSTANTIATE_TEST_SUITE_P(Cases, LongMessageBody,
                         ::testing::Values(LongBodyCase {"OneWordOf100KB", QString(100'000, u'w'),
                                                         80'020, QString(100'000, u'w'), 1},
                                           LongBodyCase {
                                               "ParagraphsOfWords",
                                               QStringLiteral("many words here\n\n").repeated(4000),
                                               54'864, QStringLiteral("many words here"), 4000}),
                         [](const auto &info) { return std::string(info.param.name); });

// The most combining marks on one letter of the text.
qsizetype mostMarksOnALetter(const QString &text)
{
    qsizetype most = 0;
    qsizetype marks = 0;
    for (const char32_t c : text.toUcs4()) {
        marks = QChar::isMark(c) ? marks + 1 : 0;
        most = std::max(most, marks);
    }
    return most;
}

// The quotes and tables of a body (each a frame when drawn), and how deep they nest.
struct Framed
{
    int count = 0;
    int deepest = 0;
};

Framed framedOf(const MarkdownDocument &blocks, int level = 0)
{
    Framed out;
    for (const MarkdownBlock &block : blocks) {
        const bool framed = block.kind == MarkdownBlock::Kind::BlockQuote
            || block.kind == MarkdownBlock::Kind::Table;
        const int here = level + (framed ? 1 : 0);
        out.count += framed ? 1 : 0;
        out.deepest = std::max(out.deepest, here);
        QList<const MarkdownDocument *> inner {&block.children()};
        for (const MarkdownBlock::Item &item : block.items())
            inner.append(&item.blocks);
        for (const MarkdownDocument *blocksInside : inner) {
            const Framed below = framedOf(*blocksInside, here);
            out.count += below.count;
            out.deepest = std::max(out.deepest, below.deepest);
        }
    }
    return out;
}

struct WholeBodyCase
{
    const char *name;
    QString text;
    // One paragraph: each piece goes on the line the one above ends on, so a stretch is laid
    // out after those above it.
    bool oneParagraph = false;
};

// Runs what the body left for later turns until it has nothing left to lay out.
void settle()
{
    for (int turn = 0; turn < 50; ++turn)
        QCoreApplication::processEvents();
}

// A view of `rendering` in a column scrolled in a window of the program's size (or `size`), shown.
MessageBodyView *shownInAColumn(QScrollArea &area, MarkdownRendering rendering,
                                QSize size = {700, 760})
{
    area.setWidgetResizable(true);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *view = new MessageBodyView(std::move(rendering), MarkdownTheme::Kind::Standard);
    column->addWidget(view);
    column->addStretch();
    area.setWidget(content);
    area.resize(size);
    area.show();
    settle();
    return view;
}

class WholeMessageBody : public ::testing::TestWithParam<WholeBodyCase>
{
protected:
    // The case's body in a column scrolled in a window of the program's size, shown whole: its
    // tail, or null.
    MessageBodyTail *showWhole()
    {
        view = shownInAColumn(area, MarkdownContentCache::render(GetParam().text));
        content = area.widget();
        Q_EMIT view->anchorClicked(QUrl(QStringLiteral("tallowin-body:whole")));
        settle();
        return view->tail();
    }

    QScrollArea area;
    QWidget *content = nullptr;
    MessageBodyView *view = nullptr;
};

// A long body shown whole in a window of the program's size lays out only the stretches on screen
// and a screen around them, each once at the width shown, however long it is; read down to its
// end, it lays out the end and lets the beginning go.
TEST_P(WholeMessageBody, LaysOutOnlyTheStretchesNearTheScreen)
{
    MessageBodyTail *tail = showWhole();
    ASSERT_TRUE(tail);
    const qsizetype stretches = tail->stretches();
    ASSERT_GE(stretches, 60);
    EXPECT_LE(tail->liveStretches(), stretches / 4);
    EXPECT_EQ(tail->measuredStretches(), tail->liveStretches());
    // No layout went through more than the part a row shows before it is shown whole.
    constexpr qsizetype mostCharacters = MessageBodyView::layoutCut * 9 / 8 + 100;
    EXPECT_LE(view->largestMeasured(), mostCharacters);
    const int opened = view->measurements();
    EXPECT_LE(opened, stretches / 4 + 10);

    QScrollBar *bar = area.verticalScrollBar();
    for (int step = 0; step < 20 && !tail->liveStretch(stretches); ++step) {
        bar->setValue(bar->maximum());
        settle();
    }
    ASSERT_TRUE(tail->liveStretch(stretches));
    // The last stretch ends where the tail and the body do, its last line drawn whole however
    // many stretches before it are only weighed.
    EXPECT_EQ(tail->liveStretch(stretches)->geometry().bottom(), tail->height() - 1);
    EXPECT_EQ(tail->geometry().bottom(), view->height() - 1);
    EXPECT_FALSE(tail->liveStretch(1));
    EXPECT_LE(tail->liveStretches(), stretches / 4);
    // Each laid out once at most, over as many turns as it takes.
    EXPECT_LE(view->measurements() - opened,
              GetParam().oneParagraph ? stretches + 10 : stretches / 4 + 10);
    EXPECT_LE(view->largestMeasured(), mostCharacters);

    // Where the first stretch meets the next, in either scheme.
    if (const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            QPalette palette = area.palette();
            palette.setColor(QPalette::Window, Tokens::card.resolve(scheme));
            area.setPalette(palette);
            content->setAutoFillBackground(true);
            bar->setValue(0);
            settle();
            const int meet = view->height() - tail->height() + 40;
            bar->setValue(std::max(0, meet - 200));
            settle();
            const QString name = QStringLiteral("whole-%1-%2")
                                     .arg(QLatin1String(GetParam().name),
                                          scheme == ColorScheme::Light ? "light" : "dark");
            EXPECT_TRUE(area.grab().save(QDir(dir).filePath(name + ".png")));
        }
    }
}

// Scrolled at once deep into a long body shown whole (the scroll bar dragged there), the reader
// sees the top of a stretch still weighed: the stretches laid out above it then stand at their
// own heights, and the line read stays at the top of the view.
TEST_P(WholeMessageBody, KeepsTheLineReadWhereItIsAsTheStretchesAboveAreLaidOut)
{
    MessageBodyTail *tail = showWhole();
    ASSERT_TRUE(tail);
    const qsizetype read = tail->stretches() * 3 / 5;
    ASSERT_FALSE(tail->liveStretch(read - 1));
    const int tailTop = tail->mapTo(content, QPoint(0, 0)).y();
    const int before = tail->topOf(read);

    QScrollBar *bar = area.verticalScrollBar();
    bar->setValue(tailTop + before);
    settle();
    ASSERT_TRUE(tail->liveStretch(read - 1));
    // The tail may now reach up over the line its first stretch shares with the body's own.
    const int tailNow = tail->mapTo(content, QPoint(0, 0)).y();
    EXPECT_EQ(tail->stretchAt(bar->value() - tailNow), read);
    EXPECT_EQ(bar->value() - tailNow, tail->topOf(read));
    EXPECT_EQ(tail->liveStretch(read)->mapTo(area.viewport(), QPoint(0, 0)).y()
                  + tail->liveStretch(read)->overlap(),
              0);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, WholeMessageBody,
    ::testing::Values(
        WholeBodyCase {"WideTable",
                       [] {
                           QString text = QStringLiteral("|") + QStringLiteral(" h |").repeated(100)
                               + QStringLiteral("\n|") + QStringLiteral("---|").repeated(100)
                               + u'\n';
                           for (int row = 0; row < 300; ++row)
                               text += QStringLiteral("|")
                                   + QStringLiteral(" %1 |").arg(row % 10).repeated(100) + u'\n';
                           return text;
                       }()},
        WholeBodyCase {"QuotedRules", QStringLiteral("> > > > ---\n").repeated(20'000)},
        WholeBodyCase {"Paragraphs",
                       QStringLiteral("Some words of a long report, said "
                                      "plainly.\n\n")
                           .repeated(7000)},
        WholeBodyCase {"OneParagraph", QStringLiteral("some words\n").repeated(27'000), true},
        WholeBodyCase {"OneQuotedParagraph", QStringLiteral("> words\n").repeated(42'000), true}),
    [](const auto &info) { return std::string(info.param.name); });

// The height of a body laid out whole at `width`.
int wholeHeight(const MarkdownRendering &rendering, int width)
{
    MessageBodyView view(rendering, MarkdownTheme::Kind::Standard);
    Q_EMIT view.anchorClicked(QUrl(QStringLiteral("tallowin-body:whole")));
    return view.heightForWidth(width);
}

// A cut body ends in a note of one line below what it keeps.
constexpr int noteHeight = 60;

struct HostileBodyCase
{
    const char *name;
    QString text;
    // Whether the body is longer than the cut and offers the rest.
    bool cut;
};

class HostileMessageBody : public ::testing::TestWithParam<HostileBodyCase>
{
};

// A body of blocks without text, of thousands of short styled runs, of a letter under thousands
// of marks or of tables in quoted lists lays out no more than a long text does: a bounded number
// of blocks, a frame only for each quote and table (none per code block) nested no deeper than
// they are, short runs and a few marks a letter, before and after the whole is shown; and the
// part it shows is no taller than the whole.
TEST_P(HostileMessageBody, LaysOutABoundedDocument)
{
    const HostileBodyCase &body = GetParam();
    const MarkdownRendering rendering = MarkdownContentCache::render(body.text);
    MessageBodyView view(rendering, MarkdownTheme::Kind::Standard);
    const QTextDocument &document = *view.document();
    const Framed framed = framedOf(rendering.document);
    const auto expectBounded = [&](const char *when) {
        const QString shown = document.toPlainText();
        EXPECT_LE(longestUnbrokenRun(shown), 32) << when;
        EXPECT_LE(mostMarksOnALetter(shown), 30) << when;
        EXPECT_LE(TestSupport::innerFrames(document), framed.count) << when;
        EXPECT_LE(TestSupport::frameDepth(document), framed.deepest) << when;
    };
    EXPECT_LE(document.blockCount(), MessageBodyView::layoutCut / 20 + 2);
    EXPECT_LE(document.characterCount(), MessageBodyView::layoutCut * 9 / 8 + 100);
    EXPECT_EQ(document.toPlainText().contains(QStringLiteral("Show the whole message")), body.cut);
    expectBounded("shown");
    // Once unwrapped for its natural size, once at the width asked.
    view.sizeHint();
    const int shownHeight = view.heightForWidth(500);
    EXPECT_EQ(view.measurements(), 2);
    EXPECT_LE(view.charactersMeasured(), 2 * (MessageBodyView::layoutCut * 9 / 8 + 100));
    EXPECT_LE(shownHeight, wholeHeight(rendering, 500) + noteHeight);

    Q_EMIT view.anchorClicked(QUrl(QStringLiteral("tallowin-body:whole")));
    expectBounded("whole");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileMessageBody,
    ::testing::Values(
        HostileBodyCase {"EmptyCodeFences", QStringLiteral("```\n```\n").repeated(8192), true},
        HostileBodyCase {"OneLineCodeFences", QStringLiteral("```\nx\n```\n").repeated(6000), true},
        HostileBodyCase {"EmptyHeadings", QStringLiteral("#\n").repeated(32768), true},
        HostileBodyCase {"EmptyListItems", QStringLiteral("-\n").repeated(32768), true},
        HostileBodyCase {"ShortItalicRuns", QStringLiteral("a*b*").repeated(10000), true},
        HostileBodyCase {"MarksOnOneLetter", QStringLiteral("a") + QString(100'000, QChar(0x0301)),
                         true},
        HostileBodyCase {
            "ManyLinesTooDeepForMarkdown",
            QStringLiteral("x\n").repeated(9000) + QStringLiteral("> - ").repeated(100), false},
        HostileBodyCase {"MarksOutsideTheBasicPlane",
                         QStringLiteral("a") + QString::fromUcs4(U"\U0001D167").repeated(20'000),
                         true},
        HostileBodyCase {"TablesWithALongCellInQuotedLists",
                         (QStringLiteral("> - | a | b |\n>   |---|---|\n>   | ")
                          + QStringLiteral("long cell words ").repeated(120)
                          + QStringLiteral(" | b |\n"))
                             .repeated(10),
                         true},
        HostileBodyCase {"EmptyNestedQuotes", QStringLiteral("> > > > > > > >\n\n").repeated(1250),
                         true},
        HostileBodyCase {"RulesInNestedQuotes", QStringLiteral("> > > > ---\n").repeated(5000),
                         true}),
    [](const auto &info) { return std::string(info.param.name); });

// The body with every quote replaced by what it holds.
MarkdownDocument withoutQuotes(const MarkdownDocument &blocks)
{
    MarkdownDocument out;
    for (const MarkdownBlock &block : blocks) {
        if (block.kind == MarkdownBlock::Kind::BlockQuote) {
            out.append(withoutQuotes(block.children()));
            continue;
        }
        MarkdownBlock kept = block;
        for (MarkdownBlock::Item &item : kept.editItems())
            item.blocks = withoutQuotes(item.blocks);
        out.append(kept);
    }
    return out;
}

struct QuotedBodyCase
{
    const char *name;
    QString text;
};

class QuotedMessageBody : public ::testing::TestWithParam<QuotedBodyCase>
{
};

// A quote is drawn as its bar and margins beside what it holds: a body of quoted tables, lists
// and paragraphs is no taller than twice its content drawn without the quotes in the width they
// leave, whatever the order and the widths of the tables it holds.
TEST_P(QuotedMessageBody, IsAsTallAsWhatItHolds)
{
    const MarkdownRendering rendering = MarkdownContentCache::render(GetParam().text);
    ASSERT_EQ(rendering.kind, MarkdownRendering::Kind::Rich);
    constexpr int width = 500;
    const int depth = framedOf(rendering.document).deepest;
    const MarkdownRendering flat {
        MarkdownRendering::Kind::Rich, withoutQuotes(rendering.document), {}};
    const int content
        = std::max(wholeHeight(flat, width), wholeHeight(flat, width - depth * (3 + 8 + 16)));
    EXPECT_LE(wholeHeight(rendering, width), 2 * content + depth * 16 + 100);
}

const QString longCell = QStringLiteral("long cell words ").repeated(40);

INSTANTIATE_TEST_SUITE_P(
    Cases, QuotedMessageBody,
    ::testing::Values(
        QuotedBodyCase {"ALongTableThenAShortOne",
                        QStringLiteral("> | a | b |\n> |---|---|\n> | ") + longCell
                            + QStringLiteral(" | b |\n>\n> | a | b |\n> |---|---|\n> | c | d |\n")},
        QuotedBodyCase {"LongTablesInAListThenAHeaderAlone",
                        (QStringLiteral("> - | a | b |\n>   |---|---|\n>   | ") + longCell
                         + QStringLiteral(" | b |\n"))
                                .repeated(3)
                            + QStringLiteral("> - | a | b |\n>   |---|---|\n")},
        QuotedBodyCase {"ATableThenAParagraph",
                        QStringLiteral("> | a | b |\n> |---|---|\n> | ") + longCell
                            + QStringLiteral(" | b |\n>\n> after\n")},
        QuotedBodyCase {"TablesInANestedQuote",
                        QStringLiteral("> > | a | b |\n> > |---|---|\n> > | ") + longCell
                            + QStringLiteral(" | b |\n> >\n> > | x |\n> > |---|\n>\n> out\n")},
        QuotedBodyCase {"RulesInNestedQuotes", QStringLiteral("> > > > ---\n").repeated(200)}),
    [](const auto &info) { return std::string(info.param.name); });

struct QuoteBarCase
{
    const char *name;
    QString text;
    // Words of the body and how many quotes each is in.
    QList<std::pair<QString, int>> words;
};

class QuoteBars : public ::testing::TestWithParam<QuoteBarCase>
{
};

// Each quote is drawn as a bar at its left with its text 11 px past the bar: a line in quotes in
// quotes has a bar for each beside it, and a line outside any has none.
TEST_P(QuoteBars, StandBesideEachQuotedLine)
{
    MessageBodyView view(MarkdownContentCache::render(GetParam().text),
                         MarkdownTheme::Kind::Standard);
    constexpr int width = 400;
    view.resize(width, view.heightForWidth(width));
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        view.render(&painter);
    }
    QImage barOnWhite(1, 1, QImage::Format_ARGB32_Premultiplied);
    barOnWhite.fill(Qt::white);
    {
        QPainter painter(&barOnWhite);
        painter.fillRect(
            0, 0, 1, 1,
            *MarkdownTheme::of(MarkdownTheme::Kind::Standard, schemeOf(&view)).quoteBar);
    }
    const QRgb bar = barOnWhite.pixel(0, 0);
    for (const auto &[word, depth] : GetParam().words) {
        const QTextCursor found = view.document()->find(word);
        ASSERT_FALSE(found.isNull()) << word.toStdString();
        QTextCursor start(found);
        start.setPosition(found.selectionStart());
        const QRect at = view.cursorRect(start);
        EXPECT_GE(at.left(), 11 * depth) << word.toStdString();
        for (int level = 0; level < depth; ++level)
            EXPECT_EQ(image.pixel(11 * level + 1, at.center().y()), bar)
                << word.toStdString() << " at level " << level;
        if (depth == 0)
            EXPECT_NE(image.pixel(1, at.center().y()), bar) << word.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteBars,
    ::testing::Values(QuoteBarCase {"Nested",
                                    QStringLiteral("> outer\n>\n> > inner\n>\n> again\n\nplain"),
                                    {{"outer", 1}, {"inner", 2}, {"again", 1}, {"plain", 0}}},
                      QuoteBarCase {"OpeningAndClosingTheBody",
                                    QStringLiteral("> > first\n\n> > > last"),
                                    {{"first", 2}, {"last", 3}}},
                      QuoteBarCase {"AListInAQuote",
                                    QStringLiteral("> - item\n>   more\n\nplain"),
                                    {{"item", 1}, {"more", 1}, {"plain", 0}}},
                      QuoteBarCase {"CodeInAQuote",
                                    QStringLiteral("> ```\n> code\n> ```\n\nplain"),
                                    {{"code", 1}, {"plain", 0}}},
                      QuoteBarCase {"ATableInAQuote",
                                    QStringLiteral("> | head |\n> |---|\n> | cell |\n\nplain"),
                                    {{"head", 1}, {"cell", 1}, {"plain", 0}}},
                      QuoteBarCase {"RulesInNestedQuotes",
                                    QStringLiteral("> > > > ---\n").repeated(3)
                                        + QStringLiteral("\nplain"),
                                    {{QString(QChar(0x2500)), 4}, {"plain", 0}}}),
    [](const auto &info) { return std::string(info.param.name); });

// The height of a body's own document in a view of `width` (the whole body's, `whole`).
int shownHeight(const QString &body, bool whole, int width)
{
    MessageBodyView view(MarkdownContentCache::renderHead(body), MarkdownTheme::Kind::Standard);
    if (whole)
        Q_EMIT view.anchorClicked(QUrl(QStringLiteral("tallowin-body:whole")));
    view.resize(width, 100);
    view.show();
    settle();
    EXPECT_EQ(view.document()->textWidth(), width);
    return int(std::ceil(view.document()->size().height()));
}

// A body's natural size and its heights at widths it is not shown at are measured on its own
// document, which is then put back: each height is the one the body's document takes in a view
// of that width, the natural width holds its longest line unwrapped, and the view is laid out
// and drawn as before. Every shape of the fuzz target's corpus, a short one and one past a row's
// cut, as a row shows it and shown whole (one with a tail is only checked to stand as before).
TEST(MessageBodyMeasures, AreTheShownHeightsAndLeaveTheViewAsItWas)
{
    const QList<std::pair<QString, QString>> shapes = TestSupport::messageBodyShapes(
        TestSupport::buildTreePath(QStringLiteral(MESSAGE_BODY_CORPUS)));
    ASSERT_GT(shapes.size(), 40) << "the corpus was not found";
    for (const auto &[name, shape] : shapes) {
        for (const QString &body :
             {shape,
              (shape + QStringLiteral("\n\n")).repeated(24 * 1024 / (shape.size() + 2) + 1)}) {
            QScrollArea area;
            MessageBodyView *view = shownInAColumn(area, MarkdownContentCache::renderHead(body));
            for (const bool whole : {false, true}) {
                SCOPED_TRACE(testing::Message() << name.toStdString() << " of " << body.size()
                                                << (whole ? ", whole" : ", as a row"));
                if (whole) {
                    Q_EMIT view->anchorClicked(QUrl(QStringLiteral("tallowin-body:whole")));
                    settle();
                }
                const QTextDocument &own = *view->document();
                const QSizeF page = own.pageSize();
                const QSizeF size = own.size();
                const QImage drawn = view->grab().toImage();
                const QSize natural = view->sizeHint();
                QList<std::pair<int, int>> heights;
                for (const int width : {260, natural.width(), 1300})
                    heights.append({width, view->heightForWidth(width)});
                settle();
                EXPECT_EQ(own.pageSize(), page);
                EXPECT_EQ(own.size(), size);
                EXPECT_EQ(view->grab().toImage(), drawn);
                if (view->tail())
                    continue;
                EXPECT_EQ(heights.at(1).second, natural.height());
                for (const auto &[width, height] : heights)
                    EXPECT_EQ(height, shownHeight(body, whole, width)) << "at " << width;
                // Nothing wider than the natural width wraps a line.
                EXPECT_EQ(shownHeight(body, whole, natural.width() + 400), natural.height());
            }
        }
    }
}

// The bodies the message-body fuzz target found standing shorter shown whole than cut (found by
// the fuzzer), each repeated past what a turn lays out so its whole is laid out a stretch at a
// time, at the width and in the look the target read from its last bytes: before any stretch is
// laid out the whole stands at least as tall as its cut part (less the note) and as its text laid
// out as one document.
TEST(WholeMessageBodyHeight, FoundByTheFuzzerNeverStandsShorterThanItLaysOut)
{
    const QString folder = TestSupport::buildTreePath(QStringLiteral(MESSAGE_BODY_FINDINGS));
    const QList<std::pair<QString, QString>> findings = TestSupport::messageBodyShapes(folder);
    ASSERT_GE(findings.size(), 21);
    // The cut body's note, one line.
    constexpr int noteHeight = 60;
    int stretched = 0;
    for (const auto &[name, body] : findings) {
        SCOPED_TRACE(name.toStdString());
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        ASSERT_GE(bytes.size(), 3);
        // The target takes its width from the last two bytes and its look from the one before.
        const int width = 40
            + ((quint8(bytes.at(bytes.size() - 1)) << 8) | quint8(bytes.at(bytes.size() - 2)))
                % 1361;
        const auto look = MarkdownTheme::Kind(quint8(bytes.at(bytes.size() - 3)) % 3);
        const QString shape = body + QStringLiteral("\n\n");
        const MarkdownRendering once = MarkdownContentCache::render(shape);
        if (once.kind != MarkdownRendering::Kind::Rich)
            continue;
        const qsizetype cost = std::max<qsizetype>(1, MarkdownLayoutSize::of(once.document).cost);
        const QString text = shape.repeated(3 * MessageBodyTail::turnCost / cost + 1);

        QWidget window;
        auto *view = new MessageBodyView(MarkdownContentCache::render(text), look, &window);
        view->resize(width, 300);
        window.resize(width + 20, 320);
        window.show();
        const int cut = view->heightForWidth(width);
        const QTextCursor note = view->document()->find(QStringLiteral("Show the whole message"));
        ASSERT_FALSE(note.isNull());
        QTextCursor inside(note);
        inside.setPosition(note.selectionStart() + 3);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(inside).center());
        ASSERT_TRUE(view->tail());
        stretched += 1;
        const int whole = view->heightForWidth(width);

        QTextDocument laidOut;
        laidOut.setDocumentMargin(0);
        laidOut.setDefaultFont(kitFont(Tokens::typeBody));
        writeMarkdown(laidOut, view->rendering().document,
                      MarkdownTheme::of(look, ColorScheme::Light));
        laidOut.setTextWidth(width);
        EXPECT_LE(cut, whole + noteHeight) << width;
        EXPECT_GE(whole, int(std::floor(laidOut.size().height()))) << width;
    }
    EXPECT_GE(stretched, 15);
}

// A table long enough to be cut into several stretches, each stretch's rows with cells of other
// widths from the others'.
QString tableOfUnevenStretches()
{
    QString text
        = QStringLiteral("A table of findings follows.\n\n| where | what | why |\n|---|---|---|\n");
    const QString words
        = QStringLiteral("a finding said at some length, as a reviewer would write it ");
    for (int row = 0; row < 400; ++row) {
        // Every forty rows another column holds the long text, and the others short words.
        const int longColumn = (row / 40) % 3;
        for (int column = 0; column < 3; ++column)
            text += QStringLiteral("| ")
                + (column == longColumn ? words.repeated(1 + row / 120)
                                        : QStringLiteral("w%1").arg(row))
                + u' ';
        text += QStringLiteral("|\n");
    }
    return text;
}

// Where each column of a document's table starts, in the document.
QList<int> columnStarts(const QTextDocument &document)
{
    QList<int> starts;
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            for (int column = 0; column < table->columns(); ++column)
                starts.append(int(
                    document.documentLayout()
                        ->blockBoundingRect(table->cellAt(0, column).firstCursorPosition().block())
                        .left()));
        }
    }
    return starts;
}

class WideTableShownWhole : public ::testing::TestWithParam<int>
{
};

// A table cut into stretches shown whole lines its columns up across every seam: each stretch's
// part of it has its columns where the others' are, and where the whole table laid out at once
// with the columns measured over all its cells has them, at the width shown.
TEST_P(WideTableShownWhole, LinesItsColumnsUpAcrossTheStretches)
{
    const int width = GetParam();
    QScrollArea area;
    area.setWidgetResizable(true);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    const MarkdownRendering rendering = MarkdownContentCache::render(tableOfUnevenStretches());
    auto *view = new MessageBodyView(rendering, MarkdownTheme::Kind::Standard);
    column->addWidget(view);
    column->addStretch();
    area.setWidget(content);
    area.resize(width, 720);
    area.show();
    settle();
    Q_EMIT view->anchorClicked(QUrl(QStringLiteral("tallowin-body:whole")));
    settle();
    MessageBodyTail *tail = view->tail();
    ASSERT_TRUE(tail);
    ASSERT_GE(tail->stretches(), 8);

    // Each stretch's columns as it is laid out, read through the body from top to bottom.
    std::map<qsizetype, QList<int>> seen;
    const QList<int> first = columnStarts(*view->document());
    ASSERT_EQ(first.size(), 3);
    seen[0] = first;
    QScrollBar *bar = area.verticalScrollBar();
    for (int step = 0; step < 400 && bar->value() < bar->maximum(); ++step) {
        bar->setValue(bar->value() + area.viewport()->height() / 2);
        settle();
        for (qsizetype stretch = 1; stretch <= tail->stretches(); ++stretch) {
            if (MessageStretchView *live = tail->liveStretch(stretch))
                seen[stretch] = columnStarts(*live->document());
        }
    }
    ASSERT_EQ(qsizetype(seen.size()), tail->stretches() + 1);
    // Where the second stretch meets the third.
    if (const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        bar->setValue(tail->mapTo(content, QPoint(0, tail->topOf(2))).y() - 300);
        settle();
        EXPECT_TRUE(area.grab().save(
            QDir(dir).filePath(QStringLiteral("wide-table-seam-%1.png").arg(width))));
    }
    for (const auto &[stretch, starts] : seen)
        EXPECT_EQ(starts, first) << "stretch " << stretch << " at " << width;

    // The whole table at once, with the columns its stretches share.
    const MarkdownStretches stretches(view->rendering().document);
    const QFont font = kitFont(Tokens::typeBody);
    const MarkdownTheme theme
        = MarkdownTheme::of(MarkdownTheme::Kind::Standard, ColorScheme::Light);
    const MarkdownHeightBounds bounds(view->rendering().document, stretches, font, theme);
    const MarkdownColumns *columns = bounds.columnsAt(1);
    ASSERT_TRUE(columns);
    QTextDocument whole;
    whole.setDocumentMargin(view->document()->documentMargin());
    whole.setDefaultFont(font);
    writeMarkdown(whole, view->rendering().document, theme, MarkdownJoin {.rowsBelow = true}, 0,
                  MarkdownSharedColumns {view->viewport()->width(), std::nullopt, *columns});
    whole.setTextWidth(view->viewport()->width());
    EXPECT_EQ(columnStarts(whole), first);
    // The long texts wrap: the table fills what the view leaves it.
    EXPECT_GT(first.last(), width / 3);
}

INSTANTIATE_TEST_SUITE_P(Widths, WideTableShownWhole, ::testing::Values(700, 1080));

// One line of text as a view draws it, in the coordinates of the column it is read in.
struct DrawnLine
{
    int y = 0;
    qreal x = 0;
    QString text;
};

QList<DrawnLine> drawnLines(const MessageTextView &view, const QWidget &column)
{
    QList<DrawnLine> lines;
    const QTextDocument &document = *view.document();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        const QRectF box = document.documentLayout()->blockBoundingRect(block);
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QPoint at = view.viewport()->mapTo(
                &column, QPoint(0, int(std::lround(box.top() + line.y()))));
            lines.append({at.y(), layout->position().x() + line.x(),
                          block.text().mid(line.textStart(), line.textLength())});
        }
    }
    return lines;
}

// The lines' texts top to bottom, those drawn on one line by two views joined left to right.
QStringList joinedLines(QList<DrawnLine> lines)
{
    std::sort(lines.begin(), lines.end(), [](const DrawnLine &a, const DrawnLine &b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    QStringList texts;
    int lastY = std::numeric_limits<int>::min();
    for (const DrawnLine &line : lines) {
        if (!texts.isEmpty() && std::abs(line.y - lastY) <= 1)
            texts.last() += line.text;
        else
            texts.append(line.text);
        lastY = line.y;
    }
    return texts;
}

struct SeamCase
{
    const char *name;
    QStringList words;
    int width;
    bool styled;
};

class ParagraphSeams : public ::testing::TestWithParam<SeamCase>
{
};

// Writes characters [from, to) of `text` as one paragraph, every third run of 37 of its
// characters (counted in the whole text) bold, the first line `indent` in.
void writePiece(QTextDocument &into, const QString &text, qsizetype from, qsizetype to,
                qreal indent, bool styled)
{
    into.clear();
    into.setDocumentMargin(0);
    into.setDefaultFont(kitFont(Tokens::typeBody));
    QTextOption wrap = into.defaultTextOption();
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    into.setDefaultTextOption(wrap);
    QTextCursor cursor(&into);
    QTextBlockFormat block;
    block.setTextIndent(indent);
    cursor.setBlockFormat(block);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::DemiBold);
    for (qsizetype at = from; at < to;) {
        const qsizetype run = std::min(to - at, 37 - at % 37);
        cursor.insertText(text.mid(at, run),
                          styled && (at / 37) % 3 == 1 ? bold : QTextCharFormat());
        at += run;
    }
}

QStringList lineTexts(const QTextDocument &document)
{
    // Laid out now: the layout is only made when something asks it.
    document.documentLayout()->documentSize();
    QStringList texts;
    const QTextBlock block = document.firstBlock();
    for (int i = 0; i < block.layout()->lineCount(); ++i) {
        const QTextLine line = block.layout()->lineAt(i);
        texts.append(block.text().mid(line.textStart(), line.textLength()));
    }
    return texts;
}

// A paragraph cut after a space between short words, its pieces laid out one after another, each
// going on the line the one before ends on from the seam that one leaves, breaks every line where
// the paragraph laid out whole does: a first word that would not fit there starts a line.
TEST_P(ParagraphSeams, BreakEveryLineWhereTheWholeParagraphDoes)
{
    const SeamCase &shape = GetParam();
    QString text;
    for (qsizetype i = 0; text.size() < 9000; ++i)
        text += shape.words.at((i * 7 + i / 5) % shape.words.size()) + u' ';
    QTextDocument whole;
    writePiece(whole, text, 0, text.size(), 0, shape.styled);
    whole.setTextWidth(shape.width);
    const QStringList expected = lineTexts(whole);

    const auto wordAround = [&text](qsizetype at, int step) {
        qsizetype length = 0;
        for (qsizetype i = step < 0 ? at - 2 : at; i >= 0 && i < text.size() && text.at(i) != u' ';
             i += step)
            ++length;
        return length;
    };
    QList<qsizetype> cuts {0};
    for (qsizetype target = 700; target < text.size(); target += 700) {
        qsizetype at = std::max(target, cuts.last() + 1);
        while (at < text.size()
               && !(text.at(at - 1) == u' ' && text.at(at).isLetterOrNumber()
                    && wordAround(at, -1) <= 12 && wordAround(at, 1) <= 12))
            ++at;
        if (at < text.size())
            cuts.append(at);
    }
    cuts.append(text.size());
    ASSERT_GE(cuts.size(), 8);

    QStringList drawn;
    MarkdownSeam seam;
    int brokenAtCuts = 0;
    for (qsizetype piece = 0; piece + 1 < cuts.size(); ++piece) {
        QTextDocument laidOut;
        writePiece(laidOut, text, cuts.at(piece), cuts.at(piece + 1), std::max<qreal>(0, seam.x),
                   shape.styled);
        laidOut.setTextWidth(shape.width);
        QStringList lines = lineTexts(laidOut);
        if (seam.goesOn())
            drawn.last() += lines.takeFirst();
        else if (piece > 0)
            ++brokenAtCuts;
        drawn += lines;
        if (piece + 2 < cuts.size()) {
            QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text.mid(cuts.at(piece + 1), 64));
            const qsizetype end = breaks.toNextBoundary();
            seam = markdownSeamAfter(laidOut, text.mid(cuts.at(piece + 1), end));
        }
    }
    ASSERT_EQ(drawn.size(), expected.size()) << shape.name;
    for (qsizetype i = 0; i < drawn.size(); ++i)
        ASSERT_EQ(drawn.at(i), expected.at(i)) << "line " << i;
    // Where a line holds several words, some seams fall inside one.
    if (shape.width >= 300)
        EXPECT_LT(brokenAtCuts, cuts.size() - 2);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ParagraphSeams, ::testing::ValuesIn([] {
        const QStringList plain {QStringLiteral("some"), QStringLiteral("words"),
                                 QStringLiteral("of"),   QStringLiteral("a"),
                                 QStringLiteral("long"), QStringLiteral("report")};
        const QStringList uneven {
            QStringLiteral("a"),           QStringLiteral("WWWWWW"),
            QStringLiteral("iii"),         QStringLiteral("unreasonable,"),
            QStringLiteral("x"),           QStringLiteral("supercalifragilisticexpialidocious"),
            QStringLiteral("—"),           QStringLiteral("https://example.com/a/long/path"),
            QStringLiteral("日本語の文"),  QStringLiteral("of"),
            QStringLiteral("longer-than"), QStringLiteral("")};
        QList<SeamCase> cases;
        for (const int width : {90, 300, 700, 1080}) {
            cases.append({"Plain", plain, width, false});
            cases.append({"Uneven", uneven, width, false});
            cases.append({"UnevenStyled", uneven, width, true});
        }
        for (const int width : {137, 211, 333, 457, 509, 613, 777, 901})
            cases.append({"UnevenStyled", uneven, width, true});
        return cases;
    }()),
    [](const auto &info) {
        return std::string(info.param.name) + "At" + std::to_string(info.param.width) + "_"
            + std::to_string(info.index);
    });

// Double-clicks at `position` of `view`'s document where a person would, through the widget
// drawn there (a view's shape leaves the other side of a shared line to its neighbour), which
// goes in `under`.
void doubleClickAt(const MessageTextView &view, int position, QWidget &column, QWidget *&under)
{
    QTextCursor at(view.document());
    at.setPosition(position);
    const QPoint spot = view.viewport()->mapTo(&column, view.cursorRect(at).center());
    under = column.childAt(spot);
    if (under)
        QTest::mouseDClick(under, Qt::LeftButton, {}, under->mapFrom(&column, spot));
}

// On a line two stretches share, each side of the seam is its own stretch's: a double click on
// a word there selects that word, on either side, the body's own document's side included.
TEST(LongParagraphSeam, ADoubleClickOnEitherSideOfASharedLineSelectsTheWordThere)
{
    QString text;
    for (int word = 0; word < 9000; ++word)
        text += QStringLiteral("w%1\n").arg(word);
    QScrollArea area;
    MessageBodyView *view = shownInAColumn(area, MarkdownContentCache::render(text));
    QWidget &content = *area.widget();
    Q_EMIT view->anchorClicked(QUrl(QStringLiteral("tallowin-body:whole")));
    settle();
    MessageBodyTail *tail = view->tail();
    ASSERT_TRUE(tail);
    QScrollBar *bar = area.verticalScrollBar();
    int shared = 0;
    bool ownShared = false;
    for (int step = 0; step < 40 && shared < 3; ++step) {
        for (qsizetype stretch = 1; stretch <= tail->stretches(); ++stretch) {
            const MessageStretchView *next = tail->liveStretch(stretch);
            if (!next || next->overlap() == 0 || !next->isVisible())
                continue;
            const MessageTextView *above = stretch == 1 ? static_cast<MessageTextView *>(view)
                                                        : tail->liveStretch(stretch - 1);
            if (!above)
                continue;
            const QString afterSeam = next->document()->toPlainText().section(u' ', 0, 0);
            const QString beforeSeam
                = above->document()->toPlainText().trimmed().section(u' ', -1, -1);
            QWidget *under = nullptr;
            doubleClickAt(*next, 1, content, under);
            EXPECT_EQ(under, next->viewport()) << "stretch " << stretch;
            EXPECT_EQ(view->bodySelection().text(), afterSeam) << "stretch " << stretch;
            doubleClickAt(*above, above->document()->characterCount() - 3, content, under);
            EXPECT_EQ(under, above->viewport()) << "stretch " << stretch;
            EXPECT_EQ(view->bodySelection().text(), beforeSeam) << "stretch " << stretch;
            ownShared = ownShared || stretch == 1;
            ++shared;
        }
        bar->setValue(bar->value() + area.viewport()->height());
        settle();
    }
    EXPECT_GE(shared, 3);
    EXPECT_TRUE(ownShared);
}

struct LongParagraphCase
{
    const char *name;
    QString text;
    int width;
};

class LongParagraphShownWhole : public ::testing::TestWithParam<LongParagraphCase>
{
};

// One long paragraph shown whole is cut into pieces laid out a stretch at a time, each going on
// the line the one above ends on: read from top to bottom, every line holds what the paragraph
// laid out at once holds there, at every width, and no layout went through more than a stretch.
TEST_P(LongParagraphShownWhole, DrawsEveryLineWhereTheParagraphLaidOutAtOnceHasIt)
{
    const LongParagraphCase &shape = GetParam();
    QScrollArea area;
    const MarkdownRendering rendering = MarkdownContentCache::render(shape.text);
    MessageBodyView *view = shownInAColumn(area, rendering, {shape.width, 720});
    QWidget *content = area.widget();
    Q_EMIT view->anchorClicked(QUrl(QStringLiteral("tallowin-body:whole")));
    settle();
    MessageBodyTail *tail = view->tail();
    ASSERT_TRUE(tail);
    ASSERT_GE(tail->stretches(), 4);
    // No layout went through more than the part a row shows before it is shown whole.
    EXPECT_LE(view->largestMeasured(), MessageBodyView::layoutCut * 9 / 8 + 100);

    // Every stretch as it is drawn, read through the body from top to bottom.
    std::map<qsizetype, QList<DrawnLine>> seen;
    seen[0] = drawnLines(*view, *content);
    QScrollBar *bar = area.verticalScrollBar();
    for (int step = 0; step < 2000 && qsizetype(seen.size()) <= tail->stretches(); ++step) {
        for (qsizetype stretch = 1; stretch <= tail->stretches(); ++stretch) {
            const MessageStretchView *live = tail->liveStretch(stretch);
            if (live && !seen.contains(stretch))
                seen[stretch] = drawnLines(*live, *content);
        }
        bar->setValue(bar->value() + area.viewport()->height() / 2);
        settle();
    }
    ASSERT_EQ(qsizetype(seen.size()), tail->stretches() + 1);
    QList<DrawnLine> all;
    for (const auto &[stretch, lines] : seen)
        all += lines;

    QTextDocument whole;
    whole.setDocumentMargin(view->document()->documentMargin());
    whole.setDefaultFont(view->document()->defaultFont());
    whole.setDefaultTextOption(view->document()->defaultTextOption());
    writeMarkdown(whole, rendering.document,
                  MarkdownTheme::of(MarkdownTheme::Kind::Standard, ColorScheme::Light));
    whole.setTextWidth(view->viewport()->width());
    whole.documentLayout()->documentSize();
    QStringList expected;
    for (QTextBlock block = whole.begin(); block.isValid(); block = block.next()) {
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            expected.append(block.text().mid(line.textStart(), line.textLength()));
        }
    }
    const QStringList drawn = joinedLines(all);
    ASSERT_EQ(drawn.size(), expected.size());
    for (qsizetype i = 0; i < drawn.size(); ++i)
        ASSERT_EQ(drawn.at(i), expected.at(i)) << "line " << i << " at " << shape.width;
    // Each stretch stands a pixel at most off the paragraph laid out at once.
    EXPECT_NEAR(view->height(), whole.size().height(), tail->stretches() + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, LongParagraphShownWhole,
    ::testing::Values(
        LongParagraphCase {"Plain300", QStringLiteral("some words\n").repeated(6000), 300},
        LongParagraphCase {"Plain700", QStringLiteral("some words\n").repeated(6000), 700},
        LongParagraphCase {"Plain1080", QStringLiteral("some words\n").repeated(6000), 1080},
        LongParagraphCase {"OneLine700",
                           QStringLiteral("a run of words on one line ").repeated(2500), 700},
        LongParagraphCase {"Quoted700", QStringLiteral("> quoted words\n").repeated(5000), 700},
        LongParagraphCase {
            "InAListItem700",
            QStringLiteral("- an item\n") + QStringLiteral("  of words\n").repeated(6000), 700},
        LongParagraphCase {"Styled700",
                           QStringLiteral("words **bold ones** and `code` with [a link](https://"
                                          "example.com) and *more* of them\n")
                               .repeated(1200),
                           700},
        LongParagraphCase {"UnevenWords500",
                           QStringLiteral("a WWWWWW iii tremendously unreasonable, "
                                          "x of longer-than-most words\n")
                               .repeated(1500),
                           500}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace message_body_test
