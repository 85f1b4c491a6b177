/*
 * Checks the kit's label widgets by building them and reading back their text, line splits,
 * geometry and drawn colour. The clamped text's line splitting is first tested alone, over a table
 * of widths and limits. The hero tests then use that same splitting as their yardstick: they ask
 * it how many lines fit the width a view got, and compare the height the layout gave. Geometry is
 * read only after the widget is shown, since the layout sets it. The last test holds a list row
 * widget and its delegate to the same figures.
 */
#include "ui/kit/labels.h"

#include <QApplication>
#include <QCoreApplication>
#include <QListView>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace labels_test {

namespace {

TEST(Labels, sectionAndEyebrowAreUpperCaseScopeKeepsCase)
{
    TWSectionLabel section("Recent rooms");
    // The capitals are in the string that text() returns, not only in how it is drawn.
    EXPECT_EQ(section.text(), QStringLiteral("RECENT ROOMS"));
    // Plain text keeps a title that contains markup characters from being read as rich text.
    EXPECT_EQ(section.textFormat(), Qt::PlainText);
    TWScopeLabel scope("Design team");
    EXPECT_EQ(scope.accessibleName(), QStringLiteral("Scope: Design team"));
    TWPageHero hero("Usage", "Title", "Lede", std::nullopt, 560);
    EXPECT_EQ(hero.eyebrowView()->text(), QStringLiteral("USAGE"));
}

// One row of the table: a text, the width to split it at, and what the split must give. No
// maxLines means no limit.
struct ClampCase
{
    const char *name;
    QString text;
    std::optional<int> maxLines;
    int width;
    int expectedLines;
    bool elided;
};

class ClampedTextTest : public testing::TestWithParam<ClampCase>
{
};

TEST_P(ClampedTextTest, linesAndTail)
{
    const auto &c = GetParam();
    // The widget is never shown; linesForWidth works from the width passed to it.
    TWClampedText text(c.text, Tokens::typeBodyLarge, Tokens::inkSecondary, c.maxLines);
    const QStringList lines = text.linesForWidth(c.width);
    // 0 expects the text to wrap over more than two lines (the count depends on the font).
    if (c.expectedLines == 0) {
        EXPECT_GT(lines.size(), 2) << lines.join('|').toStdString();
    } else {
        EXPECT_EQ(lines.size(), c.expectedLines) << lines.join('|').toStdString();
    }
    // U+2026 is the one-character ellipsis, so three typed dots would not count. Empty text must
    // still give a line here, as last() needs one.
    EXPECT_EQ(lines.last().endsWith(QChar(0x2026)), c.elided);
}

const QString longText = QStringLiteral(
    "Agents keep working while you are away; this page shows what they spent and when it refills.");

// Elision depends on lines left out as well as on width: five short lines with a limit of 3 give
// "one", "two" and a third line ending in the ellipsis, though "three" alone would fit in 400.
INSTANTIATE_TEST_SUITE_P(
    Table, ClampedTextTest,
    testing::Values(ClampCase {"noLimitWraps", longText, std::nullopt, 120, 0, false},
                    ClampCase {"oneLineElides", longText, 1, 120, 1, true},
                    ClampCase {"twoLinesElideSecond", longText, 2, 120, 2, true},
                    ClampCase {"shortTakesOneLine", "Usage", 2, 400, 1, false},
                    ClampCase {"emptyKeepsItsPlace", "", 2, 400, 1, false},
                    ClampCase {"lineBreaksEndLines", "one\ntwo", 3, 400, 2, false},
                    ClampCase {"moreLinesThanTheLimitElideTheLast", "one\ntwo\nthree\nfour\nfive",
                               3, 400, 3, true}),
    [](const auto &info) { return std::string(info.param.name); });

struct HeroCase
{
    const char *name;
    int windowWidth;
    QString title;
    // When set, the lede must fill exactly this many lines, so its text has to be long enough to
    // reach the limit.
    std::optional<int> ledeLineLimit;
    int ledeMeasure;
};

class PageHeroHeightTest : public testing::TestWithParam<HeroCase>
{
};

// Every wrapped line of the title, lede and content under it is given its height, whatever the
// window width: the page lays the hero out as screens do, in a column with room to spare below.
TEST_P(PageHeroHeightTest, wrappedTextGetsItsFullHeight)
{
    const auto &c = GetParam();
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    column->setContentsMargins(32, 28, 32, 28);
    auto *hero = new TWPageHero("Usage", c.title, longText + ' ' + longText, c.ledeLineLimit,
                                c.ledeMeasure, &page);
    hero->setTitleTrailing(new TWScopeLabel("Design team"));
    auto *under = new TWText(longText, Tokens::typeCaption, Tokens::inkTertiary);
    under->setWordWrap(true);
    hero->setTrailing(under);
    column->addWidget(hero);
    // The stretch takes the spare height, so the hero gets what it asks for and a height hint that
    // is too small shows up as cut text.
    column->addStretch(1);
    page.resize(c.windowWidth, 900);
    page.show();
    QCoreApplication::processEvents();

    for (TWClampedText *view : {hero->titleView(), hero->ledeView()}) {
        // Lines are counted at the width the layout really gave, so three lines, say, need at
        // least three line spacings of height.
        const qsizetype lines = view->linesForWidth(view->width()).size();
        EXPECT_GT(lines, 1) << view->text().toStdString(); // the case must wrap to mean anything
        EXPECT_GE(view->height(), lines * view->fontMetrics().lineSpacing())
            << view->text().toStdString();
    }
    if (c.ledeLineLimit) {
        EXPECT_EQ(hero->ledeView()->linesForWidth(hero->ledeView()->width()).size(),
                  *c.ledeLineLimit);
    }
    // These are upper bounds because a narrow window gives less: at 420, the margins of 32 a side
    // leave 356. The title row and the content under it stay within 560 even when the lede may
    // take 760.
    EXPECT_LE(hero->ledeView()->width(), c.ledeMeasure);
    EXPECT_LE(hero->titleView()->parentWidget()->width(), 560);
    EXPECT_LE(under->width(), 560);
    EXPECT_GE(under->height(), under->heightForWidth(under->width()));
    EXPECT_LE(hero->geometry().bottom(), page.height());
}

const QString longTitle = QStringLiteral("Usage limits for every agent in this workspace");

INSTANTIATE_TEST_SUITE_P(
    Table, PageHeroHeightTest,
    testing::Values(HeroCase {"wideWindowUsualMeasure", 1400, longTitle, std::nullopt, 560},
                    HeroCase {"wideWindowWideMeasure", 1400, longTitle, std::nullopt, 760},
                    HeroCase {"windowNarrowerThanTheMeasure", 420, longTitle, std::nullopt, 560},
                    HeroCase {"ledeLimitedToTwoLines", 1400, longTitle, 2, 560}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PageHero, titleCompanionSitsBesideAShortTitle)
{
    TWPageHero hero("Usage", "Usage", "Lede", std::nullopt, 560);
    auto *companion = new TWScopeLabel("Design team");
    hero.setTitleTrailing(companion);
    hero.resize(1200, 300);
    hero.show();
    QCoreApplication::processEvents();
    const int titleAdvance = hero.titleView()->fontMetrics().horizontalAdvance("Usage");
    EXPECT_LE(hero.titleView()->width(), titleAdvance + 1);
    // QRect's right() is the last pixel inside, hence the 1; 12 is the gap. A title at 0 and 50
    // wide has right() 49, so the companion starts at 62.
    EXPECT_EQ(companion->geometry().left(), hero.titleView()->geometry().right() + 1 + 12);
}

TEST(PageHero, titleRowAndLedeKeepTheirMeasures)
{
    TWPageHero hero("eyebrow", "A title", longText, 1, 760);
    // The window is wider than both measures, so it is the measures that hold the widths down.
    hero.resize(1400, 300);
    hero.show();
    EXPECT_LE(hero.titleView()->parentWidget()->width(), 560);
    EXPECT_LE(hero.ledeView()->width(), 760);
}

TEST(PageHero, itsRuleFollowsALiveSchemeSwitch)
{
    QWidget window;
    auto *hero = new TWPageHero("Usage", "Title", "Lede", std::nullopt, 560, &window);
    window.resize(700, 200);
    window.show();
    QWidget *rule = hero->findChild<QWidget *>(QStringLiteral("heroRule"));
    ASSERT_NE(rule, nullptr);
    // Each call draws the rule again, so the second reading shows the colour after the switch.
    const auto ruleColor = [&] { return rule->grab().toImage().pixelColor(0, 0); };
    EXPECT_EQ(ruleColor(), Tokens::hairline.resolve(ColorScheme::Light));
    QPalette dark = QApplication::palette();
    dark.setColor(QPalette::Window, QColor("#07111B"));
    // Only this window's palette changes, and its children inherit it; the application's palette
    // stays as it was for other tests.
    window.setPalette(dark);
    QCoreApplication::processEvents();
    EXPECT_EQ(ruleColor(), Tokens::hairline.resolve(ColorScheme::Dark));
}

TEST(ListRow, widgetAndDelegateShareMetricsAndSpokenText)
{
    ListRowContent bare {"Only a title", std::nullopt, std::nullopt, false};
    EXPECT_EQ(listRowSizeHint(bare).height(), 44);
    TWListRow row({"Title", "Sub", "2m", true});
    EXPECT_EQ(row.accessibleName(), QStringLiteral("Title, Sub, 2m"));

    QStandardItemModel model;
    auto *item = new QStandardItem("Title");
    item->setData("Sub", TWListRowDelegate::SubtitleRole);
    model.appendRow(item);
    model.appendRow(new QStandardItem("Bare"));
    // The first item has no trailing data and the second no subtitle; a role that is not set must
    // come back as an empty optional.
    const ListRowContent fromModel = TWListRowDelegate::contentOf(model.index(0, 0), true);
    EXPECT_EQ(fromModel.subtitle, QStringLiteral("Sub"));
    EXPECT_FALSE(fromModel.trailing);
    EXPECT_FALSE(TWListRowDelegate::contentOf(model.index(1, 0), false).subtitle);
    QListView view;
    TWListRowDelegate delegate;
    view.setItemDelegate(&delegate);
    view.setModel(&model);
    // The view asks its delegate for this height, which must match the 44 that listRowSizeHint
    // gives a row with only a title.
    EXPECT_EQ(view.sizeHintForRow(1), 44);
}

} // namespace

} // namespace labels_test
