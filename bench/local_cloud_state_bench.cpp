// What a request to the stand-in costs as its workspace grows, with its state kept in a file as
// scripts/run keeps it: each case holds 0, 1,000, 4,000 or 16,000 items, made by requests before
// the file is given (so making them costs no saves), and then times one request, its save included,
// over a connection kept alive as the program's is. One case per kept area times a write to one of
// that area's items; the request cases time a read ("GET /agents") and a write ("POST /events") in
// a workspace whose board holds that many cards. A route case's stand-in is started again on its
// file before its read is timed, as the program starts on one (the heap its making left would
// otherwise give the read a cost of its own that hangs on the cases run before it in the process).
// The stand-in runs on a thread of its own and what is timed is that thread's CPU time for the
// request, the stand-in's own work (on a loaded machine the wall time is mostly waiting). At the
// end it prints each case's time per request at each size and its growth from 1,000 to 16,000
// items, whole and per doubling (the median of the repetitions). Run with --benchmark_repetitions=N
// for a spread, or bench/local-cloud-state-rounds to compare two builds round by round;
// `--benchmark_filter='/1000/'` is the short pass. With `--year` every route is also read on one
// file holding every area the routes read, at a year of work (1,000,000 events, 100,000 cards,
// 100,000 objects) and at 1,000 items, side by side, and the table at the end gives each route's
// cost on both and their ratio (`--benchmark_filter='^BM_YearRoute/'` for that pass alone).
#include "local_cloud_server.h"

#include "account_deletions.h"
#include "collections.h"
#include "community_personas.h"
#include "hosted_auth.h"
#include "hosted_projects.h"
#include "memory_objects.h"
#include "orchestration_records.h"
#include "persona_catalog.h"
#include "sample_figures.h"
#include "state_file.h"
#include "year_of_work.h"

#include "tallowin_kit/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <pthread.h>
#include <time.h>

namespace {

using Headers = QList<std::pair<QByteArray, QByteArray>>;

struct Request
{
    QByteArray method;
    QString path;
    QByteArray body;
    Headers headers;
};

Request jsonRequest(const QByteArray &method, const QString &path, const QJsonObject &body = {},
                    const Headers &headers = {})
{
    return {method, path,
            body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact),
            headers};
}

struct Reply
{
    int status = 0;
    QJsonObject json;
    QByteArray authorization; // the reply's own (a hosted client's token)

    QString text(const char *key) const
    {
        return json.value("data").toObject().value(QLatin1String(key)).toString();
    }
};

// Spins the event loop (the server and the client share the thread) until `done`; false when
// it took longer than a minute.
bool spinUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 60'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// One connection, kept alive; requests go out several at a time and their replies come back in
// order.
class Client
{
public:
    explicit Client(const QUrl &base)
        : m_base(base)
    {
        connect();
    }

    QList<Reply> send(const QList<Request> &requests)
    {
        // A stand-in held while other cases ran has closed its idle connection.
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            connect();
        QByteArray out;
        for (const Request &request : requests) {
            out += request.method + ' ' + request.path.toUtf8()
                + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer "
                + LocalCloud::LocalCloudServer::developmentToken.toUtf8() + "\r\n";
            for (const auto &[name, value] : request.headers)
                out += name + ": " + value + "\r\n";
            const bool typed = std::any_of(
                request.headers.cbegin(), request.headers.cend(),
                [](const auto &header) { return header.first.toLower() == "content-type"; });
            if (!request.body.isEmpty() && !typed)
                out += "Content-Type: application/json\r\n";
            out += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\n\r\n"
                + request.body;
        }
        m_socket.write(out);
        QList<Reply> replies;
        spinUntil([&] {
            m_buffer += m_socket.readAll();
            while (std::optional<Reply> reply = take())
                replies.append(*reply);
            return replies.size() >= requests.size()
                || m_socket.state() != QAbstractSocket::ConnectedState;
        });
        return replies;
    }

private:
    void connect()
    {
        m_socket.abort();
        m_buffer.clear();
        m_socket.connectToHost(m_base.host(), quint16(m_base.port()));
        spinUntil([this] { return m_socket.state() == QAbstractSocket::ConnectedState; });
    }

    std::optional<Reply> take()
    {
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return std::nullopt;
        const QByteArray head = m_buffer.left(end);
        qsizetype length = 0;
        QByteArray authorization;
        for (const QByteArray &line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
            if (line.toLower().startsWith("authorization:"))
                authorization = line.mid(14).trimmed();
        }
        if (m_buffer.size() < end + 4 + length)
            return std::nullopt;
        Reply reply;
        reply.status = head.mid(9, 3).toInt();
        reply.authorization = authorization;
        reply.json = QJsonDocument::fromJson(m_buffer.mid(end + 4, length)).object();
        m_buffer.remove(0, end + 4 + length);
        return reply;
    }

    QUrl m_base;
    QTcpSocket m_socket;
    QByteArray m_buffer;
};

// The stand-in with one workspace, on a thread of its own as the program is a process of its
// own (its allocations and its time are its own), its state in memory until `keepInFile`.
class StandIn
{
public:
    StandIn()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        inServer([this] {
            m_server = std::make_unique<LocalCloud::LocalCloudServer>(&m_clock);
            m_server->listen();
            pthread_getcpuclockid(pthread_self(), &m_cpuClock);
        });
        client = std::make_unique<Client>(m_server->baseUrl());
        ws = call(jsonRequest("POST", "/api/workspaces", {{"name", "Crew"}})).text("id");
        base = "/api/workspaces/" + ws;
        filePath = m_folder.filePath(QStringLiteral("state.sqlite"));
    }
    // The stand-in started on the state file at `path` as the program starts on one, the
    // workspace `workspace` of that file its own; `inFile` says whether the file was taken.
    StandIn(const QString &path, const QString &workspace)
        : filePath(path)
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        inServer([&] {
            m_server = std::make_unique<LocalCloud::LocalCloudServer>(&m_clock);
            LocalCloud::StateFile::Opened opened = LocalCloud::StateFile::open(path);
            if (opened.file) {
                state().keepIn(std::move(opened.file));
                inFile = true;
            }
            m_server->listen();
            pthread_getcpuclockid(pthread_self(), &m_cpuClock);
        });
        client = std::make_unique<Client>(m_server->baseUrl());
        ws = workspace;
        base = "/api/workspaces/" + ws;
    }
    ~StandIn()
    {
        client.reset();
        inServer([this] { m_server.reset(); });
        m_thread.quit();
        m_thread.wait();
    }
    StandIn(const StandIn &) = delete;
    StandIn &operator=(const StandIn &) = delete;

    // Runs `work` on the stand-in's thread, and returns once it ran.
    void inServer(const std::function<void()> &work)
    {
        QMetaObject::invokeMethod(&m_context, work, Qt::BlockingQueuedConnection);
    }
    // Its state, to reach from `inServer` only.
    LocalCloud::CloudState &state() { return m_server->state(); }
    // Whether the state is kept in its file yet, and where.
    bool inFile = false;
    QString filePath;

    Reply call(const Request &request)
    {
        Reply reply = client->send({request}).value(0);
        // A hosted client's token is rotated by each reply: the next request brings the new
        // one, as the program's client does (an old one is let go after a few rotations).
        if (!reply.authorization.isEmpty())
            noted.insert(QStringLiteral("client-token"), QString::fromUtf8(reply.authorization));
        return reply;
    }

    // A new connection: the one held may be closed by now without its end read yet (the
    // stand-in's thread was busy past the idle time, and closes it once free).
    void reconnect() { client = std::make_unique<Client>(m_server->baseUrl()); }

    // The CPU time the stand-in's thread has taken, in seconds.
    double serverSeconds() const
    {
        timespec spent {};
        clock_gettime(m_cpuClock, &spent);
        return double(spent.tv_sec) + double(spent.tv_nsec) / 1e9;
    }

    // Makes `count` items, `item(n)` each, a batch of requests at a time; false when one was
    // refused.
    bool fill(int count, const std::function<Request(int n)> &item)
    {
        for (int from = 0; from < count; from += 200) {
            QList<Request> batch;
            for (int n = from; n < std::min(count, from + 200); ++n)
                batch.append(item(n));
            const QList<Reply> replies = client->send(batch);
            if (replies.size() != batch.size())
                return false;
            for (const Reply &reply : replies) {
                if (reply.status == 0 || reply.status >= 400)
                    return false;
            }
        }
        return true;
    }

    // From now on the state is kept in a file as scripts/run keeps it (the first save writes
    // everything held). That save's log is then folded into the file, so every case's timed
    // writes start on an empty log: at 16,000 items the save's own commit folds it, at 1,000 it
    // does not, and the log's first checkpoint came early among the timed writes of the small
    // cases alone.
    bool keepInFile()
    {
        bool kept = false;
        inServer([&] {
            LocalCloud::StateFile::Opened opened = LocalCloud::StateFile::open(filePath);
            if (!opened.file)
                return;
            state().keepIn(std::move(opened.file));
            kept = !state().saveChanges();
        });
        return kept && foldLog();
    }

    // Folds the file's log into it; false when it could not be folded whole.
    bool foldLog()
    {
        bool folded = false;
        {
            QSqlDatabase database
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("folding"));
            database.setDatabaseName(filePath);
            if (database.open()) {
                // Its first column is 1 when the log could not be folded whole.
                QSqlQuery fold(database);
                folded = fold.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) && fold.next()
                    && fold.value(0).toInt() == 0;
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("folding"));
        return folded;
    }

    // Keeps the state in its file and starts the stand-in again on it, on its own thread, as the
    // program starts on its file: the state is then laid out in the heap as a start reads it
    // back, not among the holes its making left (whose shape hangs on what ran before it in the
    // process). False when the file could not be kept or read back.
    bool startAgain()
    {
        if (!inFile && !keepInFile())
            return false;
        client.reset();
        bool kept = false;
        inServer([&] {
            m_server.reset();
            m_server = std::make_unique<LocalCloud::LocalCloudServer>(&m_clock);
            LocalCloud::StateFile::Opened opened = LocalCloud::StateFile::open(filePath);
            if (opened.file) {
                state().keepIn(std::move(opened.file));
                kept = true;
            }
            m_server->listen();
        });
        client = std::make_unique<Client>(m_server->baseUrl());
        inFile = kept;
        return kept;
    }

    // The size of the file, its log folded in.
    qint64 fileBytes() const { return QFileInfo(filePath).size(); }

    std::unique_ptr<Client> client;
    QString ws;
    QString base;
    // Ids a case notes while it makes its items, for its write.
    QHash<QString, QString> noted;

