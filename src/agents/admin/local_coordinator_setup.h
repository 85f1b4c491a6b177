#pragma once

#include "agents/providers/provider_registry.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class AppPreferences;
class LocalModels;
class ManageAgentsViewModel;

// Turns an on-device model into the workspace's coordinator in one run: turns the in-app agent
// preference on, creates the "Local Coordinator" agent, downloads and loads the model, then names
// the agent coordinator. A later run reuses the agent it created (or a listed in-app
// "Local Coordinator" of the selected model) and starts at the download, so a failed download
// never leaves a second agent behind. Main thread; progress may be reported from any thread.
class LocalCoordinatorSetup final : public QObject
{
    Q_OBJECT
public:
    struct Phase
    {
        enum class Step { Idle, Creating, Downloading, SettingCoordinator, Done, Failed };
        Step step = Step::Idle;
        // What went wrong, for failed only.
        QString message;

        bool operator==(const Phase &) const = default;
        bool busy() const
        {
            return step == Step::Creating || step == Step::Downloading
                || step == Step::SettingCoordinator;
        }
        static Phase failed(QString message) { return {Step::Failed, std::move(message)}; }
    };

    static inline const QString agentName = QStringLiteral("Local Coordinator");
    static inline const QString createFailedText = QStringLiteral("Couldn't create the agent.");
    static inline const QString downloadFailedText = QStringLiteral(
        "Model download failed. The agent was created \u2014 retry the download later.");
    static inline const QString coordinatorFailedText
        = QStringLiteral("Downloaded, but couldn't set as coordinator.");

    LocalCoordinatorSetup(AppPreferences &preferences, LocalModels &models,
                          QObject *parent = nullptr);
    ~LocalCoordinatorSetup() override;

    const Phase &phase() const { return m_phase; }
    double progress() const { return m_progress; }
    const EmbeddedModelInfo &selected() const { return m_selected; }
    // Offers to delete the other downloaded models when the choice changes.
    void setSelected(const EmbeddedModelInfo &model);
    const std::optional<EmbeddedModelCleanupOffer> &cleanupOffer() const { return m_cleanupOffer; }
    void setCleanupOffer(std::optional<EmbeddedModelCleanupOffer> offer);
    // The catalogue offered in the picker.
    const QList<EmbeddedModelInfo> &models() const { return m_catalog; }
    // The agent this setup created, once it has.
    const std::optional<QString> &createdAgentId() const { return m_createdAgentId; }

    // The whole run; reports only through phase and progress. Overlapping runs are not guarded
    // (the sheet disables its button while busy).
    QCoro::Task<> run(ManageAgentsViewModel &vm);
    // Stores the fraction on the main thread, one queued call per report; safe from any thread.
    void reportProgress(double fraction);
    // Sets the clean-up offer when the new choice differs and other models are downloaded.
    void selectionChanged(const EmbeddedModelInfo &from, const EmbeddedModelInfo &to);

    // A picker row: "Gemma 2 (2B) · ~1 GB · 8 GB RAM" (the size truncated).
    static QString rowText(const EmbeddedModelInfo &model);

Q_SIGNALS:
    void phaseChanged();
    void progressChanged();
    void selectedChanged();
    void cleanupOfferChanged();

private:
    static void postProgress(QPointer<LocalCoordinatorSetup> setup, double fraction);
    void setPhase(Phase phase);
    void setProgress(double fraction);
    // The agent a run may reuse for the model: the one this setup made for it, else a listed
    // in-app "Local Coordinator" running it.
    std::optional<QString> reusableAgent(const ManageAgentsViewModel &vm,
                                         const QString &repoId) const;

    AppPreferences &m_preferences;
    LocalModels &m_local;
    QList<EmbeddedModelInfo> m_catalog;
    Phase m_phase;
    double m_progress = 0;
    EmbeddedModelInfo m_selected;
    std::optional<EmbeddedModelCleanupOffer> m_cleanupOffer;
    std::optional<QString> m_createdAgentId;
    QString m_createdForRepo;
};
