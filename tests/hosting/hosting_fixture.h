#pragma once

#include "hosting/build_output_inspector.h"
#include "hosting/hosted_projects_service.h"

#include "hosted_projects.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace HostingTests {

// The service as a coordinator calls it, each upload's send noted with the clock's time.
class TimedUploads final : public HostedProjectsServicing
{
public:
    // Both arguments are kept by reference, so the service and the clock must outlive this object.
    TimedUploads(HostedProjectsServicing &real, const TallowinKit::Clock &clock)
        : m_real(real)
        , m_clock(clock)
    { }
    // One entry per uploadFile call, in call order. A repeated upload of the same path adds
    // another entry, so the difference between neighbours is the spacing of the sends.
    QList<TallowinKit::Milliseconds> sends;

    // Default arguments are picked by the static type at the call, so the overrides repeat `= {}`
    // to stay callable without a token through this class too.
    Reply<HostingPolicyDTO> policy(Token t = {}) override { return m_real.policy(t); }
    Reply<QList<HostedProjectDTO>> list(Token t = {}) override { return m_real.list(t); }
    Reply<HostedProjectDTO> project(QString id, Token t = {}) override
    {
        return m_real.project(id, t);
    }
    Reply<HostedProjectDTO> create(QString name, HostedVisibility v, std::optional<QString> o,
                                   Token t = {}) override
    {
        return m_real.create(name, v, o, t);
    }
    Reply<HostedProjectDTO> setVisibility(QString id, HostedVisibility v, Token t = {}) override
    {
        return m_real.setVisibility(id, v, t);
    }
    Reply<HostedProjectDTO> rename(QString id, QString name, Token t = {}) override
    {
        return m_real.rename(id, name, t);
    }
    Reply<HostedProjectDTO> setVisitorWrites(QString id, bool on, Token t = {}) override
    {
        return m_real.setVisitorWrites(id, on, t);
    }
    Reply<QByteArray> exportData(QString id, Token t = {}) override
    {
        return m_real.exportData(id, t);
    }
    Reply<HostedStartDeploymentDTO> startDeployment(QString id, QList<HostedManifestEntry> m,
                                                    bool page, Token t = {}) override
    {
        return m_real.startDeployment(id, m, page, t);
    }
    Reply<HostedUploadDTO> uploadFile(QString id, QString d, QString path, QByteArray bytes,
                                      Token t = {}) override
    {
        // Noted before forwarding, so an upload that later fails is counted as well, at the time
        // it was handed over.
        sends.append(m_clock.monotonicNow());
        return m_real.uploadFile(id, d, path, bytes, t);
    }
    Reply<HostedActivateDTO> activate(QString id, QString d, Token t = {}) override
    {
        return m_real.activate(id, d, t);
    }
    Reply<HostedRollbackDTO> rollback(QString id, Token t = {}) override
    {
        return m_real.rollback(id, t);
    }
    Reply<HostedProjectDTO> unpublish(QString id, Token t = {}) override
    {
        return m_real.unpublish(id, t);
    }
    Reply<HostedProjectDTO> republish(QString id, Token t = {}) override
    {
        return m_real.republish(id, t);
    }
    Reply<HostedProjectDTO> restore(QString id, Token t = {}) override
    {
        return m_real.restore(id, t);
    }
    Reply<HostedProjectDTO> deleteProject(QString id, Token t = {}) override
    {
        return m_real.deleteProject(id, t);
    }

private:
    HostedProjectsServicing &m_real;
    const TallowinKit::Clock &m_clock;
};

// The stand-in with its hosted projects, the program's API client signed in to it and the
// service over that client, on one manual clock; and a folder for builds.
class HostingStandIn : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so the helpers below use
    // standIn.cloud without a check.
    void SetUp() override { ASSERT_TRUE(standIn.cloud); }

    LocalCloud::HostedProjects &hosted()
    {
        return standIn.cloud->state().area<LocalCloud::HostedProjects>();
    }
    // The requests that reached the stand-in's hosted projects, as "METHOD path".
    QStringList hostedCalls() const
    {
        QStringList calls;
        for (const LocalCloud::HttpRequest &request : standIn.cloud->received()) {
            // The filter looks at the path but the text is built from the target, so expected
            // strings must match the target as recorded.
            if (request.path.startsWith(QLatin1String("/api/hosted-projects")))
                calls.append(QString::fromLatin1(request.method) + u' '
                             + QString::fromUtf8(request.target));
        }
        return calls;
    }
    // Searches from the newest request back and gives null when none matches. The result points at
    // the recorded request and is not a copy.
    const LocalCloud::HttpRequest *lastHostedCall() const
    {
        const auto &received = standIn.cloud->received();
        for (auto it = received.crbegin(); it != received.crend(); ++it) {
            if (it->path.startsWith(QLatin1String("/api/hosted-projects")))
                return &*it;
        }
        return nullptr;
    }
    // Counts requests by path alone, whatever the server answered, so refused and repeated uploads
    // are included.
    int uploadsReceived() const
    {
        int count = 0;
        for (const LocalCloud::HttpRequest &request : standIn.cloud->received())
            count += request.path.contains(QLatin1String("/files/")) ? 1 : 0;
        return count;
    }

    // Creates missing parent folders and replaces an existing file of that name. The file is
    // closed when the function returns, so its bytes are there for inspect().
    QString write(const QString &relative, const QByteArray &bytes)
    {
        const QString path = folder.path() + u'/' + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    InspectedBuild inspect(const QString &relative)
    {
        auto result = BuildOutputInspector::inspect(folder.path() + u'/' + relative, std::nullopt);
        // ASSERT needs a function returning void, so a failed inspection is recorded here and an
        // empty build is returned. The test goes on after that.
        EXPECT_TRUE(std::holds_alternative<InspectedBuild>(result));
        return std::holds_alternative<InspectedBuild>(result) ? std::get<InspectedBuild>(result)
                                                              : InspectedBuild {};
    }

    // Must stay declared before the service, whose initializer uses standIn.client. Destruction
    // runs the other way, so the service goes before the client.
    TestSupport::StandInClient standIn;
    HostedProjectsService service {*standIn.client};
    QTemporaryDir folder;
};

} // namespace HostingTests
