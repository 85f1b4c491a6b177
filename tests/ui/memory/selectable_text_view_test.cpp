// The selectable text: its measured height reported a turn later, its content applied once, and
// "Discuss selection…" offered only for a selection that is not blank, through the real context
// menu event.
#include "task_runner.h"
#include "ui/kit/selectable_text_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace selectable_text_view_test {

using TestSupport::waitUntil;

namespace {

class SelectableTextTest : public testing::Test
{
protected:
    void select(int from, int to)
    {
        QTextCursor cursor(view.document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
    }

    // The menu a right click at the text's start opens, with its items' titles.
    QStringList menuTitles()
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4),
                                view.viewport()->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(view.viewport(), &event);
        menu = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *shown = qobject_cast<QMenu *>(top); shown && shown->isVisible())
                    menu = shown;
            }
            return menu != nullptr;
        }));
        QStringList titles;
        if (menu) {
            for (const QAction *action : menu->actions())
                titles << (action->isSeparator() ? QStringLiteral("---") : action->text());
        }
        return titles;
    }

    void closeMenu()
    {
        if (menu)
            menu->close();
        menu = nullptr;
    }

    SelectableTextView view;
    QMenu *menu = nullptr;
};

TEST_F(SelectableTextTest, OneLineReportsTwentyFourATurnLaterAndOnlyOnceItHasAWidth)
{
    QSignalSpy reported(&view, &SelectableTextView::heightReported);
    view.setContent(SelectableTextView::Content::plain("one line"));
    TestSupport::processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(reported.count(), 0) << "not on screen: no width of its own yet";
    EXPECT_EQ(view.measuredHeight(0), std::nullopt);
    view.resize(300, 40);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return reported.count() == 1; }));
    EXPECT_EQ(reported.first().first().toReal(), 24.0);
    EXPECT_EQ(view.measuredHeight(300), 24.0);
    EXPECT_EQ(view.heightForWidth(300), 24);
    view.resize(320, 40);
    TestSupport::processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(reported.count(), 1) << "the same height is not reported again";

    view.setContent(SelectableTextView::Content::plain("a\nb\nc\nd\ne\nf"));
    EXPECT_EQ(reported.count(), 1) << "not in the pass that measured it";
    ASSERT_TRUE(waitUntil([&] { return reported.count() == 2; }));
    EXPECT_GT(reported.last().first().toReal(), 24.0);
}

TEST_F(SelectableTextTest, TheSameContentIsNotAppliedAgainAndAnotherReplacesIt)
{
    view.setContent(SelectableTextView::Content::plain("alpha beta gamma"));
    select(0, 5);
    view.setContent(SelectableTextView::Content::plain("alpha beta gamma"));
    EXPECT_EQ(view.textCursor().selectedText(), "alpha") << "the selection stays";
    EXPECT_EQ(view.document()->defaultFont().pixelSize(), 13);
    EXPECT_TRUE(view.document()->defaultFont().fixedPitch()
                || view.document()->defaultFont().styleHint() == QFont::Monospace);
    view.setContent(SelectableTextView::Content::plain("delta"));
    EXPECT_FALSE(view.textCursor().hasSelection());
    EXPECT_EQ(view.toPlainText(), "delta");

    // Rich with the same characters is another content.
    auto document = std::make_shared<QTextDocument>();
    document->setHtml("<b>delta</b>");
    view.setContent(SelectableTextView::Content::rich(document));
    ASSERT_TRUE(view.content()->isRich());
    EXPECT_TRUE(QTextCursor(view.document()).charFormat().font().bold()
                || view.document()->toHtml().contains("font-weight"));
}

TEST_F(SelectableTextTest, DiscussSelectionIsOfferedOnlyForASelectionThatIsNotBlank)
{
    view.resize(300, 80);
    view.show();
    view.setContent(SelectableTextView::Content::plain("  alpha beta \nrest"));
    select(0, 14);
    const QStringList standard = menuTitles();
    closeMenu();
    EXPECT_FALSE(standard.contains(SelectableTextView::discussTitle)) << "no callback";

    QStringList discussed;
    view.setOnDiscuss([&](const QString &excerpt) { discussed << excerpt; });
    select(0, 2);
    EXPECT_EQ(menuTitles(), standard) << "a blank selection: the standard menu";
    closeMenu();
    select(3, 3);
    EXPECT_FALSE(menuTitles().contains(SelectableTextView::discussTitle));
    closeMenu();

    select(0, 14);
    const QStringList offered = menuTitles();
    ASSERT_GE(offered.size(), 2);
    EXPECT_EQ(offered.at(0), "Discuss selection…");
    EXPECT_EQ(offered.at(1), "---");
    EXPECT_EQ(offered.mid(2), standard);
    QAction *discuss = menu->actions().first();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(discuss).center());
    EXPECT_EQ(discussed, QStringList({"alpha beta"}));
}

} // namespace

} // namespace selectable_text_view_test
