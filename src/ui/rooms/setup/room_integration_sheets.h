#pragma once

#include "coordination/board/work_package_summary.h"
#include "rooms/setup/incoming_webhook_service.h"
#include "rooms/setup/remote_agent_service.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class APIClient;
class HelpLinks;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class RoomRemoteAgentsModel;
class RoomWebhooksModel;
class TWText;

namespace TallowinKit {
class Clock;
}

// The one-line status of a webhook row at `now`: its cards, when it last filed one and what it
// refused; or when and why it was stopped.
QString incomingWebhookStatusLine(const IncomingWebhookDTO &hook, const QDateTime &now);
// The one-line status of a remote agent row at `now`: when it checked in and what the room
// accepted and refused of it; or when and why it was stopped.
QString remoteAgentStatusLine(const RemoteAgentDTO &agent, const QDateTime &now);
// The curl command that posts an example card to a webhook's URL.
QString incomingWebhookExampleRequest(const QString &url);

// A room's incoming webhooks, 520 px wide: name and create one, see its URL once, give one a new
// URL or revoke it. Owns its model; the URL lives only there and on the clipboard when copied.
class RoomWebhooksSheet final : public QDialog
{
    Q_OBJECT
public:
    enum class CopiedThing { Url, Example };

    RoomWebhooksSheet(const QString &roomName, std::unique_ptr<IncomingWebhookServicing> service,
                      const QString &workspaceId, const QString &roomId, HelpLinks &help,
                      const TallowinKit::Clock &clock, QWidget *parent = nullptr);
    ~RoomWebhooksSheet() override;

    RoomWebhooksModel &model() { return *m_model; }

protected:
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void reject() override;

private:
    void refresh();
    void rebuildList();
    void submit();

    std::unique_ptr<IncomingWebhookServicing> m_service;
    std::unique_ptr<RoomWebhooksModel> m_model;
    const TallowinKit::Clock &m_clock;
    std::optional<CopiedThing> m_copied;
    QWidget *m_createRow = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_create = nullptr;
    QWidget *m_listArea = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    TWText *m_unavailable = nullptr;
    QWidget *m_reveal = nullptr;
    TWText *m_revealText = nullptr;
    TWText *m_revealURL = nullptr;
    QPushButton *m_copyURL = nullptr;
    QPushButton *m_copyExample = nullptr;
    QPushButton *m_done = nullptr;
    TWText *m_error = nullptr;
};

// A room's remote agents, 520 px wide: name and add one, copy its hand-off text once, give one a
// new URL or revoke it. Owns its model; the private URL lives only there and on the clipboard.
class RoomRemoteAgentsSheet final : public QDialog
{
    Q_OBJECT
public:
    RoomRemoteAgentsSheet(const QString &roomName, std::unique_ptr<RemoteAgentServicing> service,
                          const QString &workspaceId, const QString &roomId, HelpLinks &help,
                          const TallowinKit::Clock &clock, QWidget *parent = nullptr);
    ~RoomRemoteAgentsSheet() override;

    RoomRemoteAgentsModel &model() { return *m_model; }

protected:
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void reject() override;

private:
    void refresh();
    void rebuildList();
    void submit();

    std::unique_ptr<RemoteAgentServicing> m_service;
    std::unique_ptr<RoomRemoteAgentsModel> m_model;
    const TallowinKit::Clock &m_clock;
    bool m_copied = false;
    QWidget *m_createRow = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_create = nullptr;
    QWidget *m_listArea = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    TWText *m_unavailable = nullptr;
    QWidget *m_reveal = nullptr;
    TWText *m_revealText = nullptr;
    TWText *m_handoff = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_done = nullptr;
    TWText *m_error = nullptr;
};

// Makes a room's integration sheets over the application's API client, for the workspace
// selected when the sheet opens; none while no workspace is selected.
class RoomIntegrationSheets
{
public:
    RoomIntegrationSheets(APIClient &api, std::function<std::optional<QString>()> workspaceId,
                          HelpLinks &help, const TallowinKit::Clock &clock)
        : m_api(api)
        , m_workspaceId(std::move(workspaceId))
        , m_help(help)
        , m_clock(clock)
    { }

    QDialog *webhooks(const WorkPackageSummaryDTO &room, QWidget *window);
    QDialog *remoteAgents(const WorkPackageSummaryDTO &room, QWidget *window);

private:
    APIClient &m_api;
    std::function<std::optional<QString>()> m_workspaceId;
    HelpLinks &m_help;
    const TallowinKit::Clock &m_clock;
};
