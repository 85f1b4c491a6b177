#include "stand_in_process.h"

#include "process_checks.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>

#include <signal.h>

namespace TestSupport {

namespace {

// The development user's token, as the stand-in hands it out.
constexpr QByteArrayView developmentToken = "tmp-grantab";

// The state letter /proc gives a process: 'T' while it is stopped.
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The program's name stands in parentheses and may itself contain one, so the last is sought:
    // in "42 (a) b) T 1" the state is two characters after it, the T. The 0 for an unreadable file
    // matches no state letter.
    const qsizetype afterName = line.lastIndexOf(')');
    return afterName >= 0 && afterName + 2 < line.size() ? line.at(afterName + 2) : 0;
}

} // namespace

StandInProcess::StandInProcess(QString program)
    : m_program(buildTreePath(program))
    , m_statePath(QDir(testHome()).filePath(QStringLiteral("stand-in/state.sqlite")))
{
    // The folder must be there before the child is told to keep its state file in it. The path is
    // fixed within a test home, so two of these objects in one home would share the file.
    QDir().mkpath(QFileInfo(m_statePath).absolutePath());
}

StandInProcess::~StandInProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    resume();
    m_process.kill();
    // Waits for the exit, so that the QProcess member is not destroyed with its child still
    // running.
    m_process.waitForFinished(10'000);
}

bool StandInProcess::start()
{
    // Connections kept from an earlier run lead to a process that is gone; the first call after a
    // restart must open a new one.
    m_network.clearConnectionCache();
    QStringList arguments {QStringLiteral("--state-file"), m_statePath};
    // Port 0 lets the system pick a free port. Later starts pass the state file alone, so the
    // saved state is not discarded.
    if (!m_started)
        arguments << QStringLiteral("--fresh") << QStringLiteral("--port") << QStringLiteral("0");
    m_process.start(m_program, arguments);
    // Also ends when the child exits without a word; the line read is then empty and the address
    // check below fails.
    if (!waitUntil(
            [&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }))
        return false;
    const QUrl base(QString::fromUtf8(m_process.readLine()).trimmed());
    if (!base.isValid() || base.isEmpty() || (m_started && base != m_base))
        return false;
    // Set before the call below, which resolves its path against it.
    m_base = base;
    m_started = true;
    m_workspace = call("GET", QStringLiteral("/api/workspaces"))[0]["id"].toString();
    return !m_workspace.isEmpty();
}

bool StandInProcess::stall()
{
    const qint64 pid = m_process.processId();
    // processId() is 0 when nothing runs, and kill() with 0 would signal the test's own process
    // group, hence the check first. SIGSTOP takes effect after kill() returns, so /proc is watched
    // until it shows the stop.
    return pid > 0 && ::kill(pid_t(pid), SIGSTOP) == 0
        && waitUntil([pid] { return processState(pid) == 'T'; });
}

bool StandInProcess::resume()
{
    const qint64 pid = m_process.processId();
    return pid > 0 && ::kill(pid_t(pid), SIGCONT) == 0
        && waitUntil([pid] { return processState(pid) != 'T'; });
}

bool StandInProcess::kill()
{
    const qint64 pid = m_process.processId();
    if (pid <= 0 || ::kill(pid_t(pid), SIGKILL) != 0)
        return false;
    // Waits until QProcess itself has noticed the exit, since it does not start a program while it
    // holds one as running.
    return waitUntil([&] { return m_process.state() == QProcess::NotRunning; });
}

QString StandInProcess::workspacePath(const QString &path) const
{
    return QStringLiteral("/api/workspaces/") + m_workspace + path;
}

QJsonValue StandInProcess::call(const QByteArray &method, const QString &path,
                                const QJsonObject &body)
{
    QNetworkRequest request(m_base.resolved(QUrl(path)));
    request.setRawHeader("Authorization", "Bearer " + developmentToken.toByteArray());
    request.setRawHeader("Content-Type", "application/json");
    // A GET is sent without a body, so `body` is ignored for it.
    QNetworkReply *reply = method == "GET"
        ? m_network.sendCustomRequest(request, method)
        : m_network.sendCustomRequest(request, method, QJsonDocument(body).toJson());
    const bool finished = waitUntil([&] { return reply->isFinished(); });
    // Deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();
    EXPECT_TRUE(finished) << method.constData() << " " << path.toStdString();
    // The message reads the reply only if the check fails; after a success the body is still there
    // for the return, and after a failure the result is an undefined value.
    EXPECT_EQ(reply->error(), QNetworkReply::NoError)
        << method.constData() << " " << path.toStdString() << ": "
        << reply->readAll().toStdString();
    return QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("data"));
}

} // namespace TestSupport