private:
    QTemporaryDir m_folder;
    TallowinKit::SystemClock m_clock;
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<LocalCloud::LocalCloudServer> m_server;
    clockid_t m_cpuClock {};
};

QJsonObject note(int n)
{
    return {{"topic", "note"}, {"type", "note"}, {"payload", QJsonObject {{"n", n}}}};
}

// The metadata of the `n`th write of a source: the connection signs as the person, whose writes
// count for the source their metadata names (a hundred of them, so a page of them is full).
QJsonObject sourceOf(int n)
{
    return {{"source", QStringLiteral("source-%1").arg(n % 100)}};
}

// One kept area: how its items are made, and the write timed.
struct AreaCase
{
    const char *area; // as the state file names it
    // What the items need first (a room, a key), and what the write changes.
    std::function<void(StandIn &)> prepare;
    // Item `n`, made by a request (none: `prepare` puts them in place).
    std::optional<std::function<Request(StandIn &, int n)>> item;
    // The write, the `i`th time.
    std::function<Request(StandIn &, int i)> write;
};

// Notes the reply's `key` (a member of its record `within`, when given).
void noteId(StandIn &in, const char *name, const Request &request, const char *key = "id",
            const char *within = nullptr)
{
    const QJsonObject data = in.call(request).json.value("data").toObject();
    const QJsonObject record = within ? data.value(QLatin1String(within)).toObject() : data;
    in.noted.insert(QLatin1String(name), record.value(QLatin1String(key)).toString());
}

