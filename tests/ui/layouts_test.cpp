/*
 * Checks how children wrap into lines, how tall a fitted scroll area gets, the note for a cut-off
 * list, scroll bar styling and the clearing of a layout. The arithmetic is tested through tables
 * of plain values handed to free functions; for flowArrange, box and lineBreak take the place of
 * widgets, and one further test lays out a real FlowLayout. The last two groups build real
 * widgets, where ownership and event delivery matter more than numbers.
 */
#include "ui/kit/layouts.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QStyleFactory>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// The file's own namespace: test programs compile several files as one unit.
namespace layouts_test {

namespace {

// A child of a fixed natural size that takes a narrower proposal as its width and then grows
// taller in proportion (like wrapped text).
FlowItem box(qreal w, qreal h)
{
    return {[w, h](std::optional<qreal> width) {
                if (!width)
                    return QSizeF(w, h);
                // A box of 250 by 10 offered 100 becomes 100 by 30, since ceil(2.5) is 3.
                return QSizeF(*width, h * std::ceil(w / *width));
            },
            false};
}

FlowItem lineBreak()
{
    // The default QSizeF is -1 by -1 and not zero, so the arrangement has to go by the flag and
    // must not add this size up.
    return {[](std::optional<qreal>) { return QSizeF(); }, true};
}

struct FlowCase
{
    // Becomes the suffix of the test's name, so gtest needs it unique in the table and made of
    // letters, digits and underscores.
    const char *name;
    QList<FlowItem> items;
    // With nullopt the result is as wide as its widest line; with a value it is exactly that wide,
    // even when the children need less.
    std::optional<qreal> width;
    QSizeF size;
    // One frame for each item, breaks included. An empty list means that the row checks only the
    // total size.
    QList<QRectF> frames;
};

class FlowLayoutTest : public testing::TestWithParam<FlowCase>
{
};

TEST_P(FlowLayoutTest, measuresAndPlaces)
{
    const auto &c = GetParam();
    // 6 is the gap between neighbours on a line and 5 the gap between lines; the table's numbers
    // rest on both.
    const FlowResult r = flowArrange(c.items, c.width, 6, 5);
    EXPECT_EQ(r.size, c.size);
    if (!c.frames.isEmpty()) {
        EXPECT_EQ(r.frames, c.frames);
    }
}

// At width 100, 40 + 6 + 50 = 96 fits but 96 + 6 + 30 = 132 does not, so the third child starts at
// 20 + 5 = 25, below the tallest of the first line. At width 0 the children keep their natural
// size and take a line each. A second break in a row adds a line of height 0 with its own gap: 10
// + 5 + 0 + 5 + 10 = 30.
INSTANTIATE_TEST_SUITE_P(
    Table, FlowLayoutTest,
    testing::Values(FlowCase {"emptyWithoutWidth", {}, std::nullopt, QSizeF(0, 0), {}},
                    FlowCase {"emptyWithWidth", {}, 300, QSizeF(300, 0), {}},
                    FlowCase {"oneLineNaturalWidth",
                              {box(40, 20), box(50, 10)},
                              std::nullopt,
                              QSizeF(96, 20),
                              {QRectF(0, 0, 40, 20), QRectF(46, 0, 50, 10)}},
                    FlowCase {"wrapsWhenNextPassesWidth",
                              {box(40, 20), box(50, 10), box(30, 10)},
                              100,
                              QSizeF(100, 35),
                              {QRectF(0, 0, 40, 20), QRectF(46, 0, 50, 10), QRectF(0, 25, 30, 10)}},
                    FlowCase {
                        "wideChildNarrowedAndAlone",
                        {box(20, 10), box(250, 10), box(20, 10)},
                        100,
                        QSizeF(100, 10 + 5 + 30 + 5 + 10),
                        {QRectF(0, 0, 20, 10), QRectF(0, 15, 100, 30), QRectF(0, 50, 20, 10)}},
                    FlowCase {"zeroWidthGivesEachItsLine",
                              {box(20, 10), box(30, 10)},
                              0,
                              QSizeF(0, 25),
                              {QRectF(0, 0, 20, 10), QRectF(0, 15, 30, 10)}},
                    FlowCase {"forcedBreak",
                              {box(20, 10), lineBreak(), box(30, 10)},
                              300,
                              QSizeF(300, 25),
                              {QRectF(0, 0, 20, 10), QRectF(), QRectF(0, 15, 30, 10)}},
                    FlowCase {"twoBreaksAddAnEmptyLine",
                              {box(20, 10), lineBreak(), lineBreak(), box(30, 10)},
                              300,
                              QSizeF(300, 30),
                              {}},
                    FlowCase {"breakWidensNaturalWidth",
                              {box(80, 10), lineBreak(), box(30, 10)},
                              std::nullopt,
                              QSizeF(80, 25),
                              {}},
                    FlowCase {"shortChildSitsAtTopOfLine",
                              {box(20, 30), box(20, 10)},
                              100,
                              QSizeF(100, 30),
                              {QRectF(0, 0, 20, 30), QRectF(26, 0, 20, 10)}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FlowLayout, placesWidgetsAndHonoursLineBreakProperty)
{
    QWidget host;
    auto *flow = new FlowLayout(6, 5, &host);
    QList<QWidget *> chips;
    for (int i = 0; i < 3; ++i) {
        auto *w = new QWidget(&host);
        w->setFixedSize(40, 20);
        flow->addWidget(w);
        chips.append(w);
    }
    // The widget stays in the layout but now only ends the line, so its own 40 by 20 takes no
    // room. Without it all three would fit on one line: 3 * 40 + 2 * 6 = 132.
    chips[1]->setProperty(FlowLayout::lineBreakProperty, true);
    host.resize(200, flow->heightForWidth(200));
    // Showing the host runs its layout, which the geometry checks need.
    host.show();
    EXPECT_EQ(chips[0]->geometry(), QRect(0, 0, 40, 20));
    EXPECT_EQ(chips[2]->geometry(), QRect(0, 25, 40, 20));
    EXPECT_EQ(flow->heightForWidth(200), 45);
}

struct CapCase
{
    const char *name;
    std::optional<qreal> window;
    qreal content;
    std::optional<qreal> height;
};

class FittedScrollTest : public testing::TestWithParam<CapCase>
{
};

TEST_P(FittedScrollTest, heightIsContentCappedByWindowShare)
{
    const auto &c = GetParam();
    EXPECT_EQ(fittedScrollHeight(c.content, fittedScrollCap(c.window, 0.5, 320)), c.height);
}

// Half of 1000 caps the height at 500, so 150 stays and 900 is cut. Half of 300 is 150, which is
// raised to 200. No window and a window of height 0 both fall back to 320, and empty content gives
// no height instead of 0.
INSTANTIATE_TEST_SUITE_P(Table, FittedScrollTest,
                         testing::Values(CapCase {"shortContent", 1000, 150, 150},
                                         CapCase {"tallContent", 1000, 900, 500},
                                         CapCase {"smallWindowFloor", 300, 900, 200},
                                         CapCase {"noKeyWindowFallback", std::nullopt, 900, 320},
                                         CapCase {"windowWithoutHeightFallback", 0, 900, 320},
                                         CapCase {"noContentNoHeight", 1000, 0, std::nullopt}),
                         [](const auto &info) { return std::string(info.param.name); });

struct NoteCase
{
    const char *name;
    int hidden;
    QString noun;
    std::optional<QString> text;
};

class ListCapNoteTest : public testing::TestWithParam<NoteCase>
{
};

TEST_P(ListCapNoteTest, text)
{
    EXPECT_EQ(listCapNote(GetParam().hidden, GetParam().noun), GetParam().text);
}

// Counts of zero and below give no note. The noun is used as handed in, so a count of one still
// reads "1 more entries".
INSTANTIATE_TEST_SUITE_P(
    Table, ListCapNoteTest,
    testing::Values(
        NoteCase {"zero", 0, "files", std::nullopt},
        NoteCase {"negative", -3, "files", std::nullopt},
        NoteCase {"twelveFiles", 12, "files",
                  QStringLiteral("Showing the first 400. 12 more files not shown \u2014 "
                                 "narrow the list to see them.")},
        NoteCase {"oneEntry", 1, "entries",
                  QStringLiteral("Showing the first 400. 1 more entries not shown \u2014 "
                                 "narrow the list to see them.")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(OverlayScrollers, scrollAreaAsksForTransientScrollBars)
{
    // A widget does not own the style it is given: this one outlives the area.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    QScrollArea area;
    applyOverlayScrollers(&area);
    EXPECT_EQ(area.verticalScrollBar()->style()->styleHint(QStyle::SH_ScrollBar_Transient), 1);
    area.setStyle(fusion.get()); // a style change is undone
    // No event loop runs after setStyle, so the hint has to be back by the time that call returns.
    EXPECT_EQ(area.style()->styleHint(QStyle::SH_ScrollBar_Transient), 1);
}

// What is left of a cleared layout's widgets at once and after the event loop has run.
struct ClearCase
{
    const char *name;
    ClearedWidgets how;
    bool childrenRightAfter; // the old widgets still children of the parent
    bool visibleRightAfter; // a still-shown one still shown (none is: they leave sight at once)
};

class ClearLayout : public testing::TestWithParam<ClearCase>
{
};

TEST_P(ClearLayout, EmptiesTheLayoutAndItsNestedOnesAndDeletesTheWidgetsAsAsked)
{
    QWidget parent;
    auto *column = new QVBoxLayout(&parent);
    // A QPointer turns null when its label is destroyed, which tells a deleted label from a
    // detached or hidden one.
    QPointer<QLabel> top = new QLabel(QStringLiteral("top"));
    column->addWidget(top);
    column->addStretch(1);
    // Has no parent widget yet: addLayout below is what makes inner a child of parent.
    auto *nested = new QHBoxLayout;
    QPointer<QLabel> inner = new QLabel(QStringLiteral("inner"));
    nested->addWidget(inner);
    column->addLayout(nested);
    // If the labels were never shown, the visibility check would pass whatever clearLayout did.
    parent.show();

    clearLayout(*column, GetParam().how);
    EXPECT_EQ(column->count(), 0);
    EXPECT_EQ(!top.isNull() && top->parent() == &parent, GetParam().childrenRightAfter);
    EXPECT_EQ(!inner.isNull() && inner->parent() == &parent, GetParam().childrenRightAfter);
    EXPECT_EQ(!inner.isNull() && inner->isVisible(), GetParam().visibleRightAfter);
    // Carries out pending deleteLater calls, as no event loop runs here. After DeleteNow there is
    // nothing left to carry out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(top.isNull());
    EXPECT_TRUE(inner.isNull()) << "a nested layout's widget goes too";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ClearLayout,
    testing::Values(ClearCase {"DeleteNow", ClearedWidgets::DeleteNow, false, false},
                    ClearCase {"DeleteLater", ClearedWidgets::DeleteLater, true, false},
                    ClearCase {"DetachAndDeleteLater", ClearedWidgets::DetachAndDeleteLater, false,
                               false}),
    [](const testing::TestParamInfo<ClearCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace layouts_test
