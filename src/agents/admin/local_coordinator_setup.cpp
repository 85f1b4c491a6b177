/*
 * Drives the setup sheet's state through a single coroutine, and adapts the embedded model manager
 * to the small port that coroutine loads through. A run moves the phase forward step by step, and
 * each failure ends it early with a fixed text. Download fractions take a separate path: they are
 * queued to the application object and stored from there, so they reach the UI independently of
 * the coroutine. The id of a created agent is kept between runs, which is what lets a retry skip
 * creation. Changing the selection is a side path that may raise a clean-up offer.
 */
#include "agents/admin/local_coordinator_setup.h"

#include "agents/admin/manage_agents_view_model.h"
#include "agents/admin/ports/local_models.h"
#include "agents/providers/embedded_model_manager.h"
#include "foundation/settings/app_preferences.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <cmath>

// The result is inverted compared with the manager's: an empty optional means success, and a value
// is the error text. The container itself is not passed on, because callers only need to know that
// loading worked.
QCoro::Task<std::optional<QString>> ManagedLocalModels::load(QString repoId,
                                                             Hook<void(double)> progress)
{
    const auto loaded = co_await m_manager.container(std::move(repoId), std::move(progress));
    if (loaded.ok())
        co_return std::nullopt;
    co_return loaded.error().message();
}

QList<EmbeddedModelInfo> ManagedLocalModels::otherDownloadedModels(const QString &repoId) const
{
    return EmbeddedModelCleanupOffer::othersDownloaded(repoId, m_manager.cache());
}

void ManagedLocalModels::deleteModels(const QStringList &repoIds)
{
    m_manager.deleteModels(repoIds);
}

LocalCoordinatorSetup::LocalCoordinatorSetup(AppPreferences &preferences, LocalModels &models,
                                             QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_local(models)
    , m_catalog(EmbeddedModelInfo::catalog())
{
    // first() must not be called on an empty list, so with an empty catalogue m_selected stays
    // default-constructed.
    if (!m_catalog.isEmpty())
        m_selected = m_catalog.first();
}

LocalCoordinatorSetup::~LocalCoordinatorSetup() = default;

void LocalCoordinatorSetup::setSelected(const EmbeddedModelInfo &model)
{
    if (model == m_selected)
        return;
    // The old value is copied before the assignment because selectionChanged() needs both sides.
    // Listeners of selectedChanged run first and already read the new selection.
    const EmbeddedModelInfo previous = m_selected;
    m_selected = model;
    Q_EMIT selectedChanged();
    selectionChanged(previous, model);
}

void LocalCoordinatorSetup::setCleanupOffer(std::optional<EmbeddedModelCleanupOffer> offer)
{
    if (offer == m_cleanupOffer)
        return;
    m_cleanupOffer = std::move(offer);
    Q_EMIT cleanupOfferChanged();
}

void LocalCoordinatorSetup::selectionChanged(const EmbeddedModelInfo &from,
                                             const EmbeddedModelInfo &to)
{
    // setSelected() compares whole rows, but an offer depends on the repository alone, so two rows
    // sharing a repoId raise none.
    if (to.repoId == from.repoId || to.repoId.isEmpty())
        return;
    const QList<EmbeddedModelInfo> others = m_local.otherDownloadedModels(to.repoId);
    if (!others.isEmpty())
        setCleanupOffer(EmbeddedModelCleanupOffer {to.repoId, others});
}

QString LocalCoordinatorSetup::rowText(const EmbeddedModelInfo &model)
{
    // Truncates rather than rounds: 1.6 shows as "~1 GB" and 0.7 as "~0 GB".
    const auto gigabytes = static_cast<long long>(std::trunc(model.approxSizeGB));
    return QStringLiteral("%1 \u00B7 ~%2 GB \u00B7 %3 GB RAM")
        .arg(model.displayName)
        .arg(gigabytes)
        .arg(model.minRAMGB);
}

void LocalCoordinatorSetup::setPhase(Phase phase)
{
    // The message takes part in the comparison. A retry that fails with the same text still
    // notifies, because the phase passes through Creating in between.
    if (phase == m_phase)
        return;
    m_phase = std::move(phase);
    Q_EMIT phaseChanged();
}

void LocalCoordinatorSetup::setProgress(double fraction)
{
    m_progress = fraction;
    Q_EMIT progressChanged();
}

void LocalCoordinatorSetup::reportProgress(double fraction)
{
    postProgress(QPointer<LocalCoordinatorSetup>(this), fraction);
}

void LocalCoordinatorSetup::postProgress(QPointer<LocalCoordinatorSetup> setup, double fraction)
{
    // Posted to the application object, so the setup is only looked at on the main thread; a
    // report that arrives after the setup is gone is dropped there.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [setup, fraction] {
            if (setup)
                setup->setProgress(fraction);
        },
        Qt::QueuedConnection);
}

