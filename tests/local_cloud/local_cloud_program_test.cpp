// tallowin-local-cloud as scripts/run starts it: a program that prints its base URL on its first
// line and serves the development user from then on, keeping its state in a file when given one.
#include "local_cloud_server.h"
#include "process_checks.h"
#include "state_file.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

// The file's own namespace: test programs compile several files as one unit.
namespace local_cloud_program_test {

using LocalCloud::LocalCloudServer;

namespace {

// One row of the table below: the arguments the program is started with and the workspace names
// its API must then list.
struct ProgramCase
{
    const char *name;
    QStringList arguments;
    // Compared as a whole list, so order and count matter too; an empty list stands for an answer
    // that holds no workspace.
    QStringList workspaces;
};

class LocalCloudProgram : public testing::TestWithParam<ProgramCase>
{
protected:
    // Runs after a failed ASSERT as well, which leaves the test body early, so the child is ended
    // in that case too. terminate() asks the program to quit, and the wait lets it do so before
    // QProcess is destroyed, which would kill a child still running.
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            program.waitForFinished(5'000);
        }
    }

    // A member and not a local of the test, so that TearDown() can still reach it once the body
    // has returned.
    QProcess program;
};

TEST_P(LocalCloudProgram, printsItsBaseUrlFirstAndServesTheDevelopmentUser)
{
    program.start(TestSupport::buildTreePath(QStringLiteral(TALLOWIN_LOCAL_CLOUD_PROGRAM)),
                  GetParam().arguments);
    // canReadLine() turns true only when a whole line has arrived, so half an address is not
    // parsed. It is an ASSERT because the requests below need the address.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return program.canReadLine(); }));
    const QUrl base(QString::fromUtf8(program.readLine()).trimmed());
    EXPECT_EQ(base.scheme(), "http");
    EXPECT_EQ(base.host(), "127.0.0.1");
    // port() gives -1 for a URL that names no port, so this also proves that the port is written
    // out.
    EXPECT_GT(base.port(), 0);
    // A trailing slash would make the path "/" and fail here: the line is the bare root that API
    // paths are resolved against.
    EXPECT_EQ(base.path(), "");

    QNetworkAccessManager network;
    QNetworkRequest request(base.resolved(QUrl("/api/workspaces")));
    request.setRawHeader("Authorization", "Bearer " + LocalCloudServer::developmentToken.toUtf8());
    QNetworkReply *reply = network.get(request);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return reply->isFinished(); }));
    // Deletion waits for the event loop, so the reply may still be read below, where no events are
    // processed in between.
    reply->deleteLater();
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QStringList names;
    // A body that is not the expected JSON also comes out as an empty array. In the "empty" case
    // it is the status check above that tells a true empty list from a failed answer.
    const QJsonArray workspaces
        = QJsonDocument::fromJson(reply->readAll()).object().value("data").toArray();
    for (const QJsonValue &workspace : workspaces)
        names.append(workspace.toObject().value("name").toString());
    EXPECT_EQ(names, GetParam().workspaces);
}

// The second row expects "Team" alone: a name given replaces the default workspace and does not
// add one beside it.
INSTANTIATE_TEST_SUITE_P(
    Table, LocalCloudProgram,
    testing::Values(ProgramCase {"defaults", {}, {"Local workspace"}},
                    ProgramCase {"named_workspace", {"--workspace", "Team"}, {"Team"}},
                    ProgramCase {"empty", {"--empty"}, {}}),
    [](const testing::TestParamInfo<ProgramCase> &info) { return std::string(info.param.name); });

