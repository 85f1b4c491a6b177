#pragma once

#include "build_output_inspector.h"
#include "hosted_projects_store.h"
#include "hosted_send_ledger.h"
#include "publish_coordinator.h"

#include "discussion/ports/hosted_project_stamps.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class APIClient;
class DiscussionServicing;

// Answers agents' publish requests. A request is published at once, privately, when it answers
// a message the person sent from this application in the last ten minutes, in the same scope
// and thread, mentioning that agent; any other request waits until the person opens the
// "Publish" panel from its card. After a publish the centre marks the request published,
// refreshes the hosted-projects store and posts a receipt in the request's thread. One for the
// process. Main thread; the folder checks and the inspection run on the thread pool.
class HostedPublishCenter final : public QObject
{
    Q_OBJECT
public:
    // What a request card shows.
    struct RequestState
    {
        enum class Kind { Idle, Working, Published, Failed };
        Kind kind = Kind::Idle;
        // Working and failed: the line shown.
        QString text;
        // Published: the project's link and visibility.
        QUrl url;
        HostedVisibility visibility = HostedVisibility::Private;

        static RequestState idle() { return {}; }
        static RequestState working(QString text) { return {Kind::Working, std::move(text)}; }
        static RequestState failed(QString text) { return {Kind::Failed, std::move(text)}; }
        static RequestState published(QUrl url, HostedVisibility visibility)
        {
            return {Kind::Published, {}, std::move(url), visibility};
        }
        bool operator==(const RequestState &) const = default;
    };

    // Where a request was posted, as the card has it from the feed.
    struct Context
    {
        QString requestEventId;
        QString agentId;
        std::optional<QString> roomScopeId;
        std::optional<QDateTime> createdAt;
        std::optional<QString> parentId;

        static Context of(const HostedFeedRequest &request)
        {
            return {request.eventId, request.agentId, request.scopeId, request.createdAt,
                    request.parentId};
        }
        bool operator==(const Context &) const = default;
    };

    struct Destination
    {
        APIClient &api;
        QString workspaceId;
    };

    enum class FolderError { NotFound, Outside, NotHere };
    // A folder error, or any other failure while a request is read: an API error, or a build
    // that could not be inspected.
    using ReadError = std::variant<FolderError, APIError, InspectionFailure>;

    // What a request would publish to.
    struct SheetTarget
    {
        enum class Kind { New, Update, NotListed };
        Kind kind = Kind::New;
        std::optional<HostedProjectDTO> project;
        QString projectId;
    };

    // A publish shown in the panel: the request, where it goes, the inspected build and the
    // coordinator the sheet drives.
    struct Session
    {
        HostedProjectRequestStamp stamp;
        Context ctx;
        Destination destination;
        // The session's own client of the hosted projects, which its coordinator calls.
        std::unique_ptr<HostedProjectsServicing> service;
        std::unique_ptr<PublishCoordinator> coordinator;
        InspectedBuild build;
        HostingPolicyDTO policy;
        std::optional<HostedProjectDTO> existing;
        // The name the sheet starts with.
        QString name;
    };

    // The "Publish" window around a session's sheet, made by the shell.
    class Panel
    {
    public:
        virtual ~Panel() = default;
        virtual void bringForward() = 0;
        // Closes the window, which ends the session through panelClosed().
        virtual void close() = 0;
    };
    using PanelMaker = std::function<std::unique_ptr<Panel>(Session &session)>;

    // An agent's pane on this computer: the folder it was started in, when known.
    struct AgentPane
    {
        std::optional<QString> cwd;
    };

    struct Around
    {
        HostedProjectsStore &store;
        HostedSendLedger &ledger;
        const TallowinKit::Clock &clock;
        TallowinKit::Sleeper &sleeper;
        // The agent's pane here, none without one.
        std::function<std::optional<AgentPane>(const QString &agentId)> agentPane;
        // Where the receipt is posted.
        std::function<DiscussionServicing &()> discussions;
        // "<application data>/workspaces".
        std::function<QString()> workspacesFolder;
    };

    // How long after the person's message an answer is published without asking.
    static constexpr qint64 answerWindowSeconds = 600;

    explicit HostedPublishCenter(Around around, QObject *parent = nullptr);
    ~HostedPublishCenter() override;

    // No client, or another workspace, forgets every request state, handled id, created project
    // and recorded send; then the store is bound to the client.
    void configure(APIClient *api, std::optional<QString> workspaceId);
    // The shell's window maker; until it is set no panel shows (a session then ends at once).
    void setPanelMaker(PanelMaker maker);

    RequestState state(const QString &requestEventId) const;
    // The card's question: publishes the request by itself when it qualifies; else nothing.
    void consider(const HostedProjectRequestStamp &stamp, const Context &ctx);
    // The card's "Publish…": opens the panel for the request, or brings the open one forward.
    void present(const HostedProjectRequestStamp &stamp, const Context &ctx);

    // The folder the agent's build is read from: its pane's folder, else its managed folder;
    // none without a pane here.
    std::optional<QString> workingFolder(const QString &agentId) const;
    // The requested folder inside the working folder, links resolved; refused when it leaves it
    // or is not a folder. Blocking.
    static std::variant<QString, FolderError> checkedFolder(const QString &dir,
                                                            const QString &workingFolder);
    static SheetTarget sheetTarget(const HostedProjectRequestStamp &stamp,
                                   const QList<HostedProjectDTO> &projects);
    static QString message(const ReadError &error);

    // The window's questions and news.
    bool mayClosePanel() const;
    void panelClosed();
    // The sheet's finish: closes the window once the coordinator is done.
    void closePanelIfDone();
    Session *session() const { return m_session.get(); }
    // The bound client and workspace.
    APIClient *api() const { return m_api; }
    const std::optional<QString> &workspaceId() const { return m_workspaceId; }
    // Whether the request was taken for publishing already (it never is again by itself).
    bool isHandled(const QString &requestEventId) const
    {
        return m_handled.contains(requestEventId);
    }
    const std::optional<PublishCoordinator::Created> createdFor(const QString &requestEventId) const
    {
        return m_createdByRequest.contains(requestEventId)
            ? std::optional(m_createdByRequest.value(requestEventId))
            : std::nullopt;
    }

Q_SIGNALS:
    void stateChanged(const QString &requestEventId);

private:
    QCoro::Task<> publishAutomatically(HostedProjectRequestStamp stamp, Context ctx,
                                       std::optional<QString> projectId);
    QCoro::Task<> preparePanel(HostedProjectRequestStamp stamp, Context ctx,
                               Destination destination);
    QCoro::Task<std::variant<InspectedBuild, ReadError>> inspect(HostedProjectRequestStamp stamp,
                                                                 Context ctx);
    void finish(const Context &ctx, const Destination &destination,
                const PublishCoordinator &coordinator);
    QCoro::Task<> postReceipt(PublishCoordinator::Outcome outcome, Context ctx,
                              Destination destination);
    void setState(const QString &requestEventId, RequestState state);
    std::optional<Destination> destination() const;

    Around m_around;
    PanelMaker m_makePanel;
    QHash<QString, RequestState> m_states;
    APIClient *m_api = nullptr;
    std::optional<QString> m_workspaceId;
    QSet<QString> m_handled;
    QHash<QString, PublishCoordinator::Created> m_createdByRequest;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<Panel> m_panel;
    // A forget drops what runs for the requests forgotten.
    quint64 m_epoch = 0;
};
