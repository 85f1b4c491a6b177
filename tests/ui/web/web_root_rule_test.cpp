// Where the engine may start: as root, where Chromium's sandbox cannot run, a program that did
// not switch that sandbox off keeps running with the web sandbox unavailable; as another user it
// starts with Chromium's sandbox on and renders.
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace web_root_rule_test {

struct Outcome
{
    int status = -1;
    QString output;
};

// The probe without the sandbox switch, as `uid` when given (the test runs as root then).
Outcome runProbe(std::optional<uid_t> uid = std::nullopt, std::optional<gid_t> gid = std::nullopt)
{
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (uid) {
        environment.insert(QStringLiteral("HOME"), TestSupport::sharedTemporaryFolder());
        environment.insert(QStringLiteral("TMPDIR"), TestSupport::sharedTemporaryFolder());
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        probe.setChildProcessModifier([uid = *uid, gid = *gid] {
            if (::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(97);
        });
    }
    // The other user may not reach the clone (a root's home is closed): it runs a copy in a
    // folder of its own.
    QString program = TestSupport::buildTreePath(TALLOWIN_WEB_PROBE);
    QTemporaryDir copy(TestSupport::sharedTemporaryFolder() + QStringLiteral("/web-probe-XXXXXX"));
    if (uid) {
        const QString copied = copy.filePath(QStringLiteral("probe"));
        if (!QFile::copy(program, copied)
            || ::chmod(QFile::encodeName(copy.path()).constData(), 0755) != 0)
            return {};
        program = copied;
        // So does a sanitizer's suppressions file, which it must read to exit cleanly.
        for (const QString &name : {QStringLiteral("LSAN_OPTIONS"), QStringLiteral("ASAN_OPTIONS"),
                                    QStringLiteral("UBSAN_OPTIONS")}) {
            QStringList options = environment.value(name).split(QLatin1Char(':'));
            for (QString &option : options) {
                if (!option.startsWith(QLatin1String("suppressions=")))
                    continue;
                const QString file = option.mid(int(qstrlen("suppressions=")));
                const QString copiedFile = copy.filePath(name + QStringLiteral(".supp"));
                if (!QFile::copy(file, copiedFile))
                    return {};
                option = QStringLiteral("suppressions=") + copiedFile;
            }
            if (environment.contains(name))
                environment.insert(name, options.join(QLatin1Char(':')));
        }
    }
    probe.setProcessEnvironment(environment);
    probe.setWorkingDirectory(TestSupport::sharedTemporaryFolder());
    probe.start(program, {});
    if (!probe.waitForFinished(90'000))
        probe.kill();
    return {probe.exitCode(), QString::fromUtf8(probe.readAllStandardOutput()).trimmed()};
}

TEST(WebRootRule, AsRootTheProgramKeepsRunningWithoutTheEngine)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs as root only";
    const Outcome outcome = runProbe();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, QStringLiteral("unavailable"));
}

TEST(WebRootRule, AsAnotherUserTheEngineStartsWithChromiumsSandbox)
{
    std::optional<uid_t> uid;
    std::optional<gid_t> gid;
    if (::geteuid() == 0) {
        const passwd *nobody = ::getpwnam("nobody");
        ASSERT_TRUE(nobody);
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }
    const Outcome outcome = runProbe(uid, gid);
    EXPECT_EQ(outcome.status, 0) << outcome.output.toStdString();
    EXPECT_EQ(outcome.output, QStringLiteral("rendered probe"));
}

} // namespace web_root_rule_test
