#pragma once

#include "coordination/board/work_package_summary.h"
#include "diagnostics/help/help_surface.h"
#include "foundation/hook.h"
#include "rooms/setup/room_credential_service.h"
#include "rooms/setup/room_credentials_model.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class APIClient;
class HelpLinks;
class TaskEventNotifier;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TWText;

namespace TallowinKit {
class Clock;
}

// The one-line status of a webhook row at `now`: its cards, when it last filed one and what it
// refused; or when and why it was stopped.
QString incomingWebhookStatusLine(const RoomCredentialDTO &hook, const QDateTime &now);
// The one-line status of a remote agent row at `now`: when it checked in and what the room
// accepted and refused of it; or when and why it was stopped.
QString remoteAgentStatusLine(const RoomCredentialDTO &agent, const QDateTime &now);
// The curl command that posts an example card to a webhook's URL.
QString incomingWebhookExampleRequest(const QString &url);

// What tells one room credential sheet from another: its kind of credential, the prefix of its
// parts' object names, its texts, its rows' status line and what its reveal shows and copies.
struct RoomCredentialSheetKind
{
    using Revealed = RoomCredentialsModel::Revealed;
    // A button of the reveal that puts a text made from what was revealed on the clipboard.
    struct Copy
    {
        QString key; // the last part of its object name
        QString label;
        QString (*text)(const Revealed &revealed);
    };

    const RoomCredentialKind &credential;
    QString keyPrefix; // "room.webhooks", "room.remoteAgents"
    QString title;
    QString explanation;
    HelpSurface help;
    QString namePlaceholder;
    QString createLabel;
    QString emptyText;
    QString rotateWarning;
    QString revokeWarning;
    QString (*statusLine)(const RoomCredentialDTO &credential, const QDateTime &now);
    QString revealHeadline; // beside a link symbol above the reveal; none when empty
    QString revealNote; // after the revealed name
    QString secretKey; // the last part of the revealed text's object name
    QString (*secret)(const Revealed &revealed); // the revealed text
    bool secretWraps = false; // wrapped in full, else one line elided in the middle
    QList<Copy> copies;
    bool copyProminent = false; // the copy buttons stand out rather than Done

    static const RoomCredentialSheetKind &incomingWebhooks();
    static const RoomCredentialSheetKind &remoteAgents();
};

// A room's credentials of one kind, 520 px wide: name and create one, see what it reveals once,
// give one a new URL or revoke it. Owns its model; the URL lives only there and on the clipboard
// when copied.
class RoomCredentialsSheet final : public QDialog
{
    Q_OBJECT
public:
    RoomCredentialsSheet(const RoomCredentialSheetKind &kind, const QString &roomName,
                         APIClient &api, const QString &workspaceId, const QString &roomId,
                         HelpLinks &help, const TallowinKit::Clock &clock,
                         QWidget *parent = nullptr);

    RoomCredentialsModel &model() { return m_model; }
    // Lists the credentials again, for counts that moved since (a card a webhook filed); not
    // while a change runs, whose own answer updates the list.
    void reload();

protected:
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void reject() override;

private:
    void buildReveal(QVBoxLayout *column);
    void refresh();
    void rebuildList();
    void submit();

    const RoomCredentialSheetKind &m_kind;
    RoomCredentialService m_service;
    RoomCredentialsModel m_model;
    const TallowinKit::Clock &m_clock;
    std::optional<qsizetype> m_copied; // which of the kind's copies was used last
    QWidget *m_createRow = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_create = nullptr;
    QWidget *m_listArea = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    TWText *m_unavailable = nullptr;
    QWidget *m_reveal = nullptr;
    TWText *m_revealText = nullptr;
    TWText *m_secret = nullptr;
    QList<QPushButton *> m_copies;
    QPushButton *m_done = nullptr;
    TWText *m_error = nullptr;
};

// Makes a room's integration sheets over the application's API client, for the workspace
// selected when the sheet opens; none while no workspace is selected. Each card event seen on
// the boards reloads the open sheets, so their counts follow the board.
class RoomIntegrationSheets
{
public:
    RoomIntegrationSheets(APIClient &api, Required<std::optional<QString>()> workspaceId,
                          HelpLinks &help, const TallowinKit::Clock &clock,
                          TaskEventNotifier &boardEvents)
        : m_api(api)
        , m_workspaceId(std::move(workspaceId))
        , m_help(help)
        , m_clock(clock)
        , m_boardEvents(boardEvents)
    { }

    QDialog *webhooks(const WorkPackageSummaryDTO &room, QWidget *window);
    QDialog *remoteAgents(const WorkPackageSummaryDTO &room, QWidget *window);

private:
    QDialog *sheet(const RoomCredentialSheetKind &kind, const WorkPackageSummaryDTO &room,
                   QWidget *window);

    APIClient &m_api;
    Required<std::optional<QString>()> m_workspaceId;
    HelpLinks &m_help;
    const TallowinKit::Clock &m_clock;
    TaskEventNotifier &m_boardEvents;
};