// 70000 lies above 65535, the highest port there is. The program must end by itself with status 2
// and print nothing on standard output, where a caller would otherwise read an address.
TEST(LocalCloudProgramArguments, aPortOutOfRangeEndsWithUsageStatus)
{
    QProcess program;
    program.start(TestSupport::buildTreePath(QStringLiteral(TALLOWIN_LOCAL_CLOUD_PROGRAM)),
                  {"--port", "70000"});
    // The exit code means nothing while the program runs, so the test stops here if it did not end
    // in ten seconds.
    ASSERT_TRUE(program.waitForFinished(10'000));
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
}

// The second line is the publishable key whose Frontend API is the stand-in itself, as
// scripts/run hands it to the program for hosted sign-in.
TEST(LocalCloudProgramKey, printsThePublishableKeyOfItsSignInStandIn)
{
    QProcess program;
    program.start(TestSupport::buildTreePath(QStringLiteral(TALLOWIN_LOCAL_CLOUD_PROGRAM)),
                  {"--print-publishable-key"});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return program.canReadLine(); }));
    const QUrl base(QString::fromUtf8(program.readLine()).trimmed());
    // Waited for separately, since the two lines may arrive in different chunks.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return program.canReadLine(); }));
    const QString key = QString::fromUtf8(program.readLine()).trimmed();
    // An ASSERT because the next step cuts off exactly the eight characters of this prefix.
    ASSERT_TRUE(key.startsWith("pk_test_"));
    // What follows the prefix is Base64 of host, colon, port and a closing "$": for port 4000 the
    // decoded text ends in ":4000$". The port is taken from the first line, so both lines must
    // speak of the same server.
    EXPECT_EQ(QByteArray::fromBase64(key.mid(8).toLatin1()),
              QStringLiteral("127.0.0.1:%1$").arg(base.port()).toUtf8());

    QNetworkAccessManager network;
    // The same path asked twice: with the native marker it answers 200, and with the empty query,
    // which leaves the path bare, 400.
    for (const auto &[query, status] :
         {std::pair {QStringLiteral("?_is_native=1"), 200}, std::pair {QString(), 400}}) {
        QNetworkReply *reply = network.get(
            QNetworkRequest(base.resolved(QUrl(QStringLiteral("/v1/environment") + query))));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return reply->isFinished(); }));
        reply->deleteLater();
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status)
            << "native clients only";
    }
    program.terminate();
    program.waitForFinished(5'000);
}

// The program on a state file, and calls of the development user.
class StandInProgram
{
public:
    // Ends the child when an ASSERT leaves a test early. After an explicit stop() it finds the
    // process not running and does nothing.
    ~StandInProgram() { stop(); }

    static QString statePath()
    {
        // One fixed path under the test home, so a second start() finds the file the first run
        // left.
        return QDir(TestSupport::testHome())
            .filePath(".local/share/tallowin-local-cloud/state.sqlite");
    }

    // Starts the program and reads its address; false when it ended without printing one. It may
    // be called again on the same object after stop() or a kill, and then replaces `base`.
    bool start(QStringList arguments = {})
    {
        // A restarted program comes back on the same port, so a connection cached from the run
        // before would look usable for the new one although its other end is gone.
        network.clearConnectionCache();
        process.start(TestSupport::buildTreePath(QStringLiteral(TALLOWIN_LOCAL_CLOUD_PROGRAM)),
                      QStringList {"--state-file", statePath()} + arguments);
        // Also watches for the end of the process: a program that refuses to start prints no line,
        // and waiting for the line alone would last until the timeout.
        if (!TestSupport::waitUntil(
                [&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }))
            return false;
        base = QUrl(QString::fromUtf8(process.readLine()).trimmed());
        return base.isValid() && !base.isEmpty();
    }

