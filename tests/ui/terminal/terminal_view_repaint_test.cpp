#include "terminal_view_input.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_view_repaint_test {

namespace {

// Counts the paints of one widget.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget &widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A shown view of a session, past the paints of its showing and out of any frame of changes.
struct ShownView
{
    DescriptorWatch watch;
    TerminalSession session {QSize(40, 6), watch};
    TerminalView view;
    QTimer *frame = nullptr;

    ShownView()
    {
        TerminalViewInput::sizeView(view, 40, 6);
        view.setSession(&session);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        frame = view.findChild<QTimer *>(QStringLiteral("repaintFrame"));
        EXPECT_NE(frame, nullptr);
    }

    // Posted events only, the paints asked for among them: no timer runs.
    static void paintWhatIsAsked() { QCoreApplication::sendPostedEvents(); }

    bool quiet() const
    {
        return TestSupport::waitUntil([&] { return frame && !frame->isActive(); });
    }
};

// A key typed into the view after a quiet spell: its echo from the real child is painted in the
// same turn of the event loop as it arrives, with no timer between (xterm paints so; a repaint
// put off for a quiet gap made every echo wait for it).
TEST(TerminalViewRepaintTest, AKeysEchoAfterAQuietSpellIsPaintedAtOnce)
{
    ShownView shown;
    TerminalViewInput::RecordingChild child(shown.session, {},
                                            TerminalViewInput::RecordingChild::Echo::Back);
    ASSERT_TRUE(shown.quiet());
    shown.paintWhatIsAsked();
    PaintCounter counter(shown.view);
    std::optional<int> paintsWhenTheEchoCame;
    // After the view's own slot, which the session called first.
    QObject::connect(&shown.session, &TerminalSession::screenChanged, &shown.view, [&] {
        if (paintsWhenTheEchoCame || !shown.session.visibleRows().join(' ').contains('x'))
            return;
        ShownView::paintWhatIsAsked();
        paintsWhenTheEchoCame = counter.paints;
    });
    TerminalViewInput::key(shown.view, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return paintsWhenTheEchoCame.has_value(); }))
        << shown.session.visibleRows().join('\n').toStdString();
    EXPECT_EQ(*paintsWhenTheEchoCame, 1);
    shown.session.terminate();
}

// Output that keeps coming is painted once a frame: the first change at once, the ones after it
// in the same frame together at its end, and after a frame with none the next change at once
// again.
TEST(TerminalViewRepaintTest, ChangesThatKeepComingArePaintedOnceAFrame)
{
    ShownView shown;
    ASSERT_TRUE(shown.quiet());
    shown.paintWhatIsAsked();
    PaintCounter counter(shown.view);
    TerminalSurface &surface = shown.session.surface();

    surface.feed("a");
    shown.paintWhatIsAsked();
    EXPECT_EQ(counter.paints, 1);
    EXPECT_TRUE(shown.frame->isActive());

    surface.feed("b");
    surface.feed("\r\nc");
    shown.paintWhatIsAsked();
    EXPECT_EQ(counter.paints, 1);

    ASSERT_TRUE(TestSupport::waitUntil([&] { return counter.paints == 2; }));
    // The frame after the one that held changes holds none: it ends the coalescing.
    ASSERT_TRUE(shown.quiet());
    EXPECT_EQ(counter.paints, 2);

    surface.feed("d");
    shown.paintWhatIsAsked();
    EXPECT_EQ(counter.paints, 3);
}

// One road by which what a person does goes to the program from the view.
struct LiveScreenRoad
{
    const char *name;
    // What the program asks for before the view is scrolled back.
    QByteArray modes;
    std::function<void(TerminalView &)> act;
    QByteArray received;
    bool needsPrimarySelection = false;
};

void PrintTo(const LiveScreenRoad &road, std::ostream *out)
{
    *out << road.name;
}

class ViewBackToTheLiveScreenTest : public ::testing::TestWithParam<LiveScreenRoad>
{
};

// Input sent from a view scrolled back brings it to the live screen and paints it there, though
// the program echoes nothing (a paste into a reader with echo off left the scrollback shown).
TEST_P(ViewBackToTheLiveScreenTest, PaintsTheLiveScreenThoughTheProgramEchoesNothing)
{
    const LiveScreenRoad &road = GetParam();
    QClipboard *clipboard = QApplication::clipboard();
    if (road.needsPrimarySelection && !clipboard->supportsSelection())
        GTEST_SKIP() << "this display keeps no primary selection";
    clipboard->setText(QStringLiteral("clip"));
    if (clipboard->supportsSelection())
        clipboard->setText(QStringLiteral("primary"), QClipboard::Selection);
    ShownView shown;
    QByteArray lines;
    for (int n = 1; n <= 20; ++n)
        lines += "line " + QByteArray::number(n) + "\r\n";
    TerminalViewInput::RecordingChild child(shown.session, lines + road.modes);
    TerminalViewInput::wheel(shown.view, TerminalViewInput::at(2, 2), 1, Qt::ShiftModifier);
    ASSERT_GT(shown.view.scrollOffset(), 0);
    ASSERT_TRUE(shown.quiet());
    shown.paintWhatIsAsked();
    PaintCounter counter(shown.view);

    road.act(shown.view);
    shown.paintWhatIsAsked();

    EXPECT_EQ(shown.view.scrollOffset(), 0);
    EXPECT_GE(counter.paints, 1);
    EXPECT_EQ(child.receivedBefore(shown.view, 'z'), road.received);
    shown.session.terminate();
}

INSTANTIATE_TEST_SUITE_P(
    Roads, ViewBackToTheLiveScreenTest,
    ::testing::Values(LiveScreenRoad {"AKey",
                                      {},
                                      [](TerminalView &view) {
                                          TerminalViewInput::key(view, Qt::Key_X, Qt::NoModifier,
                                                                 QStringLiteral("x"));
                                      },
                                      "x"},
                      LiveScreenRoad {"AClipboardPaste",
                                      {},
                                      [](TerminalView &view) {
                                          TerminalViewInput::key(
                                              view, Qt::Key_V,
                                              Qt::ControlModifier | Qt::ShiftModifier, QString());
                                      },
                                      "clip"},
                      LiveScreenRoad {"APrimarySelectionPaste",
                                      {},
                                      [](TerminalView &view) {
                                          TerminalViewInput::key(view, Qt::Key_Insert,
                                                                 Qt::ShiftModifier, QString());
                                      },
                                      "primary",
                                      true},
                      LiveScreenRoad {"AnInputMethodsText",
                                      {},
                                      [](TerminalView &view) {
                                          QInputMethodEvent event;
                                          event.setCommitString(QStringLiteral("y"));
                                          QApplication::sendEvent(&view, &event);
                                      },
                                      "y"},
                      LiveScreenRoad {"AMouseReport", "\x1b[?1000h",
                                      [](TerminalView &view) {
                                          TerminalViewInput::press(view,
                                                                   TerminalViewInput::at(1, 1));
                                      },
                                      "\x1b[M \"\""}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace terminal_view_repaint_test
