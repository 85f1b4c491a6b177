// tallowin-local-cloud as scripts/run starts it: a program that prints its base URL on its first
// line and serves the development user from then on.
#include "local_cloud_server.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace local_cloud_program_test {

using LocalCloud::LocalCloudServer;

namespace {

struct ProgramCase
{
    const char *name;
    QStringList arguments;
    QStringList workspaces;
};

class LocalCloudProgram : public testing::TestWithParam<ProgramCase>
{
protected:
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            program.waitForFinished(5'000);
        }
    }

    QProcess program;
};

TEST_P(LocalCloudProgram, printsItsBaseUrlFirstAndServesTheDevelopmentUser)
{
    program.start(TestSupport::buildTreePath(QStringLiteral(TALLOWIN_LOCAL_CLOUD_PROGRAM)),
                  GetParam().arguments);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return program.canReadLine(); }));
    const QUrl base(QString::fromUtf8(program.readLine()).trimmed());
    EXPECT_EQ(base.scheme(), "http");
    EXPECT_EQ(base.host(), "127.0.0.1");
    EXPECT_GT(base.port(), 0);
    EXPECT_EQ(base.path(), "");

    QNetworkAccessManager network;
    QNetworkRequest request(base.resolved(QUrl("/api/workspaces")));
    request.setRawHeader("Authorization", "Bearer " + LocalCloudServer::developmentToken.toUtf8());
    QNetworkReply *reply = network.get(request);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return reply->isFinished(); }));
    reply->deleteLater();
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QStringList names;
    const QJsonArray workspaces
        = QJsonDocument::fromJson(reply->readAll()).object().value("data").toArray();
    for (const QJsonValue &workspace : workspaces)
        names.append(workspace.toObject().value("name").toString());
    EXPECT_EQ(names, GetParam().workspaces);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocalCloudProgram,
    testing::Values(ProgramCase {"defaults", {}, {"Local workspace"}},
                    ProgramCase {"named_workspace", {"--workspace", "Team"}, {"Team"}},
                    ProgramCase {"empty", {"--empty"}, {}}),
    [](const testing::TestParamInfo<ProgramCase> &info) { return std::string(info.param.name); });

TEST(LocalCloudProgramArguments, aPortOutOfRangeEndsWithUsageStatus)
{
    QProcess program;
    program.start(TestSupport::buildTreePath(QStringLiteral(TALLOWIN_LOCAL_CLOUD_PROGRAM)),
                  {"--port", "70000"});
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
    ASSERT_TRUE(TestSupport::waitUntil([&] { return program.canReadLine(); }));
    const QString key = QString::fromUtf8(program.readLine()).trimmed();
    ASSERT_TRUE(key.startsWith("pk_test_"));
    EXPECT_EQ(QByteArray::fromBase64(key.mid(8).toLatin1()),
              QStringLiteral("127.0.0.1:%1$").arg(base.port()).toUtf8());

    QNetworkAccessManager network;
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

} // namespace

} // namespace local_cloud_program_test
