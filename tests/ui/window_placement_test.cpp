// Where a popover opens from its anchor: beside it on the trailing side, else the leading one;
// under it, else over it; over it, else under it; and moved up or in as far as it must to stay
// inside the window and its screen. A sheet opens centred over the window it belongs to, each
// time it opens, with that window as its transient parent.
#include "ui/kit/window_placement.h"

#include "task_runner.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace window_placement_test {

namespace {

struct PopoverCase
{
    const char *name;
    QRect anchor;
    QSize size;
    QPoint origin;
    WindowPlacement::Side side = WindowPlacement::Side::Trailing;
};

void PrintTo(const PopoverCase &row, std::ostream *out)
{
    *out << row.name;
}

class PopoverOrigin : public testing::TestWithParam<PopoverCase>
{
};

using Side = WindowPlacement::Side;

// A window of 1000x700 at (100, 50) within the screen's available area.
const QRect bounds(100, 50, 1000, 700);

} // namespace

TEST_P(PopoverOrigin, OpensBesideItsAnchorInsideTheBounds)
{
    const PopoverCase &row = GetParam();
    const QPoint origin = WindowPlacement::popoverOrigin(row.anchor, row.size, bounds, 4, row.side);
    EXPECT_EQ(origin, row.origin);
    const QRect popover(origin, row.size);
    if (row.size.width() <= bounds.width() && row.size.height() <= bounds.height())
        EXPECT_TRUE(bounds.contains(popover));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PopoverOrigin,
    testing::Values(PopoverCase {"TrailingWithItsTopLevelWithTheAnchors", QRect(200, 100, 40, 40),
                                 QSize(280, 360), QPoint(244, 100)},
                    PopoverCase {"AnchorLowInTheWindowMovesItUp", QRect(200, 690, 40, 40),
                                 QSize(280, 360), QPoint(244, 390)},
                    PopoverCase {"AnchorAtTheTrailingEdgeOpensOnTheLeadingSide",
                                 QRect(820, 300, 280, 48), QSize(280, 360), QPoint(536, 300)},
                    PopoverCase {"NoRoomOnEitherSideStaysInsideOverTheAnchor",
                                 QRect(150, 300, 900, 40), QSize(280, 360), QPoint(820, 300)},
                    PopoverCase {"AnchorAboveTheWindowComesDownToItsTop", QRect(200, 10, 40, 40),
                                 QSize(280, 360), QPoint(244, 50)},
                    PopoverCase {"TallerThanTheWindowKeepsItsTopInside", QRect(200, 400, 40, 40),
                                 QSize(280, 900), QPoint(244, 50)},
                    PopoverCase {"BelowWithLeadingEdgesLevel", QRect(200, 100, 80, 24),
                                 QSize(200, 300), QPoint(200, 128), Side::BelowLeading},
                    PopoverCase {"BelowWithNoRoomThereOpensAbove", QRect(200, 600, 80, 24),
                                 QSize(200, 300), QPoint(200, 296), Side::BelowLeading},
                    PopoverCase {"BelowAtTheTrailingEdgeMovesIn", QRect(1050, 100, 40, 24),
                                 QSize(200, 300), QPoint(900, 128), Side::BelowLeading},
                    PopoverCase {"BelowWithRoomOnNeitherSideComesUpInside", QRect(200, 300, 80, 24),
                                 QSize(200, 600), QPoint(200, 150), Side::BelowLeading},
                    PopoverCase {"TrailingWithItsBottomLevelWithTheAnchors",
                                 QRect(200, 600, 40, 100), QSize(280, 360), QPoint(244, 340),
                                 Side::TrailingBottomsLevel},
                    PopoverCase {"TrailingBottomsLevelLowInTheWindowMovesUp",
                                 QRect(200, 700, 40, 100), QSize(280, 360), QPoint(244, 390),
                                 Side::TrailingBottomsLevel},
                    PopoverCase {"AboveWithTrailingEdgesLevel", QRect(800, 600, 100, 30),
                                 QSize(300, 200), QPoint(600, 396), Side::AboveTrailing},
                    PopoverCase {"AboveWithNoRoomThereOpensBelow", QRect(800, 80, 100, 30),
                                 QSize(300, 200), QPoint(600, 114), Side::AboveTrailing}),
    [](const testing::TestParamInfo<PopoverCase> &info) { return std::string(info.param.name); });

