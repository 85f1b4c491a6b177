#include "test_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace TestSupport {
namespace {

std::unique_ptr<QTemporaryDir> currentHome;
std::map<QByteArray, std::optional<QByteArray>> savedEnv;
QString machineTemporary;

void rememberEnv(const char *name)
{
    const QByteArray key(name);
    if (savedEnv.count(key))
        return;
    savedEnv[key] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
}

// A program runs several tests (a whole suite under ctest), so one that exits in the middle
// would pass with the rest of them never run: exiting between the first test's start and the
// end of the run fails the program instead. Only this process counts, not a forked child.
pid_t runningProgram = 0;
std::string runningTest;

void failAnExitInTheMiddle()
{
    if (runningProgram != ::getpid())
        return;
    std::fprintf(stderr, "The test program exited in the middle of its tests (in %s)\n",
                 runningTest.c_str());
    std::fflush(stderr);
    ::_exit(1);
}

// Gives every test its own HOME, XDG folders (the runtime folder among them), temporary folder and
// settings path, and undoes its env changes.
class IsolationListener : public testing::EmptyTestEventListener
{
    void OnTestProgramStart(const testing::UnitTest &) override
    {
        runningProgram = ::getpid();
        std::atexit(failAnExitInTheMiddle);
    }
    void OnTestStart(const testing::TestInfo &test) override
    {
        runningTest = std::string(test.test_suite_name()) + "." + test.name();
        beginTestIsolation();
    }
    void OnTestEnd(const testing::TestInfo &) override { endTestIsolation(); }
    void OnTestProgramEnd(const testing::UnitTest &) override { runningProgram = 0; }
};

} // namespace

void beginTestIsolation()
{
    currentHome = std::make_unique<QTemporaryDir>();
    const QString home = currentHome->path();
    for (const char *sub : {".config", ".local/share", ".cache", ".local/state"})
        QDir(home).mkpath(QString::fromLatin1(sub));
    setTestEnv("HOME", home);
    setTestEnv("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    setTestEnv("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    setTestEnv("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
    setTestEnv("XDG_STATE_HOME", home + QStringLiteral("/.local/state"));
    // The per-user runtime folder too: tests run side by side, and a reset clears the one it
    // finds, the scratch folders of another test's runs in it.
    const QString runtime = home + QStringLiteral("/.run");
    if (QDir().mkpath(runtime))
        QFile::setPermissions(
            runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setTestEnv("XDG_RUNTIME_DIR", runtime);
    // Temporary folders too, the test's and its children's: a child program a test ends hard
    // (a crash, a kill, an exit in the middle) cannot remove its own, and they go with the home.
    if (machineTemporary.isEmpty())
        machineTemporary = QDir::tempPath();
    const QString temporary = home + QStringLiteral("/tmp");
    if (QDir().mkpath(temporary))
        setTestEnv("TMPDIR", temporary);
    // No test reads the public platform status page: a program started without a page of its
    // own meets a closed loopback port.
    setTestEnv("TallowinPlatformStatusURL", QStringLiteral("http://127.0.0.1:9"));
    // QSettings caches its base path once per process; point it at this test's home.
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, home + QStringLiteral("/.config"));
}

void endTestIsolation()
{
    for (const auto &[name, value] : savedEnv) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
    savedEnv.clear();
    currentHome.reset();
}

QString sharedTemporaryFolder()
{
    return machineTemporary.isEmpty() ? QDir::tempPath() : machineTemporary;
}

QString testHome()
{
    return currentHome ? currentHome->path() : QDir::homePath();
}

void setTestEnv(const char *name, const QString &value)
{
    rememberEnv(name);
    qputenv(name, value.toUtf8());
}

void unsetTestEnv(const char *name)
{
    rememberEnv(name);
    qunsetenv(name);
}

QString testBinaryDir()
{
    return QCoreApplication::applicationDirPath();
}

QString buildTreePath(const QString &relativeToBuildRoot)
{
    // From the executable's own path, not the application object's: cases listed at static
    // initialisation ask before the application exists, and a root found from the working folder
    // then would hold for the whole run.
    static const QString root = [] {
        QDir dir(QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath());
        while (!dir.exists(QStringLiteral("CMakeCache.txt")) && dir.cdUp()) { }
        return dir.absolutePath();
    }();
    return QDir::cleanPath(QDir(root).absoluteFilePath(relativeToBuildRoot));
}

void withoutFreeDescriptors(const std::function<void()> &body)
{
    struct rlimit old;
    getrlimit(RLIMIT_NOFILE, &old);
    struct rlimit tight = old;
    tight.rlim_cur = 3;
    setrlimit(RLIMIT_NOFILE, &tight);
    body();
    setrlimit(RLIMIT_NOFILE, &old);
}

void useDesktopScreen(int scale)
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    // The platform reads its file while the application starts; the folder lasts the process.
    static QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("screens.json")));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QStringLiteral(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": %1,
                   "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(1440 * scale)
                   .arg(900 * scale)
                   .toUtf8());
    file.close();
    if (scale != 1)
        qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(file.fileName()));
}

void installIsolation()
{
    testing::UnitTest::GetInstance()->listeners().Append(new IsolationListener);
}

} // namespace TestSupport
