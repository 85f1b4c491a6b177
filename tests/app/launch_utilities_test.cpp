// Launch-time decisions and the standard-error line format.
#include "app/launch_utilities.h"
#include "test_environment.h"

#include <QFile>
#include <QTemporaryFile>
#include <QWindow>

#include <gtest/gtest.h>

#include <unistd.h>

// The file's own namespace: test programs compile several files as one unit.
namespace launch_utilities_test {

namespace {

struct WindowSpec
{
    Qt::WindowType type;
    bool shown;
};

struct WindowsCase
{
    const char *name;
    std::vector<WindowSpec> windows;
    bool expected;
};

class MainCapableWindow : public testing::TestWithParam<WindowsCase>
{
};

TEST_P(MainCapableWindow, OnlyShownOrdinaryWindowsCount)
{
    // The list passed to the function holds plain pointers; this vector owns the windows and keeps
    // them alive until the check is done.
    std::vector<std::unique_ptr<QWindow>> owned;
    QList<QWindow *> windows;
    for (const WindowSpec &spec : GetParam().windows) {
        auto window = std::make_unique<QWindow>();
        // The type is set before the window is shown, so that it first appears as that type.
        window->setFlags(spec.type);
        if (spec.shown)
            window->show();
        windows.append(window.get());
        owned.push_back(std::move(window));
    }
    EXPECT_EQ(hasMainCapableWindow(windows), GetParam().expected);
}

// Qt's tool, popup and dialog types all contain the bit of Qt::Window, so testing that bit alone
// would count palettes too. A shown dialog does count, and one ordinary window is enough among
// palettes.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainCapableWindow,
    testing::Values(WindowsCase {"NoWindows", {}, false},
                    WindowsCase {"OnlyPalettes", {{Qt::Tool, true}, {Qt::Popup, true}}, false},
                    WindowsCase {"HiddenWindow", {{Qt::Window, false}}, false},
                    WindowsCase {"PaletteThenWindow", {{Qt::Tool, true}, {Qt::Window, true}}, true},
                    WindowsCase {"Dialog", {{Qt::Dialog, true}}, true}),
    [](const testing::TestParamInfo<WindowsCase> &info) { return std::string(info.param.name); });

struct LaunchCheckCase
{
    const char *name;
    bool hosting;
    bool hasWindow;
    LaunchCheckAction expected;
};

class LaunchCheck : public testing::TestWithParam<LaunchCheckCase>
{
};

TEST_P(LaunchCheck, OpensTheDashboardOrBootstrapsOnlyWithoutAWindow)
{
    EXPECT_EQ(launchCheckAction(GetParam().hosting, GetParam().hasWindow), GetParam().expected);
}

// All four combinations: with a window there is nothing to do, hosted or not, and hosting matters
// only when there is none.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchCheck,
    testing::Values(
        LaunchCheckCase {"NormalWithWindow", false, true, LaunchCheckAction::Nothing},
        LaunchCheckCase {"NormalWithoutWindow", false, false, LaunchCheckAction::OpenDashboard},
        LaunchCheckCase {"HostedWithoutWindow", true, false, LaunchCheckAction::RunBootstrap},
        LaunchCheckCase {"HostedWithWindow", true, true, LaunchCheckAction::Nothing}),
    [](const testing::TestParamInfo<LaunchCheckCase> &info) {
        return std::string(info.param.name);
    });

// Captures what one call writes to standard error.
QByteArray standardErrorOf(const std::function<void()> &call)
{
    QTemporaryFile capture;
    EXPECT_TRUE(capture.open());
    // Sends out what is already buffered, so that it does not land in the capture.
    fflush(stderr);
    // A second descriptor for the real standard error, needed to put it back after the call.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(capture.handle(), STDERR_FILENO);
    call();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // Opened anew by name to read from the start: the capture's own descriptor shares its position
    // with the redirected one, which now stands after the written text.
    QFile written(capture.fileName());
    EXPECT_TRUE(written.open(QIODevice::ReadOnly));
    return written.readAll();
}

// An empty message still gives the prefix, its space and the line break. The curly quotes check
// that the text goes out as UTF-8.
TEST(LogToStandardErrorTest, WritesOnePrefixedLine)
{
    EXPECT_EQ(standardErrorOf([] { logToStandardError(QString()); }), QByteArray("[TW] \n"));
    EXPECT_EQ(standardErrorOf([] { logToStandardError(QStringLiteral("repaired “cursor”")); }),
              QStringLiteral("[TW] repaired “cursor”\n").toUtf8());
}

// The start-up log counts from the kernel's start of this process: a test program has been
// running for a moment, and not for hours.
TEST(ProcessAgeTest, CountsFromTheStartOfThisProcess)
{
    const std::optional<double> first = secondsSinceProcessStart();
    ASSERT_TRUE(first);
    EXPECT_GE(*first, 0.0);
    EXPECT_LT(*first, 3600.0);
    // A later reading may equal the first but not fall below it.
    EXPECT_GE(*secondsSinceProcessStart(), *first);
}

} // namespace

} // namespace launch_utilities_test
