#include "agents/terminal/descriptor_watch.h"
#include "agents/terminal/terminal_pane_hosts.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal/terminal_surface_host.h"

#include "terminal_doubles.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_pane_hosts_test {

namespace {

// A host of some window that records what it was asked to do.
struct RecordingHost : TerminalSurfaceHost
{
    SurfaceHostWindow window;
    std::unique_ptr<QObject> lifetime = std::make_unique<QObject>();
    TerminalSession *shown = nullptr;
    int released = 0;
    int resized = 0;

    explicit RecordingHost(SurfaceHostWindow where)
        : window(where)
    { }
    QObject *hostObject() override { return lifetime.get(); }
    SurfaceHostWindow hostWindow() const override { return window; }
    void showSurface(TerminalSession *session) override { shown = session; }
    void releaseSurface() override
    {
        shown = nullptr;
        ++released;
    }
    void refreshSurfaceSize() override { ++resized; }
};

constexpr SurfaceHostWindow keyWindow {.inWindow = true, .visible = true, .key = true};
constexpr SurfaceHostWindow shownWindow {.inWindow = true, .visible = true, .key = false};
constexpr SurfaceHostWindow hiddenWindow {.inWindow = true, .visible = false, .key = false};

// The hosts of one agent pane with a session that need not run: handing it over starts nothing.
struct HostsFixture
{
    RecordingMirror mirror;
    DescriptorWatch watch;
    TerminalSession session {QSize(80, 24), watch};
    TerminalSession *live = &session;
    bool typing = false;
    TerminalPaneHosts hosts {{.mirror = mirror,
                              .agent = QStringLiteral("claude"),
                              .session = [this] { return live; },
                              .sizeHeld = [this] { return typing; }}};
};

TEST(PaneHostsTest, AKeyWindowTakesTheSessionFromAHiddenHolder)
{
    HostsFixture f;
    RecordingHost holder(hiddenWindow);
    RecordingHost claimant(keyWindow);
    f.hosts.place(&holder);
    holder.shown = &f.session;
    f.hosts.adopt(claimant);
    EXPECT_EQ(holder.released, 1);
    EXPECT_EQ(holder.shown, nullptr);
    EXPECT_EQ(claimant.shown, &f.session);
    EXPECT_EQ(claimant.resized, 1);
    EXPECT_EQ(f.hosts.holder(), &claimant);
    EXPECT_EQ(f.mirror.events, QStringList {"reattach-view: " + surfaceRehostedText(true)});
}

TEST(PaneHostsTest, ADeclinedClaimIsRecordedAndMovesNothing)
{
    HostsFixture f;
    RecordingHost holder(shownWindow);
    RecordingHost claimant(shownWindow);
    f.hosts.place(&holder);
    f.hosts.adopt(claimant);
    EXPECT_EQ(holder.released, 0);
    EXPECT_EQ(claimant.shown, nullptr);
    EXPECT_EQ(f.hosts.holder(), &holder);
    EXPECT_EQ(f.mirror.events, QStringList {"host-standoff: " + surfaceStandoffText(true, true)});
}

// While a submission is typed its grid stays: a host takes the session but does not resize it.
TEST(PaneHostsTest, NoHostResizesTheSessionWhileASubmissionIsTyped)
{
    HostsFixture f;
    RecordingHost host(keyWindow);
    f.typing = true;
    f.hosts.adopt(host);
    EXPECT_EQ(host.shown, &f.session);
    f.hosts.adopt(host);
    EXPECT_EQ(host.resized, 0);
    f.typing = false;
    f.hosts.adopt(host);
    EXPECT_EQ(host.resized, 1);
    EXPECT_EQ(host.released, 0);
}

TEST(PaneHostsTest, WithoutALiveSessionNoHostTakesAnything)
{
    HostsFixture f;
    f.live = nullptr;
    RecordingHost host(keyWindow);
    f.hosts.adopt(host);
    EXPECT_EQ(host.shown, nullptr);
    EXPECT_EQ(f.hosts.holder(), nullptr);
    EXPECT_TRUE(f.mirror.events.isEmpty());
}

// A holder whose object is gone reads as none, and the next claimant takes the session without
// releasing it.
TEST(PaneHostsTest, AHolderGoneReadsAsNone)
{
    HostsFixture f;
    RecordingHost gone(keyWindow);
    f.hosts.place(&gone);
    gone.lifetime.reset();
    EXPECT_EQ(f.hosts.holder(), nullptr);
    RecordingHost claimant(shownWindow);
    f.hosts.adopt(claimant);
    EXPECT_EQ(claimant.shown, &f.session);
    EXPECT_EQ(gone.released, 0);
}

TEST(PaneHostsTest, APendingSurfaceDeletedReadsAsNone)
{
    HostsFixture f;
    auto *pending = new TerminalSession(QSize(80, 24), f.watch);
    f.hosts.setPendingSurface(pending);
    EXPECT_EQ(f.hosts.pendingSurface(), pending);
    delete pending;
    EXPECT_EQ(f.hosts.pendingSurface(), nullptr);
}

} // namespace

} // namespace terminal_pane_hosts_test
