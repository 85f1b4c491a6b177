// Where the keyboard's focus is, as a person sees it: each focusable kit control, reached with a
// real Tab from the control before it, shows a mark around it that differs from the picture
// before the Tab by a focus mark's contrast, in both schemes; a click puts the mark away, and it
// follows its control when the control moves or scrolls out of sight.
#include "ui/kit/banner.h"
#include "ui/kit/controls.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"

#include "contrast.h"
#include "task_runner.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

// The file's own namespace: test programs compile several files as one unit.
namespace focus_ring_test {

using TestSupport::pixelsChanged;

namespace {

// What a row makes: the widget laid out, and the control in it the ring goes around (the first
// of it a Tab reaches).
struct Made
{
    QWidget *laidOut;
    QWidget *ringed;
};

Made alone(QWidget *control)
{
    return {control, control};
}

struct ControlCase
{
    const char *name;
    std::function<Made(QWidget *parent)> make;
};

void PrintTo(const ControlCase &row, std::ostream *out)
{
    *out << row.name;
}

const ControlCase controls[] = {
    {"Segment",
     [](QWidget *parent) {
         auto *bar = new TWSegmentedControl({{1, "Day"}, {2, "Week"}}, 2, "Range", parent);
         return Made {bar, bar->segmentButton(0)};
     }},
    {"PillTab",
     [](QWidget *parent) {
         auto *tabs = new TWPillTabs(
             {{"all", "All", std::nullopt}, {"open", "Open", 3}}, "all", "Show",
             [](const QString &) { return QString(); }, parent);
         return Made {tabs, tabs->tab(0)};
     }},
    {"FilterChip", [](QWidget *parent) { return alone(new FilterChip("Mine", false, parent)); }},
    {"SelectedFilterChip",
     [](QWidget *parent) { return alone(new FilterChip("Mine", true, parent)); }},
    {"SearchField",
     [](QWidget *parent) { return alone(new TWSearchField("Search rooms", false, parent)); }},
    {"SidebarSearchField",
     [](QWidget *parent) { return alone(new TWSearchField("Filter", true, parent)); }},
    {"NewRoomButton", [](QWidget *parent) { return alone(new TWNewRoomButton(parent)); }},
    {"AccentStyledButton",
     [](QWidget *parent) {
         auto *button = new QPushButton("Create", parent);
         button->setStyleSheet(kitButtonStyle(Tokens::accent.resolve(parent), Qt::white,
                                              Tokens::accent.resolve(parent)));
         return alone(button);
     }},
    {"PlainStyledButton",
     [](QWidget *parent) {
         auto *button = new QPushButton("Cancel", parent);
         button->setStyleSheet(kitButtonStyle(Tokens::cardRaised.resolve(parent),
                                              Tokens::ink.resolve(parent),
                                              Tokens::hairline.resolve(parent)));
         return alone(button);
     }},
    {"EmptyStateButton",
     [](QWidget *parent) {
         TWEmptyState::Options options;
         options.title = QStringLiteral("No rooms yet");
         options.actionTitle = QStringLiteral("New room");
         options.action = [] {};
         options.size = TWEmptyState::Size::Embedded;
         auto *state = new TWEmptyState(options, parent);
         return Made {state, state->primaryButton()};
     }},
    {"BannerClose",
     [](QWidget *parent) {
         auto *banner = new TWBanner({"exclamationmark.triangle", Tokens::warning, 0.1},
                                     TWBanner::Entrance::Slide, "Dismiss", parent);
         banner->setShown(true);
         return Made {banner, banner->closeButton()};
     }},
    {"StandardButton", [](QWidget *parent) { return alone(new QPushButton("Open", parent)); }},
    {"StandardField", [](QWidget *parent) { return alone(new QLineEdit("Name", parent)); }},
    {"StandardCheckBox",
     [](QWidget *parent) { return alone(new QCheckBox("Remember me", parent)); }},
};

struct Scheme
{
    const char *name;
    ColorScheme scheme;
};

const Scheme schemes[] = {{"Light", ColorScheme::Light}, {"Dark", ColorScheme::Dark}};

// The band the ring stands in: the control's frame grown by the ring's reach, less the control.
QRegion ringBand(const QWidget *control, const QWidget *window)
{
    constexpr int reach = FocusRing::gap + FocusRing::thickness;
    const QRect rect(control->mapTo(window, QPoint()), control->size());
    return QRegion(rect.adjusted(-reach, -reach, reach, reach)).subtracted(QRegion(rect));
}

// A window in the scheme: a plain button first, then the control, then another button.
class FocusedControl : public testing::TestWithParam<std::tuple<ControlCase, Scheme>>
{
protected:
    void SetUp() override
    {
        theme.setSchemeOverride(std::get<1>(GetParam()).scheme);
        theme.setReduceMotionOverride(true);
        window.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(12);
        before = new QPushButton("Before", &window);
        column->addWidget(before);
        const Made made = std::get<0>(GetParam()).make(&window);
        control = made.ringed;
        column->addWidget(made.laidOut, 0, Qt::AlignLeft);
        column->addWidget(new QPushButton("After", &window));
        column->addStretch();
        window.resize(420, 260);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        before->setFocus(Qt::OtherFocusReason);
        TestSupport::processEventsFor(std::chrono::milliseconds(20));
    }

