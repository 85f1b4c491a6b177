#include "discussion/markdown/markdown_content_cache.h"
#include "ui/discussion/markdown_writer.h"
#include "ui/discussion/message_body_view.h"

#include "message_body_shapes.h"
#include "test_environment.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

// The file's own namespace: test programs compile several files as one unit.
namespace message_body_selection_test {

namespace {

// A table wider than any view.
QString wideTable()
{
    QString text;
    for (int row = 0; row < 4; ++row) {
        QString line = QStringLiteral("|");
        for (int column = 0; column < 60; ++column)
            line += QStringLiteral(" r%1c%2 |").arg(row).arg(column);
        text += line + u'\n';
        if (row == 0)
            text += QStringLiteral("|") + QStringLiteral("---|").repeated(60) + u'\n';
    }
    return text + u'\n';
}

// A long body of paragraphs with a table wider than any view in the middle.
QString longBody()
{
    QString text;
    const auto paragraphs = [&text](int from, int to) {
        for (int line = from; line < to; ++line)
            text += QStringLiteral("Line %1 carries words enough to wrap once or twice in the view "
                                   "it is shown in, so that its stretch stands tall. Some more "
                                   "words end it here.\n\n")
                        .arg(line);
    };
    paragraphs(0, 30);
    text += wideTable();
    paragraphs(30, 160);
    return text;
}

// What a paragraph of the long body holds from its start to `inside` characters into the first
// `word` of it.
QString intoWord(int number, const QString &word, int inside)
{
    const QString paragraph
        = QStringLiteral("Line %1 carries words enough to wrap once or twice in "
                         "the view it is shown in, so that its stretch stands "
                         "tall. Some more words end it here.")
              .arg(number);
    return paragraph.left(paragraph.indexOf(word, 5) + inside);
}

void settle()
{
    for (int turn = 0; turn < 50; ++turn)
        QCoreApplication::processEvents();
}

// Where a road's events go: a viewport and a point in it.
struct Spot
{
    QWidget *viewport = nullptr;
    QPoint at;
};

// One way of showing the body: either as the program does (its first stretch and a tail of the
// rest, in a scroll area) or as one document in one view, the way it was shown before.
class Side
{
public:
    virtual ~Side() = default;
    // The place of `text` (its start, or its end) in what is written now.
    virtual Spot spot(const QString &text, bool end) = 0;
    virtual void scrollBy(int pixels) = 0;

protected:
    static Spot spotIn(QTextEdit &view, const QString &text, bool end)
    {
        const QTextCursor found = view.document()->find(text);
        if (found.isNull())
            return {};
        QTextCursor at(view.document());
        at.setPosition(end ? found.selectionEnd() : found.selectionStart());
        return {view.viewport(), view.cursorRect(at).center()};
    }
};

class StretchedSide final : public Side
{
public:
    explicit StretchedSide(const QString &body = longBody(), bool whole = true)
    {
        m_area.setWidgetResizable(true);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        view = new MessageBodyView(MarkdownContentCache::render(body),
                                   MarkdownTheme::Kind::Standard);
        column->addWidget(view);
        column->addStretch();
        m_area.setWidget(content);
        m_area.resize(1080, 720);
        m_area.show();
        settle();
        if (!whole)
            return;
        const QTextCursor note = view->document()->find(QStringLiteral("Show the whole message"));
        QTextCursor inside(note);
        inside.setPosition(note.selectionStart() + 3);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(inside).center());
        settle();
    }

    Spot spot(const QString &text, bool end) override
    {
        if (const Spot own = spotIn(*view, text, end); own.viewport)
            return own;
        for (qsizetype stretch = 1; view->tail() && stretch <= view->tail()->stretches();
             ++stretch) {
            if (MessageStretchView *live = view->tail()->liveStretch(stretch)) {
                if (const Spot in = spotIn(*live, text, end); in.viewport)
                    return in;
            }
        }
        return {};
    }

    void scrollBy(int pixels) override
    {
        QScrollBar *bar = m_area.verticalScrollBar();
        bar->setValue(bar->value() + pixels);
        settle();
    }

