#pragma once

#include "api_client.h"
#include "api_envelope.h"
#include "list_records.h"

#include <QList>
#include <QObject>

#include <memory>
#include <optional>

class UserDefaults;

// The signed-in user's workspaces, in server order, and which one is selected: the source of
// the current workspace for the whole application. Main thread only; state changes only after
// a call has succeeded.
class WorkspaceSession : public QObject
{
    Q_OBJECT
public:
    static inline const QString selectedWorkspaceIdKey
        = QStringLiteral("tallowin.selectedWorkspaceId");

    struct Deleted
    {
        bool deleted = false;
        QString id;
        std::optional<QString> purgeAt;
        static std::optional<Deleted> fromJson(const QJsonValue &value);
    };
    struct Restored
    {
        bool restored = false;
        QString id;
        static std::optional<Restored> fromJson(const QJsonValue &value);
    };
    struct Reset
    {
        bool reset = false;
        qint64 cleared = 0;
        static std::optional<Reset> fromJson(const QJsonValue &value);
    };

    WorkspaceSession(APIClient &api, UserDefaults &defaults, QObject *parent = nullptr);
    ~WorkspaceSession() override;

    const QList<WorkspaceDTO> &workspaces() const { return m_workspaces; }
    const std::optional<WorkspaceDTO> &selected() const { return m_selected; }

    // How the list is read: by position, a page of `workspacesPage` workspaces at most, to its
    // end, so a person with more than a page loses none.
    static constexpr int workspacesPage = 100;
    static RecordsReading workspacesReading();

    // Loads the list and picks the stored selection or the first workspace. Callers that arrive
    // while a load runs share its outcome instead of sending another request.
    QCoro::Task<APIResult<void>> reload();
    QCoro::Task<APIResult<void>> create(QString name, std::optional<QString> slug = std::nullopt);
    QCoro::Task<APIResult<void>> rename(WorkspaceDTO workspace, QString name);
    QCoro::Task<APIResult<void>> remove(WorkspaceDTO workspace);
    // The number of discussions cleared.
    QCoro::Task<APIResult<qint64>> resetDiscussions(WorkspaceDTO workspace);
    QCoro::Task<APIResult<void>> restore(WorkspaceDTO workspace);
    void select(const WorkspaceDTO &workspace);
    void persistSelection();

    // After the signed-in account changed: no list, no selection, no stored id. A load or change
    // whose reply arrives after this is dropped (a change reports `cancelled`).
    void clear();
    // Bumped by clear(); a reply started under an older one changes nothing.
    quint64 generation() const { return m_generation; }

Q_SIGNALS:
    void workspacesChanged();
    void selectedChanged();

private:
    class LoadRun;
    QCoro::Task<> runLoad(std::shared_ptr<LoadRun> run);
    // Sends one change and applies its `Record` through `apply`, unless it failed (its error),
    // the session is gone (success, nothing applied) or clear() came first (`cancelled`).
    template<typename Record, typename Apply>
    QCoro::Task<APIResult<void>> sendChange(APIRequest request, Apply apply);
    static QString workspacePath(const WorkspaceDTO &workspace);
    void setSelected(std::optional<WorkspaceDTO> workspace);

    APIClient &m_api;
    UserDefaults &m_defaults;
    QList<WorkspaceDTO> m_workspaces;
    std::optional<WorkspaceDTO> m_selected;
    std::shared_ptr<LoadRun> m_loadInFlight;
    quint64 m_generation = 0;
};
