/*
 * Runs the downloader against a TLS server on the loopback address and checks which URLs give a
 * copy and which a refusal. A scripted resolver answers for the invented host names, a policy says
 * which addresses count as public, and a manual clock drives the time limit. setup() gathers these
 * for one download, and run() waits for its end and returns copies and refusals keyed by the
 * requested URL. The time limit test starts the task itself, because it has to move the clock
 * while the transfer is open.
 */
#include "hosting/pages/hosted_outside_download.h"
#include "loopback_files.h"
#include "manual_clock.h"
#include "task_runner.h"

#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

// The file's own namespace: test programs compile several files as one unit.
namespace hosted_outside_download_test {

using namespace HostedOutsideFiles;
using HostedPageTransformer::Copy;
using HostingTests::LoopbackFiles;
using HostingTests::LoopbackPolicy;
using HostingTests::Route;
using HostingTests::ScriptedResolver;
using HostingTests::testCertificate;

namespace {

class OutsideDownload : public ::testing::Test
{
protected:
    // The routes sit on both sides of this limit: a body of 1000 bytes is accepted and one of 1001
    // refused.
    static constexpr qint64 maxBytes = 1000;

    void SetUp() override
    {
        // The TLS connections depend on this certificate, so without it every download would fail
        // for an unrelated reason.
        ASSERT_FALSE(testCertificate().certificate.isNull()) << "openssl made no certificate";
        // The eight signature bytes of a PNG and 100 filler bytes, so the announced length is 108.
        const QByteArray png = "\x89PNG\r\n\x1a\n" + QByteArray(100, 'p');
        m_png = png;
        // A route whose third value is true holds its answer back until the test calls release()
        // for that path.
        m_server = std::make_unique<LoopbackFiles>(QHash<QByteArray, Route> {
            {"/logo.png",
             {"HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
                  + QByteArray::number(png.size()),
              png}},
            {"/exact.png", {"HTTP/1.1 200 OK\r\nContent-Length: 1000", QByteArray(1000, 'e')}},
            {"/announced.png",
             {"HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 1001",
              QByteArray(1001, 'a')}},
            {"/streamed.png",
             {"HTTP/1.1 200 OK\r\nContent-Type: image/png", QByteArray(1001, 's')}},
            {"/app.js",
             {"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
              "Content-Length: 2",
              "x;"}},
            {"/moved.png", {"HTTP/1.1 302 Found\r\nLocation: /logo.png\r\nContent-Length: 0", {}}},
            {"/slow-moved.png",
             {"HTTP/1.1 302 Found\r\nLocation: /held.png\r\nContent-Length: 0", {}, true}},
            {"/held.png", {"HTTP/1.1 200 OK\r\nContent-Type: image/png", png, true}},
            {"/away.png",
             {"HTTP/1.1 302 Found\r\nLocation: https://other.test:" + QByteArray::number(port())
                  + "/logo.png\r\nContent-Length: 0",
              {}}},
        });
        // The URLs and the policy are built from the port, so nothing below means anything without
        // a listening server.
        ASSERT_NE(port(), 0);
    }

    quint16 port() const { return m_server ? m_server->port() : 0; }

    QString url(const QString &path) const
    {
        return QStringLiteral("https://files.test:%1%2").arg(port()).arg(path);
    }

    // By default the loopback address counts as public, otherwise the policy would refuse the test
    // server itself. A test narrows the list to make that address private again.
    DownloadSetup setup(std::shared_ptr<const HostResolving> resolver,
                        QStringList publicAddresses = {"127.0.0.1"}) const
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Replaces the list of authorities for this download, so the server is verified against
        // the test certificate alone.
        tls.setCaCertificates({testCertificate().certificate});
        return DownloadSetup {.resolver = std::move(resolver),
                              .policy = std::make_shared<LoopbackPolicy>(port(), publicAddresses),
                              .tls = tls,
                              .sleeper = m_clock};
    }

    // A task without a result gives empty maps, so a test that expects a copy fails instead of
    // reading a missing value.
    Downloads run(const QStringList &urls, DownloadSetup with) const
    {
        return TestSupport::runTask(download(urls, maxBytes, std::move(with)))
            .value_or(Downloads {});
    }

    std::shared_ptr<ScriptedResolver> loopback() const
    {
        return std::make_shared<ScriptedResolver>(
            QList<QList<QHostAddress>> {{QHostAddress(QHostAddress::LocalHost)}});
    }