const QList<AreaCase> &areaCases()
{
    static const QList<AreaCase> cases {
        {"events", [](StandIn &) {},
         [](StandIn &in, int n) { return jsonRequest("POST", in.base + "/events", note(n)); },
         [](StandIn &in, int i) { return jsonRequest("POST", in.base + "/events", note(i)); }},
        {"tasks",
         [](StandIn &in) {
             noteId(in, "card", jsonRequest("POST", in.base + "/tasks", {{"title", "Held"}}));
             in.call(jsonRequest("POST", in.base + "/tasks/" + in.noted["card"] + "/claim",
                                 {{"agent_id", "ana"}, {"lease_seconds", 86400}}));
         },
         [](StandIn &in, int n) {
             return jsonRequest("POST", in.base + "/tasks",
                                {{"title", QStringLiteral("Card %1").arg(n)}});
         },
         [](StandIn &in, int) {
             return jsonRequest("POST", in.base + "/tasks/" + in.noted["card"] + "/heartbeat",
                                {{"agent_id", "ana"}});
         }},
        {"board",
         [](StandIn &in) {
             noteId(in, "room",
                    jsonRequest("POST", in.base + "/work-packages", {{"objective", "Ship"}}));
         },
         [](StandIn &in, int n) {
             return jsonRequest("POST", in.base + "/work-packages",
                                {{"objective", QStringLiteral("Room %1").arg(n)}});
         },
         [](StandIn &in, int i) {
             return jsonRequest("PATCH", in.base + "/work-packages/" + in.noted["room"],
                                {{"summary", QStringLiteral("Step %1").arg(i)}});
         }},
        {"roster",
         [](StandIn &in) {
             in.call(
                 jsonRequest("POST", in.base + "/agents",
                             {{"agent_id", "ana"}, {"display_name", "Ana"}, {"kind", "claude"}}));
         },
         [](StandIn &in, int n) {
             return jsonRequest("POST", in.base + "/agents",
                                {{"agent_id", QStringLiteral("agent-%1").arg(n)},
                                 {"display_name", QStringLiteral("Agent %1").arg(n)},
                                 {"kind", "codex"}});
         },
         [](StandIn &in, int i) {
             return jsonRequest("PATCH", in.base + "/agents/ana",
                                {{"display_name", QStringLiteral("Ana %1").arg(i)}});
         }},
        {"discussions",
         [](StandIn &in) {
             noteId(in, "discussion",
                    jsonRequest("POST", in.base + "/discussions", {{"name", "Planning"}}));
         },
         [](StandIn &in, int n) {
             return jsonRequest("POST", in.base + "/discussions",
                                {{"name", QStringLiteral("Discussion %1").arg(n)}});
         },
         [](StandIn &in, int i) {
             return jsonRequest("PATCH", in.base + "/discussions/" + in.noted["discussion"],
                                {{"name", QStringLiteral("Planning %1").arg(i % 2)}});
         }},
        {"memory",
         [](StandIn &in) {
             noteId(
                 in, "object",
                 jsonRequest("POST", in.base + "/objects", {{"type", "note"}, {"title", "Idea"}}));
         },
         [](StandIn &in, int n) {
             return jsonRequest("POST", in.base + "/objects",
                                {{"type", "note"}, {"title", QStringLiteral("Note %1").arg(n)}});
         },
         [](StandIn &in, int i) {
             return jsonRequest("PATCH", in.base + "/objects/" + in.noted["object"],
                                {{"title", QStringLiteral("Idea %1").arg(i)}});
         }},
        {"facts", [](StandIn &) {},
         [](StandIn &in, int n) {
             return jsonRequest("PUT", in.base + QStringLiteral("/facts/fact-%1").arg(n),
                                {{"value", n}});
         },
         [](StandIn &in, int i) {
             return jsonRequest("PUT", in.base + "/facts/lead", {{"value", i}});
         }},
        {"relationships", [](StandIn &) {},
         [](StandIn &in, int n) {
             return jsonRequest("POST", in.base + "/relationships",
                                {{"source_object_id", "obj_a"},
                                 {"target_object_id", QStringLiteral("obj_%1").arg(n)},
                                 {"type", "relates_to"}});
         },
         [](StandIn &in, int i) {
             return jsonRequest("POST", in.base + "/relationships",
                                {{"source_object_id", "obj_b"},
                                 {"target_object_id", QStringLiteral("obj_%1").arg(i)},
                                 {"type", "relates_to"}});
         }},
        {"collections",
         [](StandIn &in) {
             noteId(in, "collection",
                    jsonRequest("POST", in.base + "/collections", {{"name", "Reading"}}));
         },
         [](StandIn &in, int n) {
             return jsonRequest("POST", in.base + "/collections",
                                {{"name", QStringLiteral("Collection %1").arg(n)}});
         },
         [](StandIn &in, int i) {
             return jsonRequest("PATCH", in.base + "/collections/" + in.noted["collection"],
                                {{"name", QStringLiteral("Reading %1").arg(i % 2)}});
         }},
        {"source-activity",
         [](StandIn &in) {
             noteId(in, "key",
                    jsonRequest("POST", in.base + "/provision-key", {{"client", "claude"}}),
                    "api_key");
         },
         [](StandIn &in, int n) {
             return jsonRequest("POST", in.base + "/objects",
                                {{"type", "note"},
                                 {"title", QStringLiteral("Tool %1").arg(n)},
                                 {"metadata", sourceOf(n)}},
                                {{"x-api-key", in.noted["key"].toUtf8()}});
         },
         [](StandIn &in, int i) {
             return jsonRequest("POST", in.base + "/objects",
                                {{"type", "note"},
                                 {"title", QStringLiteral("More %1").arg(i)},
                                 {"metadata", sourceOf(i)}},
                                {{"x-api-key", in.noted["key"].toUtf8()}});
         }},
        {"subscriptions",
         [](StandIn &in) {
             in.call(jsonRequest("POST", in.base + "/subscriptions", {{"subscriber", "desk"}}));
         },
         [](StandIn &in, int n) {
             return jsonRequest("POST", in.base + "/subscriptions",
                                {{"subscriber", QStringLiteral("desk-%1").arg(n)}});
         },
         [](StandIn &in, int i) {
             return jsonRequest("POST", in.base + "/subscriptions/desk/commit",
                                {{"cursor", i + 1}});
         }},
        {"permissions", [](StandIn &) {},
         [](StandIn &in, int n) {
             return jsonRequest("POST", in.base + "/permission-requests",
                                {{"agent_id", "ana"},
                                 {"action", "run"},
                                 {"detail", QStringLiteral("step %1").arg(n)}});
         },
         [](StandIn &in, int i) {
             return jsonRequest("POST", in.base + "/permission-requests",
                                {{"agent_id", "bo"},
                                 {"action", "run"},
                                 {"detail", QStringLiteral("step %1").arg(i)}});
         }},
        // At most 1,000 answers are kept per workspace, so the items lie in several.
        {"idempotent-replies", [](StandIn &) {},
         [](StandIn &in, int n) {
             if (n % 1000 == 0)
                 in.noted.insert(QStringLiteral("ws%1").arg(n / 1000),
                                 in.call(jsonRequest("POST", "/api/workspaces",
                                                     {{"name", QStringLiteral("Crew %1").arg(n)}}))
                                     .text("id"));
             return jsonRequest("POST",
                                "/api/workspaces/" + in.noted[QStringLiteral("ws%1").arg(n / 1000)]
                                    + "/events",
                                note(n), {{"Idempotency-Key", QByteArray::number(n)}});
         },
         [](StandIn &in, int i) {
             return jsonRequest("POST", in.base + "/events", note(i),
                                {{"Idempotency-Key", "write-" + QByteArray::number(i)}});
         }},
        // At most ten live webhooks a room.
        {"webhooks",
         [](StandIn &in) {
             noteId(in, "room",
                    jsonRequest("POST", in.base + "/work-packages", {{"objective", "Ship"}}));
             noteId(in, "webhook",
                    jsonRequest("POST",
                                in.base + "/work-packages/" + in.noted["room"] + "/webhooks",
                                {{"name", "CI"}}),
                    "id", "webhook");
         },
         [](StandIn &in, int n) {
             if (n % 10 == 0)
                 noteId(in, "rooms",
                        jsonRequest("POST", in.base + "/work-packages", {{"objective", "Hooks"}}));
             return jsonRequest("POST",
                                in.base + "/work-packages/" + in.noted["rooms"] + "/webhooks",
                                {{"name", QStringLiteral("Hook %1").arg(n)}});
         },
         [](StandIn &in, int) {
             return jsonRequest("POST",
                                in.base + "/work-packages/" + in.noted["room"] + "/webhooks/"
                                    + in.noted["webhook"] + "/rotate");
         }},
        // At most five remote agents a room.
        {"remote-agents",
         [](StandIn &in) {
             noteId(in, "room",
                    jsonRequest("POST", in.base + "/work-packages", {{"objective", "Ship"}}));
             noteId(in, "agent",
                    jsonRequest("POST",
                                in.base + "/work-packages/" + in.noted["room"] + "/remote-agents",
                                {{"name", "Far"}}),
                    "id", "remote_agent");
         },
         [](StandIn &in, int n) {
             if (n % 5 == 0)
                 noteId(in, "rooms",
                        jsonRequest("POST", in.base + "/work-packages", {{"objective", "Far"}}));
             return jsonRequest("POST",
                                in.base + "/work-packages/" + in.noted["rooms"] + "/remote-agents",
                                {{"name", QStringLiteral("Far %1").arg(n)}});
         },
         [](StandIn &in, int) {
             return jsonRequest("POST",
                                in.base + "/work-packages/" + in.noted["room"] + "/remote-agents/"
                                    + in.noted["agent"] + "/rotate");
         }},
        {"devices", [](StandIn &) {},
         [](StandIn &, int n) {
             return jsonRequest(
                 "POST", "/api/devices",
                 {{"token", QStringLiteral("push-%1").arg(n)}, {"platform", "linux"}});
         },
         [](StandIn &, int i) {
             return jsonRequest("POST", "/api/devices",
                                {{"token", "push-desk"},
                                 {"platform", "linux"},
                                 {"app_version", QString::number(i)}});
         }},
        {"client-states", [](StandIn &) {},
         [](StandIn &, int n) {
             return jsonRequest("PUT", QStringLiteral("/api/client-state/device-%1").arg(n),
                                {{"open", n}});
         },
         [](StandIn &, int i) {
             return jsonRequest("PUT", "/api/client-state/desk", {{"open", i}});
         }},
        // Only the development user calls the routes: the others' deletions are put in place.
        {"account-deletions",
         [](StandIn &in) {
             in.inServer([&] {
                 auto &deletions = in.state().area<LocalCloud::AccountDeletions>();
                 for (int n = 0; n < in.noted.value("items").toInt(); ++n)
                     deletions.byUser.insert(QStringLiteral("user-%1").arg(n),
                                             {in.state().timestamp(), in.state().purgeTimestamp()});
             });
         },
         std::nullopt,
         [](StandIn &, int i) {
             return i % 2 == 0
                 ? jsonRequest("POST", "/api/me/account-deletion", {{"confirm", "delete"}})
                 : jsonRequest("DELETE", "/api/me/account-deletion");
         }},
        {"community",
         [](StandIn &in) {
             noteId(in, "entry",
                    jsonRequest("POST", "/api/community/personas",
                                {{"recipe", QJsonObject {{"id", "r"}, {"name", "Reviewer"}}}}));
             in.inServer([&] {
                 in.state().area<LocalCloud::CommunityPersonas>().publish(in.noted["entry"]);
             });
         },
         [](StandIn &, int n) {
             return jsonRequest(
                 "POST", "/api/community/personas",
                 {{"recipe",
                   QJsonObject {{"id", QStringLiteral("r%1").arg(n)}, {"name", "Helper"}}}});
         },
         [](StandIn &in, int) {
             return jsonRequest("POST", "/api/community/personas/" + in.noted["entry"] + "/like");
         }},
        {"hosted-auth", [](StandIn &) {},
         [](StandIn &, int) { return jsonRequest("POST", "/v1/client?_is_native=1"); },
         [](StandIn &, int) { return jsonRequest("POST", "/v1/client?_is_native=1"); }},
        {"hosted-projects",
         [](StandIn &in) {
             in.inServer([&] {
                 in.state().area<LocalCloud::HostedProjects>().limits.maxProjectsPerOwner
                     = 1'000'000;
             });
             noteId(in, "project",
                    jsonRequest("POST", "/api/hosted-projects",
                                {{"name", "Site"}, {"visibility", "private"}}));
         },
         [](StandIn &, int n) {
             return jsonRequest(
                 "POST", "/api/hosted-projects",
                 {{"name", QStringLiteral("Site %1").arg(n)}, {"visibility", "private"}});
         },
         [](StandIn &in, int i) {
             return jsonRequest("PATCH", "/api/hosted-projects/" + in.noted["project"],
                                {{"name", QStringLiteral("Site %1").arg(i % 2)}});
         }},
        // Templates are seeded (the server makes them elsewhere); each use is kept.
        {"orchestration",
         [](StandIn &in) {
             in.inServer([&] {
                 in.state().area<LocalCloud::OrchestrationRecords>().templates[in.ws].append(
                     {{"id", "tpl_1"}, {"name", "Review"}});
             });
         },
         [](StandIn &in, int n) {
             return jsonRequest("POST", in.base + "/dispatch-templates/tpl_1/apply",
                                {{"discussion_id", QStringLiteral("disc_%1").arg(n)}});
         },
         [](StandIn &in, int i) {
             return jsonRequest("POST", in.base + "/dispatch-templates/tpl_1/apply",
                                {{"discussion_id", QStringLiteral("disc_w%1").arg(i)}});
         }},
        {"artifact-bytes", [](StandIn &) {},
         [](StandIn &in, int n) {
             return Request {"POST",
                             in.base + QStringLiteral("/artifacts?filename=f%1.txt").arg(n),
                             "the notes " + QByteArray::number(n),
                             {}};
         },
         [](StandIn &in, int i) {
             return Request {"POST",
                             in.base + QStringLiteral("/artifacts?filename=w%1.txt").arg(i),
                             "more notes " + QByteArray::number(i),
                             {}};
         }},
        // The workspaces, their keys and the sign-ins.
        {"core", [](StandIn &) {},
         [](StandIn &in, int n) {
             return jsonRequest(
                 "POST", in.base + "/provision-key",
                 {{"client", "claude"}, {"device_id", QStringLiteral("device-%1").arg(n)}});
         },
         [](StandIn &in, int i) {
             return jsonRequest("PATCH", in.base, {{"name", QStringLiteral("Crew %1").arg(i)}});
         }},
    };
    return cases;
}

