#include "ui/kit/labels.h"

#include <QListView>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace {

TEST(Labels, sectionAndEyebrowAreUpperCaseScopeKeepsCase)
{
    TWSectionLabel section("Recent rooms");
    EXPECT_EQ(section.text(), QStringLiteral("RECENT ROOMS"));
    EXPECT_EQ(section.textFormat(), Qt::PlainText);
    TWScopeLabel scope("Design team");
    EXPECT_EQ(scope.accessibleName(), QStringLiteral("Scope: Design team"));
    TWPageHero hero("Usage", "Title", "Lede", std::nullopt, 560);
    EXPECT_EQ(hero.eyebrowView()->text(), QStringLiteral("USAGE"));
}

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
    TWClampedText text(c.text, Tokens::typeBodyLarge, Tokens::inkSecondary, c.maxLines);
    const QStringList lines = text.linesForWidth(c.width);
    // 0 expects the text to wrap over more than two lines (the count depends on the font).
    if (c.expectedLines == 0) {
        EXPECT_GT(lines.size(), 2) << lines.join('|').toStdString();
    } else {
        EXPECT_EQ(lines.size(), c.expectedLines) << lines.join('|').toStdString();
    }
    EXPECT_EQ(lines.last().endsWith(QChar(0x2026)), c.elided);
}

const QString longText = QStringLiteral(
    "Agents keep working while you are away; this page shows what they spent and when it refills.");

INSTANTIATE_TEST_SUITE_P(
    Table, ClampedTextTest,
    testing::Values(ClampCase {"noLimitWraps", longText, std::nullopt, 120, 0, false},
                    ClampCase {"oneLineElides", longText, 1, 120, 1, true},
                    ClampCase {"twoLinesElideSecond", longText, 2, 120, 2, true},
                    ClampCase {"shortTakesOneLine", "Usage", 2, 400, 1, false},
                    ClampCase {"emptyKeepsItsPlace", "", 2, 400, 1, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PageHero, titleRowAndLedeKeepTheirMeasures)
{
    TWPageHero hero("eyebrow", "A title", longText, 1, 760);
    hero.resize(1400, 300);
    hero.show();
    EXPECT_LE(hero.titleView()->parentWidget()->width(), 560);
    EXPECT_LE(hero.ledeView()->width(), 760);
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
    const ListRowContent fromModel = TWListRowDelegate::contentOf(model.index(0, 0), true);
    EXPECT_EQ(fromModel.subtitle, QStringLiteral("Sub"));
    EXPECT_FALSE(fromModel.trailing);
    EXPECT_FALSE(TWListRowDelegate::contentOf(model.index(1, 0), false).subtitle);
    QListView view;
    TWListRowDelegate delegate;
    view.setItemDelegate(&delegate);
    view.setModel(&model);
    EXPECT_EQ(view.sizeHintForRow(1), 44);
}

} // namespace