    void TearDown() override
    {
        theme.setSchemeOverride(std::nullopt);
        theme.setReduceMotionOverride(std::nullopt);
    }

    QImage picture() { return window.grab().toImage(); }

    Theme theme {*qApp};
    FocusRing ring {*qApp};
    QWidget window;
    QPushButton *before = nullptr;
    QWidget *control = nullptr;
};

} // namespace

TEST_P(FocusedControl, ShowsAMarkWhenTabbedTo)
{
    const QImage unfocused = picture();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus == control || control->isAncestorOf(focus))
        << "Tab went to " << (focus ? focus->metaObject()->className() : "nothing");
    TestSupport::processEventsFor(std::chrono::milliseconds(20));
    const QImage focused = picture();
    const int perimeter = 2 * (control->width() + control->height());
    // As a focus mark must: at least the control's perimeter in pixels, each 3:1 from before.
    EXPECT_GE(pixelsChanged(unfocused, focused, ringBand(control, &window), 3), perimeter)
        << control->width() << "x" << control->height();
    EXPECT_EQ(ring.marked(), control);

    // A click elsewhere puts it away; the band reads as before the Tab.
    QTest::mouseClick(before, Qt::LeftButton);
    TestSupport::processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(ring.marked(), nullptr);
    EXPECT_EQ(pixelsChanged(unfocused, picture(), ringBand(control, &window), 1.5), 0);
}

INSTANTIATE_TEST_SUITE_P(Kit, FocusedControl,
                         testing::Combine(testing::ValuesIn(controls), testing::ValuesIn(schemes)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name)
                                 + std::get<1>(info.param).name;
                         });

// A ring follows its control through a scroll: it moves with it, and where the control is
// scrolled out of its view, none of it shows over what stands around the view.
TEST(FocusRingPlace, FollowsItsControlThroughAScroll)
{
    Theme theme(*qApp);
    FocusRing ring(*qApp);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *first = new QPushButton("First", &window);
    column->addWidget(first);
    auto *scroll = new QScrollArea(&window);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    rows->addSpacing(40);
    auto *inside = new QPushButton("Inside", content);
    rows->addWidget(inside);
    rows->addSpacing(600);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    column->addWidget(scroll);
    window.resize(300, 240);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    first->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(inside->hasFocus());
    ASSERT_EQ(ring.marked(), inside);
    const QRegion at = ring.markedArea();
    const QRect view(scroll->viewport()->mapTo(&window, QPoint()), scroll->viewport()->size());

    scroll->verticalScrollBar()->setValue(20);
    TestSupport::processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(ring.markedArea(), at.translated(0, -20));

    // Half of it scrolled out: the ring shows inside the view only.
    scroll->verticalScrollBar()->setValue(40 + inside->height() / 2);
    TestSupport::processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(ring.marked(), inside);
    EXPECT_FALSE(ring.markedArea().isEmpty());
    EXPECT_TRUE(ring.markedArea().subtracted(QRegion(view)).isEmpty());

    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    TestSupport::processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(ring.marked(), nullptr) << "the control is out of its view";
}

} // namespace focus_ring_test