const AreaCase *areaCase(const char *name)
{
    for (const AreaCase &area : areaCases()) {
        if (qstrcmp(area.area, name) == 0)
            return &area;
    }
    return nullptr;
}

// Makes `count` items of a workspace's own, `item(n)` each, a batch at a time (as
// StandIn::fill).
using Items = std::function<Request(StandIn &, int n)>;

// One read of a GET route of the router: the items of the area it reads (an area case's, by
// name, or its own), and the request, whose path is the route's pattern with "{ws}" the
// workspace and every other capture the id noted under its name (`captures` names another
// note for a capture, or a value as it is after "=").
struct RouteCase
{
    QString pattern; // as the router lists it
    const char *area; // whose items it reads (an area case's name, or its own below)
    QString query = {};
    QHash<QString, QString> captures = {};
    // What the read needs besides the area's items (made after them).
    std::function<void(StandIn &)> after = {};
    // A read answered with a refusal (a public page asked without what a browser brings) still
    // costs what the route looks up: any answer below 500 is taken.
    bool refusalTaken = false;
};

Request hostedClient(StandIn &, int)
{
    return jsonRequest("POST", "/v1/client?_is_native=1");
}

// Each a note of the client's token, for the reads that need one.
void noteHostedClient(StandIn &in)
{
    in.inServer([&] {
        LocalCloud::AuthAccount developer;
        developer.id = LocalCloud::LocalCloudServer::developmentUser.id;
        developer.email = LocalCloud::LocalCloudServer::developmentUser.email;
        developer.password = QStringLiteral("correct horse");
        in.state().area<LocalCloud::HostedAuthStandIn>().addAccount(developer);
    });
    const Reply client = in.call(hostedClient(in, 0));
    in.noted.insert("client-token", QString::fromUtf8(client.authorization));
    Request signIn {"POST",
                    "/v1/client/sign_ins?_is_native=1",
                    "identifier=dev%40tallowin.local",
                    {{"Authorization", client.authorization},
                     {"Content-Type", "application/x-www-form-urlencoded"}}};
    const Reply started = in.call(signIn);
    in.noted.insert("sign-in", started.json.value("response").toObject().value("id").toString());
    Request signUp {"POST",
                    "/v1/client/sign_ups?_is_native=1",
                    "email_address=new%40tallowin.local&password=correct%20horse",
                    {{"Authorization", client.authorization},
                     {"Content-Type", "application/x-www-form-urlencoded"}}};
    in.noted.insert("sign-up",
                    in.call(signUp).json.value("response").toObject().value("id").toString());
}