    // SIGTERM, as scripts/run ends it: an ordinary quit.
    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        // These are EXPECTs, so a failure is recorded and the remaining checks still run, also
        // when the destructor calls.
        EXPECT_TRUE(process.waitForFinished(10'000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    // Returns at once with the request under way, which lets the kill test keep several going; the
    // caller waits for the reply and deletes it. An empty body object sends no body at all.
    QNetworkReply *send(const QByteArray &method, const QString &path, const QJsonObject &body = {})
    {
        QNetworkRequest request(base.resolved(QUrl(path)));
        request.setRawHeader("Authorization",
                             "Bearer " + LocalCloudServer::developmentToken.toUtf8());
        request.setRawHeader("Content-Type", "application/json");
        return body.isEmpty()
            ? network.sendCustomRequest(request, method)
            : network.sendCustomRequest(request, method, QJsonDocument(body).toJson());
    }

    // Sends and waits, then gives the "data" member alone. The status is dropped: a refused
    // request shows as an undefined value, which the callers turn into an empty string or list.
    QJsonValue call(const QByteArray &method, const QString &path, const QJsonObject &body = {})
    {
        QNetworkReply *reply = send(method, path, body);
        EXPECT_TRUE(TestSupport::waitUntil([&] { return reply->isFinished(); }));
        reply->deleteLater();
        return QJsonDocument::fromJson(reply->readAll()).object().value("data");
    }

    // The id of the first workspace listed, or an empty string when there is none.
    QString workspace() { return call("GET", "/api/workspaces")[0]["id"].toString(); }

    // The values of `key` in a list the API answers.
    QStringList listed(const QString &path, const QString &key = "id")
    {
        QJsonValue data = call("GET", path);
        // The events route answers an object with its rows under "events", where the other lists
        // answer the array itself.
        if (data.isObject())
            data = data["events"];
        QStringList values;
        // Goes through QVariant so that a number is read as text too: a value of 7 gives "7",
        // where toString() on the JSON value would give nothing.
        for (const QJsonValue &row : data.toArray())
            values.append(row[key].toVariant().toString());
        return values;
    }

    QProcess process;
    QUrl base;
    QNetworkAccessManager network;
};

// Three runs on one file: the first fills it, the second must find everything in it, and the third
// is told to begin anew.
TEST(LocalCloudProgramState, keepsTheWorkspaceThroughAnEndAndStartsAfreshWhenAsked)
{
    StandInProgram cloud;
    ASSERT_TRUE(cloud.start({"--demo-agent", "codex"}));
    const QString ws = cloud.workspace();
    const QString base = "/api/workspaces/" + ws;
    cloud.call("POST", base + "/agents", {{"agent_id", "ana"}, {"display_name", "Ana"}});
    const QString room
        = cloud.call("POST", base + "/work-packages", {{"objective", "Ship it"}})["id"].toString();
    const QString card
        = cloud.call("POST", base + "/tasks", {{"title", "Write the notes"}})["id"].toString();
    const QString discussion
        = cloud.call("POST", base + "/discussions", {{"name", "Planning"}})["id"].toString();
    const QJsonValue message = cloud.call("POST", base + "/events",
                                          {{"topic", "discussion"},
                                           {"type", "message"},
                                           {"subject_object_id", discussion},
                                           {"payload", QJsonObject {{"text", "hello"}}}});
    // An empty id would make the look-ups after the restart fail for a reason that has nothing to
    // do with the restart.
    ASSERT_FALSE(room.isEmpty());
    ASSERT_FALSE(card.isEmpty());
    // Read now, because the next start() overwrites `base`.
    const quint16 port = quint16(cloud.base.port());
    cloud.stop();

    // The second run asks for another tool and another workspace name. The name must have no
    // effect, since the file already holds a workspace, while the tool must be taken over.
    ASSERT_TRUE(cloud.start({"--demo-agent", "claude", "--workspace", "Another"}));
    EXPECT_EQ(cloud.base.port(), port) << "where its clients were told to reach it";
    EXPECT_EQ(cloud.listed("/api/workspaces"), QStringList {ws}) << "nothing made twice";
    EXPECT_TRUE(cloud.listed(base + "/agents", "agent_id").contains("ana"));
    EXPECT_TRUE(cloud.listed(base + "/work-packages").contains(room));
    EXPECT_TRUE(cloud.listed(base + "/tasks").contains(card));
    EXPECT_TRUE(cloud.listed(base + "/discussions").contains(discussion));
    EXPECT_TRUE(cloud.listed(base + "/events?limit=500").contains(message["id"].toString()));
    QStringList coderKinds;
    // Collects the kind of every row whose id is "coder". A list of exactly one "claude" proves
    // both that no second row was added and that the old kind "codex" was replaced.
    for (const QJsonValue &agent : cloud.call("GET", base + "/agents").toArray()) {
        if (agent["agent_id"] == "coder")
            coderKinds.append(agent["kind"].toString());
    }
    EXPECT_EQ(coderKinds, QStringList {"claude"}) << "one Coder, run by the tool asked for now";
    const QJsonValue next
        = cloud.call("POST", base + "/events", {{"topic", "t"}, {"type", "note"}});
    EXPECT_EQ(next["seq"].toInteger(),
              cloud.call("GET", base + "/events?latest=1")["next_cursor"].toInteger());
    // The numbering goes on where the first run stopped instead of starting again at 1.
    EXPECT_GT(next["seq"].toInteger(), message["seq"].toInteger());
    cloud.stop();
    // SQLite removes its write-ahead log when the last connection closes in good order, so a file
    // left here would mean the program quit without closing its database.
    EXPECT_FALSE(QFile::exists(StandInProgram::statePath() + "-wal")) << "closed, nothing pending";

    ASSERT_TRUE(cloud.start({"--fresh"}));
    const QString fresh = cloud.workspace();
    EXPECT_NE(fresh, ws);
    EXPECT_EQ(cloud.call("GET", "/api/workspaces")[0]["name"], "Local workspace");
    EXPECT_FALSE(cloud.listed("/api/workspaces/" + fresh + "/agents", "agent_id").contains("ana"));
}

// Writes of an area kept change by change: events, and memory objects with their revisions.
struct KillCase
{
    const char *name;
    const char *posted; // under the workspace
    // The limit is set well above the sixty answers the test waits for, so that one page can hold
    // every id.
    const char *listed;
};

class LocalCloudProgramKill : public testing::TestWithParam<KillCase>
{
};

TEST_P(LocalCloudProgramKill, aKillDuringAStreamOfWritesLosesNoWriteThatWasAnswered)
{
    const KillCase &c = GetParam();
    // Writes keep going, several at a time, until the stand-in is killed among them.
    QSet<QString> answered;
    // Counts requests as they are sent, including those the kill cuts off, and so bounds from
    // above what the file may hold.
    int sent = 0;
    StandInProgram cloud;
    ASSERT_TRUE(cloud.start());
    const QString base = "/api/workspaces/" + cloud.workspace();
    // A lambda cannot name itself, so it is handed itself as an argument. Each answered write
    // sends the next one, which makes one call of post() a chain with a single request under way
    // at a time.
    const auto post = [&](auto &self) -> void {
        ++sent;
        // One body serves both routes: it holds the fields of an event and those of a memory
        // object together.
        QNetworkReply *reply = cloud.send("POST", base + c.posted,
                                          {{"topic", "t"},
                                           {"type", "note"},
                                           {"title", QStringLiteral("Note %1").arg(sent)},
                                           {"payload", QJsonObject {{"n", sent}}},
                                           {"content", QJsonObject {{"n", sent}}}});
        // `reply` and `self` are captured by value, because the call that made them has returned
        // by the time the answer comes. The copied closure still refers to the test's own counter
        // and set.
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, self] {
            reply->deleteLater();
            const QJsonObject written
                = QJsonDocument::fromJson(reply->readAll()).object().value("data").toObject();
            // A write cut off by the kill ends here: it is not counted as answered, and its chain
            // sends nothing more.
            if (reply->error() != QNetworkReply::NoError || written.isEmpty())
                return;
            answered.insert(written.value("id").toString());
            self(self);
        });
    };
    // Six chains, so the kill falls among several writes.
    for (int i = 0; i < 6; ++i)
        post(post);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return answered.size() >= 60; }));
    // Taken before the kill, since QProcess no longer reports the id of a process that has ended.
    // SIGKILL cannot be caught, so the program gets no chance to save on its way out.
    const pid_t pid = pid_t(cloud.process.processId());
    ::kill(pid, SIGKILL);
    // First the system's view of the end, then QProcess's own, which must be reached before the
    // same object can start a process again.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return TestSupport::processEnded(pid); }));
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return cloud.process.state() == QProcess::NotRunning; }));
    // QProcess reports death by a signal as a crash, which shows that the program did not quit in
    // its ordinary way.
    EXPECT_EQ(cloud.process.exitStatus(), QProcess::CrashExit);
    const QSet<QString> before = answered;

    ASSERT_TRUE(cloud.start());
    QSet<QString> kept;
    for (const QString &id : cloud.listed(base + c.listed))
        kept.insert(id);
    // Checked in this direction only: a write may have been stored and its answer lost in the
    // kill, so the file may hold more ids than were answered.
    for (const QString &id : before)
        EXPECT_TRUE(kept.contains(id)) << "an answered write went: " << id.toStdString();
    EXPECT_LE(kept.size(), sent) << "only what was sent";
    // Events are numbered without gaps from 1: with 63 kept, the next one must get 64.
    if (QByteArray(c.name) == "events") {
        const QJsonValue next
            = cloud.call("POST", base + "/events", {{"topic", "t"}, {"type", "note"}});
        EXPECT_EQ(next["seq"].toInteger(), kept.size() + 1) << "no seq handed out twice";
    } else {
        // Each object was written once, so a second revision would mean that a write was applied
        // again when the file was read back.
        for (const QString &id : before) {
            const QJsonValue detail = cloud.call("GET", base + "/objects/" + id);
            EXPECT_EQ(detail["revisions"].toArray().size(), 1) << id.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LocalCloudProgramKill,
                         testing::Values(KillCase {"events", "/events", "/events?limit=500"},
                                         KillCase {"objects", "/objects", "/objects?limit=500"}),
                         [](const testing::TestParamInfo<KillCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(LocalCloudProgramState, refusesAFileANewerStandInWroteAndLeavesItAsItWas)
{
    const QString path = StandInProgram::statePath();
    // SQLite creates a missing file but not the directories above it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        // The block ends the life of the connection object and of its query before
        // removeDatabase(), which must not be called while either still uses the connection.
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "newer");
        database.setDatabaseName(path);
        ASSERT_TRUE(database.open());
        QSqlQuery query(database);
        // A version past this build's own.
        for (const QString &statement :
             {QStringLiteral("PRAGMA application_id=1414289219"),
              QStringLiteral("PRAGMA user_version=%1")
                  .arg(LocalCloud::StateFile::formatVersion + 1),
              QStringLiteral("CREATE TABLE kept (area TEXT, rows BLOB)")})
            ASSERT_TRUE(query.exec(statement));
        database.close();
    }
    QSqlDatabase::removeDatabase("newer");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The whole file in bytes, so a changed header or version field is noticed as well as a
    // changed row.
    const QByteArray before = file.readAll();
    file.close();

    QProcess program;
    program.start(TestSupport::buildTreePath(QStringLiteral(TALLOWIN_LOCAL_CLOUD_PROGRAM)),
                  {"--state-file", path});
    ASSERT_TRUE(program.waitForFinished(10'000));
    // Status 1, not the 2 that wrong arguments give.
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(program.readAllStandardOutput().isEmpty()) << "no address: nothing to reach";
    const QString said = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(said.contains("newer tallowin-local-cloud")) << said.toStdString();
    EXPECT_TRUE(said.contains("Nothing in it was changed")) << said.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// The stand-in's CPU time so far, in clock ticks.
qint64 cpuTicks(qint64 pid)
{
    // Read from Linux's /proc; -1 when the process is not there to be read.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the program's name, which may hold spaces: utime and stime are the 12th
    // and 13th of them.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Indexes 11 and 12 are the 12th and 13th fields, counted from zero. value() gives an empty
    // field for a line that is too short, which counts as 0.
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

qsizetype openDescriptors(qint64 pid)
{
    // Each open descriptor is one link in this directory. QDir::System is needed for links to
    // sockets and pipes, whose targets are no files on disk.
    return QDir(QStringLiteral("/proc/%1/fd").arg(pid))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
        .size();
}

// A stand-in given few descriptors takes every one it may; when connections with requests under
// way hold them all, it waits for one to come back rather than spinning on its listener (as
// Qt's own listener does), and then serves the person's request that waited.
TEST(LocalCloudProgramDescriptors, takesAllItMayAndWaitsOutTheLackOfThem)
{
    // The soft limit starts below the hard one, so that the program's raising of it can be seen.
    constexpr rlim_t soft = 48;
    constexpr rlim_t hard = 96;
    QProcess program;
    // Runs in the child between fork and exec, so the limits hold for the program and not for the
    // test, which opens more sockets than that itself.
    program.setChildProcessModifier([] {
        const rlimit tight {soft, hard};
        ::setrlimit(RLIMIT_NOFILE, &tight);
    });
    program.start(TestSupport::buildTreePath(QStringLiteral(TALLOWIN_LOCAL_CLOUD_PROGRAM)), {});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return program.canReadLine(); }));
    const QUrl base(QString::fromUtf8(program.readLine()).trimmed());
    const qint64 pid = program.processId();

    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
    QByteArray files;
    for (const QByteArray &line : limits.readAll().split('\n')) {
        // Leaves the two numbers and the unit, as in "96 96 files"; the first shows that the soft
        // limit went from 48 to 96.
        if (line.startsWith("Max open files"))
            files = line.mid(14).simplified();
    }
    EXPECT_TRUE(files.startsWith(QByteArray::number(hard) + ' ' + QByteArray::number(hard)))
        << files.toStdString();

    // More connections than descriptors, each with a request under way (so none can be let go).
    std::vector<std::unique_ptr<QTcpSocket>> busy;
    // 120 connections against 96 descriptors, so some must wait to be accepted.
    for (rlim_t i = 0; i < hard + 24; ++i) {
        busy.push_back(std::make_unique<QTcpSocket>());
        busy.back()->connectToHost(QHostAddress::LocalHost, quint16(base.port()));
        // The header is not closed by an empty line, so the server has to go on waiting for the
        // rest of it.
        busy.back()->write("GET /api/workspaces HTTP/1.1\r\n");
    }
    // All but the few it keeps free.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return openDescriptors(pid) >= qsizetype(hard) - 4; }))
        << openDescriptors(pid);
    QTcpSocket person;
    QByteArray answer;
    QObject::connect(&person, &QTcpSocket::readyRead, [&] { answer += person.readAll(); });
    person.connectToHost(QHostAddress::LocalHost, quint16(base.port()));
    // A complete request, unlike those above, so it can be answered as soon as its connection is
    // taken.
    person.write("GET /api/workspaces HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer "
                 + LocalCloudServer::developmentToken.toUtf8() + "\r\n\r\n");

    // Waiting costs it nothing to speak of: a spin takes every tick of the half second.
    const qint64 before = cpuTicks(pid);
    TestSupport::processEventsFor(std::chrono::milliseconds(500));
    const qint64 spent = cpuTicks(pid) - before;
    // With 100 ticks to the second the bound is 10, while a spin through the half second would use
    // about 50.
    EXPECT_LT(spent, ::sysconf(_SC_CLK_TCK) / 10) << "ticks in half a second";

    // abort() closes without waiting for anything, which gives the program forty descriptors back
    // for the connections in its queue.
    for (std::size_t i = 0; i < 40; ++i)
        busy[i]->abort();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return answer.startsWith("HTTP/1.1 200 OK"); }))
        << answer.left(200).toStdString();
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(5'000));
}

} // namespace

} // namespace local_cloud_program_test
