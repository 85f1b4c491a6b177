#pragma once

#include "build_output_inspector.h"
#include "hosted_projects_service.h"

#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

// A scratch folder holding a copied build; removed with everything in it when its last owner
// lets go.
class HostedScratchFolder
{
public:
    explicit HostedScratchFolder(QString path)
        : m_path(std::move(path))
    { }
    ~HostedScratchFolder();
    HostedScratchFolder(const HostedScratchFolder &) = delete;
    HostedScratchFolder &operator=(const HostedScratchFolder &) = delete;

    const QString &url() const { return m_path; }

private:
    QString m_path;
};

// One publish of an inspected build: the project is made sure of (created, or renamed and
// given its visibility when an earlier attempt created it), a deployment started with the
// manifest, every file uploaded (at most four at once, each read and hashed once off the main
// thread and checked against its manifest digest, network failures sent again after 0.8 and
// 1.6 s), and the deployment activated only once every file was accepted, so a failed run never
// puts part of a build live. Main thread.
class PublishCoordinator final : public QObject
{
    Q_OBJECT
public:
    static constexpr int uploadsInFlight = 4;
    static constexpr int sendsPerFile = 3;
    static constexpr TallowinKit::Milliseconds retryStep {800};

    struct Phase
    {
        enum class Kind { Idle, Preparing, Uploading, Activating, Published, Failed };
        Kind kind = Kind::Idle;
        int done = 0;
        int total = 0;
        QUrl url;
        QString projectId;
        // The failure line.
        QString text;

        static Phase idle() { return {}; }
        static Phase of(Kind kind) { return {kind}; }
        static Phase uploading(int done, int total) { return {Kind::Uploading, done, total}; }
        static Phase published(QUrl url, QString projectId)
        {
            return {Kind::Published, 0, 0, std::move(url), std::move(projectId)};
        }
        static Phase failed(QString text) { return {Kind::Failed, 0, 0, {}, {}, std::move(text)}; }
        // Preparing, uploading or activating.
        bool isBusy() const
        {
            return kind == Kind::Preparing || kind == Kind::Uploading || kind == Kind::Activating;
        }
        bool operator==(const Phase &) const = default;
    };

    // What to publish to: a new project, or an existing one.
    struct Target
    {
        std::optional<QString> id;
        QString name;
        HostedVisibility visibility = HostedVisibility::Private;

        static Target newProject(QString name, HostedVisibility visibility)
        {
            return {std::nullopt, std::move(name), visibility};
        }
        static Target update(QString id, QString name, HostedVisibility visibility)
        {
            return {std::move(id), std::move(name), visibility};
        }
        bool operator==(const Target &) const = default;
    };

    // The project created for a new target, with the name and visibility it was last given.
    struct Created
    {
        QString id;
        QString name;
        HostedVisibility visibility = HostedVisibility::Private;
        bool operator==(const Created &) const = default;
    };

    struct Outcome
    {
        QString projectId;
        QString deploymentId;
        QUrl url;
        QString name;
        HostedVisibility visibility = HostedVisibility::Private;
        bool operator==(const Outcome &) const = default;
    };

    // Why a run failed.
    struct Failure
    {
        enum class Kind { Server, ChangedDuringPublish, Unreadable, LinkUnreadable };
        Kind kind = Kind::Server;
        std::optional<APIError> error;
        // The manifest path of the file that changed or could not be read.
        QString path;
        bool operator==(const Failure &) const = default;
    };

    PublishCoordinator(HostedProjectsServicing &service, TallowinKit::Sleeper &sleeper,
                       std::optional<Created> created = std::nullopt,
                       std::shared_ptr<HostedScratchFolder> scratch = nullptr,
                       QObject *parent = nullptr);
    ~PublishCoordinator() override;

    // Returns once the run has ended; does nothing for a build with problems or while a run is
    // going.
    QCoro::Task<> publish(InspectedBuild build, Target target,
                          std::optional<QString> originWorkspaceId);
    // Cuts the uploads and waits short; the run ends in `idle`.
    void cancel();

    const Phase &phase() const { return m_phase; }
    const std::optional<Created> &created() const { return m_created; }
    const std::optional<Outcome> &outcome() const { return m_outcome; }
    // The scratch folder the build is read from; a sheet that rebuilds the page hands the new
    // one over, and the old one goes once nothing else holds it.
    const std::shared_ptr<HostedScratchFolder> &scratch() const { return m_scratch; }
    void setScratch(std::shared_ptr<HostedScratchFolder> scratch)
    {
        m_scratch = std::move(scratch);
    }

    // The failure line, always saying nothing went live.
    static QString message(const Failure &failure);

Q_SIGNALS:
    void phaseChanged();
    // After each successful run.
    void published(const PublishCoordinator::Outcome &outcome);

private:
    struct Run;
    QCoro::Task<std::optional<Failure>> settleProject(std::shared_ptr<Run> run);
    QCoro::Task<std::optional<Failure>> uploadAll(std::shared_ptr<Run> run);
    QCoro::Task<> uploadWorker(std::shared_ptr<Run> run);
    QCoro::Task<std::optional<Failure>> uploadOne(std::shared_ptr<Run> run,
                                                  HostedManifestEntry entry);
    QCoro::Task<std::optional<Failure>> activate(std::shared_ptr<Run> run);
    void setPhase(Phase phase);

    HostedProjectsServicing &m_service;
    TallowinKit::Sleeper &m_sleeper;
    Phase m_phase;
    std::optional<Created> m_created;
    std::optional<Outcome> m_outcome;
    std::shared_ptr<HostedScratchFolder> m_scratch;
    TallowinKit::CancellationToken m_runToken;
};