    void resizeTo(int width)
    {
        m_area.resize(width, m_area.height());
        settle();
    }

    QPixmap picture() { return m_area.grab(); }

    void scrollTo(int value)
    {
        m_area.verticalScrollBar()->setValue(value);
        settle();
    }

    MessageBodyView *view = nullptr;

private:
    QScrollArea m_area;
};

class OneDocumentSide final : public Side
{
public:
    explicit OneDocumentSide(const QString &body = longBody())
    {
        const MarkdownRendering rendering = MarkdownContentCache::render(body);
        writeMarkdown(*m_view.document(), rendering.document,
                      MarkdownTheme::of(MarkdownTheme::Kind::Standard, ColorScheme::Light));
        m_view.setFrameShape(QFrame::NoFrame);
        m_view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view.document()->setDocumentMargin(0);
        m_view.document()->setTextWidth(1060);
        m_view.resize(1060, int(m_view.document()->size().height()) + 10);
        m_view.show();
        settle();
    }

    Spot spot(const QString &text, bool end) override { return spotIn(m_view, text, end); }
    void scrollBy(int) override { }

private:
    QTextBrowser m_view;
};

QString line(int number, const char *rest = " carries")
{
    return QStringLiteral("Line %1").arg(number) + QLatin1String(rest);
}

void press(const Spot &spot, Qt::KeyboardModifiers keys = {})
{
    QTest::mousePress(spot.viewport, Qt::LeftButton, keys, spot.at);
}

// As the window system does through a drag: the view pressed in takes the moves and the release.
void moveAs(const Spot &pressed, const Spot &to, bool release)
{
    const QPoint at = pressed.viewport->mapFromGlobal(to.viewport->mapToGlobal(to.at));
    QTest::mouseMove(pressed.viewport, at);
    if (release)
        QTest::mouseRelease(pressed.viewport, Qt::LeftButton, {}, at);
}

QString copied(const Spot &focused)
{
    QApplication::clipboard()->clear();
    QTest::keyClick(focused.viewport->parentWidget(), Qt::Key_C, Qt::ControlModifier);
    return QApplication::clipboard()->text().remove(QChar(markdownRunBreak));
}

// A triple click on a word, as the window system sends it, and the copy of what it took.
QString tripleClickCopied(const Spot &word)
{
    QTest::mousePress(word.viewport, Qt::LeftButton, {}, word.at);
    QTest::mouseRelease(word.viewport, Qt::LeftButton, {}, word.at);
    QTest::mouseDClick(word.viewport, Qt::LeftButton, {}, word.at);
    QTest::mouseRelease(word.viewport, Qt::LeftButton, {}, word.at);
    QTest::mousePress(word.viewport, Qt::LeftButton, {}, word.at);
    QTest::mouseRelease(word.viewport, Qt::LeftButton, {}, word.at);
    return copied(word);
}

struct Road
{
    const char *name;
    // Selects by the road and copies, returning what was copied.
    std::function<QString(Side &)> take;
    // Whether the road selects anything: the keys move no selection in a body, which a person
    // selects with the mouse.
    bool selects = true;
};

// A double click on a word then a drag to a place inside a word of another stretch, across one
// seam of stretches or more, up or down: the selection ends at the word's edge nearer the pointer.
// The places lie between characters where the edges are as many characters away but not as many
// pixels, on each side of a seam.
Road dragByWordsTo(const char *name, int from, int to, const char *word, int inside)
{
    return {name, [=](Side &side) {
                const Spot pressed = side.spot(intoWord(from, QStringLiteral("carries"), 3), true);
                QTest::mousePress(pressed.viewport, Qt::LeftButton, {}, pressed.at);
                QTest::mouseRelease(pressed.viewport, Qt::LeftButton, {}, pressed.at);
                QTest::mouseDClick(pressed.viewport, Qt::LeftButton, {}, pressed.at);
                moveAs(pressed, side.spot(intoWord(to, QLatin1String(word), inside), true), true);
                return copied(pressed);
            }};
}

const QList<Road> &roads()
{
    static const QList<Road> list {
        dragByWordsTo("DoubleClickThenDragDownIntoAWordPastASeam", 3, 26, "view", 2),
        dragByWordsTo("DoubleClickThenDragDownIntoAWordBeforeASeam", 3, 29, "Some", 2),
        dragByWordsTo("DoubleClickThenDragDownIntoAWordAfterTwoSeams", 3, 31, "Line", 2),
        dragByWordsTo("DoubleClickThenDragDownIntoAWordBetweenSeams", 3, 30, "stands", 3),
        dragByWordsTo("DoubleClickThenDragUpIntoAWordBeforeASeam", 40, 25, "view", 2),
        dragByWordsTo("DoubleClickThenDragUpIntoAWordPastASeam", 40, 26, "stands", 3),
        dragByWordsTo("DoubleClickThenDragUpIntoAWordBetweenSeams", 40, 30, "Some", 2),
        dragByWordsTo("DoubleClickThenDragUpIntoAWordAfterASeam", 40, 29, "Line", 2),
        {"DragDownAcrossStretches",
         [](Side &side) {
             const Spot from = side.spot(line(3), false);
             press(from);
             moveAs(from, side.spot(line(40, " carries words"), true), true);
             return copied(from);
         }},
        {"DragUpAcrossStretches",
         [](Side &side) {
             const Spot from = side.spot(line(40, " carries words"), true);
             press(from);
             moveAs(from, side.spot(line(3), false), true);
             return copied(from);
         }},
        {"ShiftClick",
         [](Side &side) {
             const Spot from = side.spot(line(5), false);
             QTest::mouseClick(from.viewport, Qt::LeftButton, {}, from.at);
             const Spot to = side.spot(line(38), true);
             QTest::mouseClick(to.viewport, Qt::LeftButton, Qt::ShiftModifier, to.at);
             return copied(to);
         }},
        {"DragThatScrolls",
         [](Side &side) {
             const Spot from = side.spot(line(4), false);
             press(from);
             side.scrollBy(2400);
             moveAs(from, side.spot(line(70), true), true);
             return copied(from);
         }},
        {"DoubleClickAWord",
         [](Side &side) {
             const Spot word = side.spot(line(36, " carries wo"), true);
             QTest::mousePress(word.viewport, Qt::LeftButton, {}, word.at);
             QTest::mouseRelease(word.viewport, Qt::LeftButton, {}, word.at);
             QTest::mouseDClick(word.viewport, Qt::LeftButton, {}, word.at);
             QTest::mouseRelease(word.viewport, Qt::LeftButton, {}, word.at);
             return copied(word);
         }},
        {"TripleClickAParagraph",
         [](Side &side) { return tripleClickCopied(side.spot(line(37, " carries wo"), true)); }},
        {"DoubleClickThenDragAcross",
         [](Side &side) {
             const Spot word = side.spot(line(5, " carries wo"), true);
             QTest::mousePress(word.viewport, Qt::LeftButton, {}, word.at);
             QTest::mouseRelease(word.viewport, Qt::LeftButton, {}, word.at);
             QTest::mouseDClick(word.viewport, Qt::LeftButton, {}, word.at);
             moveAs(word, side.spot(line(38, " carries wo"), true), true);
             return copied(word);
         }},
        {"TripleClickThenDragAcross",
         [](Side &side) {
             const Spot word = side.spot(line(39, " carries wo"), true);
             QTest::mousePress(word.viewport, Qt::LeftButton, {}, word.at);
             QTest::mouseRelease(word.viewport, Qt::LeftButton, {}, word.at);
             QTest::mouseDClick(word.viewport, Qt::LeftButton, {}, word.at);
             QTest::mouseRelease(word.viewport, Qt::LeftButton, {}, word.at);
             QTest::mousePress(word.viewport, Qt::LeftButton, {}, word.at);
             moveAs(word, side.spot(line(6, " carries wo"), true), true);
             return copied(word);
         }},
        {"ClickOnTheSelection",
         [](Side &side) {
             const Spot from = side.spot(line(3), false);
             press(from);
             moveAs(from, side.spot(line(40, " carries words"), true), true);
             const Spot on = side.spot(line(20, " carries wo"), true);
             QTest::mouseClick(on.viewport, Qt::LeftButton, {}, on.at);
             return copied(on);
         },
         false},
        {"ShiftArrows",
         [](Side &side) {
             const Spot in = side.spot(line(37), false);
             QTest::mouseClick(in.viewport, Qt::LeftButton, {}, in.at);
             for (int step = 0; step < 8; ++step)
                 QTest::keyClick(in.viewport->parentWidget(), Qt::Key_Right, Qt::ShiftModifier);
             return copied(in);
         },
         false},
        {"SelectAll",
         [](Side &side) {
             const Spot in = side.spot(line(37), false);
             QTest::mouseClick(in.viewport, Qt::LeftButton, {}, in.at);
             QTest::keyClick(in.viewport->parentWidget(), Qt::Key_A, Qt::ControlModifier);
             return copied(in);
         }},
    };
    return list;
}

class BodySelectionRoad : public ::testing::TestWithParam<Road>
{
};

// Each road a person selects by gives the same characters, shown a stretch at a time, as it did
// in one document of the whole body: across stretches, past a table's hidden columns and past
// what was laid out when it began.
TEST_P(BodySelectionRoad, SelectsAsOneDocument)
{
    StretchedSide stretched;
    ASSERT_TRUE(stretched.view->tail());
    ASSERT_NE(stretched.spot(line(3), false).viewport, stretched.spot(line(40), false).viewport);
    const QString shown = GetParam().take(stretched);
    OneDocumentSide whole;
    const QString expected = GetParam().take(whole);
    EXPECT_EQ(expected.isEmpty(), !GetParam().selects);
    EXPECT_EQ(shown.toStdString(), expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Roads, BodySelectionRoad, ::testing::ValuesIn(roads()),
                         [](const auto &info) { return std::string(info.param.name); });

// A selection outlives its stretches being let go far off screen and written again: scrolled
// away and back, it is still drawn and still copied whole, every column of the table in it.
TEST(BodySelection, OutlivesItsStretchesAndCopiesEveryColumn)
{
    StretchedSide stretched;
    const Spot from = stretched.spot(line(3), false);
    press(from);
    moveAs(from, stretched.spot(line(40, " carries words"), true), true);
    const QString before = copied(from);
    EXPECT_TRUE(before.contains(QStringLiteral("r3c59")));
    EXPECT_TRUE(before.contains(QStringLiteral("r0c59")));

    MessageBodyTail *tail = stretched.view->tail();
    for (int step = 0; step < 20 && !tail->liveStretch(tail->stretches()); ++step)
        stretched.scrollTo(std::numeric_limits<int>::max());
    ASSERT_FALSE(tail->liveStretch(1));
    stretched.scrollTo(0);
    ASSERT_TRUE(tail->liveStretch(1));
    EXPECT_TRUE(tail->liveStretch(1)->textCursor().hasSelection());
    EXPECT_TRUE(stretched.view->textCursor().hasSelection());
    EXPECT_EQ(copied(stretched.spot(line(3), false)), before);

    // Written again for another width, the stretches still draw it and copy it the same.
    stretched.resizeTo(760);
    ASSERT_TRUE(tail->liveStretch(1));
    EXPECT_TRUE(tail->liveStretch(1)->textCursor().hasSelection());
    EXPECT_EQ(copied(stretched.spot(line(3), false)), before);
}

// A body not cut into stretches copies a table's columns past its view's edge as well.
TEST(BodySelection, CopiesEveryColumnOfATableInOneDocument)
{
    const QString body = QStringLiteral("Above the table.\n\n") + wideTable()
        + QStringLiteral("Below the table.\n");
    const auto selectAll = [](Side &side) {
        const Spot in = side.spot(QStringLiteral("Above"), false);
        QTest::mouseClick(in.viewport, Qt::LeftButton, {}, in.at);
        QTest::keyClick(in.viewport->parentWidget(), Qt::Key_A, Qt::ControlModifier);
        return copied(in);
    };
    const auto drag = [](Side &side) {
        const Spot from = side.spot(QStringLiteral("Above"), false);
        press(from);
        moveAs(from, side.spot(QStringLiteral("Below the table"), true), true);
        return copied(from);
    };
    for (const auto &take : {std::function<QString(Side &)>(selectAll), {drag}}) {
        StretchedSide shown(body, false);
        ASSERT_FALSE(shown.view->tail());
        ASSERT_TRUE(markdownColumnsCut(*shown.view->document()));
        const QString copy = take(shown);
        EXPECT_TRUE(copy.contains(QStringLiteral("r3c59")));
        OneDocumentSide whole(body);
        EXPECT_EQ(copy.toStdString(), take(whole).toStdString());
    }
}

// A body of one long block of numbered lines, plain, quoted or raw HTML, between two paragraphs.
QString longBlock(const QString &open, const QString &prefix, const QString &close)
{
    QString text = QStringLiteral("Above the block.\n\n") + open;
    for (int line = 0; line < 700; ++line)
        text
            += prefix + QStringLiteral("code line %1 of the block\n").arg(line, 4, 10, QChar(u'0'));
    return text + close + QStringLiteral("\nBelow the block.\n");
}

QString codeLine(int number)
{
    return QStringLiteral("code line %1").arg(number, 4, 10, QChar(u'0'));
}

// The first line of a long block shown in another view than the line before it, past `from`.
int seamAfter(Side &side, int from)
{
    for (int line = from + 1; line < 700; ++line) {
        if (side.spot(codeLine(line), false).viewport
            != side.spot(codeLine(line - 1), false).viewport)
            return line;
    }
    return -1;
}

// A block longer than a stretch is cut between its lines (a list item between its blocks): a drag
// across a seam, down or up, and a select all copy its lines whole, as one document of the whole
// body does.
TEST(BodySelection, CopiesALongBlockWholeAcrossItsSeams)
{
    const QList<std::pair<const char *, QString>> bodies {
        {"fence", longBlock(QStringLiteral("```\n"), QString(), QStringLiteral("```\n"))},
        {"quoted fence",
         longBlock(QStringLiteral("> ```\n"), QStringLiteral("> "), QStringLiteral("> ```\n"))},
        {"html", longBlock(QStringLiteral("<div>\n"), QString(), QStringLiteral("</div>\n"))},
        {"list item", longBlock(QStringLiteral("- first\n"), QStringLiteral("\n  "), QString())},
    };
    using Take = std::function<QString(Side &, int, int)>;
    const QList<std::pair<const char *, Take>> takes {
        {"drag down",
         [](Side &side, int above, int below) {
             const Spot from = side.spot(codeLine(above), false);
             press(from);
             moveAs(from, side.spot(codeLine(below), true), true);
             return copied(from);
         }},
        {"drag up",
         [](Side &side, int above, int below) {
             const Spot from = side.spot(codeLine(below), true);
             press(from);
             moveAs(from, side.spot(codeLine(above), false), true);
             return copied(from);
         }},
        {"select all",
         [](Side &side, int above, int) {
             const Spot in = side.spot(codeLine(above), false);
             QTest::mouseClick(in.viewport, Qt::LeftButton, {}, in.at);
             QTest::keyClick(in.viewport->parentWidget(), Qt::Key_A, Qt::ControlModifier);
             return copied(in);
         }},
    };
    for (const auto &[shape, body] : bodies) {
        for (const auto &[road, take] : takes) {
            SCOPED_TRACE(std::string(shape) + ", " + road);
            StretchedSide shown(body);
            ASSERT_TRUE(shown.view->tail());
            // Scrolled to where the view's own stretch meets the tail's first.
            shown.scrollBy(shown.view->tail()->y() - 360);
            const int seam = seamAfter(shown, 0);
            ASSERT_GT(seam, 10);
            ASSERT_TRUE(shown.spot(codeLine(seam), false).viewport);
            const QString copy = take(shown, seam - 10, seam + 10);
            // With TALLOWIN_SCREENSHOT_DIR set, the seam with the selection across it.
            if (const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
                !dir.isEmpty() && road == std::string_view("drag down")) {
                QDir().mkpath(dir);
                shown.picture().save(
                    QDir(dir).filePath(QStringLiteral("long-%1-across-a-seam.png")
                                           .arg(QString::fromLatin1(shape).replace(u' ', u'-'))));
            }
            EXPECT_TRUE(copy.contains(codeLine(seam) + QStringLiteral(" of the block\n")));
            OneDocumentSide whole(body);
            EXPECT_EQ(copy.toStdString(), take(whole, seam - 10, seam + 10).toStdString());
        }
    }
}

QString numberedWord(int number)
{
    return QStringLiteral("w%1").arg(number, 5, 10, QChar(u'0'));
}

// The first word of a long paragraph shown in another view than the word before it.
int paragraphSeam(Side &side, int words)
{
    for (int word = 1; word < words; ++word) {
        const Spot before = side.spot(numberedWord(word - 1), false);
        const Spot at = side.spot(numberedWord(word), false);
        if (before.viewport && at.viewport && before.viewport != at.viewport)
            return word;
    }
    return -1;
}

// A paragraph longer than a stretch is cut into pieces going on each other: a select all and a
// drag across a seam copy its text as one document of the whole body does, with no break at the
// seams.
TEST(BodySelection, CopiesALongParagraphWithNoBreakAtItsSeams)
{
    constexpr int words = 7000;
    QString paragraph;
    for (int word = 0; word < words; ++word)
        paragraph += numberedWord(word) + (word % 9 == 8 ? u'\n' : u' ');
    const QString text = paragraph.trimmed().replace(u'\n', u' ');
    const QList<std::pair<const char *, QString>> bodies {
        {"plain", paragraph},
        {"quoted",
         QStringLiteral("> ") + QString(paragraph).replace(u'\n', QStringLiteral("\n> "))},
    };
    for (const auto &[shape, body] : bodies) {
        SCOPED_TRACE(shape);
        StretchedSide shown(body);
        ASSERT_TRUE(shown.view->tail());
        ASSERT_TRUE(shown.view->tail()->goesOnAParagraph(1));
        const Spot in = shown.spot(numberedWord(3), false);
        ASSERT_TRUE(in.viewport);
        QTest::mouseClick(in.viewport, Qt::LeftButton, {}, in.at);
        QTest::keyClick(in.viewport->parentWidget(), Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(copied(in).toStdString(), text.toStdString());

        StretchedSide dragged(body);
        dragged.scrollBy(dragged.view->tail()->y() - 360);
        const int seam = paragraphSeam(dragged, words);
        ASSERT_GT(seam, 10);
        const Spot from = dragged.spot(numberedWord(seam - 10), false);
        press(from);
        moveAs(from, dragged.spot(numberedWord(seam + 10), true), true);
        const QString across = copied(from);
        // With TALLOWIN_SCREENSHOT_DIR set, the seam with the selection across it.
        if (const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            dragged.picture().save(QDir(dir).filePath(
                QStringLiteral("long-paragraph-%1-across-a-seam.png").arg(QLatin1String(shape))));
        }
        const qsizetype start = text.indexOf(numberedWord(seam - 10));
        const qsizetype end = text.indexOf(numberedWord(seam + 10)) + numberedWord(0).size();
        EXPECT_EQ(across.toStdString(), text.mid(start, end - start).toStdString());

        // A triple click on a word past the seam takes the whole paragraph, as in one document.
        StretchedSide clicked(body);
        clicked.scrollBy(clicked.view->tail()->y() - 360);
        const Spot past = clicked.spot(numberedWord(paragraphSeam(clicked, words) + 5), false);
        ASSERT_TRUE(past.viewport);
        ASSERT_NE(past.viewport, clicked.view->viewport());
        const QString block = tripleClickCopied(past);
        OneDocumentSide whole(body);
        EXPECT_EQ(block.toStdString(),
                  tripleClickCopied(whole.spot(numberedWord(seam + 5), false)).toStdString());
        EXPECT_EQ(block.trimmed().toStdString(), text.toStdString());

        // A triple click on a paragraph above it, dragged past its seam, takes it whole too.
        const QString below = QStringLiteral("A short paragraph above it.\n\n") + body;
        const auto tripleDrag = [](Side &side, const QString &to) {
            const Spot word = side.spot(QStringLiteral("short"), true);
            QTest::mousePress(word.viewport, Qt::LeftButton, {}, word.at);
            QTest::mouseRelease(word.viewport, Qt::LeftButton, {}, word.at);
            QTest::mouseDClick(word.viewport, Qt::LeftButton, {}, word.at);
            QTest::mouseRelease(word.viewport, Qt::LeftButton, {}, word.at);
            QTest::mousePress(word.viewport, Qt::LeftButton, {}, word.at);
            moveAs(word, side.spot(to, true), true);
            return copied(word);
        };
        StretchedSide stepped(below);
        stepped.scrollBy(stepped.view->tail()->y() - 360);
        const QString to = numberedWord(paragraphSeam(stepped, words) + 5);
        ASSERT_NE(stepped.spot(to, true).viewport, stepped.view->viewport());
        stepped.scrollBy(-stepped.view->tail()->y());
        ASSERT_TRUE(stepped.spot(QStringLiteral("short"), true).viewport);
        ASSERT_TRUE(stepped.spot(to, true).viewport);
        const QString both = tripleDrag(stepped, to);
        OneDocumentSide oneDocument(below);
        EXPECT_EQ(both.toStdString(), tripleDrag(oneDocument, to).toStdString());
        EXPECT_TRUE(both.trimmed().endsWith(text)) << both.right(40).toStdString();
    }
}

} // namespace

// Every shape of the corpus, repeated past 48 KB as blocks and as lines of one block, shown whole
// in stretches: all of it selected copies what all of one document of the whole body copies (a
// stretch ending with a table adds no line before the next).
TEST(BodySelection, CopiesEveryShapeShownWholeAsOneDocumentDoes)
{
    const QList<std::pair<QString, QString>> shapes = TestSupport::messageBodyShapes(
        TestSupport::buildTreePath(QStringLiteral(MESSAGE_BODY_CORPUS)));
    ASSERT_GE(shapes.size(), 30);
    int stretched = 0;
    for (const auto &[name, shape] : shapes) {
        const QString blocks = shape + QStringLiteral("\n\n");
        const QString lines = QString(shape).replace(u'\n', u' ') + u'\n';
        for (const auto &[as, unit] : {std::pair {"blocks", blocks}, std::pair {"lines", lines}}) {
            SCOPED_TRACE(name.toStdString() + " as " + as);
            const MarkdownRendering rendering
                = MarkdownContentCache::render(unit.repeated(48 * 1024 / unit.size() + 1));
            if (rendering.kind != MarkdownRendering::Kind::Rich)
                continue;
            MessageBodyView view(rendering, MarkdownTheme::Kind::Standard);
            Q_EMIT view.anchorClicked(QUrl(QStringLiteral("tallowin-body:whole")));
            stretched += view.tail() ? 1 : 0;
            view.bodySelection().selectAll();
            QTextDocument whole;
            writeMarkdown(whole, rendering.document,
                          MarkdownTheme::of(MarkdownTheme::Kind::Standard, ColorScheme::Light));
            QTextCursor all(&whole);
            all.select(QTextCursor::Document);
            EXPECT_EQ(view.bodySelection().text().toStdString(),
                      all.selection().toPlainText().remove(QChar(markdownRunBreak)).toStdString());
        }
    }
    EXPECT_GE(stretched, 30);
}

} // namespace message_body_selection_test