// Every GET route the router lists has its cases here (a route without one is a case that
// fails, naming it); the read is the one its clients make most, a page of 50 where it pages.
const QList<RouteCase> &routeCases()
{
    static const QString ws = QStringLiteral("/api/workspaces/{ws}");
    static const QList<RouteCase> cases {
        {"/api/workspaces", "workspaces"},
        {ws, "workspaces"},
        {ws + "/agents", "roster", "?limit=50"},
        {ws + "/hosts", "hosts", "?limit=50"},
        // The commands sent to the host, made for each read: they expire within minutes.
        {ws + "/hosts/{host}/commands",
         "hosts",
         "?limit=50",
         {},
         [](StandIn &in) {
             QList<Request> commands;
             for (int n = 0; n < 50; ++n)
                 commands.append(jsonRequest(
                     "POST", in.base + "/hosts/" + in.noted["host"] + "/commands",
                     {{"agent_id", QStringLiteral("agent-%1").arg(n)}, {"action", "start"}}));
             in.client->send(commands);
         }},
        {ws + "/events", "events", "?limit=50"},
        {ws + "/subscriptions/{subscriber}/poll", "poll", "?limit=50", {{"subscriber", "=desk"}}},
        {ws + "/objects", "memory", "?limit=50"},
        {ws + "/objects", "archived", "?archived=true&limit=50"},
        {ws + "/objects/{id}", "memory", "", {{"id", "object"}}},
        {ws + "/relationships", "relationships", "?limit=50"},
        {ws + "/collections", "collections", "?limit=50"},
        {ws + "/collections/{id}", "collections", "", {{"id", "collection"}}},
        {ws + "/collections/{id}/activity", "collections", "?limit=50", {{"id", "collection"}}},
        {ws + "/collections/{id}/objects", "members", "?limit=50", {{"id", "collection"}}},
        {ws + "/collections/{id}/related", "members", "?limit=50", {{"id", "collection"}}},
        {"/workspaces/{ws}/collections", "collections", "?limit=50"},
        {"/workspaces/{ws}/collections/{id}", "collections", "", {{"id", "collection"}}},
        {"/workspaces/{ws}/collections/{id}/activity",
         "collections",
         "?limit=50",
         {{"id", "collection"}}},
        {"/workspaces/{ws}/collections/{id}/objects",
         "members",
         "?limit=50",
         {{"id", "collection"}}},
        {"/workspaces/{ws}/collections/{id}/related",
         "members",
         "?limit=50",
         {{"id", "collection"}}},
        {ws + "/source-activity", "source-activity", "?limit=50"},
        {ws + "/facts", "facts", "?limit=50"},
        {ws + "/facts/{key}", "facts", "", {{"key", "=fact-0"}}},
        {ws + "/permission-requests", "permissions", "?limit=50"},
        {ws + "/decisions", "decisions", "?limit=50"},
        {ws + "/dispatch-templates", "templates", "?limit=50"},
        {ws + "/tasks", "tasks", "?limit=50"},
        {ws + "/work-packages", "board"},
        {ws + "/work-packages/{room}", "board"},
        {ws + "/work-packages/{room}/webhooks", "webhooks"},
        {ws + "/work-packages/{room}/remote-agents", "remote-agents"},
        // The public guide for a room's remote agents, under both its paths.
        {"/api/inbox/guide", "remote-agents"},
        {"/api/inbox", "remote-agents"},
        {ws + "/discussions", "discussions", "?limit=50"},
        {ws + "/direct-messages", "channels", "?limit=50"},
        {ws + "/artifacts/{object}/content",
         "artifact-bytes",
         "",
         {{"object", "artifact"}},
         [](StandIn &in) {
             noteId(in, "artifact",
                    Request {"POST", in.base + "/artifacts?filename=read.txt", "the notes", {}},
                    "object_id");
         }},
        {"/api/client-state/{device}", "client-states", "", {{"device", "=device-0"}}},
        {"/api/persona-library",
         "workspaces",
         "",
         {},
         [](StandIn &in) {
             in.inServer([&] {
                 QJsonArray personas;
                 for (int n = 0; n < 50; ++n)
                     personas.append(QJsonObject {{"id", QStringLiteral("persona-%1").arg(n)},
                                                  {"name", QStringLiteral("Persona %1").arg(n)}});
                 in.state().area<LocalCloud::PersonaCatalog>().library.insert("personas", personas);
             });
         }},
        {"/api/cli-catalog",
         "workspaces",
         "",
         {},
         [](StandIn &in) {
             in.inServer([&] {
                 in.state().area<LocalCloud::PersonaCatalog>().cliCatalog
                     = QJsonObject {{"clis", QJsonArray {QJsonObject {{"id", "codex"}}}}};
             });
         }},
        {"/api/community/personas", "community"},
        {"/api/community/personas/mine", "community"},
        {"/api/me/handle",
         "community",
         "",
         {},
         [](StandIn &in) {
             in.call(jsonRequest("PUT", "/api/me/handle", {{"handle", "dev_one"}}));
         }},
        {"/api/me/account-deletion", "account-deletions"},
        {"/api/hosted-projects", "others-projects"},
        {"/api/hosted-projects/policy", "others-projects"},
        {"/api/hosted-projects/{id}", "hosted-projects", "", {{"id", "project"}}},
        {"/api/hosted-projects/{id}/export", "hosted-projects", "", {{"id", "project"}}},
        {"/v1/environment", "hosted-auth", "?_is_native=1"},
        {"/v1/client", "hosted-auth", "?_is_native=1", {}, noteHostedClient},
        {"/v1/client/sign_ins/{id}",
         "hosted-auth",
         "?_is_native=1",
         {{"id", "sign-in"}},
         noteHostedClient},
        {"/v1/client/sign_ups/{id}",
         "hosted-auth",
         "?_is_native=1",
         {{"id", "sign-up"}},
         noteHostedClient},
        {"/oauth/{provider}/authorize", "hosted-auth", "", {{"provider", "=google"}}, {}, true},
        {"/v1/verify", "hosted-auth", "?token=unknown", {}, {}, true},
    };
    return cases;
}

// The items of the areas only routes read (the others are the area cases').
struct OwnItems
{
    const char *name;
    std::function<void(StandIn &)> prepare;
    Items item;
    std::function<void(StandIn &)> after = {};
};

const QList<OwnItems> &ownItems()
{
    static const QList<OwnItems> own {
        {"workspaces", [](StandIn &) {},
         [](StandIn &, int n) {
             return jsonRequest("POST", "/api/workspaces",
                                {{"name", QStringLiteral("Crew %1").arg(n)}});
         }},
        // Hosts a host session each, with an agent.
        {"hosts", [](StandIn &) {},
         [](StandIn &in, int n) {
             return jsonRequest("POST", in.base + "/agents/presence",
                                {{"host_session_id", QStringLiteral("hs-%1").arg(n)},
                                 {"agent_ids", QJsonArray {}},
                                 {"host",
                                  QJsonObject {{"name", QStringLiteral("desk-%1").arg(n)},
                                               {"platform", "linux"}}}});
         },
         [](StandIn &in) {
             const QJsonArray hosts
                 = in.call(jsonRequest("GET", in.base + "/hosts")).json.value("data").toArray();
             in.noted.insert("host", hosts.first().toObject().value("id").toString());
         }},
        // The objects of a collection (named apart from the collections case's, which a file
        // holding both has too).
        {"members",
         [](StandIn &in) {
             noteId(in, "collection",
                    jsonRequest("POST", in.base + "/collections", {{"name", "Shelf"}}));
         },
         [](StandIn &in, int n) {
             return jsonRequest("POST", in.base + "/objects",
                                {{"type", "note"}, {"title", QStringLiteral("Note %1").arg(n)}});
         },
         [](StandIn &in) {
             in.inServer([&] {
                 auto &collections = in.state().area<LocalCloud::Collections>();
                 for (const QJsonObject &object :
                      in.state().area<LocalCloud::MemoryObjects>().listed(in.ws))
                     collections.addMember(in.state(), in.ws, in.noted["collection"],
                                           object.value("id").toString());
             });
             // Other collections sharing some of its members, a page of them.
             for (int n = 0; n < 60; ++n) {
                 noteId(in, "other",
                        jsonRequest("POST", in.base + "/collections",
                                    {{"name", QStringLiteral("Shelf %1").arg(n)}}));
                 in.inServer([&] {
                     const QList<QJsonObject> &objects
                         = in.state().area<LocalCloud::MemoryObjects>().listed(in.ws);
                     for (qsizetype at = 0; at <= std::min<qsizetype>(n, objects.size() - 1); ++at)
                         in.state().area<LocalCloud::Collections>().addMember(
                             in.state(), in.ws, in.noted["other"],
                             objects.at(at).value("id").toString());
                 });
             }
         }},
        // Objects, every other one archived.
        {"archived", [](StandIn &) {},
         [](StandIn &in, int n) {
             return jsonRequest("POST", in.base + "/objects",
                                {{"type", "note"}, {"title", QStringLiteral("Old %1").arg(n)}});
         },
         [](StandIn &in) {
             QJsonArray ids;
             const QJsonArray page = in.call(jsonRequest("GET", in.base + "/objects?limit=250"))
                                         .json.value("data")
                                         .toArray();
             for (qsizetype n = 0; n < page.size(); n += 2)
                 ids.append(page.at(n).toObject().value("id"));
             in.call(jsonRequest("POST", in.base + "/objects/archive", {{"ids", ids}}));
         }},
        // A subscriber from before the events it reads.
        {"poll",
         [](StandIn &in) {
             in.call(jsonRequest("POST", in.base + "/subscriptions", {{"subscriber", "desk"}}));
         },
         [](StandIn &in, int n) { return jsonRequest("POST", in.base + "/events", note(n)); }},
        // Put in place, as the tests' hooks do: no route makes them.
        {"decisions",
         [](StandIn &in) {
             in.inServer([&] {
                 auto &records = in.state().area<LocalCloud::OrchestrationRecords>();
                 for (int n = 0; n < in.noted.value("items").toInt(); ++n)
                     records.decisions[in.ws].append(
                         {{"id", QStringLiteral("dec_%1").arg(n)},
                          {"discussion_id", QStringLiteral("disc_%1").arg(n)},
                          {"summary", QStringLiteral("Decided %1").arg(n)}});
             });
         },
         {}},
        {"templates",
         [](StandIn &in) {
             in.inServer([&] {
                 auto &records = in.state().area<LocalCloud::OrchestrationRecords>();
                 for (int n = 0; n < in.noted.value("items").toInt(); ++n)
                     records.templates[in.ws].append(
                         {{"id", QStringLiteral("tpl_%1").arg(n)},
                          {"name", QStringLiteral("Review %1").arg(n)}});
             });
         },
         {}},
        // The projects of other owners, and the person's own few (an owner's limit is ten).
        {"others-projects",
         [](StandIn &in) {
             in.inServer([&] {
                 auto &hosted = in.state().area<LocalCloud::HostedProjects>();
                 for (int n = 0; n < in.noted.value("items").toInt(); ++n)
                     hosted.seed(in.state(), QStringLiteral("user-%1").arg(n % 500),
                                 {QStringLiteral("Site %1").arg(n)});
             });
             for (int n = 0; n < 3; ++n)
                 in.call(jsonRequest(
                     "POST", "/api/hosted-projects",
                     {{"name", QStringLiteral("Mine %1").arg(n)}, {"visibility", "private"}}));
         },
         {}},
        // A direct-message channel with each agent of the roster.
        {"channels", [](StandIn &) {},
         [](StandIn &in, int n) {
             return jsonRequest("POST", in.base + "/agents",
                                {{"agent_id", QStringLiteral("agent-%1").arg(n)},
                                 {"display_name", QStringLiteral("Agent %1").arg(n)},
                                 {"kind", "codex"}});
         },
         [](StandIn &in) {
             in.fill(in.noted.value("items").toInt(), [&](int n) {
                 return jsonRequest("POST", in.base + "/direct-messages",
                                    {{"partner_agent_id", QStringLiteral("agent-%1").arg(n)}});
             });
         }},
    };
    return own;
}

