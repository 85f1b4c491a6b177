#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <QUrl>

namespace TestSupport {

// The stand-in cloud as the program `tallowin-local-cloud`, in a child process over a state file
// of the test's home, as a person's machine runs it: a test can stall it (SIGSTOP: it takes
// connections into the kernel's queue and answers none), resume it, kill it (SIGKILL, mid-write
// or not) and start it again on the port it had, over what it had saved. Its calls are the
// development user's, on a network manager of its own.
class StandInProcess
{
public:
    // `program`: the stand-in's path under the build tree (TALLOWIN_LOCAL_CLOUD_PROGRAM).
    explicit StandInProcess(QString program);
    ~StandInProcess();
    StandInProcess(const StandInProcess &) = delete;
    StandInProcess &operator=(const StandInProcess &) = delete;

    // The first start takes a free port and a fresh state with the development user's workspace;
    // a later one reopens the state file on the port of the last run. False when it did not come
    // up.
    bool start();
    // Stopped (or going on again), once the kernel says so.
    bool stall();
    bool resume();
    // Killed and reaped.
    bool kill();

    QUrl baseUrl() const { return m_base; }
    QString workspaceId() const { return m_workspace; }
    // "/api/workspaces/<id>" + `path`.
    QString workspacePath(const QString &path) const;

    // The envelope's data of a call that must be answered (a test failure otherwise).
    QJsonValue call(const QByteArray &method, const QString &path, const QJsonObject &body = {});

private:
    QString m_program;
    QString m_statePath;
    QProcess m_process;
    QNetworkAccessManager m_network;
    QUrl m_base;
    QString m_workspace;
    bool m_started = false;
};

} // namespace TestSupport
