/*
 * Checks the decisions and wording around a terminal surface that more than one pane host may want
 * to show, and around how its child process ended. Two tables drive the parameterised tests: one
 * pairs a claimant with the current holder and the expected verdict, the other pairs a raw wait
 * status with the exit code and text read from it. Plain tests cover the standoff and re-host
 * messages and the texts for failed starts. No case builds a terminal surface or starts a process;
 * the inputs are literal values.
 */
#include "agents/terminal/terminal_exit_status.h"
#include "agents/terminal/terminal_surface_host.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_surface_host_test {

namespace {

struct ClaimCase
{
    // Becomes the suffix of the test's name, so it must be unique in its table and hold only
    // letters, digits and underscores.
    const char *name;
    SurfaceHostWindow claimant;
    // Empty when nobody holds the surface, which is a different input from a holder that has no
    // window.
    std::optional<SurfaceHostWindow> holder;
    bool takes;
};

class SurfaceClaimTest : public ::testing::TestWithParam<ClaimCase>
{
};

TEST_P(SurfaceClaimTest, DecidesWhetherTheClaimantTakesTheSurface)
{
    EXPECT_EQ(claimantTakesSurface(GetParam().claimant, GetParam().holder), GetParam().takes);
}

// The flags build up through these four values, each setting one more than the last, so a later
// one ranks higher as a claimant.
constexpr SurfaceHostWindow noWindow {false, false, false};
constexpr SurfaceHostWindow hidden {true, false, false};
constexpr SurfaceHostWindow visible {true, true, false};
constexpr SurfaceHostWindow key {true, true, true};

// A tie normally leaves the surface where it is (hidden against hidden, visible against visible),
// but key against key moves it to the claimant.
INSTANTIATE_TEST_SUITE_P(
    Cases, SurfaceClaimTest,
    ::testing::Values(
        ClaimCase {"NoWindowNeverTakesEvenWithoutHolder", noWindow, std::nullopt, false},
        ClaimCase {"NoWindowNeverTakesFromWindowlessHolder", noWindow, noWindow, false},
        ClaimCase {"HiddenTakesAnUnheldSurface", hidden, std::nullopt, true},
        ClaimCase {"HiddenTakesFromAWindowlessHolder", hidden, noWindow, true},
        ClaimCase {"HiddenDoesNotTakeFromHidden", hidden, hidden, false},
        ClaimCase {"HiddenDoesNotTakeFromVisible", hidden, visible, false},
        ClaimCase {"VisibleTakesFromHidden", visible, hidden, true},
        ClaimCase {"VisibleButNotKeyDoesNotTakeFromVisible", visible, visible, false},
        ClaimCase {"KeyTakesFromVisible", key, visible, true},
        ClaimCase {"KeyTakesFromKey", key, key, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SurfaceClaimTextTest, NamesBothSidesOfAStandoff)
{
    EXPECT_EQ(surfaceStandoffText(false, true),
              "pane host declined to steal the surface (claimant hidden, holder visible)");
    EXPECT_EQ(surfaceRehostedText(true),
              QString::fromUtf8("re-hosted the live surface into a key window — no second child "
                                "started"));
}

struct ExitCase
{
    const char *name;
    std::optional<int> waitStatus;
    // Empty when no exit code can be read: there was no status, or a signal ended the child.
    std::optional<int> code;
    const char *text;
};

class ExitStatusTest : public ::testing::TestWithParam<ExitCase>
{
};

TEST_P(ExitStatusTest, ReadsTheWaitStatus)
{
    const ExitStatusReading reading = exitStatusText(GetParam().waitStatus);
    EXPECT_EQ(reading.code, GetParam().code);
    EXPECT_EQ(reading.text, QString::fromLatin1(GetParam().text));
}

// Statuses are in the form waitpid() gives: an exit code sits in the second byte, so 127 << 8
// (32512) reads as code 127. A signal sits in the low seven bits and 0x80 marks a core dump, so
// SIGSEGV | 0x80 (139) must still read as signal 11.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExitStatusTest,
    ::testing::Values(ExitCase {"NoStatus", std::nullopt, std::nullopt, "signal/SIGTERM"},
                      ExitCase {"CleanExit", 0, 0, "code 0"},
                      ExitCase {"NotFound", 127 << 8, 127, "code 127"},
                      ExitCase {"HighestCode", 255 << 8, 255, "code 255"},
                      ExitCase {"Killed", SIGKILL, std::nullopt, "signal 9"},
                      ExitCase {"KilledWithCore", SIGSEGV | 0x80, std::nullopt, "signal 11"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LaunchFailureMessageTest, OnlyTheStartFailuresHaveAText)
{
    EXPECT_TRUE(launchFailureMessage(126)->contains("couldn\u2019t run (not executable"));
    EXPECT_TRUE(
        launchFailureMessage(127)->startsWith("This agent\u2019s command wasn\u2019t found."));
    EXPECT_TRUE(launchFailureMessage(-2)->contains("this computer may be low on resources"));
    // The empty value matters as much as the numbers: it is the code that a child ended by a
    // signal yields above.
    for (const std::optional<int> other : {std::optional<int>(), std::optional<int>(0),
                                           std::optional<int>(1), std::optional<int>(128)})
        EXPECT_FALSE(launchFailureMessage(other).has_value());
}

} // namespace

} // namespace terminal_surface_host_test
