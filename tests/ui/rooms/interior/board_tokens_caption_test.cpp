// The board's token caption offscreen over a real usage registry and attribution: hidden without
// a figure, the estimate of a card whose log says 0, the logged figures once they arrive, and the
// caption's help and spoken form. With TALLOWIN_SCREENSHOT_DIR set, saves it beside the task
// counts in both schemes.
#include "ui/rooms/interior/board_tokens_caption.h"

#include "rooms/setup/task_token_attribution.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "usage/agent_usage_registry.h"

#include "screenshots.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace board_tokens_caption_test {

namespace {

const QDateTime noon(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// One agent's lifetime count, as its snapshot's reading.
class Lifetime final : public AgentUsageSnapshots
{
public:
    std::optional<Snapshot> snapshot(const QString &agentId) const override
    {
        if (agentId != "claude")
            return std::nullopt;
        Snapshot snapshot;
        snapshot.reading.lifetime.input = tokens;
        return snapshot;
    }
    qint64 tokens = 0;
};

RoomBoardTask claimed(const QString &id)
{
    return RoomBoardTask::Fields {.taskObjectId = id, .title = "Card " + id, .agentID = "claude"};
}

QList<RoomBoardColumn> inLane(const QString &lane, const RoomBoardTask &card)
{
    return {{lane, lane, {card}}};
}

} // namespace

TEST(BoardTokensCaption, ShowsNothingUntilACardHasAFigureThenFollowsTheEstimateAndTheLogs)
{
    TaskTokenAttribution attribution;
    AgentUsageRegistry registry;
    QWidget header;
    BoardTokensCaption caption(attribution, registry, &header);
    caption.setTaskIDs({"a", "b"});
    header.show();
    EXPECT_FALSE(caption.isVisible());
    EXPECT_EQ(caption.total(), std::nullopt);

    // A card done without its agent's count growing costs 0, and that is a figure.
    Lifetime lifetime;
    lifetime.tokens = 4000;
    attribution.update(inLane("progress", claimed("a")), lifetime);
    attribution.update(inLane("done", claimed("a")), lifetime);
    EXPECT_TRUE(caption.isVisible());
    EXPECT_EQ(caption.text(), "· ~0 tokens");

    // The logs' own figures come in with the next reading.
    AgentUsageReading reading;
    reading.taskTokens.insert("a", {.input = 1200, .output = 34, .cacheRead = 90000});
    reading.taskTokens.insert("b", {.input = 10'000, .output = 500});
    registry.update({{"claude", reading}}, noon);
    EXPECT_EQ(caption.loggedTokens("a"), 1234);
    EXPECT_EQ(caption.text(), "· ~12k tokens");
    EXPECT_EQ(caption.accessibleName(), "about 12k tokens spent on this board, estimated");
    EXPECT_TRUE(caption.toolTip().startsWith("Estimated tokens spent on this board's cards — "));
    EXPECT_EQ(caption.textFormat(), Qt::PlainText);

    // Another board's cards.
    caption.setTaskIDs({"c"});
    EXPECT_FALSE(caption.isVisible());
}

TEST(BoardTokensCaption, SitsBesideTheTaskCounts)
{
    Theme theme {*qApp};
    TaskTokenAttribution attribution;
    AgentUsageRegistry registry;
    AgentUsageReading reading;
    reading.taskTokens.insert("a", {.input = 12'000, .output = 300});
    registry.update({{"claude", reading}}, noon);

    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(new TWText("2 / 3 tasks", Tokens::typeCaption, Tokens::inkTertiary));
    auto *caption = new BoardTokensCaption(attribution, registry);
    caption->setTaskIDs({"a"});
    layout->addWidget(caption);
    row.setAutoFillBackground(true);
    row.show();
    EXPECT_EQ(caption->text(), "· ~12k tokens");
    EXPECT_GE(caption->width(), caption->sizeHint().width());
    TestSupport::saveInBothSchemes(theme, "b-board-tokens-caption", [&row](ColorScheme scheme) {
        QPalette palette = row.palette();
        palette.setColor(QPalette::Window, Tokens::canvas.resolve(scheme));
        row.setPalette(palette);
        return row.grab();
    });
}

} // namespace board_tokens_caption_test