// The file's first save writes every row and lets go of what listed them, and the requests
// right after it pay for that once (the allocator sorting the blocks freed, the log's first
// checkpoint of a file that large): a cost of a run's first save, not of a request, so these are
// sent untimed. A run of a few timed requests (the smoke's) sends as few: its figures mean
// nothing, and each is a save on a disk the machine's other work may hold busy.
int settlingRequests = 20;

// Times `request` (each a request and its save, on the kept file).
void timeRequests(benchmark::State &bench, StandIn &in,
                  const std::function<Request(StandIn &, int i)> &request,
                  bool refusalTaken = false)
{
    if (!in.inFile && !in.keepInFile()) {
        bench.SkipWithError("the state file cannot be made");
        return;
    }
    in.inFile = true;
    const int refused = refusalTaken ? 500 : 400;
    int i = 0;
    for (; i < settlingRequests; ++i) {
        const Reply reply = in.call(request(in, i));
        if (reply.status == 0 || reply.status >= refused) {
            bench.SkipWithError(
                QStringLiteral("answered %1").arg(reply.status).toUtf8().constData());
            return;
        }
    }
    for (auto _ : bench) {
        const Request next = request(in, i++);
        const double before = in.serverSeconds();
        const Reply reply = in.call(next);
        bench.SetIterationTime(in.serverSeconds() - before);
        if (reply.status == 0 || reply.status >= refused) {
            bench.SkipWithError(
                QStringLiteral("answered %1").arg(reply.status).toUtf8().constData());
            break;
        }
    }
}

void BM_Area(benchmark::State &bench, const AreaCase &area)
{
    StandIn in;
    const int items = int(bench.range(0));
    in.noted.insert(QStringLiteral("items"), QString::number(items));
    area.prepare(in);
    if (area.item && !in.fill(items, [&](int n) { return (*area.item)(in, n); })) {
        bench.SkipWithError("an item was refused");
        return;
    }
    timeRequests(bench, in, area.write);
}

// A workspace whose board holds that many cards (and the log their events).
void BM_Request(benchmark::State &bench, bool write)
{
    StandIn in;
    if (!in.fill(int(bench.range(0)), [&](int n) {
            return jsonRequest("POST", in.base + "/tasks",
                               {{"title", QStringLiteral("Card %1").arg(n)}});
        })) {
        bench.SkipWithError("a card was refused");
        return;
    }
    in.call(jsonRequest("POST", in.base + "/agents",
                        {{"agent_id", "ana"}, {"display_name", "Ana"}, {"kind", "claude"}}));
    timeRequests(bench, in, [write](StandIn &in, int i) {
        return write ? jsonRequest("POST", in.base + "/events", note(i))
                     : jsonRequest("GET", in.base + "/agents");
    });
}

