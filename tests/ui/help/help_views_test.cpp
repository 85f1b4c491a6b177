// Help links and glyphs over a corpus: nothing where a surface has no page, the page's question
// and " →" where it has one, and a click opens the window at the resolved page.
#include "ui/help/help_views.h"
#include "ui/help/ports/help_window_opening.h"

#include "help_corpus_folder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace help_views_test {
namespace {

using TestSupport::helpEntry;

// Keeps each link in the order it came, so a test can compare the whole list and notice a missing,
// extra or misplaced opening.
class RecordingHelpWindows final : public HelpWindowOpening
{
public:
    void openHelpWindow(const HelpDeepLink &link) override { opened.append(link); }
    QList<HelpDeepLink> opened;
};

class HelpViews : public testing::Test
{
protected:
    void SetUp() override
    {
        // Three kinds of entry: "lost-sight" is mapped to its surface directly, "overrun-old"
        // holds the chat.workOverrun surface but redirects, and "overrun" is the target of that
        // redirect. Only the two normal entries get a page below.
        folder.writeRegistry(
            helpEntry("lost-sight", "normal", R"("chat.lostSight")") + ","
            + R"({"slug": "overrun-old", "status": "redirect", "redirectTo": "overrun",
                  "category": "normal", "surfaces": ["chat.workOverrun"], "quotes": []},)"
            + helpEntry("overrun"));
        folder.writePage("lost-sight", "Why does Tallowin say it lost sight of an agent?");
        folder.writePage("overrun", "Why has an agent run past its expected time?");
    }

    TestSupport::CorpusFolder folder;
    // Built before SetUp() writes the registry, so the tests count on the corpus reading the
    // folder later than its constructor. The order of these members matters: the corpus needs the
    // folder's path, and the links need the corpus and the windows.
    SharedHelpCorpus corpus {folder.path()};
    RecordingHelpWindows windows;
    CorpusHelpLinks links {corpus, windows};
};

TEST_F(HelpViews, AnUnmappedSurfaceDrawsNothingAndTakesNoSpace)
{
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    layout->addWidget(new QLabel("Caption"));
    const QSize before = row.sizeHint();
    // Both are made before the loop body runs, with the row as parent, as a real caller would make
    // them.
    for (QWidget *made : {links.makeLink(HelpSurface::AuthSignIn, std::nullopt, &row),
                          links.makeGlyph(HelpSurface::AuthSignIn, &row)}) {
        EXPECT_EQ(made, nullptr);
        // Anything wrongly made is put in the layout, so the size comparison below shows the space
        // it would take.
        if (made)
            layout->addWidget(made);
    }
    EXPECT_EQ(row.sizeHint(), before);
    // Also catches a button that was attached to the row but not returned.
    EXPECT_TRUE(row.findChildren<QAbstractButton *>().isEmpty());
}

TEST_F(HelpViews, ALinkReadsTheQuestionOrItsTitleAndSpeaksTheQuestion)
{
    // Made without a parent, so the test owns the widget and the unique_ptr frees it.
    std::unique_ptr<QWidget> plain(
        links.makeLink(HelpSurface::ChatLostSight, std::nullopt, nullptr));
    auto *link = qobject_cast<HelpLink *>(plain.get());
    ASSERT_TRUE(link);
    EXPECT_EQ(link->text(), "Why does Tallowin say it lost sight of an agent? \u2192");
    EXPECT_EQ(link->accessibleName(),
              "Open help: Why does Tallowin say it lost sight of an agent?");
    EXPECT_EQ(link->font().pixelSize(), 12);

    std::unique_ptr<QWidget> titled(
        links.makeLink(HelpSurface::ChatLostSight, QString("What does this mean?"), nullptr));
    auto *titledLink = qobject_cast<HelpLink *>(titled.get());
    ASSERT_TRUE(titledLink);
    EXPECT_EQ(titledLink->text(), "What does this mean? \u2192");
    // The title changes only what is shown; the spoken name keeps the page's question.
    EXPECT_EQ(titledLink->accessibleName(),
              "Open help: Why does Tallowin say it lost sight of an agent?");
}

TEST_F(HelpViews, ALinkWrapsInsteadOfBeingCut)
{
    std::unique_ptr<QWidget> made(
        links.makeLink(HelpSurface::ChatLostSight, std::nullopt, nullptr));
    auto *link = qobject_cast<HelpLink *>(made.get());
    ASSERT_TRUE(link);
    const int oneLine = link->sizeHint().height();
    // At 80 pixels the question needs more than two lines, and the small minimum width lets a
    // layout make the link that narrow. At its preferred width it must fit on exactly one line, so
    // the size hint and heightForWidth() have to agree.
    EXPECT_GT(link->heightForWidth(80), 2 * oneLine);
    EXPECT_LT(link->minimumSizeHint().width(), 120);
    EXPECT_EQ(link->heightForWidth(link->sizeHint().width()), oneLine);
}

TEST_F(HelpViews, ClickingALinkOrGlyphOpensTheWindowAtTheResolvedPage)
{
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    QWidget *link = links.makeLink(HelpSurface::ChatWorkOverrun, std::nullopt, &row);
    QWidget *glyph = links.makeGlyph(HelpSurface::ChatLostSight, &row);
    ASSERT_TRUE(link && glyph);
    layout->addWidget(link);
    layout->addWidget(glyph);
    row.show();
    // The row must be on screen and laid out before the clicks, which land at the middle of each
    // widget.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    QTest::mouseClick(link, Qt::LeftButton);
    QTest::mouseClick(glyph, Qt::LeftButton);
    // The redirected surface opens at its target's page.
    EXPECT_EQ(windows.opened, (QList<HelpDeepLink> {{"overrun"}, {"lost-sight"}}));
}

TEST_F(HelpViews, AGlyphShowsTheQuestionAsItsTooltipAndSpeaksIt)
{
    std::unique_ptr<QWidget> made(links.makeGlyph(HelpSurface::ChatLostSight, nullptr));
    auto *glyph = qobject_cast<HelpGlyph *>(made.get());
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->toolTip(), "Why does Tallowin say it lost sight of an agent?");
    EXPECT_EQ(glyph->accessibleName(),
              "Open help: Why does Tallowin say it lost sight of an agent?");
    // The glyph carries no text of its own, so the tooltip and the spoken name are what convey the
    // question.
    EXPECT_TRUE(glyph->text().isEmpty());
}

TEST(HelpViewsWithoutRegistry, DrawNothingAnywhere)
{
    TestSupport::CorpusFolder empty;
    SharedHelpCorpus corpus {empty.path()};
    RecordingHelpWindows windows;
    CorpusHelpLinks links {corpus, windows};
    // Goes through the program's own list of surfaces, so one added to that list later is covered
    // without a change here.
    for (HelpSurface surface : allHelpSurfaces()) {
        EXPECT_EQ(links.makeLink(surface, std::nullopt, nullptr), nullptr);
        EXPECT_EQ(links.makeGlyph(surface, nullptr), nullptr);
    }
}

} // namespace
} // namespace help_views_test
