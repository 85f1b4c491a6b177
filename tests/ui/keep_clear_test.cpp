// How low a floating card may reach over a screen: above every marked widget shown beneath its
// columns, or in the lowest gap between them it fits, and the marked widget's window told when
// one of them moves.
#include "ui/kit/keep_clear.h"

#include "task_runner.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringListModel>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

// The file's own namespace: test programs compile several files as one unit.
namespace keep_clear_test {

namespace {

using namespace std::chrono_literals;

struct KeepClearCase
{
    const char *name;
    // The composer's place in the area, whether it is marked and shown.
    QRect composer;
    bool marked;
    bool shown;
    // The card's columns.
    int left;
    int right;
    int lowest;
};

void PrintTo(const KeepClearCase &row, std::ostream *out)
{
    *out << row.name;
}

class FreeBottomBeneath : public testing::TestWithParam<KeepClearCase>
{
};

// An area of 800x600 at (100, 50) in its host; the card, 10 px tall, may reach 618 by itself.
constexpr int ownBottom = 50 + 600 - 32;
constexpr int gap = 12;
constexpr int cardHeight = 10;

} // namespace

TEST_P(FreeBottomBeneath, StaysAboveTheMarkedWidgetsBeneathIt)
{
    const KeepClearCase &row = GetParam();
    QWidget host;
    host.resize(1000, 700);
    auto *area = new QWidget(&host);
    area->setGeometry(100, 50, 800, 600);
    auto *column = new QWidget(area);
    column->setGeometry(0, 0, 800, 600);
    auto *composer = new QWidget(column);
    composer->setGeometry(row.composer);
    if (row.marked)
        KeepClear::mark(composer);
    composer->setVisible(row.shown);
    host.show();
    const QRect span(row.left, 0, row.right - row.left + 1, 700);
    EXPECT_EQ(KeepClear::freeBottom(area, &host, span, cardHeight, ownBottom, gap), row.lowest);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FreeBottomBeneath,
    testing::Values(
        // The composer spans the area's width, 120 high at its foot: 530 in the host.
        KeepClearCase {"AboveAComposerBeneathTheCard",
                       {0, 480, 800, 120},
                       true,
                       true,
                       500,
                       880,
                       50 + 480 - gap},
        KeepClearCase {
            "AnUnmarkedWidgetIsNoConcern", {0, 480, 800, 120}, false, true, 500, 880, ownBottom},
        KeepClearCase {
            "AHiddenComposerIsNoConcern", {0, 480, 800, 120}, true, false, 500, 880, ownBottom},
        // In a room the composer holds the leading half; the card stands over the board.
        KeepClearCase {"AComposerBesideTheCardIsNoConcern",
                       {0, 480, 380, 120},
                       true,
                       true,
                       500,
                       880,
                       ownBottom},
        KeepClearCase {"AComposerUnderOneColumnOfTheCardCounts",
                       {0, 480, 401, 120},
                       true,
                       true,
                       500,
                       880,
                       50 + 480 - gap},
        // A composer lower than the card reaches by itself is no concern.
        KeepClearCase {"AComposerBelowTheCardsOwnBottomIsNoConcern",
                       {0, 580, 800, 20},
                       true,
                       true,
                       500,
                       880,
                       ownBottom},
        // A short composer whose top is lower than the card's own bottom less the gap.
        KeepClearCase {"AComposerJustBelowTheCardKeepsTheGap",
                       {0, 560, 800, 40},
                       true,
                       true,
                       500,
                       880,
                       50 + 560 - gap}),
    [](const testing::TestParamInfo<KeepClearCase> &info) { return info.param.name; });

namespace {

struct GapCase
{
    const char *name;
    // The card's height.
    int height;
    // Whether the widget in the middle is marked in sight only.
    bool middleInSight;
    std::optional<int> bottom;
};

void PrintTo(const GapCase &row, std::ostream *out)
{
    *out << row.name;
}

class FreeBottom : public testing::TestWithParam<GapCase>
{
};

} // namespace

// A feed's filters at the area's top (0-40), the person's message in the middle (200-240) and a
// composer at the foot (480-600), all marked: a card takes the lowest gap it fits.
TEST_P(FreeBottom, TakesTheLowestGapTheCardFits)
{
    const GapCase &row = GetParam();
    QWidget host;
    host.resize(1000, 700);
    auto *area = new QWidget(&host);
    area->setGeometry(100, 50, 800, 600);
    const auto marked = [&](const QRect &at, bool inSight) {
        auto *part = new QWidget(area);
        part->setGeometry(at);
        inSight ? KeepClear::markInSight(part) : KeepClear::mark(part);
    };
    marked({0, 0, 800, 40}, false);
    marked({0, 200, 800, 40}, row.middleInSight);
    marked({0, 480, 800, 120}, false);
    host.show();
    EXPECT_EQ(
        KeepClear::freeBottom(area, &host, QRect(500, 0, 380, 700), row.height, ownBottom, gap),
        row.bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FreeBottom,
    testing::Values(
        // Between the message and the composer: 252 to 518 in the host.
        GapCase {"BelowTheMessage", 200, false, 50 + 480 - gap},
        // Too tall for that gap, too tall for the one above the message.
        GapCase {"NoGapFits", 300, false, std::nullopt},
        // Over the message kept in sight, as no gap clear of it fits.
        GapCase {"OverWhatIsKeptInSightOnlyWhenNothingElseFits", 300, true, 50 + 480 - gap},
        // The gap above the filters is the host's, not the area's: never there.
        GapCase {"NeverAboveTheArea", 420, true, std::nullopt}),
    [](const testing::TestParamInfo<GapCase> &info) { return info.param.name; });

namespace {

struct CountingWindow : QWidget
{
    int told = 0;
    bool event(QEvent *event) override
    {
        if (event->type() == KeepClear::changedEvent())
            ++told;
        return QWidget::event(event);
    }
};

} // namespace

TEST(KeepClear, AMarkedWidgetTellsItsWindowWhenItMoves)
{
    CountingWindow window;
    window.resize(400, 300);
    auto *composer = new QWidget(&window);
    composer->setGeometry(0, 200, 400, 100);
    KeepClear::mark(composer);
    window.show();
    TestSupport::processEventsFor(50ms);
    const int before = window.told;
    composer->setGeometry(0, 150, 400, 150);
    TestSupport::processEventsFor(50ms);
    EXPECT_GT(window.told, before);
    const int moved = window.told;
    composer->hide();
    TestSupport::processEventsFor(50ms);
    EXPECT_GT(window.told, moved);
}

// A window's cards are placed once for all that changed in a turn of the event loop: a feed
// laying out its rows moves its marked row many times before anything is drawn.
TEST(KeepClear, ChangesInOneTurnTellTheWindowOnce)
{
    CountingWindow window;
    window.resize(400, 300);
    auto *composer = new QWidget(&window);
    auto *latest = new QWidget(&window);
    auto *plain = new QWidget(&window);
    KeepClear::mark(composer);
    KeepClear::mark(latest);
    window.show();
    TestSupport::processEventsFor(50ms);
    const int before = window.told;
    for (int y = 0; y < 40; ++y) {
        composer->setGeometry(0, 200 - y, 400, 100 + y);
        latest->setGeometry(0, y, 400, 40);
        plain->setGeometry(0, y, 100, 10);
    }
    latest->hide();
    KeepClear::unmark(latest);
    KeepClear::mark(plain);
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(window.told, before + 1);
    // A card placed now sees the composer where it ended and the row no longer.
    // A card 130 px tall fits above the composer (at 161) only once the row is unmarked.
    const QRect span(0, 0, 400, 300);
    EXPECT_EQ(KeepClear::freeBottom(&window, &window, span, 130, 300, 0), std::nullopt);
    KeepClear::unmark(plain);
    EXPECT_EQ(KeepClear::freeBottom(&window, &window, span, 130, 300, 0), 200 - 39);
}

// Cards that take their own room at an area's foot: the screen in the area ends above the most
// any card asks, and has its whole height back once every card gave its room back.
TEST(KeepClear, CardsTakeTheirOwnRoomAtTheAreasFoot)
{
    QWidget area;
    auto *column = new QVBoxLayout(&area);
    column->setContentsMargins(0, 0, 0, 0);
    auto *screen = new QWidget(&area);
    column->addWidget(screen);
    area.resize(400, 300);
    area.show();
    const QObject nudge;
    const QObject invite;
    const auto screenBottom = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return screen->geometry().bottom() + 1;
    };
    KeepClear::takeFootRoom(&area, &nudge, 120);
    EXPECT_EQ(screenBottom(), 180);
    KeepClear::takeFootRoom(&area, &invite, 160);
    EXPECT_EQ(screenBottom(), 140);
    KeepClear::takeFootRoom(&area, &invite, 0);
    EXPECT_EQ(screenBottom(), 180) << "the nudge keeps its room";
    KeepClear::takeFootRoom(&area, &nudge, 0);
    EXPECT_EQ(screenBottom(), 300);
}

// What a person presses, each kind of it: a control counts, and so do a list's rows (where they
// lie, not the list's empty rest), a link and a widget showing the pointing hand; plain text,
// an empty list, and what is hidden or disabled do not.
TEST(KeepClear, WhatAPersonPressesIsEveryKindOfControlAListsRowsAndALink)
{
    QWidget window;
    window.resize(400, 900);
    auto *column = new QVBoxLayout(&window);
    struct Part
    {
        const char *name;
        QWidget *widget;
        bool pressed;
    };
    auto *link = new QLabel(QStringLiteral("Read <a href=\"https://example.com\">why</a>"));
    link->setOpenExternalLinks(true);
    auto *hand = new QWidget;
    hand->setCursor(Qt::PointingHandCursor);
    hand->setFixedHeight(20);
    auto *rows = new QListView;
    rows->setModel(new QStringListModel({QStringLiteral("one"), QStringLiteral("two")}, rows));
    rows->setFixedHeight(200);
    auto *noRows = new QListView;
    noRows->setModel(new QStringListModel(noRows));
    noRows->setFixedHeight(60);
    auto *hidden = new QPushButton(QStringLiteral("Hidden"));
    auto *disabled = new QPushButton(QStringLiteral("Disabled"));
    disabled->setEnabled(false);
    const Part parts[] = {
        {"button", new QPushButton(QStringLiteral("Go")), true},
        {"field", new QLineEdit, true},
        {"popupList", new QComboBox, true},
        {"spinBox", new QSpinBox, true},
        {"textField", new QPlainTextEdit, true},
        {"rows", rows, true},
        {"noRows", noRows, false},
        {"link", link, true},
        {"pointingHand", hand, true},
        {"plainText", new QLabel(QStringLiteral("Read why")), false},
        {"hidden", hidden, false},
        {"disabled", disabled, false},
    };
    for (const Part &part : parts) {
        part.widget->setObjectName(QLatin1String(part.name));
        column->addWidget(part.widget);
    }
    window.show();
    hidden->hide();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    QHash<QString, QRect> found;
    for (const KeepClear::Pressed &pressed : KeepClear::pressedIn(&window, &window))
        if (!pressed.widget->objectName().isEmpty())
            found.insert(pressed.widget->objectName(), pressed.rect);
    for (const Part &part : parts) {
        SCOPED_TRACE(part.name);
        EXPECT_EQ(found.contains(QLatin1String(part.name)), part.pressed);
    }
    // The list's two rows, not its whole height.
    const QRect listed = found.value(QStringLiteral("rows"));
    EXPECT_GT(listed.height(), 0);
    EXPECT_LT(listed.height(), 100);
    EXPECT_EQ(listed.top(), rows->viewport()->mapTo(&window, QPoint()).y());
}

// A card at the foot with the toast's strip above it: a toast narrow enough to stand beside the
// card shares the card's room, and a wide one adds its own, so the card gives way to it where the
// screen's kept part has no room for both.
TEST(KeepClear, ACardGivesWayToAToastTooWideToStandBesideIt)
{
    QWidget area;
    auto *column = new QVBoxLayout(&area);
    column->setContentsMargins(0, 0, 0, 0);
    auto *kept = new QWidget(&area);
    column->addWidget(kept);
    area.resize(800, 400);
    area.show();
    // The part keeps 200 px of its 400: 200 px at the foot are to spare.
    KeepClear::keepHeight(kept, 200);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(KeepClear::footRoomSpared(&area), 200);
    const QObject toast;
    const int card = 150;
    const int cardWidth = 424;
    KeepClear::takeFootRoomAbove(&area, &toast, 100, 300);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(KeepClear::footRoomSpared(&area), 200) << "whatever the foot takes now";
    EXPECT_EQ(KeepClear::fitAtFoot(&area, card, card, cardWidth), KeepClear::FootFit::Whole)
        << "the toast beside it";
    KeepClear::takeFootRoomAbove(&area, &toast, 100, 700);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(KeepClear::fitAtFoot(&area, card, card, cardWidth), KeepClear::FootFit::GiveWay);
    EXPECT_EQ(KeepClear::fitAtFoot(&area, card, 90, cardWidth), KeepClear::FootFit::Compact);
    KeepClear::takeFootRoomAbove(&area, &toast, 0, 0);
}

} // namespace keep_clear_test