    QByteArray m_png;
    std::shared_ptr<TestSupport::ManualClock> m_clock
        = std::make_shared<TestSupport::ManualClock>();
    std::unique_ptr<LoopbackFiles> m_server;
};

// /exact.png sends no content type and its body is no image, so "png" can only come from the URL.
// It also has exactly 1000 bytes, which shows that the limit is inclusive.
TEST_F(OutsideDownload, CopiesAPngWithItsNameKeptForTheServer)
{
    const Downloads result = run({url("/logo.png"), url("/exact.png")}, setup(loopback()));
    EXPECT_EQ(result.refusals, (QHash<QString, Refusal> {}));
    EXPECT_EQ(result.copies.value(url("/logo.png")), (Copy {m_png, "png"}));
    EXPECT_EQ(result.copies.value(url("/exact.png")), (Copy {QByteArray(1000, 'e'), "png"}));
    // The connection goes to an IP address, yet the server must still see the name and port from
    // the URL.
    EXPECT_EQ(m_server->lastHost(), "files.test:" + QByteArray::number(port()));
}

// The first file announces 1001 bytes. The second gives no length, so its excess shows only while
// the body arrives. The script has two bytes, so its kind is the only ground for refusing it.
TEST_F(OutsideDownload, RefusesWhatIsTooLargeOrOfTheWrongKind)
{
    const Downloads result
        = run({url("/announced.png"), url("/streamed.png"), url("/app.js")}, setup(loopback()));
    EXPECT_TRUE(result.copies.isEmpty());
    EXPECT_EQ(result.refusals,
              (QHash<QString, Refusal> {{url("/announced.png"), Refusal::TooLarge},
                                        {url("/streamed.png"), Refusal::TooLarge},
                                        {url("/app.js"), Refusal::WrongType}}));
}

TEST_F(OutsideDownload, FollowsARedirectOnTheSameHostOnly)
{
    const Downloads result = run({url("/moved.png"), url("/away.png")}, setup(loopback()));
    // The copy is filed under the URL that was asked for, not under the redirect's target.
    EXPECT_EQ(result.copies.value(url("/moved.png")), (Copy {m_png, "png"}));
    EXPECT_EQ(result.refusals, (QHash<QString, Refusal> {{url("/away.png"), Refusal::Failed}}));
}

// The time limit is the copy's, not each request's: the redirect's target gets only what the
// first hop left of it.
TEST_F(OutsideDownload, OneTimeLimitCoversACopyAndItsRedirects)
{
    using namespace std::chrono_literals;
    auto outcome
        = TestSupport::startTask(download({url("/slow-moved.png")}, maxBytes, setup(loopback())));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return m_server->requests() == 1; }));
    // The limit's sleeper must be waiting before the clock moves, or the advance would not count
    // towards it.
    ASSERT_EQ(m_clock->pendingSleepers(), 1);
    m_clock->advance(30s);
    m_server->release("/slow-moved.png");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return m_server->requests() == 2; }));
    // The total is now 39.999 s of a 40 s limit. A limit restarted by the second request at 30 s
    // would last until 70 s.
    m_clock->advance(10s - 1ms);
    // Real time for the event loop, so that a download ending too early would be seen by the next
    // check.
    TestSupport::processEventsFor(20ms);
    EXPECT_FALSE(outcome->has_value());
    // Reaches 40 s. /held.png is never released, so the time limit is what ends this download.
    m_clock->advance(1ms);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->has_value(); }));
    EXPECT_EQ((*outcome)->refusals.value(url("/slow-moved.png")), Refusal::Failed);
    EXPECT_TRUE((*outcome)->copies.isEmpty());
}

// Two answers are scripted for four URLs. The plain http URL and the name without a dot must be
// refused without using one. /nothing.png then gets the loopback address and fails for want of a
// route, and /logo.png gets an empty answer, which counts as a private network.
TEST_F(OutsideDownload, VetsEveryAddressBeforeConnecting)
{
    const QString missing = url("/nothing.png");
    const Downloads result
        = run({"http://files.test/a.png", "https://intranet/a.png", missing, url("/logo.png")},
              setup(std::make_shared<ScriptedResolver>(
                        QList<QList<QHostAddress>> {{QHostAddress(QHostAddress::LocalHost)}, {}}),
                    {"127.0.0.1"}));
    EXPECT_EQ(result.refusals.value("http://files.test/a.png"), Refusal::NotSecure);
    EXPECT_EQ(result.refusals.value("https://intranet/a.png"), Refusal::PrivateNetwork);
    EXPECT_EQ(result.refusals.value(missing), Refusal::Failed);
    EXPECT_EQ(result.refusals.value(url("/logo.png")), Refusal::PrivateNetwork);
}

TEST_F(OutsideDownload, ConnectsOnlyToTheAddressItVetted)
{
    // The name answers a public test address first and the loopback server's second: the
    // download connects to the vetted one, which nothing serves, and never to the server.
    const auto rebinding = std::make_shared<ScriptedResolver>(QList<QList<QHostAddress>> {
        {QHostAddress("127.0.0.2")}, {QHostAddress(QHostAddress::LocalHost)}});
    const Downloads result = run({url("/logo.png")}, setup(rebinding, {"127.0.0.2"}));
    EXPECT_EQ(result.refusals.value(url("/logo.png")), Refusal::Failed);
    EXPECT_EQ(m_server->requests(), 0);
    // A second lookup would have returned the server's address, so one call shows that the checked
    // address is the one used.
    EXPECT_EQ(rebinding->calls(), 1);

    // Here both addresses come in one answer. A single private one is enough to refuse the name,
    // and the result is PrivateNetwork, not Failed, because no connection is tried.
    const auto mixed = std::make_shared<ScriptedResolver>(QList<QList<QHostAddress>> {
        {QHostAddress("127.0.0.2"), QHostAddress(QHostAddress::LocalHost)}});
    EXPECT_EQ(run({url("/logo.png")}, setup(mixed, {"127.0.0.2"})).refusals.value(url("/logo.png")),
              Refusal::PrivateNetwork);
    EXPECT_EQ(m_server->requests(), 0);
}

} // namespace
} // namespace hosted_outside_download_test