const QList<qint64> sizes {0, 1'000, 4'000, 16'000};

// A stand-in holding `count` items of the area `name` (an area case's, or one of ownItems); false
// when an item was refused.
bool fillArea(StandIn &in, const char *name, int count)
{
    in.noted.insert(QStringLiteral("items"), QString::number(count));
    for (const OwnItems &own : ownItems()) {
        if (qstrcmp(own.name, name) != 0)
            continue;
        own.prepare(in);
        if (own.item && !in.fill(count, [&](int n) { return own.item(in, n); }))
            return false;
        if (own.after)
            own.after(in);
        return true;
    }
    const AreaCase *area = areaCase(name);
    if (!area)
        return false;
    area->prepare(in);
    return !area->item || in.fill(count, [&](int n) { return (*area->item)(in, n); });
}

// The route's path with its captures put in.
Request routeRequest(StandIn &in, const RouteCase &route)
{
    QString path = route.pattern;
    static const QRegularExpression capture(QStringLiteral("\\{([^}/]+)\\}"));
    for (QRegularExpressionMatch found = capture.match(path); found.hasMatch();
         found = capture.match(path)) {
        const QString name = found.captured(1);
        const QString note = route.captures.value(name, name);
        const QString value = name == QLatin1String("ws") ? in.ws
            : note.startsWith(u'=')                       ? note.mid(1)
                                                          : in.noted.value(note);
        path.replace(found.capturedStart(), found.capturedLength(), value);
    }
    Headers headers;
    if (path.startsWith(QLatin1String("/v1/")) && in.noted.contains("client-token"))
        headers.append({"Authorization", in.noted["client-token"].toUtf8()});
    return jsonRequest("GET", path + route.query, {}, headers);
}

// The stand-ins of the area read last, by size: the routes that read one area share its items.
std::map<std::pair<QByteArray, qint64>, std::unique_ptr<StandIn>> &filledStandIns()
{
    static std::map<std::pair<QByteArray, qint64>, std::unique_ptr<StandIn>> held;
    return held;
}

void BM_Route(benchmark::State &bench, const RouteCase &route)
{
    auto &held = filledStandIns();
    const std::pair<QByteArray, qint64> key {route.area, bench.range(0)};
    std::erase_if(held, [&](const auto &entry) { return entry.first.first != key.first; });
    std::unique_ptr<StandIn> &in = held[key];
    if (!in) {
        in = std::make_unique<StandIn>();
        if (!fillArea(*in, route.area, int(key.second))) {
            held.erase(key);
            bench.SkipWithError("an item was refused");
            return;
        }
        if (!in->startAgain()) {
            held.erase(key);
            bench.SkipWithError("the stand-in could not start again on its state file");
            return;
        }
    }
    if (route.after)
        route.after(*in);
    // Made for each request: a hosted client's brings the token the last reply rotated to.
    timeRequests(
        bench, *in, [&](StandIn &standIn, int) { return routeRequest(standIn, route); },
        route.refusalTaken);
}

// A route the router lists and no case reads.
void BM_Unread(benchmark::State &bench)
{
    bench.SkipWithError("no case reads this route: add one to routeCases()");
}

// The pass over every route on one state file holding every area a route reads, at a year of
// work and at 1,000 items: `--year` (and `--year-events=N --year-cards=N --year-objects=N` for
// another year, `--year-items=N` for the other areas' items in both files).
struct YearPass
{
    bool on = false;
    YearOfWork::Sizes year;
    int items = 1'000;
};
YearPass g_year;

// The 1,000-item file's sizes of the log, the board and the memory.
constexpr YearOfWork::Sizes thousand {1'000, 1'000, 1'000};

// A stand-in on a file holding every area the routes read in its one workspace, and what each
// area noted while its items were made (the areas note under the same names: a room, a
// collection).
struct HeldFile
{
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<StandIn> in;
    QHash<QByteArray, QHash<QString, QString>> noted;
};

// Every area the routes read, filled one after the other at `items` each while the state is in
// memory (so making them costs no saves), then kept in its file, and then the log, the board and
// the memory grown by `sizes` on the file (saved as they go); the stand-in that read them is then
// stopped, and the file read by one started on it as the program starts. None when an item was
// refused or the file could not be made or opened.
std::optional<HeldFile> fillFile(const YearOfWork::Sizes &sizes, int items)
{
    HeldFile held {std::make_unique<QTemporaryDir>(), {}, {}};
    const QString path = held.folder->filePath(QStringLiteral("state.sqlite"));
    QString ws;
    {
        StandIn in;
        in.filePath = path;
        ws = in.ws;
        for (const RouteCase &route : routeCases()) {
            if (held.noted.contains(route.area))
                continue;
            in.noted.clear();
            if (!fillArea(in, route.area, items)) {
                std::fprintf(stderr, "the items of %s were refused\n", route.area);
                return std::nullopt;
            }
            held.noted.insert(route.area, in.noted);
        }
        if (!in.keepInFile())
            return std::nullopt;
        bool grown = false;
        in.inServer([&] { grown = YearOfWork::add(in.state(), in.ws, sizes); });
        if (!grown || !in.foldLog())
            return std::nullopt;
    }
    held.in = std::make_unique<StandIn>(path, ws);
    if (!held.in->inFile)
        return std::nullopt;
    std::printf("a state file of %lld events, %lld cards, %lld objects and %d items of each other "
                "area: %.1f MiB\n",
                static_cast<long long>(sizes.events), static_cast<long long>(sizes.cards),
                static_cast<long long>(sizes.objects), items,
                double(held.in->fileBytes()) / 1048576);
    std::fflush(stdout);
    return held;
}

// The two files, made at the first case that reads one: the 1,000-item file's by 1,000, the
// year's by its events.
std::map<qint64, HeldFile> &heldFiles()
{
    static std::map<qint64, HeldFile> held;
    return held;
}

// A route case's name among the cases.
QString routeName(const RouteCase &route)
{
    return QString(route.pattern).replace(QLatin1String("/api/workspaces/{ws}"), "{ws}")
        + route.query;
}

// The items a reply lists (its data's, or those of the first list within its data, or of its
// own first list), by route and file; none where it lists none.
QMap<QString, QMap<qint64, qsizetype>> &listedItems()
{
    static QMap<QString, QMap<qint64, qsizetype>> listed;
    return listed;
}

std::optional<qsizetype> listedIn(const QJsonObject &reply)
{
    const QJsonValue data = reply.value("data");
    if (data.isArray())
        return data.toArray().size();
    for (const QJsonObject &within : {data.toObject(), reply}) {
        for (const QJsonValue &member : within) {
            if (member.isArray())
                return member.toArray().size();
        }
    }
    return std::nullopt;
}

void BM_YearRoute(benchmark::State &bench, const RouteCase &route)
{
    filledStandIns().clear();
    auto &held = heldFiles();
    const qint64 events = bench.range(0);
    if (!held.contains(events)) {
        std::optional<HeldFile> made = events == thousand.events
            ? fillFile(thousand, g_year.items)
            : fillFile(g_year.year, g_year.items);
        if (!made) {
            bench.SkipWithError("the state file could not be made");
            return;
        }
        held.emplace(events, std::move(*made));
    }
    StandIn &in = *held.at(events).in;
    in.reconnect();
    in.noted = held.at(events).noted.value(route.area);
    if (route.after)
        route.after(in);
    // A read of one item (its path ends at the item) lists none.
    const std::optional<qsizetype> listed = route.pattern.endsWith(u'}')
        ? std::nullopt
        : listedIn(in.call(routeRequest(in, route)).json);
    if (listed)
        listedItems()[routeName(route)][events] = *listed;
    timeRequests(
        bench, in, [&](StandIn &standIn, int) { return routeRequest(standIn, route); },
        route.refusalTaken);
}

void registerCases()
{
    // A fixed count keeps the cases whose write adds an item near their size (the short pass
    // takes a few), and is large enough to hold several of the log's checkpoints (one every
    // hundred or two writes, each costing a few milliseconds), so a case's mean does not hang
    // on whether one fell in its run.
    const int iterations = qEnvironmentVariableIntValue("TALLOWIN_STATE_BENCH_ITERATIONS") > 0
        ? qEnvironmentVariableIntValue("TALLOWIN_STATE_BENCH_ITERATIONS")
        : 400;
    settlingRequests = std::min(settlingRequests, iterations);
    for (const char *kind : {"read", "write"}) {
        auto *bench = benchmark::RegisterBenchmark(
            (QByteArray("BM_Request/") + kind).constData(),
            [write = QByteArray(kind) == "write"](benchmark::State &state) {
                BM_Request(state, write);
            });
        for (const qint64 size : sizes)
            bench->Arg(size);
        bench->Iterations(iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
    // Every GET route of the router: its cases, those of one area one after the other.
    QList<const RouteCase *> routes;
    QStringList passes {QStringLiteral("BM_Route/")};
    if (g_year.on)
        passes.append(QStringLiteral("BM_YearRoute/"));
    {
        LocalCloud::LocalCloudServer server;
        const QList<LocalCloud::Router::Listed> listed = server.router().routes();
        for (const LocalCloud::Router::Listed &route : listed) {
            // A stream stays open for as long as its client: it has no page to time.
            if (route.method != "GET" || route.pattern.endsWith(QLatin1String("/events/stream")))
                continue;
            const auto before = routes.size();
            for (const RouteCase &read : routeCases()) {
                if (read.pattern == route.pattern)
                    routes.append(&read);
            }
            if (routes.size() == before) {
                for (const QString &pass : passes)
                    benchmark::RegisterBenchmark((pass + route.pattern).toUtf8().constData(),
                                                 BM_Unread)
                        ->Iterations(1);
            }
        }
        for (const RouteCase &read : routeCases()) {
            if (std::none_of(listed.cbegin(), listed.cend(), [&](const auto &route) {
                    return route.method == "GET" && route.pattern == read.pattern;
                })) {
                for (const QString &pass : passes)
                    benchmark::RegisterBenchmark(
                        (pass + read.pattern + " (the router has no such route)")
                            .toUtf8()
                            .constData(),
                        BM_Unread)
                        ->Iterations(1);
            }
        }
    }
    std::stable_sort(routes.begin(), routes.end(), [](const RouteCase *a, const RouteCase *b) {
        return qstrcmp(a->area, b->area) < 0;
    });
    for (const RouteCase *route : std::as_const(routes)) {
        const QString name = routeName(*route);
        auto *bench = benchmark::RegisterBenchmark(
            ("BM_Route/" + name).toUtf8().constData(),
            [route](benchmark::State &state) { BM_Route(state, *route); });
        for (const qint64 size : {qint64(1'000), qint64(16'000)})
            bench->Arg(size);
        bench->Iterations(iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
        if (g_year.on)
            benchmark::RegisterBenchmark(
                ("BM_YearRoute/" + name).toUtf8().constData(),
                [route](benchmark::State &state) { BM_YearRoute(state, *route); })
                ->Arg(thousand.events)
                ->Arg(g_year.year.events)
                ->Iterations(iterations)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    }
    for (const AreaCase &area : areaCases()) {
        auto *bench = benchmark::RegisterBenchmark(
            (QByteArray("BM_Area/") + area.area).constData(),
            [&area](benchmark::State &state) { BM_Area(state, area); });
        for (const qint64 size : sizes)
            bench->Arg(size);
        bench->Iterations(iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
}

// Prints as the console does, and keeps each case's times by size for the growth table.
class GrowthReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const QString name = QString::fromStdString(run.run_name.function_name);
            if (run.error_occurred) {
                m_failed.insert(QString::fromStdString(run.benchmark_name()),
                                QString::fromStdString(run.error_message));
                continue;
            }
            if (run.run_type != Run::RT_Iteration)
                continue;
            const qint64 size = QByteArray::fromStdString(run.run_name.args).toLongLong();
            (name.startsWith(QLatin1String("BM_YearRoute/")) ? m_year : m_times)[name][size].append(
                run.GetAdjustedRealTime());
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf(
            "\nThe stand-in's CPU ms per request (median of the repetitions) and growth from "
            "1,000 to 16,000 items, with the least and the most of the repetitions' own growth\n");
        std::printf("%-34s %9s %9s %9s %9s %9s %9s %9s %9s\n", "case", "0", "1000", "4000", "16000",
                    "16k/1k", "least", "most", "/doubling");
        for (auto it = m_times.cbegin(); it != m_times.cend(); ++it) {
            std::printf("%-34s", it.key().toUtf8().constData());
            const auto medianAt = [&](qint64 size) {
                return SampleFigures::Sample(it->value(size), "no run at this size").median();
            };
            for (const qint64 size : sizes)
                print(medianAt(size), "%9.3f");
            // The nth repetition at 16,000 items over the nth at 1,000.
            const QList<double> small = it->value(1'000);
            const QList<double> large = it->value(16'000);
            QList<double> growths;
            for (qsizetype n = 0; n < std::min(small.size(), large.size()); ++n) {
                const SampleFigures::Figure growth = SampleFigures::ratio(
                    {large.at(n), {}}, {small.at(n), {}}, "a run at 1,000 took no time");
                if (growth.taken())
                    growths.append(growth.value);
            }
            const SampleFigures::Sample repetitions(growths, "no repetition ran at both sizes");
            const SampleFigures::Figure growth
                = SampleFigures::ratio(medianAt(16'000), medianAt(1'000), "no time at 1,000");
            print(growth, "%9.2f");
            print(repetitions.least(), "%9.2f");
            print(repetitions.most(), "%9.2f");
            print(growth.taken() ? SampleFigures::Figure {std::pow(growth.value, 0.25), {}}
                                 : growth,
                  "%9.2f");
            std::printf("\n");
        }
        printYear();
        for (auto it = m_failed.cbegin(); it != m_failed.cend(); ++it)
            std::printf("failed: %s: %s\n", it.key().toUtf8().constData(),
                        it.value().toUtf8().constData());
        std::fflush(stdout);
    }

private:
    // One cell of the table: the figure, or "-" where it was not taken.
    static void print(const SampleFigures::Figure &figure, const char *format)
    {
        std::printf(" ");
        if (figure.taken())
            std::printf(format, figure.value);
        else
            std::printf("%9s", "-");
    }

    // Each route's cost on the year's file beside its cost on the 1,000-item file, and the
    // routes that cost more than half as much again.
    void printYear() const
    {
        if (m_year.isEmpty())
            return;
        std::printf("\nThe stand-in's CPU ms per request (median of the repetitions) on a file of "
                    "1,000 items and on a year's (%lld events, %lld cards, %lld objects), %d items "
                    "of each other area in both, their ratio with the least and the most of the "
                    "repetitions' own, and what the route listed on the year's file\n",
                    static_cast<long long>(g_year.year.events),
                    static_cast<long long>(g_year.year.cards),
                    static_cast<long long>(g_year.year.objects), g_year.items);
        std::printf("%-60s %9s %9s %9s %9s %9s %9s\n", "route", "1000", "year", "year/1k", "least",
                    "most", "listed");
        QStringList over;
        for (auto it = m_year.cbegin(); it != m_year.cend(); ++it) {
            const QString route = it.key().mid(int(std::strlen("BM_YearRoute/")));
            std::printf("%-60s", route.toUtf8().constData());
            const auto medianAt = [&](qint64 size) {
                return SampleFigures::Sample(it->value(size), "no run on this file").median();
            };
            const SampleFigures::Figure small = medianAt(thousand.events);
            const SampleFigures::Figure year = medianAt(g_year.year.events);
            const SampleFigures::Figure growth
                = SampleFigures::ratio(year, small, "no time on the 1,000-item file");
            print(small, "%9.3f");
            print(year, "%9.3f");
            print(growth, "%9.2f");
            // The nth repetition on the year's file over the nth on the other.
            QList<double> growths;
            const QList<double> smalls = it->value(thousand.events);
            const QList<double> years = it->value(g_year.year.events);
            for (qsizetype n = 0; n < std::min(smalls.size(), years.size()); ++n) {
                const SampleFigures::Figure each = SampleFigures::ratio(
                    {years.at(n), {}}, {smalls.at(n), {}}, "a run on 1,000 items took no time");
                if (each.taken())
                    growths.append(each.value);
            }
            const SampleFigures::Sample repetitions(growths, "no repetition ran on both files");
            print(repetitions.least(), "%9.2f");
            print(repetitions.most(), "%9.2f");
            // What the route listed on the year's file.
            const QMap<qint64, qsizetype> listed = listedItems().value(route);
            if (listed.contains(g_year.year.events))
                std::printf(" %9lld", static_cast<long long>(listed.value(g_year.year.events)));
            else
                std::printf(" %9s", "-");
            if (growth.taken() && growth.value > 1.5) {
                std::printf("  over 1.5x");
                over.append(route);
            }
            std::printf("\n");
        }
        std::printf("%lld of %lld routes over 1.5x their cost at 1,000 items%s%s\n",
                    static_cast<long long>(over.size()), static_cast<long long>(m_year.size()),
                    over.isEmpty() ? "" : ": ",
                    over.join(QLatin1String(", ")).toUtf8().constData());
    }

    QMap<QString, QMap<qint64, QList<double>>> m_times;
    QMap<QString, QMap<qint64, QList<double>>> m_year;
    QMap<QString, QString> m_failed;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Its own arguments, before Google Benchmark's.
    for (int i = 1; i < argc; ++i) {
        const auto count = [&](const char *flag) {
            return std::max<qint64>(0, std::atoll(argv[i] + std::strlen(flag)));
        };
        if (std::strcmp(argv[i], "--year") == 0)
            g_year.on = true;
        else if (std::strncmp(argv[i], "--year-events=", 14) == 0)
            g_year.year.events = std::max(thousand.events + 1, count("--year-events="));
        else if (std::strncmp(argv[i], "--year-cards=", 13) == 0)
            g_year.year.cards = count("--year-cards=");
        else if (std::strncmp(argv[i], "--year-objects=", 15) == 0)
            g_year.year.objects = count("--year-objects=");
        else if (std::strncmp(argv[i], "--year-items=", 13) == 0)
            g_year.items = int(count("--year-items="));
    }
    registerCases();
    benchmark::Initialize(&argc, argv);
    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Before the application they run in.
    filledStandIns().clear();
    heldFiles().clear();
    benchmark::Shutdown();
    return 0;
}
