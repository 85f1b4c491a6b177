#pragma once

#include "hosted_projects_service.h"

#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class APIClient;

// Whether hosting is offered, the owner's policy and the hosted projects, for every view of the
// process. Bound to the signed-in user's API client; a pass reads the policy, then the list,
// and keeps the shown copy of a project while the server has not settled whether its site is
// live, looking again 4, 8 and 12 seconds later. Each pass carries a generation and a token:
// a superseded pass, or a follow-up a newer pass replaced, publishes nothing. Main thread.
class HostedProjectsStore final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadErrorChanged)
public:
    static inline const QString refreshFailedText
        = QStringLiteral("Couldn't refresh hosted projects.");
    // Follow-ups after a pass that found an unsettled project, at most.
    static constexpr int maxFollowUps = 3;
    static constexpr TallowinKit::Milliseconds followUpStep {4000};

    explicit HostedProjectsStore(TallowinKit::Sleeper &sleeper, QObject *parent = nullptr);
    ~HostedProjectsStore() override;

    // No client resets; the client already bound changes nothing; another client resets, binds
    // and refreshes.
    void bind(APIClient *client);
    // Cancels the running pass or follow-up and forgets everything.
    void reset();
    // Starts a new pass in place of the running one (a sleeping follow-up never runs).
    void refresh();
    // One record a call returned: a deleted project leaves, a known id is replaced in place, a
    // new one goes first.
    void upsert(const HostedProjectDTO &project);

    bool available() const { return m_available; }
    const std::optional<HostingPolicyDTO> &policy() const { return m_policy; }
    const QList<HostedProjectDTO> &projects() const { return m_projects; }
    QString loadError() const { return m_loadError.value_or(QString()); }
    bool hasLoadError() const { return m_loadError.has_value(); }
    // The bound client's service; none while unbound.
    HostedProjectsServicing *service() const { return m_service.get(); }
    // The same service, for a caller whose calls may outlive a rebinding.
    std::shared_ptr<HostedProjectsServicing> sharedService() const { return m_service; }
    int unknownRetries() const { return m_unknownRetries; }

    // The fresh list, each project whose live state is unsettled replaced by the shown copy
    // when that copy is settled.
    static QList<HostedProjectDTO> mergeProjects(const QList<HostedProjectDTO> &fresh,
                                                 const QList<HostedProjectDTO> &current);

Q_SIGNALS:
    void availableChanged();
    void policyChanged();
    void projectsChanged();
    void loadErrorChanged();

private:
    // A new generation and token; the previous ones are cancelled.
    std::pair<quint64, TallowinKit::CancellationToken> replaceTask();
    QCoro::Task<> runPass(quint64 generation, TallowinKit::CancellationToken token);
    QCoro::Task<> followUp(quint64 generation, TallowinKit::CancellationToken token,
                           TallowinKit::Milliseconds wait);
    bool isCurrent(quint64 generation, const TallowinKit::CancellationToken &token) const;
    void fail(const APIError &error);
    void scheduleLiveRetry();
    void setAvailable(bool available);
    void setPolicy(std::optional<HostingPolicyDTO> policy);
    void setProjects(QList<HostedProjectDTO> projects);
    void setLoadError(std::optional<QString> error);

    TallowinKit::Sleeper &m_sleeper;
    const APIClient *m_boundClient = nullptr;
    std::shared_ptr<HostedProjectsService> m_service;
    quint64 m_generation = 0;
    TallowinKit::CancellationToken m_token;
    bool m_available = false;
    std::optional<HostingPolicyDTO> m_policy;
    QList<HostedProjectDTO> m_projects;
    std::optional<QString> m_loadError;
    int m_unknownRetries = 0;
};
