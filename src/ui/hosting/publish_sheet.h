#pragma once

#include "hosted_feed_cards.h"

#include "hosting/hosted_publish_center.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class TWLoader;
class TWProgressBar;
class TWSegmentedControl;
class TWText;

// What the publish sheet is given: the session it publishes (its build, policy, existing
// project, starting name and the coordinator it drives) and the action it calls once done.
struct PublishSheetInputs
{
    HostedPublishCenter::Session &session;
    std::function<void()> onFinished;
};

// What a presenter hands the publish sheet.
struct PublishSheetSetup
{
    using Download = std::pair<InspectedBuild, std::shared_ptr<HostedScratchFolder>>;
    // Fetches copies of the page's outside files: the build with them and the folder that
    // holds it, none when nothing came.
    using DownloadCopies = std::function<QCoro::Task<std::optional<Download>>()>;

    InspectedBuild build;
    // None when the presenter offers no download (an agent's request never does).
    std::optional<DownloadCopies> downloadCopies;
    HostingPolicyDTO policy;
    // The project this build updates; none for a new one.
    std::optional<HostedProjectDTO> existing;
    // Builds a coordinator when none is handed in.
    HostedProjectsServicing &service;
    std::optional<QString> originWorkspaceId;
    // The presenter's coordinator, kept by the sheet while it lives; none: the sheet makes its
    // own over `service`.
    std::shared_ptr<PublishCoordinator> coordinator;
    QString suggestedName;
    // Closes the sheet (Cancel and Done).
    std::function<void()> onFinished;
};

// The publish sheet of the hosting views, for the "Publish" panel of an agent's request and
// for a file page's prepared page. The hosting views implement it; the default shows no sheet,
// so the panel shows the build's state alone. Main thread.
class PublishSheets
{
public:
    virtual ~PublishSheets() = default;
    virtual QWidget *makeSheet(PublishSheetInputs inputs, QWidget *parent)
    {
        Q_UNUSED(inputs)
        Q_UNUSED(parent)
        return nullptr;
    }
    // The sheet a file page's publish control shows in its modal window.
    virtual QWidget *makePageSheet(PublishSheetSetup setup, QWidget *parent)
    {
        Q_UNUSED(setup)
        Q_UNUSED(parent)
        return nullptr;
    }
};

// Where a prepared page or an agent's build becomes a hosted project, or a project's new
// version: the name and access of a new project, the facts and findings of the build, the
// offer to download copies of outside files, the coordinator's progress, and the result with
// the project's link. It drives one coordinator and follows its phase; it calls the service
// only through it. 460 wide. Main thread.
class PublishSheet final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int sheetWidth = 460;

    using Download = PublishSheetSetup::Download;
    using DownloadCopies = PublishSheetSetup::DownloadCopies;

    // Copy link and Open project (only https links are opened) and the coordinator's sleeper.
    struct Around
    {
        TallowinKit::Sleeper &sleeper;
        HostedCardActions actions;
    };

    PublishSheet(PublishSheetSetup setup, Around around, QWidget *parent = nullptr);
    ~PublishSheet() override;

    bool updateMode() const { return m_inputs.existing.has_value(); }
    bool canPublish() const;
    void publish();
    void fetchCopies();
    void copyLink(const QUrl &url);

    const InspectedBuild &build() const { return m_inputs.build; }
    PublishCoordinator &coordinator() const { return *m_coordinator; }
    bool downloading() const { return m_downloading; }
    bool downloadTried() const { return m_downloadTried; }
    HostedVisibility visibility() const { return m_visibility; }

private:
    QCoro::Task<> doPublish(PublishCoordinator::Target target);
    QCoro::Task<> doFetchCopies();
    QWidget *buildForm();
    QWidget *buildResult();
    void rebuildFindings();
    void refresh();

    PublishSheetSetup m_inputs;
    Around m_around;
    std::shared_ptr<PublishCoordinator> m_coordinator;
    bool m_downloading = false;
    bool m_downloadTried = false;
    HostedVisibility m_visibility = HostedVisibility::Private;
    bool m_copied = false;

    QStackedWidget *m_pages = nullptr;
    QLineEdit *m_name = nullptr;
    TWSegmentedControl *m_access = nullptr;
    TWText *m_accessCaption = nullptr;
    TWText *m_siteSize = nullptr;
    TWProgressBar *m_siteBar = nullptr;
    TWText *m_savedData = nullptr;
    QVBoxLayout *m_findings = nullptr;
    QWidget *m_findingsBox = nullptr;
    QPushButton *m_download = nullptr;
    TWLoader *m_downloadLoader = nullptr;
    QWidget *m_downloadRow = nullptr;
    QWidget *m_progress = nullptr;
    TWLoader *m_progressLoader = nullptr;
    TWText *m_progressLine = nullptr;
    TWProgressBar *m_uploadBar = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_publish = nullptr;
    TWText *m_ready = nullptr;
    TWText *m_link = nullptr;
    TWText *m_resultAccess = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_done = nullptr;
};

// The hosting views' sheets for the "Publish" panel: a PublishSheet over the panel's session.
class HostedPublishSheets final : public PublishSheets
{
public:
    HostedPublishSheets(TallowinKit::Sleeper &sleeper, HostedCardActions actions)
        : m_sleeper(sleeper)
        , m_actions(std::move(actions))
    { }
    QWidget *makeSheet(PublishSheetInputs inputs, QWidget *parent) override;
    QWidget *makePageSheet(PublishSheetSetup setup, QWidget *parent) override;

private:
    TallowinKit::Sleeper &m_sleeper;
    HostedCardActions m_actions;
};
