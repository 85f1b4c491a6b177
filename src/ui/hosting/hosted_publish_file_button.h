#pragma once

#include "hosted_publish_file_buttons.h"

#include "hosting/pages/hosted_page_preparation.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class HostedProjectsStore;
class HostedPublishCenter;
class PublishSheets;
class QHBoxLayout;
class QPushButton;
class TWDialogCenter;
class TWDialogRequester;
class TWLoader;
class TWText;
class UserDefaults;

// What every publish control reads: the hosted projects, the publish centre's client and
// workspace, the remembered page projects, the sheets, the dialogs and how outside files are
// copied. The composition root makes one for the run.
struct HostedPublishFileServices
{
    HostedProjectsStore &store;
    HostedPublishCenter &center;
    UserDefaults &defaults;
    TallowinKit::Sleeper &sleeper;
    PublishSheets &sheets;
    TWDialogCenter &dialogs;
    HostedOutsideFiles::DownloadSetup downloads;
};

// For one HTML file: "Publish…" it as a hosted page, "Update publish…" the project it became,
// "Unpublish" it or "Publish again". Remembers each file's project in the user defaults,
// prepares the page and opens the publish sheet with it. Shows nothing while hosting is not
// offered. Main thread.
class HostedPublishFileButton final : public QWidget
{
    Q_OBJECT
public:
    using Prepared = HostedPagePreparation::Prepared;
    enum class Action { Publish, Update, Unpublish, Republish };

    static inline const QString actionFailedText = QStringLiteral("That didn't work. Try again.");

    HostedPublishFileButton(HostedPublishFileInputs inputs, HostedPublishFileServices &services,
                            QWidget *parent = nullptr);
    ~HostedPublishFileButton() override;

    // What is offered for the file's remembered project (none when it isn't in the list).
    static QList<Action> actions(const std::optional<HostedProjectDTO> &project);
    static QString title(Action action);
    static QString identifier(Action action);

    // The file's project as the store lists it, or none.
    std::optional<HostedProjectDTO> rememberedProject() const;

    // "Publish…" and "Update publish…": prepares the page, then shows the sheet or the failure.
    // Nothing while busy.
    void startPreparing(std::shared_ptr<HostedProjectsServicing> service, HostingLimitsDTO limits);
    void unpublish(const HostedProjectDTO &project);
    void republish();
    void runProjectAction(const HostedProjectDTO &project, const QString &action);
    // After a publish went live: remembers its project for the file and refreshes the store.
    void rememberPublished(const PublishCoordinator::Outcome &outcome);

    const std::optional<Prepared> &prepared() const { return m_prepared; }
    // Closes the sheet.
    void setPrepared(std::optional<Prepared> prepared);
    bool isPreparing() const { return m_preparing; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<HostedProjectDTO> &confirmingUnpublish() const
    {
        return m_confirmingUnpublish;
    }
    // The sheet shown for the prepared value, while there is one.
    QWidget *sheet() const { return m_sheet; }

Q_SIGNALS:
    void stateChanged();

private:
    QCoro::Task<> doPrepare(HostedPagePreparation::Inputs inputs);
    QCoro::Task<> doProjectAction(std::shared_ptr<HostedProjectsServicing> service,
                                  HostedProjectDTO project, QString action);
    void trigger(Action action);
    void setPreparing(bool preparing);
    void setError(std::optional<QString> error);
    void setConfirmingUnpublish(std::optional<HostedProjectDTO> project);
    void showSheet();
    void refresh();

    HostedPublishFileInputs m_inputs;
    HostedPublishFileServices &m_services;
    std::optional<Prepared> m_prepared;
    bool m_preparing = false;
    std::optional<QString> m_error;
    int m_linkTick = 0;
    std::optional<HostedProjectDTO> m_confirmingUnpublish;

    QHBoxLayout *m_row;
    QHash<int, QPushButton *> m_buttons;
    TWLoader *m_loader;
    TWText *m_errorText;
    TWDialogRequester *m_dialog;
    QPointer<QWidget> m_sheet;
};

// The program's publish controls over the run's services.
class HostedPublishFileButtonMaker final : public HostedPublishFileButtons
{
public:
    explicit HostedPublishFileButtonMaker(HostedPublishFileServices services)
        : m_services(std::move(services))
    { }
    QWidget *makeButton(const HostedPublishFileInputs &inputs, QWidget *parent) override;
    HostedPublishFileServices &services() { return m_services; }

private:
    HostedPublishFileServices m_services;
};