std::optional<QString> LocalCoordinatorSetup::reusableAgent(const ManageAgentsViewModel &vm,
                                                            const QString &repoId) const
{
    // Checked before the list because createLocalAgent() returns its row even when the reload
    // after it failed, so the new agent may not be in vm.agents() yet. Selecting another
    // repository makes this memory miss.
    if (m_createdAgentId && m_createdForRepo == repoId)
        return m_createdAgentId;
    // The kind is normalised, while name and model must match exactly. A missing kind becomes an
    // empty string and cannot match.
    for (const DiscussionAgent &agent : vm.agents()) {
        if (agent.kind.value_or(QString()).trimmed().toLower() == QStringLiteral("embedded")
            && agent.displayName == agentName && agent.model.value_or(QString()) == repoId)
            return agent.agentId;
    }
    return std::nullopt;
}

QCoro::Task<> LocalCoordinatorSetup::run(ManageAgentsViewModel &vm)
{
    // The preference goes on first and stays on, whatever happens later.
    m_preferences.setEmbeddedLocalAgentEnabled(true);
    QPointer<ManageAgentsViewModel> model(&vm);
    setPhase({Phase::Step::Creating, {}});

    const QString repoId = m_selected.repoId;
    std::optional<QString> agentId = reusableAgent(vm, repoId);
    if (!agentId) {
        QCoro::Task<std::optional<DiscussionAgent>> creating
            = vm.createLocalAgent(agentName, repoId);
        const std::optional<DiscussionAgent> created = co_await std::move(creating);
        // By now the view model has also put its own text in errorMessage; this phase carries the
        // setup's wording.
        if (!created) {
            setPhase(Phase::failed(createFailedText));
            co_return;
        }
        agentId = created->agentId;
        // Stored before the download starts, so a run that fails from here on can be repeated
        // without creating another agent.
        m_createdAgentId = agentId;
        m_createdForRepo = repoId;
    }

    setPhase({Phase::Step::Downloading, {}});
    // Clears the fraction a previous run left behind before the first report arrives.
    setProgress(0);
    QPointer<LocalCoordinatorSetup> self(this);
    Hook<void(double)> report([self](double fraction) { postProgress(self, fraction); });
    QString loadRepo = m_selected.repoId;
    QCoro::Task<std::optional<QString>> loading = m_local.load(std::move(loadRepo), report);
    const std::optional<QString> failure = co_await std::move(loading);
    // The loader's own text is dropped; the phase shows the fixed downloadFailedText instead.
    if (failure) {
        setPhase(Phase::failed(downloadFailedText));
        co_return;
    }

    setPhase({Phase::Step::SettingCoordinator, {}});
    // The download can outlast the view model, and setCoordinator() is called on it, so the
    // guarded pointer is tested before use.
    if (!model) {
        setPhase(Phase::failed(coordinatorFailedText));
        co_return;
    }
    const bool set = co_await model->setCoordinator(*agentId);
    setPhase(set ? Phase {Phase::Step::Done, {}} : Phase::failed(coordinatorFailedText));
}