namespace {

struct SheetCase
{
    const char *name;
    // Makes the sheet of `owner`, not shown.
    QWidget *(*make)(QWidget *owner);
};

void PrintTo(const SheetCase &row, std::ostream *out)
{
    *out << row.name;
}

class SheetPlacement : public testing::TestWithParam<SheetCase>
{
};

// The owner's window at the screen's top-left, away from its middle, where nothing but its
// placement puts a sheet over it.
QRect ownerFrame(const QScreen *screen)
{
    const QRect available = screen->availableGeometry();
    return {available.topLeft() + QPoint(20, 40),
            QSize(available.width() * 2 / 3, available.height() * 2 / 3)};
}

} // namespace

TEST_P(SheetPlacement, OpensCentredOverItsWindowEachTime)
{
    WindowPlacement placement(*qApp);
    QWidget owner;
    owner.setGeometry(ownerFrame(QGuiApplication::primaryScreen()));
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    // Made inside a child of the window, as a screen makes its sheets.
    auto *screenPart = new QWidget(&owner);
    QWidget *sheet = GetParam().make(screenPart);
    sheet->resize(240, 160);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_EQ(sheet->windowHandle()->transientParent(), owner.windowHandle());
    EXPECT_LE((sheet->frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(),
              2)
        << "the sheet at " << sheet->x() << "," << sheet->y();

    sheet->hide();
    const QPoint moved = owner.pos() + QPoint(60, 30);
    owner.move(moved);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return owner.pos() == moved; }));
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_LE((sheet->frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(),
              2)
        << "opened again at " << sheet->x() << "," << sheet->y();
}

// A sheet whose content changes (the next step of a wizard, shorter or taller) keeps its centre
// over its window, as a window manager keeps it when the sheet grows from its top-left.
TEST_P(SheetPlacement, KeepsItsCentreAsItsSizeChanges)
{
    WindowPlacement placement(*qApp);
    QWidget owner;
    owner.setGeometry(ownerFrame(QGuiApplication::primaryScreen()));
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QWidget *sheet = GetParam().make(&owner);
    sheet->resize(480, 410);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    for (const QSize size : {QSize(480, 294), QSize(480, 520), QSize(420, 300)}) {
        sheet->resize(size);
        EXPECT_LE(
            (sheet->frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 2)
            << size.width() << "x" << size.height() << " at " << sheet->x() << "," << sheet->y();
    }
    // Moved by the person: it stays where they put it, whatever its size does.
    const QPoint put = owner.geometry().topLeft() + QPoint(10, 10);
    sheet->move(put);
    sheet->resize(480, 360);
    EXPECT_EQ(sheet->pos(), put);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SheetPlacement,
    testing::Values(
        SheetCase {"Dialog", [](QWidget *owner) -> QWidget * { return new QDialog(owner); }},
        SheetCase {"ModalDialog",
                   [](QWidget *owner) -> QWidget * {
                       auto *dialog = new QDialog(owner);
                       dialog->setWindowModality(Qt::WindowModal);
                       return dialog;
                   }},
        SheetCase {"SheetWindow",
                   [](QWidget *owner) -> QWidget * { return new QWidget(owner, Qt::Sheet); }}),
    [](const testing::TestParamInfo<SheetCase> &info) { return std::string(info.param.name); });

// A sheet its opener moved stays where the opener put it.
TEST(SheetPlacement, ASheetItsOpenerMovedKeepsItsPlace)
{
    WindowPlacement placement(*qApp);
    QWidget owner;
    owner.setGeometry(ownerFrame(QGuiApplication::primaryScreen()));
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QDialog sheet(&owner);
    sheet.resize(240, 160);
    const QPoint chosen = owner.geometry().topLeft() + QPoint(30, 50);
    sheet.move(chosen);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_EQ(sheet.pos(), chosen);
}

} // namespace window_placement_test
