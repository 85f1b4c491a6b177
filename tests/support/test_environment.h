#pragma once

#include <QString>

#include <functional>

namespace TestSupport {

// The per-test home folder (HOME, the XDG folders and QSettings all live below it).
QString testHome();
// The machine's temporary folder, outside the test's home (whose own is its "tmp"): for what
// another user must reach.
QString sharedTemporaryFolder();

// Sets an environment variable for the current test only; restored when the test ends.
void setTestEnv(const char *name, const QString &value);
void unsetTestEnv(const char *name);

// What the shared main runs around every test: a fresh home, XDG folders and settings path at
// the start; the environment restored and the home removed at the end.
void beginTestIsolation();
void endTestIsolation();

// Before the application starts: the offscreen platform gets one screen of 1440x900, a laptop's
// display, where the main window's default size fits with room around it (the platform's own
// screen is 800x600). At a `scale` of 2 the screen has twice the pixels each way and the program
// draws at twice the size (QT_SCALE_FACTOR), as on a HiDPI laptop, in the same 1440x900 of
// layout. Another platform keeps its screens.
void useDesktopScreen(int scale = 1);

// Folder of the test programs and helper binaries built beside the tests.
QString testBinaryDir();

// A path given relative to the build tree's root (the folder holding CMakeCache.txt above the
// test program), made absolute. Test programs get their helper programs and fixtures this way,
// so no absolute path is compiled in and ccache serves every clone alike.
QString buildTreePath(const QString &relativeToBuildRoot);

// Runs `body` with no file descriptor left to open (so no pseudo-terminal can be obtained), then
// gives them back.
void withoutFreeDescriptors(const std::function<void()> &body);

// Whether a test may take every descriptor away: UndefinedBehaviorSanitizer checks memory
// through a pipe it opens, and reports an object it cannot check as having no type, so the
// sanitizer build cannot run such a test.
#ifdef __SANITIZE_ADDRESS__
inline constexpr bool descriptorsMayRunOut = false;
#else
inline constexpr bool descriptorsMayRunOut = true;
#endif

} // namespace TestSupport
